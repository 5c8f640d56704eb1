#pragma once

#include "kit/WindowDrag.h"

#include <QDialog>

// A frameless tool window: a white card with a title row, a close button "✕",
// a separator and a body that callers fill (a layout on body()). Dragged by its
// top 60 px; when first shown it stays where its opener moved it, else it is centred over its
// parent (or the screen), in both cases kept on the screen.
class ToolDialog : public QDialog
{
    Q_OBJECT

public:
    ToolDialog(const QString& title, QWidget* parent);

    // The content area inside the card.
    QWidget* body() const { return m_body; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeOnFirstShow();

    QWidget* m_body = nullptr;
    WindowDrag m_drag;
    bool m_placed = false;
};
