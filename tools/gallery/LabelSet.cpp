#include "Gallery.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* named(const QString& objectName, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    return label;
}

QFrame* frameNamed(const QString& objectName, const QString& text)
{
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setMinimumSize(180, 80);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(named("muted", text));
    return frame;
}

} // namespace

QWidget* buildLabelSet()
{
    QGridLayout* grid = nullptr;
    QWidget* frame = gallery::card(&grid);
    const QStringList names = {"h1", "h2", "muted", "tiny", "value"};
    const QStringList texts = {"启动器主页", "最近游玩的版本", "选择一个版本后即可开始游戏。", "上次启动：3 分钟前",
                               "1.21.4"};
    for (int i = 0; i < names.size(); ++i) {
        grid->addWidget(gallery::caption("#" + names[i]), i, 0);
        grid->addWidget(named(names[i], texts[i]), i, 1);
    }
    grid->addWidget(gallery::caption("(plain)"), names.size(), 0);
    grid->addWidget(new QLabel("普通文字 Plain text 0123"), names.size(), 1);

    auto* frames = new QWidget;
    auto* row = new QHBoxLayout(frames);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(frameNamed("subcard", "subcard 次级卡片"));
    row->addWidget(frameNamed("navRail", "navRail 导航栏"));
    row->addStretch(1);
    grid->addWidget(gallery::caption("frames"), names.size() + 1, 0);
    grid->addWidget(frames, names.size() + 1, 1);
    return gallery::page("Labels and frames by object name", frame);
}
