#include "online/TerracottaState.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace terracotta {

namespace {

bool isPort(qint64 value)
{
    return value >= 1 && value <= 65535;
}

} // namespace

int parsePortFile(const QByteArray& content)
{
    const QJsonObject object = QJsonDocument::fromJson(content).object();
    if (!object.isEmpty()) {
        const int port = object.value(QStringLiteral("port")).toInt(0);
        if (isPort(port))
            return port;
    }
    bool ok = false;
    const qint64 bare = content.trimmed().toLongLong(&ok);
    return ok && isPort(bare) ? int(bare) : 0;
}

QString stateText(const QString& state)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("waiting"), QStringLiteral("待机")},
        {QStringLiteral("host-scanning"), QStringLiteral("正在扫描本机游戏端口")},
        {QStringLiteral("host-starting"), QStringLiteral("正在创建房间")},
        {QStringLiteral("host-ok"), QStringLiteral("房间已就绪")},
        {QStringLiteral("guest-connecting"), QStringLiteral("正在连接房主")},
        {QStringLiteral("guest-starting"), QStringLiteral("正在建立隧道")},
        {QStringLiteral("guest-ok"), QStringLiteral("已加入房间")},
    };
    return texts.value(state, state);
}

QString failureText(int type)
{
    switch (type) {
    case 0: return QStringLiteral("无法连接房主（房间已关闭或网络不稳定）");
    case 1: return QStringLiteral("与房主的连接中断");
    case 2: return QStringLiteral("加入方 EasyTier 崩溃");
    case 3: return QStringLiteral("房主 EasyTier 崩溃");
    case 4: return QStringLiteral("房主端的游戏服务器已失联");
    case 5: return QStringLiteral("联机协议错误，请反馈给陶瓦作者");
    default: return QStringLiteral("未知错误");
    }
}

QString stateLogLine(const QString& state, int type)
{
    if (state.isEmpty())
        return QString();
    if (state == QLatin1String("exception"))
        return QStringLiteral("陶瓦异常：") + failureText(type);
    return QStringLiteral("陶瓦状态：") + stateText(state);
}

} // namespace terracotta
