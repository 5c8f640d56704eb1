#include "online/RoomCode.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace room {

namespace {

const char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
const char kTopicPrefix[] = "dosklauncher-p2p-";
// Hashed with the room id into the room key. The other player's program derives
// the same key (and from it the punch token) from this exact text: never change it.
const char kRoomKeyText[] = "VarnLauncher-room-key";
static_assert(sizeof(kRoomKeyText) - 1 == 21, "the room key text is 21 characters");

int characterValue(QChar c)
{
    const QChar upper = c.toUpper();
    if (upper == QLatin1Char('I') || upper == QLatin1Char('L'))
        return 1;
    if (upper == QLatin1Char('O'))
        return 0;
    for (int i = 0; i < 32; ++i) {
        if (upper == QLatin1Char(kAlphabet[i]))
            return i;
    }
    return -1;
}

QByteArray idHex(const QString& text)
{
    return QByteArray::number(codeId(text), 16).rightJustified(8, '0');
}

} // namespace

unsigned char crc8(const unsigned char* data, int size)
{
    unsigned char crc = 0x5A;
    for (int i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? static_cast<unsigned char>((crc << 1) ^ 0x1D) : static_cast<unsigned char>(crc << 1);
    }
    return crc;
}

QString normalizeCode(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            result.append(c.toUpper());
    }
    return result;
}

bool decodeCode(const QString& normalized, CodeBytes out)
{
    if (normalized.size() < 8)
        return false;
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i) {
        const int value = characterValue(normalized.at(i));
        if (value < 0)
            return false;
        bits = (bits << 5) | static_cast<quint64>(value);
    }
    for (int i = 0; i < 5; ++i)
        out[i] = static_cast<unsigned char>(bits >> (8 * (4 - i)));
    return true;
}

QString encodeCode(const CodeBytes bytes)
{
    quint64 bits = 0;
    for (int i = 0; i < 5; ++i)
        bits = (bits << 8) | bytes[i];
    QString text(8, QLatin1Char('0'));
    for (int i = 0; i < 8; ++i)
        text[i] = QLatin1Char(kAlphabet[(bits >> (5 * (7 - i))) & 0x1F]);
    return text;
}

bool isValidCode(const QString& text, QString* canonical)
{
    const QString normalized = normalizeCode(text);
    CodeBytes bytes = {};
    if (normalized.size() != 8 || !decodeCode(normalized, bytes))
        return false;
    if (bytes[4] != crc8(bytes, 4))
        return false;
    if (canonical)
        *canonical = encodeCode(bytes);
    return true;
}

QString displayCode(const QString& text)
{
    const QString normalized = normalizeCode(text);
    if (normalized.size() != 8)
        return normalized;
    return normalized.left(4) + QLatin1Char('-') + normalized.mid(4);
}

QString newCode()
{
    const quint32 id = QRandomGenerator::system()->generate();
    CodeBytes bytes = {static_cast<unsigned char>(id >> 24), static_cast<unsigned char>(id >> 16),
                       static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id), 0};
    bytes[4] = crc8(bytes, 4);
    return displayCode(encodeCode(bytes));
}

quint32 codeId(const QString& text)
{
    CodeBytes bytes = {};
    if (!decodeCode(normalizeCode(text), bytes))
        return 0;
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
}

QByteArray topicFor(const QString& text)
{
    return QByteArray(kTopicPrefix) + idHex(text);
}

QByteArray keyFor(const QString& text)
{
    return QCryptographicHash::hash(QByteArray(kRoomKeyText) + idHex(text), QCryptographicHash::Sha1).left(16);
}

} // namespace room
