#include "window/MorePage.h"

#include "gamedata/CraftDialog.h"
#include "gamedata/DamageDialog.h"
#include "gamedata/DyeDialog.h"
#include "gamedata/FormatCodeDialog.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"
#include "seedmap/ToolsPage.h"
#include "window/SettingsPage.h"
#include "window/TutorialPage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel* railHeading(const QString& text, const QMargins& margins)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("tiny"));
    label->setContentsMargins(margins);
    return label;
}

} // namespace

MorePage::MorePage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* railFrame = new QFrame;
    railFrame->setObjectName(QStringLiteral("navRail"));
    railFrame->setFixedWidth(168);
    auto* rail = new QVBoxLayout(railFrame);
    rail->setContentsMargins(10, 14, 10, 14);
    rail->setSpacing(4);
    rail->addWidget(railHeading(QStringLiteral("更多"), QMargins(14, 0, 0, 6)));
    addPageEntry(rail, QStringLiteral("设置"), 0);
    addPageEntry(rail, QStringLiteral("种子地图"), 1);
    addPageEntry(rail, QStringLiteral("教程"), 2);
    rail->addWidget(railHeading(QStringLiteral("查询与计算"), QMargins(14, 10, 0, 4)));
    addToolEntry(rail, QStringLiteral("合成表查询"), [] { return new CraftDialog(nullptr); });
    addToolEntry(rail, QStringLiteral("格式化代码"), [] { return new FormatCodeDialog(nullptr); });
    addToolEntry(rail, QStringLiteral("伤害计算"), [] { return new DamageDialog(nullptr); });
    addToolEntry(rail, QStringLiteral("皮革染色"), [] { return new DyeDialog(nullptr); });
    rail->addStretch(1);

    stack = new QStackedWidget;
    settings = new SettingsPage(nullptr);
    seedMap = new ToolsPage(nullptr);
    tutorial = new TutorialPage(nullptr);
    stack->addWidget(settings);
    stack->addWidget(seedMap);
    stack->addWidget(tutorial);

    layout->addWidget(railFrame);
    layout->addWidget(stack, 1);

    select(0);
    if (qEnvironmentVariableIsSet("DOSK_MORE_TOOLS"))
        select(1);
    if (qEnvironmentVariableIsSet("DOSK_MORE_TUTORIAL"))
        select(2);
}

void MorePage::addPageEntry(QVBoxLayout* rail, const QString& text, int index)
{
    auto* entry = new VokButton(text, VokButton::Seg, nullptr);
    entry->setObjectName(QStringLiteral("moreEntry%1").arg(index));
    entry->setCheckable(true);
    entry->setFixedHeight(40);
    entry->setMinimumWidth(0);
    entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    entry->alignment = Qt::AlignLeft | Qt::AlignVCenter;
    connect(entry, &QPushButton::clicked, this, [this, index] { select(index); });
    rail->addWidget(entry);
    railButtons.append(entry);
}

void MorePage::addToolEntry(QVBoxLayout* rail, const QString& text, std::function<QWidget*()> factory)
{
    auto* entry = new QPushButton(text);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setFixedHeight(40);
    entry->setStyleSheet(
        QStringLiteral("QPushButton{text-align:left;padding:0 14px;border:none;border-radius:20px;"
                       "background:transparent;font-weight:500;color:%3;}"
                       "QPushButton:hover{background:%1;color:%2;}")
            .arg(QColor("#EAF0FB").name(), theme::accent().name(), QColor("#16202E").name()));
    connect(entry, &QPushButton::clicked, this, [this, factory] {
        QWidget* tool = factory();
        tool->setAttribute(Qt::WA_DeleteOnClose);
        if (QWidget* host = window()) {
            const QPoint centre = host->frameGeometry().center();
            tool->move(centre.x() - tool->width() / 2, centre.y() - tool->height() / 2);
        }
        tool->show();
        tool->raise();
    });
    rail->addWidget(entry);
}

void MorePage::select(int index)
{
    if (index < 0 || index >= stack->count())
        return;
    stack->setCurrentIndex(index);
    for (int j = 0; j < railButtons.size(); ++j) {
        railButtons.at(j)->setChecked(j == index);
        railButtons.at(j)->setKind(j == index ? VokButton::SegOn : VokButton::Seg);
    }
}
