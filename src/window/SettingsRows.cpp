#include "window/SettingsRows.h"

#include "kit/ElidedLabel.h"
#include "kit/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace settingsrows {

namespace {

QString colourStyle(const QString& colour)
{
    return QStringLiteral("color:%1;").arg(theme::mapTextColor(colour));
}

bool holdsTextField(QWidget* control)
{
    return qobject_cast<QLineEdit*>(control) || control->findChild<QLineEdit*>();
}

QWidget* rowFrame()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("settingRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("QWidget#settingRow{border-bottom:1px solid %1;}").arg("#DCE5F4"));
    return row;
}

} // namespace

QLabel* makeLabel(const QString& text, int pointSize, int weight, const QString& colour)
{
    auto* label = new QLabel(text);
    label->setFont(theme::font(pointSize, weight));
    label->setStyleSheet(colourStyle(colour));
    return label;
}

ElidedLabel* makeElidedLabel(const QString& text, int pointSize, int weight, const QString& colour)
{
    auto* label = new ElidedLabel(text);
    label->setFont(theme::font(pointSize, weight));
    label->setStyleSheet(colourStyle(colour));
    return label;
}

QWidget* makeSectionHeader(const QString& title, const QString& subtitle)
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(makeLabel(title, 14, QFont::Bold, QStringLiteral("#FFFFFF")));
    column->addWidget(makeElidedLabel(subtitle, 11, QFont::Normal, QStringLiteral("#8A8A8A")));
    return header;
}

QWidget* makeSettingRow(const QString& title, const QString& hint, QWidget* control)
{
    QWidget* row = rowFrame();
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(7);
    column->addWidget(makeLabel(title, 12, QFont::DemiBold, QStringLiteral("#E8E8E8")));
    if (!hint.isEmpty()) {
        QLabel* hintLabel = makeLabel(hint, 10, QFont::Normal, QStringLiteral("#8A8A8A"));
        hintLabel->setWordWrap(true);
        column->addWidget(hintLabel);
    }
    column->addWidget(control);
    return row;
}

QWidget* makeAutoRow(const QString& title, const QString& hint, QWidget* control)
{
    QWidget* row = rowFrame();
    if (holdsTextField(control)) {
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 8, 0, 8);
        column->setSpacing(7);
        column->addWidget(makeLabel(title, 12, QFont::DemiBold, QStringLiteral("#E8E8E8")));
        if (!hint.isEmpty())
            column->addWidget(makeElidedLabel(hint, 10, QFont::Normal, QStringLiteral("#8A8A8A")));
        control->setMinimumWidth(0);
        column->addWidget(control);
        return row;
    }
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(16);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(makeLabel(title, 12, QFont::DemiBold, QStringLiteral("#E8E8E8")));
    text->addWidget(makeElidedLabel(hint, 10, QFont::Normal, QStringLiteral("#8A8A8A")));
    line->addLayout(text, 1);
    line->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

QWidget* makeComboRow(QVBoxLayout* card, const QString& title, const QString& hint, QWidget* control,
                      ElidedLabel** hintOut)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(12);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    auto* titleLabel = new QLabel(title);
    titleLabel->setStyleSheet(QStringLiteral("color:%1;font-size:13px;").arg("#16202E"));
    text->addWidget(titleLabel);
    ElidedLabel* hintLabel = makeElidedLabel(hint, 11, QFont::Normal, QStringLiteral("#8A8A8A"));
    text->addWidget(hintLabel);
    line->addLayout(text, 1);
    control->setMinimumWidth(180);
    control->setMaximumWidth(380);
    if (auto* box = qobject_cast<QComboBox*>(control))
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    line->addWidget(control, 0, Qt::AlignVCenter);
    card->addWidget(row);
    if (hintOut)
        *hintOut = hintLabel;
    return row;
}

QVBoxLayout* makeCardLayout(QWidget* card, const QString& title, const QString& subtitle, bool extraSpacing)
{
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(6);
    layout->addWidget(makeSectionHeader(title, subtitle));
    if (extraSpacing)
        layout->addSpacing(4);
    return layout;
}

QLineEdit* makeField(const QString& placeholder, int minimumWidth)
{
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setFixedHeight(32);
    // The global field padding is sized for taller fields; at 32 px it would clip the text.
    field->setStyleSheet(QStringLiteral("QLineEdit{padding:4px 12px;}"));
    if (minimumWidth > 0)
        field->setMinimumWidth(minimumWidth);
    return field;
}

} // namespace settingsrows
