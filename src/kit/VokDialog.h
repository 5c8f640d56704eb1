#pragma once

#include "kit/WindowDrag.h"

#include <QDialog>

class QSizeGrip;

// A frameless dialog that paints its own white card and soft shadow around the
// subclass's layout. The subclass builds its layout on the dialog, then calls
// setContentSize with its card size (and setResizable when it may grow).
// The whole card is a drag handle.
class VokDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VokDialog(QWidget* parent);

    // Fixes the window at the card size plus the shadow band on every side, or larger
    // when the layout needs more room (then and whenever the layout changes).
    void setContentSize(int width, int height);
    // Lets the user resize the window by a grip in the card's bottom-right corner.
    void setResizable(bool on);
    // The shadow band around the card and the card's corner radius, in px.
    int shadowMargin() const { return m_shadow; }
    int cornerRadius() const { return m_radius; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void applyMargins();
    void fitLayout();
    void makeResizable();
    void placeGrip();

    int m_shadow = 14;
    int m_radius = 12;
    bool m_marginsApplied = false;
    bool m_resizable = false;
    WindowDrag m_drag;
    QSizeGrip* m_grip = nullptr;
    int m_contentWidth = 900;
    int m_contentHeight = 700;
};
