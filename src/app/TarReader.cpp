/*
 * Walks a tar stream that is only ever read forwards. next() consumes what is left of the current
 * entry, then reads headers until one describes a member, folding long-name and pax records into
 * it on the way. readData() hands out that member's bytes and lowers m_remaining, from which the
 * following next() knows how much to skip. The first error is kept, and after it both calls refuse
 * to continue.
 */
#include "app/TarReader.h"

#include "app/GzipReader.h"

#include <limits>

namespace {
constexpr int kRecord = 512;
// Long names and pax headers are read into memory; nothing sane is larger.
constexpr qint64 kMaxMetaSize = 65536;

QByteArray cString(const char* field, int size)
{
    // A completely filled field has no terminating NUL, so the field size bounds the search.
    return QByteArray(field, int(qstrnlen(field, uint(size))));
}

// Octal digits of a numeric field; spaces, NULs and other bytes are skipped.
qint64 octalField(const uchar* field, int size)
{
    qint64 value = 0;
    for (int i = 0; i < size; ++i) {
        // Digits are ignored once another factor of 8 could overflow. The text "0000644" gives 6 *
        // 64 + 4 * 8 + 4 = 420.
        if (field[i] >= '0' && field[i] <= '7' && value < (std::numeric_limits<qint64>::max() >> 3))
            value = value * 8 + (field[i] - '0');
    }
    return value;
}

qint64 sizeField(const uchar* header)
{
    if (!(header[124] & 0x80))
        return octalField(header + 124, 12);
    // Base-256: the eleven bytes after the marker byte, big-endian.
    qint64 value = 0;
    for (int i = 125; i < 136; ++i) {
        // Saturates instead of overflowing. For ordinary sizes, final bytes 0x02 0x00 give 2 * 256
        // = 512.
        if (value > (std::numeric_limits<qint64>::max() >> 8))
            return std::numeric_limits<qint64>::max();
        value = (value << 8) | header[i];
    }
    return value;
}

bool checksumMatches(const uchar* header)
{
    // The sum counts the checksum field itself as eight spaces. Signed and unsigned sums are both
    // accepted because tar writers differ: a byte 0xE9 adds 233 in one and -23 in the other.
    const qint64 stored = octalField(header + 148, 8);
    qint64 unsignedSum = 0;
    qint64 signedSum = 0;
    for (int i = 0; i < kRecord; ++i) {
        const bool inField = i >= 148 && i < 156;
        unsignedSum += inField ? ' ' : header[i];
        signedSum += inField ? ' ' : qint64(static_cast<signed char>(header[i]));
    }
    return stored == unsignedSum || stored == signedSum;
}

bool isZeroRecord(const uchar* header)
{
    for (int i = 0; i < kRecord; ++i) {
        if (header[i])
            return false;
    }
    return true;
}

qint64 paddingAfter(qint64 size)
{
    // The outer modulo turns a full record into none: 1000 bytes need 24 of padding, 1024 need 0
    // rather than 512.
    return (kRecord - size % kRecord) % kRecord;
}
} // namespace

TarReader::TarReader(GzipReader* stream)
    : m_stream(stream)
{
}

bool TarReader::fail(const QString& text)
{
    // The stream's own message is preferred as it is closer to the cause, and a stored error is
    // not replaced.
    if (m_error.isEmpty())
        m_error = m_stream->failed() ? m_stream->errorString() : text;
    return false;
}

bool TarReader::finishEntry()
{
    // Data goes before padding, which leaves the stream at the next header.
    if (m_remaining > 0 && !m_stream->skip(m_remaining))
        return fail(QStringLiteral("压缩包数据被截断"));
    m_remaining = 0;
    // The padding of the last record may be missing; only a broken stream counts.
    if (m_padding > 0 && !m_stream->skip(m_padding) && m_stream->failed())
        return fail(QString());
    m_padding = 0;
    return true;
}

bool TarReader::readMeta(qint64 size, QByteArray* data)
{
    // Larger records are cut, not refused: of 70000 bytes, 65536 are kept and 4464 skipped by
    // finishEntry().
    const qint64 kept = qMin(size, kMaxMetaSize);
    data->resize(int(kept));
    if (m_stream->readFully(data->data(), kept) != kept)
        return fail(QStringLiteral("压缩包数据被截断"));
    m_remaining = size - kept;
    m_padding = paddingAfter(size);
    return finishEntry();
}

void TarReader::applyPax(const QByteArray& records)
{
    // Records are "<length> <key>=<value>\n", the length counting the whole record.
    int pos = 0;
    while (pos < records.size()) {
        const int space = records.indexOf(' ', pos);
        if (space < 0)
            return;
        bool ok = false;
        const int length = records.mid(pos, space - pos).toInt(&ok);
        // The length must reach past the space, stay inside the buffer and end on a newline. A
        // malformed record stops the parsing, while values from earlier records remain.
        if (!ok || length <= space - pos || pos + length > records.size() || records[pos + length - 1] != '\n')
            return;
        // For "12 path=a/b\n" at position 0 the space is at 2, so 12 - 2 - 2 = 8 characters are
        // taken: "path=a/b".
        const QByteArray record = records.mid(space + 1, pos + length - space - 2);
        const int eq = record.indexOf('=');
        if (eq > 0) {
            const QByteArray key = record.left(eq);
            const QByteArray value = record.mid(eq + 1);
            if (key == "path") {
                m_paxPath = value;
            } else if (key == "size") {
                // Negative sizes become 0, because -1 in m_paxSize means that no size was given.
                const qint64 size = value.toLongLong(&ok);
                if (ok)
                    m_paxSize = qMax<qint64>(size, 0);
            }
        }
        pos += length;
    }
}

bool TarReader::next(TarEntry* entry)
{
    if (m_ended || failed() || !finishEntry())
        return false;
    uchar header[kRecord];
    for (;;) {
        const qint64 got = m_stream->readFully(reinterpret_cast<char*>(header), kRecord);
        if (got < 0)
            return fail(QString());
        // One zero record ends the walk, and so does a short read, so missing end records are
        // tolerated.
        if (got < kRecord || isZeroRecord(header)) {
            m_ended = true;
            return false;
        }
        if (!checksumMatches(header))
            return fail(QStringLiteral("压缩包已损坏（条目头校验和不符）"));

        const char type = char(header[156]);
        const qint64 size = sizeField(header);
        QByteArray meta;
        if (type == 'L') {
            if (!readMeta(size, &meta))
                return false;
            m_longName = cString(meta.constData(), meta.size());
            continue;
        }
        if (type == 'x') {
            if (!readMeta(size, &meta))
                return false;
            applyPax(meta);
            continue;
        }
        // These records are passed over unread and not reported to the caller.
        if (type == 'K' || type == 'g') {
            m_remaining = size;
            m_padding = paddingAfter(size);
            if (!finishEntry())
                return false;
            continue;
        }

        QByteArray name = cString(reinterpret_cast<const char*>(header), 100);
        // Prefix "usr/share" and name "a.txt" make "usr/share/a.txt". A pax path overrides this
        // and also a long name.
        const QByteArray prefix = cString(reinterpret_cast<const char*>(header) + 345, 155);
        if (!prefix.isEmpty())
            name = prefix + '/' + name;
        if (!m_paxPath.isEmpty())
            name = m_paxPath;
        else if (!m_longName.isEmpty())
            name = m_longName;
        entry->name = QString::fromUtf8(name);
        entry->type = type;
        entry->size = m_paxSize >= 0 ? m_paxSize : size;
        // One execute bit of owner, group or others is enough: 0755 counts, 0644 does not.
        entry->executable = (octalField(header + 100, 8) & 0111) != 0;
        // The overrides hold for one member; left in place they would rename or resize the next.
        m_longName.clear();
        m_paxPath.clear();
        m_paxSize = -1;
        // Taken from the entry, not the header, so that a pax size also governs reading and
        // skipping.
        m_remaining = entry->size;
        m_padding = paddingAfter(entry->size);
        return true;
    }
}

qint64 TarReader::readData(char* data, qint64 size)
{
    if (failed())
        return -1;
    // Stops at the end of the entry, which keeps padding and the next header out of the data.
    const qint64 wanted = qMin(size, m_remaining);
    if (wanted <= 0)
        return 0;
    const qint64 got = m_stream->readFully(data, wanted);
    if (got != wanted) {
        fail(QStringLiteral("压缩包数据被截断"));
        return -1;
    }
    m_remaining -= got;
    return got;
}
