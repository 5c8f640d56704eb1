#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
struct z_stream_s;

// Reads a gzip stream from a device piece by piece, inflating every member of
// it in turn (bytes behind the last member are ignored). Input that does not
// start with the gzip magic is passed through unchanged, so a plain tar reads
// like a compressed one. Output beyond `limit` bytes is an error that names
// the source as `label`.
class GzipReader
{
public:
    GzipReader(QIODevice* source, qint64 limit, const QString& label);
    ~GzipReader();
    Q_DISABLE_COPY(GzipReader)

    // Fills up to `size` bytes; returns the count, 0 at the end, -1 on failure.
    qint64 read(char* data, qint64 size);
    // Reads exactly `size` bytes unless the stream ends or fails first.
    qint64 readFully(char* data, qint64 size);
    // Reads and drops `size` bytes; false when fewer were there.
    bool skip(qint64 size);
    // Reads and drops the rest of the stream, so that zlib checks each
    // member's trailer (CRC-32 and length); false when the stream is broken or cut.
    bool readToEnd();

    bool failed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    qint64 produced() const { return m_produced; }

private:
    bool start();
    bool refill();
    bool inflateMore();
    bool fail(const QString& text);

    QIODevice* m_source;
    qint64 m_limit;
    QString m_label;
    z_stream_s* m_zs = nullptr;
    bool m_started = false;
    bool m_compressed = false;
    bool m_sourceEnd = false;
    bool m_streamEnd = false;
    QByteArray m_in;
    int m_inPos = 0;
    QByteArray m_out;
    int m_outPos = 0;
    qint64 m_produced = 0;
    QString m_error;
};
