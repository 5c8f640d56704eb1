#include "app/ZipReader.h"

#include "app/ArchiveSafety.h"

#include <QIODevice>
#include <QTextCodec>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace {
constexpr int kEndRecordSize = 22;
constexpr int kCentralHeaderSize = 46;
constexpr int kLocalHeaderSize = 30;
// The end record sits behind a comment of at most 65535 bytes.
constexpr int kTailSize = 66000;
constexpr qint64 kPiece = 262144;
constexpr int kUnixHost = 3;

quint16 u16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

bool hasSignature(const QByteArray& bytes, int pos, char third, char fourth)
{
    return bytes.size() - pos >= 4 && bytes[pos] == 'P' && bytes[pos + 1] == 'K' && bytes[pos + 2] == third
           && bytes[pos + 3] == fourth;
}
} // namespace

int findZipEnd(const QByteArray& tail)
{
    for (int pos = tail.size() - kEndRecordSize; pos >= 0; --pos) {
        if (hasSignature(tail, pos, 5, 6))
            return pos;
    }
    return -1;
}

QString decodeZipName(const QByteArray& raw)
{
    const QByteArray bytes = raw.left(int(qstrnlen(raw.constData(), uint(raw.size()))));
    const QString utf8 = QString::fromUtf8(bytes);
    if (!utf8.contains(QChar::ReplacementCharacter))
        return utf8;
    QTextCodec* codec = QTextCodec::codecForLocale();
    if (codec->mibEnum() == 106)
        codec = QTextCodec::codecForName("GB18030");
    const QString local = codec ? codec->toUnicode(bytes) : QString();
    return local.isEmpty() ? utf8 : local;
}

ZipDirectory::Status ZipDirectory::read(QIODevice* device)
{
    m_entries.clear();
    const qint64 size = device->size();
    if (size < kEndRecordSize)
        return Status::NoEndRecord;
    const qint64 tailStart = size - qMin<qint64>(size, kTailSize);
    if (!device->seek(tailStart))
        return Status::NoEndRecord;
    const QByteArray tail = device->read(size - tailStart);
    const int end = findZipEnd(tail);
    if (end < 0)
        return Status::NoEndRecord;

    const int count = u16(tail.constData() + end + 10);
    const qint64 offset = u32(tail.constData() + end + 16);
    if (offset >= size || !device->seek(offset))
        return Status::Incomplete;
    m_entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray header = device->read(kCentralHeaderSize);
        if (header.size() < kCentralHeaderSize || !hasSignature(header, 0, 1, 2))
            return Status::Incomplete;
        const char* h = header.constData();
        const int nameLength = u16(h + 28);
        const QByteArray name = device->read(nameLength);
        const qint64 skipped = qint64(u16(h + 30)) + u16(h + 32);
        const qint64 next = device->pos() + skipped;
        if (name.size() < nameLength || next > size || !device->seek(next))
            return Status::Incomplete;

        ZipEntryInfo entry;
        entry.name = decodeZipName(name);
        entry.method = u16(h + 10);
        entry.crc = u32(h + 16);
        entry.compressedSize = u32(h + 20);
        entry.uncompressedSize = u32(h + 24);
        entry.localOffset = u32(h + 42);
        if ((u16(h + 4) >> 8) == kUnixHost)
            entry.unixMode = u32(h + 38) >> 16;
        m_entries.append(entry);
    }
    return Status::Ok;
}

bool ZipDirectory::hasOverlappingEntries() const
{
    QVector<const ZipEntryInfo*> byOffset;
    byOffset.reserve(m_entries.size());
    for (const ZipEntryInfo& entry : m_entries)
        byOffset.append(&entry);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const ZipEntryInfo* a, const ZipEntryInfo* b) { return a->localOffset < b->localOffset; });
    for (int i = 1; i < byOffset.size(); ++i) {
        const ZipEntryInfo* before = byOffset[i - 1];
        if (before->localOffset + kLocalHeaderSize + before->compressedSize > byOffset[i]->localOffset)
            return true;
    }
    return false;
}

ZipEntryReader::ZipEntryReader(QIODevice* device, const ZipEntryInfo& entry, qint64 limit)
    : m_device(device)
    , m_entry(entry)
    , m_limit(limit)
{
}

bool ZipEntryReader::fail(Error error)
{
    if (m_error == Error::None)
        m_error = error;
    return false;
}

QString ZipEntryReader::errorText(const QString& label) const
{
    switch (m_error) {
    case Error::None:
        return QString();
    case Error::BadLocalHeader:
        return QStringLiteral("zip 条目头已损坏: ") + label;
    case Error::Truncated:
        return QStringLiteral("压缩包数据被截断: ") + label;
    case Error::ZlibInit:
        return QStringLiteral("zlib 初始化失败");
    case Error::Inflate:
        return QStringLiteral("解压失败: ") + label;
    case Error::Unsupported:
        return QStringLiteral("不支持的压缩方式 %1").arg(m_entry.method);
    case Error::Mismatch:
        return QStringLiteral("校验失败（CRC-32 或大小不符）: ") + label;
    case Error::TooLarge:
        return archive::tooLargeText(label);
    case Error::Sink:
        return QStringLiteral("无法写入: ") + label;
    }
    return QString();
}

bool ZipEntryReader::seekToData()
{
    if (m_entry.localOffset > m_device->size() - kLocalHeaderSize || !m_device->seek(m_entry.localOffset))
        return fail(Error::BadLocalHeader);
    const QByteArray header = m_device->read(kLocalHeaderSize);
    if (header.size() < kLocalHeaderSize || !hasSignature(header, 0, 3, 4))
        return fail(Error::BadLocalHeader);
    // The local lengths may differ from the central ones; the data follows the local ones.
    const qint64 data = m_entry.localOffset + kLocalHeaderSize + u16(header.constData() + 26)
                        + u16(header.constData() + 28);
    if (data + m_entry.compressedSize > m_device->size() || !m_device->seek(data))
        return fail(Error::Truncated);
    return true;
}

bool ZipEntryReader::deliver(const char* data, qint64 size, const Sink& sink)
{
    if (size <= 0)
        return true;
    m_produced += size;
    if (m_produced > m_entry.uncompressedSize)
        return fail(Error::Mismatch);
    if (m_produced > m_limit)
        return fail(Error::TooLarge);
    m_crc = uint(crc32(m_crc, reinterpret_cast<const Bytef*>(data), uInt(size)));
    return sink(data, size) || fail(Error::Sink);
}

bool ZipEntryReader::copyStored(const Sink& sink)
{
    QByteArray piece(int(kPiece), Qt::Uninitialized);
    for (qint64 left = m_entry.compressedSize; left > 0;) {
        const qint64 got = m_device->read(piece.data(), qMin(left, kPiece));
        if (got <= 0)
            return fail(Error::Truncated);
        if (!deliver(piece.constData(), got, sink))
            return false;
        left -= got;
    }
    return true;
}

bool ZipEntryReader::copyDeflated(const Sink& sink)
{
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return fail(Error::ZlibInit);
    QByteArray in(int(kPiece), Qt::Uninitialized);
    QByteArray out(int(kPiece), Qt::Uninitialized);
    bool ended = false;
    bool ok = true;
    for (qint64 left = m_entry.compressedSize; ok && left > 0 && !ended;) {
        const qint64 got = m_device->read(in.data(), qMin(left, kPiece));
        if (got <= 0) {
            ok = fail(Error::Truncated);
            break;
        }
        left -= got;
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = uInt(got);
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = uInt(out.size());
            const int ret = inflate(&zs, Z_NO_FLUSH);
            if (ret == Z_STREAM_END)
                ended = true;
            else if (ret != Z_OK && ret != Z_BUF_ERROR)
                ok = fail(Error::Inflate);
            if (ok)
                ok = deliver(out.constData(), out.size() - qint64(zs.avail_out), sink);
        } while (ok && !ended && zs.avail_out == 0);
    }
    inflateEnd(&zs);
    // Compressed bytes used up before the end of the deflate stream: data is missing.
    return ok && (ended || fail(Error::Inflate));
}

bool ZipEntryReader::copyTo(const Sink& sink)
{
    if (m_entry.method != 0 && m_entry.method != 8)
        return fail(Error::Unsupported);
    if (m_entry.uncompressedSize > m_limit)
        return fail(Error::TooLarge);
    if (!seekToData())
        return false;
    const bool copied = m_entry.method == 0 ? copyStored(sink) : copyDeflated(sink);
    if (!copied)
        return false;
    if (m_produced != m_entry.uncompressedSize || m_crc != m_entry.crc)
        return fail(Error::Mismatch);
    return true;
}
