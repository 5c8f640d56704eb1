#include "ui/window/PlaceholderPage.h"

#include "ui/kit/Theme.h"

#include <QColor>
#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("placeholderText"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:15px;").arg(QColor(theme::palette::textMute).name()));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}
