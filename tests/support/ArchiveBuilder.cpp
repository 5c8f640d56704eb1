/*
 * Builds gzip, tar and ZIP bytes in memory, writing the headers by hand and leaving compression
 * and CRC-32 to zlib. The entry methods of TarBuilder end in add(), which appends finished records
 * at once, so longName() and pax() must be called just before the entry they describe. ZipBuilder
 * only collects entries; bytes() then writes the local headers and data, noting their offsets, and
 * puts the central directory after them. filesBelow() reads a directory tree back into a map for
 * comparison.
 */
#include "ArchiveBuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>

#include <zlib.h>

namespace {
// windowBits picks the wrapper as well as the window size: gzipBytes() and rawDeflate() differ
// only in this value. A zlib failure ends the test program, so callers get complete data or
// nothing.
QByteArray deflateWith(const QByteArray& data, int windowBits)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("ArchiveBuilder: deflateInit2 failed");
    // deflateBound() gives the largest size the output can reach with these settings, so one
    // deflate() call with Z_FINISH is enough and anything but Z_STREAM_END is an error.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
        qFatal("ArchiveBuilder: deflate failed");
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// The value must fit in width - 1 octal digits. With width 8, 0644 becomes "0000644" and a NUL;
// with width 12 there is room for sizes up to 8 GiB less one byte.
void putOctal(char* field, int width, qint64 value)
{
    // width - 1 digits and a terminating NUL
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
    memcpy(field, digits.constData(), size_t(width - 1));
    field[width - 1] = 0;
}

// Only the low 16 bits are kept, so names, comments and entry counts must stay below 65536. 0x21
// is written as the bytes 21 00.
void putU16(QByteArray* out, quint32 value)
{
    char bytes[2];
    qToLittleEndian(quint16(value), bytes);
    out->append(bytes, 2);
}

void putU32(QByteArray* out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out->append(bytes, 4);
}

quint32 crcOf(const QByteArray& data)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}
} // namespace

FileMap filesBelow(const QString& dir)
{
    FileMap files;
    // Directories are not listed themselves, so an empty one leaves no trace in the map. Links to
    // directories are not followed.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(dir).relativeFilePath(path), file.readAll());
    }
    return files;
}

QByteArray gzipBytes(const QByteArray& data)
{
    // 15 is the largest window, 32 KiB; adding 16 asks zlib for a gzip header and trailer.
    return deflateWith(data, 15 + 16);
}

QByteArray rawDeflate(const QByteArray& data)
{
    // A negative value leaves out header and trailer; a ZIP file keeps the CRC and sizes in its
    // own records.
    return deflateWith(data, -15);
}

TarBuilder& TarBuilder::file(const QByteArray& name, const QByteArray& data, int mode)
{
    Header h;
    h.name = name;
    h.data = data;
    h.mode = mode;
    return add(h);
}

TarBuilder& TarBuilder::directory(const QByteArray& name)
{
    Header h;
    h.name = name;
    h.type = '5';
    h.mode = 0755;
    return add(h);
}

TarBuilder& TarBuilder::symlink(const QByteArray& name, const QByteArray& target)
{
    return link('2', name, target);
}

TarBuilder& TarBuilder::hardlink(const QByteArray& name, const QByteArray& target)
{
    return link('1', name, target);
}

TarBuilder& TarBuilder::link(char type, const QByteArray& name, const QByteArray& target)
{
    Header h;
    h.name = name;
    h.type = type;
    h.linkName = target;
    return add(h);
}

TarBuilder& TarBuilder::longName(const QByteArray& name)
{
    Header h;
    h.name = "././@LongLink";
    h.type = 'L';
    // The terminating NUL counts towards the record's size: a name of 150 bytes gives a size of
    // 151.
    h.data = name + '\0';
    return add(h);
}

TarBuilder& TarBuilder::pax(const QVector<QPair<QByteArray, QByteArray>>& records)
{
    QByteArray data;
    for (const auto& record : records) {
        const QByteArray body = ' ' + record.first + '=' + record.second + '\n';
        // The length counts its own digits too.
        int length = body.size() + 1;
        // Adding digits can lengthen the number itself. For " path=ab\n", 9 bytes, the search
        // starts at 10, but two digits make 11, so it settles on "11 path=ab\n".
        while (QByteArray::number(length).size() + body.size() != length)
            ++length;
        data += QByteArray::number(length) + body;
    }
    Header h;
    h.name = "PaxHeaders/entry";
    h.type = 'x';
    h.data = data;
    return add(h);
}

TarBuilder& TarBuilder::add(const Header& header)
{
    char record[512] = {};
    // Names over 100 bytes are cut here; the rest has to travel in prefix or in a preceding
    // longName() or pax() record.
    memcpy(record, header.name.constData(), size_t(qMin(header.name.size(), 100)));
    putOctal(record + 100, 8, header.mode);
    putOctal(record + 108, 8, 1000);
    putOctal(record + 116, 8, 1000);
    if (header.base256Size) {
        // The high bit marks a binary size, stored big-endian in the bytes after it and filled
        // from the last one back. A size of 300 puts 2C in byte 135 and 01 in byte 134.
        record[124] = char(0x80);
        qint64 size = header.data.size();
        for (int i = 135; i >= 125; --i, size >>= 8)
            record[i] = char(size & 0xFF);
    } else {
        putOctal(record + 124, 12, header.data.size());
    }
    putOctal(record + 136, 12, 1700000000);
    record[156] = header.type;
    memcpy(record + 157, header.linkName.constData(), size_t(qMin(header.linkName.size(), 100)));
    // The literal is split because "\000" would be read as a single octal escape, losing the
    // version digits "00".
    memcpy(record + 257, "ustar\0" "00", 8);
    memcpy(record + 345, header.prefix.constData(), size_t(qMin(header.prefix.size(), 155)));

    // The checksum is defined with its own field read as blanks, so this must follow all the other
    // fields.
    memset(record + 148, ' ', 8);
    int sum = 0;
    // Bytes are summed as unsigned, so the 0x80 marker of a binary size adds 128 and does not
    // subtract.
    for (uchar c : record)
        sum += c;
    putOctal(record + 148, 7, header.badChecksum ? sum + 1 : sum);
    record[155] = ' ';

    m_image.append(record, 512);
    m_image.append(header.data);
    // Data is padded to a full record. The outer remainder keeps exact multiples unpadded: 512
    // bytes get 0, 513 get 511.
    m_image.append(QByteArray((512 - header.data.size() % 512) % 512, '\0'));
    return *this;
}

QByteArray TarBuilder::image(bool closed) const
{
    return closed ? m_image + QByteArray(1024, '\0') : m_image;
}

ZipBuilder& ZipBuilder::add(const Entry& entry)
{
    m_entries.append({entry, -1});
    return *this;
}

ZipBuilder& ZipBuilder::stored(const QByteArray& name, const QByteArray& data)
{
    Entry e;
    e.name = name;
    e.data = data;
    e.method = 0;
    return add(e);
}

ZipBuilder& ZipBuilder::deflated(const QByteArray& name, const QByteArray& data)
{
    Entry e;
    e.name = name;
    e.data = data;
    return add(e);
}

ZipBuilder& ZipBuilder::alias(const QByteArray& name, int index)
{
    // index must name an entry already added, aliases included. Only the name in the central
    // directory changes; the local header keeps the first one.
    Built b{m_entries.at(index).entry, index};
    b.entry.name = name;
    m_entries.append(b);
    return *this;
}

ZipBuilder& ZipBuilder::comment(const QByteArray& text)
{
    m_comment = text;
    return *this;
}

QByteArray ZipBuilder::bytes(int* centralOffset) const
{
    QByteArray out;
    QByteArray central;
    QVector<quint32> offsets;
    for (const Built& built : m_entries) {
        const Entry& e = built.entry;
        // The test is for null, so an empty but non-null override stores an entry with no bytes at
        // all.
        const QByteArray payload = !e.payloadOverride.isNull() ? e.payloadOverride
                                   : e.method == 8             ? rawDeflate(e.data)
                                                               : e.data;
        // Any value from 0 up is an override, so a CRC or size of 0 can be forced. Both also reach
        // the local header or data descriptor, whereas compressedSizeOverride affects only the
        // central directory.
        const quint32 crc = e.crcOverride >= 0 ? quint32(e.crcOverride) : crcOf(e.data);
        const quint32 size = e.sizeOverride >= 0 ? quint32(e.sizeOverride) : quint32(e.data.size());
        const quint16 flags = quint16(e.flags | (e.dataDescriptor ? 0x0008 : 0));

        quint32 offset = quint32(out.size());
        if (built.aliasOf >= 0) {
            // An alias writes no local data. Its target comes earlier in the list, so that offset
            // is already known, even if the target is an alias too.
            offset = offsets.at(built.aliasOf);
        } else {
            out.append("PK\x03\x04", 4);
            putU16(&out, 20);
            putU16(&out, flags);
            putU16(&out, e.method);
            putU16(&out, 0);
            putU16(&out, 0x21);
            putU32(&out, e.dataDescriptor ? 0 : crc);
            putU32(&out, e.dataDescriptor ? 0 : quint32(payload.size()));
            putU32(&out, e.dataDescriptor ? 0 : size);
            putU16(&out, quint32(e.name.size()));
            putU16(&out, 0);
            out.append(e.name);
            out.append(payload);
            if (e.dataDescriptor) {
                out.append("PK\x07\x08", 4);
                putU32(&out, crc);
                putU32(&out, quint32(payload.size()));
                putU32(&out, size);
            }
        }
        offsets.append(offset);

        central.append("PK\x01\x02", 4);
        // The high byte 3 names Unix as the host system, which tells readers to look for mode bits
        // in the upper half of the external attributes written below.
        putU16(&central, e.unixMode ? (3 << 8) | 20 : 20);
        putU16(&central, 20);
        putU16(&central, flags);
        putU16(&central, e.method);
        putU16(&central, 0);
        putU16(&central, 0x21);
        putU32(&central, crc);
        putU32(&central, e.compressedSizeOverride >= 0 ? quint32(e.compressedSizeOverride) : quint32(payload.size()));
        putU32(&central, size);
        putU16(&central, quint32(e.name.size()));
        putU16(&central, 0);
        putU16(&central, 0);
        putU16(&central, 0);
        putU16(&central, 0);
        putU32(&central, e.unixMode << 16);
        putU32(&central, offset);
        central.append(e.name);
    }
    if (centralOffset)
        *centralOffset = out.size();
    const quint32 directoryOffset = quint32(out.size());
    out.append(central);
    out.append("PK\x05\x06", 4);
    putU16(&out, 0);
    putU16(&out, 0);
    // Entries on this disk and entries in total are the same number, with aliases counted.
    putU16(&out, quint32(m_entries.size()));
    putU16(&out, quint32(m_entries.size()));
    putU32(&out, quint32(central.size()));
    putU32(&out, directoryOffset);
    putU16(&out, quint32(m_comment.size()));
    out.append(m_comment);
    return out;
}
