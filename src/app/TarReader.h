#pragma once

#include <QByteArray>
#include <QString>

class GzipReader;

// One member of a tar archive as the walker hands it out: long names (GNU 'L'
// records), pax "path" and "size" and the ustar prefix already applied.
struct TarEntry
{
    QString name;
    char type = 0;
    qint64 size = 0;
    bool executable = false;

    bool isRegularFile() const { return type == '0' || type == 0; }
    bool isDirectory() const { return type == '5'; }
};

// Walks the 512-byte records of a tar image read from a GzipReader, one entry
// at a time, without holding more than one record and one header's names in
// memory.
class TarReader
{
public:
    explicit TarReader(GzipReader* stream);

    // Moves to the next entry; false at the end of the archive or on failure.
    bool next(TarEntry* entry);
    // Reads data of the current entry; 0 when it is used up, -1 on failure.
    qint64 readData(char* data, qint64 size);

    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    bool finishEntry();
    bool readMeta(qint64 size, QByteArray* data);
    void applyPax(const QByteArray& records);
    bool fail(const QString& text);

    GzipReader* m_stream;
    qint64 m_remaining = 0;
    qint64 m_padding = 0;
    bool m_ended = false;
    QByteArray m_longName;
    QByteArray m_paxPath;
    qint64 m_paxSize = -1;
    QString m_error;
};
