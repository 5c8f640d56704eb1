#pragma once

#include "TestHttpServer.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The launcher-content service's two feeds in their real shape, served with pictures: an entry in
// both feeds, an entry without id, one without id and title, one with a non-ISO date, Chinese and
// English titles. Shared by the news tests and the page viewer's news set.
namespace newsfixture {

inline QByteArray png(const QColor& colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QJsonObject picture(const QString& path)
{
    return QJsonObject{{"title", "picture"}, {"url", path}};
}

inline QByteArray newsFeed()
{
    QJsonArray entries;
    entries.append(QJsonObject{{"id", "shared-1"},
                               {"title", QStringLiteral("Minecraft Java 版 1.21.4 正式发布")},
                               {"tag", "News"},
                               {"category", "Minecraft: Java Edition"},
                               {"date", "2026-12-03T14:00:00Z"},
                               {"text", QStringLiteral("“苍园觉醒”带来了嘎枝、苍白橡木与新的音乐。\u00A0快去看看吧！")},
                               {"readMoreLink", "https://www.minecraft.net/zh-hans/article/minecraft-java-1-21-4"},
                               {"newsPageImage", picture("/img/garden.png")},
                               {"playPageImage", picture("/img/garden-small.png")}});
    entries.append(QJsonObject{{"title", "Caves & Cliffs: the \u2018final\u2019 chapter \u2014 a look back"},
                               {"tag", "insider"},
                               {"date", "2026-11-20T09:30:00Z"},
                               {"text", "A look back at the biggest world-generation update, from the first snapshot "
                                        "to the last pre-release, with notes from the team."},
                               {"readMoreLink", ""},
                               {"newsPage", "/en-us/article/caves-cliffs-look-back"},
                               {"newsPageImage", picture("/img/caves.png")}});
    entries.append(QJsonObject{{"id", ""}, {"title", ""}, {"date", "2026-11-01T00:00:00Z"}, {"text", "no key"}});
    entries.append(QJsonObject{{"id", "odd-date"},
                               {"title", QStringLiteral("社区活动：冬季建筑大赛")},
                               {"tag", "Community"},
                               {"date", "Winter 2026"},
                               {"body", QStringLiteral("提交你的冬季作品，赢取游戏内披风。")},
                               {"readMoreLink", "https://www.minecraft.net/zh-hans/article/winter-build"}});
    return QJsonDocument(QJsonObject{{"version", 1}, {"entries", entries}}).toJson();
}

inline QByteArray patchNotes()
{
    QJsonArray entries;
    entries.append(QJsonObject{{"id", "shared-1"},
                               {"title", "Minecraft 1.21.4 (older copy)"},
                               {"type", "release"},
                               {"date", "2026-12-01T10:00:00.000Z"},
                               {"shortText", "This copy sorts after the news entry and is dropped."},
                               {"image", picture("/img/patch.png")}});
    entries.append(QJsonObject{{"id", "1.21.5-pre1"},
                               {"title", "Minecraft 1.21.5 Pre-Release 1"},
                               {"type", "snapshot"},
                               {"date", "2026-12-10T12:00:00.000Z"},
                               {"shortText", "Pre-release 1 fixes bugs and tunes the new mobs."},
                               {"image", picture("/img/patch.png")}});
    entries.append(QJsonObject{{"title", "Caves & Cliffs: the \u2018final\u2019 chapter \u2014 a look back"},
                               {"type", "news"},
                               {"date", "2026-11-19T09:30:00Z"},
                               {"shortText", "duplicate by title"}});
    return QJsonDocument(QJsonObject{{"version", 1}, {"patchNotes", entries}}).toJson();
}

// Serves both feeds and their pictures.
inline void serve(TestHttpServer& server)
{
    server.setBody("/v2/news.json", newsFeed());
    server.setBody("/v2/javaPatchNotes.json", patchNotes());
    server.setBody("/img/garden.png", png(QColor("#5E9C4B"), 960, 540));
    server.setBody("/img/garden-small.png", png(QColor("#7FB069"), 320, 180));
    server.setBody("/img/caves.png", png(QColor("#6C5B7B"), 800, 450));
    server.setBody("/img/patch.png", png(QColor("#C06C84"), 640, 360));
}

} // namespace newsfixture
