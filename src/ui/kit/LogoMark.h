#pragma once

#include <QWidget>

// The program's painted logo: a square accent block with the isometric box in white.
class LogoMark : public QWidget
{
    Q_OBJECT

public:
    LogoMark(int size, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
};
