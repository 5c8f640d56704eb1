#pragma once

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

// Builders for archive fixtures, so tests make their gzip, tar and ZIP files
// at run time, down to the hostile and broken ones.

// Every regular file below dir (relative path → content), to compare with
// what an extraction should have written.
using FileMap = QMap<QString, QByteArray>;
FileMap filesBelow(const QString& dir);

// One gzip member holding data.
QByteArray gzipBytes(const QByteArray& data);
// Raw deflate data (no zlib or gzip header), as stored in a ZIP entry.
QByteArray rawDeflate(const QByteArray& data);

// A tar image, built record by record (ustar headers with valid checksums).
class TarBuilder
{
public:
    struct Header
    {
        QByteArray name;
        char type = '0';
        QByteArray data;
        int mode = 0644;
        QByteArray prefix;   // ustar prefix (bytes 345 to 499)
        QByteArray linkName; // target of a link entry
        bool base256Size = false;
        bool badChecksum = false;
    };

    TarBuilder& file(const QByteArray& name, const QByteArray& data, int mode = 0644);
    TarBuilder& directory(const QByteArray& name);
    TarBuilder& symlink(const QByteArray& name, const QByteArray& target);
    TarBuilder& hardlink(const QByteArray& name, const QByteArray& target);
    // A GNU 'L' record carrying the name of the next entry.
    TarBuilder& longName(const QByteArray& name);
    // A pax 'x' record whose keys apply to the next entry.
    TarBuilder& pax(const QVector<QPair<QByteArray, QByteArray>>& records);
    TarBuilder& add(const Header& header);

    // The image, by default closed by the two zero records.
    QByteArray image(bool closed = true) const;

private:
    TarBuilder& link(char type, const QByteArray& name, const QByteArray& target);

    QByteArray m_image;
};

// A ZIP file built entry by entry, with knobs to make it lie.
class ZipBuilder
{
public:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        quint16 method = 8; // 8 deflates data; any other value stores it under that method number
        quint16 flags = 0;
        bool dataDescriptor = false; // sizes and CRC after the data, zero in the local header
        quint32 unixMode = 0;        // non-zero: "made by Unix" with these mode bits
        qint64 crcOverride = -1;     // CRC-32 the central directory claims
        qint64 sizeOverride = -1;    // uncompressed size the central directory claims
        qint64 compressedSizeOverride = -1; // compressed size the central directory claims
        QByteArray payloadOverride;  // the compressed bytes as stored, instead of those of data
    };

    ZipBuilder& add(const Entry& entry);
    ZipBuilder& stored(const QByteArray& name, const QByteArray& data);
    ZipBuilder& deflated(const QByteArray& name, const QByteArray& data);
    // A further central entry pointing at the local header of entry `index`.
    ZipBuilder& alias(const QByteArray& name, int index);
    ZipBuilder& comment(const QByteArray& text);

    // The file; *centralOffset receives where the central directory starts.
    QByteArray bytes(int* centralOffset = nullptr) const;

private:
    struct Built
    {
        Entry entry;
        int aliasOf = -1;
    };
    QVector<Built> m_entries;
    QByteArray m_comment;
};
