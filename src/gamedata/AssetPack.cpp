#include "gamedata/AssetPack.h"

#include <QSaveFile>
#include <QtEndian>

#include <limits>

namespace {

const char kMagic[] = "VTEXPACK";
constexpr int kMagicSize = 8;
constexpr int kHeaderSize = 16;
constexpr int kMaxNameBytes = 0xFFFF;
constexpr quint64 kMaxPackBytes = quint64(1) << 32;

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

void appendU16(QByteArray* out, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    out->append(raw, 2);
}

void appendU32(QByteArray* out, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    out->append(raw, 4);
}

} // namespace

bool readAssetPackHeader(const QByteArray& bytes, quint32* version, quint32* count)
{
    if (bytes.size() < kHeaderSize || !bytes.startsWith(QByteArray::fromRawData(kMagic, kMagicSize)))
        return false;
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
    *version = qFromLittleEndian<quint32>(data + 8);
    *count = qFromLittleEndian<quint32>(data + 12);
    return true;
}

void walkAssetPackIndex(const QByteArray& bytes, quint32 count, const PackIndexVisitor& visit)
{
    const quint64 length = quint64(bytes.size());
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
    quint64 p = kHeaderSize;
    for (quint32 i = 0; i < count; ++i) {
        if (p + 2 > length)
            return;
        const quint16 nameLength = qFromLittleEndian<quint16>(data + p);
        if (p + 2 + nameLength + 8 > length)
            return;
        const quint64 fields = p + 2 + nameLength;
        const QByteArray name = QByteArray::fromRawData(bytes.constData() + p + 2, nameLength);
        if (!visit(name, qFromLittleEndian<quint32>(data + fields), qFromLittleEndian<quint32>(data + fields + 4)))
            return;
        p = fields + 8;
    }
}

bool readAssetPackIndex(const QByteArray& bytes, QStringList* names, QHash<QString, PackEntry>* index)
{
    quint32 version = 0;
    quint32 count = 0;
    if (!readAssetPackHeader(bytes, &version, &count))
        return false;
    const quint64 length = quint64(bytes.size());
    walkAssetPackIndex(bytes, count, [&](const QByteArray& name, quint32 offset, quint32 size) {
        if (quint64(offset) + size <= length) {
            const QString text = QString::fromUtf8(name);
            names->append(text);
            index->insert(text, PackEntry{offset, size});
        }
        return true;
    });
    return true;
}

bool writeAssetPack(const QString& path, const AssetPackEntries& entries, QString* error)
{
    QVector<QByteArray> encodedNames;
    encodedNames.reserve(entries.size());
    quint64 indexEnd = kHeaderSize;
    quint64 total = 0;
    for (const auto& entry : entries) {
        const QByteArray name = entry.first.toUtf8();
        if (name.size() > kMaxNameBytes)
            return fail(error, QStringLiteral("资源包条目名称超过 65535 字节：%1…").arg(entry.first.left(40)));
        encodedNames.append(name);
        indexEnd += 2 + quint64(name.size()) + 8;
        total += quint64(entry.second.size());
    }
    total += indexEnd;
    // Every offset, also that of an empty last entry, must fit in 32 bits; the
    // index itself is built in one byte array.
    if (total >= kMaxPackBytes || indexEnd > quint64(std::numeric_limits<int>::max()))
        return fail(error, QStringLiteral("资源包超过 4 GiB：%1").arg(path));

    QByteArray head;
    head.reserve(int(indexEnd));
    head.append(kMagic, kMagicSize);
    appendU32(&head, 1);
    appendU32(&head, quint32(entries.size()));
    quint64 offset = indexEnd;
    for (int i = 0; i < entries.size(); ++i) {
        appendU16(&head, quint16(encodedNames[i].size()));
        head.append(encodedNames[i]);
        appendU32(&head, quint32(offset));
        appendU32(&head, quint32(entries[i].second.size()));
        offset += quint64(entries[i].second.size());
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("无法写入 %1：%2").arg(path, file.errorString()));
    bool written = file.write(head) == head.size();
    for (const auto& entry : entries) {
        if (!written)
            break;
        written = file.write(entry.second) == entry.second.size();
    }
    if (!written || !file.commit())
        return fail(error, QStringLiteral("无法写入 %1：%2").arg(path, file.errorString()));
    return true;
}
