#pragma once

#include <QLabel>

// A one-line label that never widens its layout: it paints its text elided (on the
// right unless told otherwise) to whatever width it gets, and carries the full text as tool tip.
class ElidedLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY(ElidedLabel)

public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // Replaces the text and the tool tip together.
    void setFullText(const QString& text);
    // Where the ellipsis goes: file names keep their ends with Qt::ElideMiddle.
    void setElideMode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
};
