#include "kit/ToolDialog.h"

#include "kit/Motion.h"
#include "kit/Theme.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The start of an axis moved to keep `size` 8 px inside [low, high], or at low + 8 when it cannot fit.
int clampedStart(int start, int size, int low, int high)
{
    if (high - size - 8 > low + 8)
        return qBound(low + 8, start, high - size - 8);
    return low + 8;
}

} // namespace

ToolDialog::ToolDialog(const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(false);
    resize(900, 620);
    setMinimumSize(780, 540);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(0);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("toolCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("QFrame#toolCard{background:%1;border:1px solid %2;border-radius:12px;}")
                            .arg(QStringLiteral("#FFFFFF"), QColor(theme::palette::border).name()));
    outer->addWidget(card);

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 12, 18, 16);
    cardLayout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* titleLabel = new QLabel(title, card);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(theme::font(15, QFont::Bold));
    titleLabel->setStyleSheet(QStringLiteral("background:transparent;"));
    header->addWidget(titleLabel);
    header->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("✕"), card);
    close->setFixedSize(28, 28);
    close->setCursor(Qt::PointingHandCursor);
    // Enter belongs to the dialog's default button, never to the close button that holds the first focus.
    close->setAutoDefault(false);
    close->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;border-radius:8px;color:%1;"
                                        "font-size:14px;}QPushButton:hover{background:%2;color:%3;}")
                             .arg(QColor(theme::palette::textMute).name(), QStringLiteral("#EAF0FB"),
                                  QColor(theme::palette::text).name()));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    header->addWidget(close);
    cardLayout->addLayout(header);

    auto* separator = new QFrame(card);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(QColor(theme::palette::border).name()));
    cardLayout->addWidget(separator);

    m_body = new QWidget(card);
    m_body->setStyleSheet(QStringLiteral("background:transparent;"));
    cardLayout->addWidget(m_body, 1);
}

void ToolDialog::mousePressEvent(QMouseEvent* event)
{
    if (qRound(event->localPos().y()) < 60 && m_drag.press(this, event))
        return;
    QDialog::mousePressEvent(event);
}

void ToolDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_drag.move(this, event))
        QDialog::mouseMoveEvent(event);
}

void ToolDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}

void ToolDialog::paintEvent(QPaintEvent*)
{
    // Only the shadow: the card itself is the styled frame.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const QRectF card(12, 12, width() - 24, height() - 24);
    for (int n = 10; n >= 1; --n) {
        const double k = 1.0 - n / 10.0;
        const int alpha = int(70 * k * k);
        if (alpha < 2)
            continue;
        p.setBrush(QColor(0, 0, 0, alpha));
        p.drawRoundedRect(card.adjusted(-0.6 * n, -0.35 * n, 0.6 * n, 0.9 * n), 12 + 0.6 * n, 12 + 0.35 * n);
    }
}

void ToolDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    placeOnFirstShow();
    popIn(this, 10);
}

void ToolDialog::placeOnFirstShow()
{
    const QRect frame = frameGeometry();
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // An opener that placed the dialog (over its main window, its card or its finder) keeps that place.
    QPoint start = frame.topLeft();
    if (!testAttribute(Qt::WA_Moved)) {
        QRect reference = area;
        if (QWidget* owner = parentWidget()) {
            const QRect ownerFrame = owner->frameGeometry();
            if (ownerFrame.width() >= frame.width() + 24 && ownerFrame.height() >= frame.height() + 24)
                reference = ownerFrame;
        }
        start = QPoint((reference.left() + reference.right()) / 2 - frame.width() / 2,
                       (reference.top() + reference.bottom()) / 2 - frame.height() / 2);
    }
    move(clampedStart(start.x(), frame.width(), area.left(), area.right()),
         clampedStart(start.y(), frame.height(), area.top(), area.bottom()));
}
