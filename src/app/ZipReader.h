#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

class QIODevice;

// What the central directory says about one entry.
struct ZipEntryInfo
{
    QString name;
    quint16 method = 0;
    quint32 crc = 0;
    qint64 compressedSize = 0;
    qint64 uncompressedSize = 0;
    qint64 localOffset = 0;
    // Unix mode bits, when the entry was made on a Unix host (0 otherwise).
    quint32 unixMode = 0;

    bool isDirectory() const { return name.isEmpty() || name.endsWith(QLatin1Char('/')); }
    bool isSymlink() const { return (unixMode & 0170000) == 0120000; }
    bool isExecutable() const { return (unixMode & 0111) != 0; }
};

// Position of the end-of-central-directory record in the last bytes of a
// ZIP file, searching from the end; -1 when there is none.
int findZipEnd(const QByteArray& tail);

// Decodes a raw entry name: UTF-8 when it is valid, else the system's 8-bit
// code page (GB18030 where that is UTF-8 too: such names come from Chinese
// Windows machines).
QString decodeZipName(const QByteArray& raw);

// The central directory of a ZIP file (no ZIP64, no spanning).
class ZipDirectory
{
public:
    enum class Status { Ok, NoEndRecord, Incomplete };

    // Reads the end record and every central header; a directory that ends
    // before its counted entries is Incomplete.
    Status read(QIODevice* device);
    // True when the data of one entry runs into another's local header, the
    // trick that lets a small file expand to a huge amount of output.
    bool hasOverlappingEntries() const;
    const QVector<ZipEntryInfo>& entries() const { return m_entries; }

private:
    QVector<ZipEntryInfo> m_entries;
};

// Streams the data of one entry, stored or deflated, into a sink, and checks
// it against the central directory's CRC-32 and size.
class ZipEntryReader
{
public:
    enum class Error { None, BadLocalHeader, Truncated, ZlibInit, Inflate, Unsupported, Mismatch, TooLarge, Sink };
    using Sink = std::function<bool(const char* data, qint64 size)>;

    // Produces at most `limit` bytes before failing with TooLarge.
    ZipEntryReader(QIODevice* device, const ZipEntryInfo& entry, qint64 limit);

    bool copyTo(const Sink& sink);
    Error error() const { return m_error; }
    qint64 produced() const { return m_produced; }
    // The user-facing text for error(), naming the entry as `label`.
    QString errorText(const QString& label) const;

private:
    bool seekToData();
    bool copyStored(const Sink& sink);
    bool copyDeflated(const Sink& sink);
    bool deliver(const char* data, qint64 size, const Sink& sink);
    bool fail(Error error);

    QIODevice* m_device;
    ZipEntryInfo m_entry;
    qint64 m_limit;
    qint64 m_produced = 0;
    quint32 m_crc = 0;
    Error m_error = Error::None;
};
