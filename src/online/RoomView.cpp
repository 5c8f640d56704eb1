#include "online/RoomView.h"

#include "online/LanScanner.h"

#include <QRegularExpression>

namespace roomview {

namespace {

const int kCodeLength = 8;
const int kCodeHalf = 4;

} // namespace

Lamp lampFor(int role, int tunnelState)
{
    if (role == 0)
        return {QStringLiteral("#6E6E6E"), false, QStringLiteral("未联机")};
    switch (tunnelState) {
    case 2:
        return {QStringLiteral("#1D5BD6"), true, QStringLiteral("已连接")};
    case 3:
        return {QStringLiteral("#B84A42"), false, QStringLiteral("连接失败")};
    case 1:
        return {QStringLiteral("#4A8FE0"), true, QStringLiteral("正在穿透 NAT…")};
    default:
        return {QStringLiteral("#C9A227"), true,
                role == 1 ? QStringLiteral("等待朋友加入…") : QStringLiteral("正在加入房间…")};
    }
}

QString shortBytes(qulonglong bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(bytes) / 1048576.0, 0, 'f', 1);
}

QString delayText(int rttMs)
{
    return rttMs > 0 ? QStringLiteral("%1 ms").arg(rttMs) : QStringLiteral("--");
}

QString serverText(const QString& url)
{
    QString text = url;
    text.remove(QRegularExpression(QStringLiteral("^https?://")));
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString typedCode(const QString& text)
{
    QString code;
    for (const QChar c : text.toUpper()) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            code.append(c);
    }
    code.truncate(kCodeLength);
    if (code.size() > kCodeHalf)
        code.insert(kCodeHalf, QLatin1Char('-'));
    return code;
}

QString worldsSignature(const QList<LanWorld>& worlds)
{
    QString signature;
    for (const LanWorld& world : worlds)
        signature += world.address + QLatin1Char(':') + QString::number(world.port) + QLatin1Char('|');
    return signature;
}

quint16 ownWorldPort(const QList<LanWorld>& worlds, const QList<QHostAddress>& ownAddresses)
{
    QStringList own;
    for (const QHostAddress& address : ownAddresses)
        own << address.toString();
    for (const LanWorld& world : worlds) {
        if (world.port > 0 && world.port <= 65535 && own.contains(world.address))
            return quint16(world.port);
    }
    return 0;
}

quint16 portFromText(const QString& text)
{
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    return ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
}

} // namespace roomview
