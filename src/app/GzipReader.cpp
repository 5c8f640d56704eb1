/*
 * Streams a gzip or plain source through two buffers under an output limit. The first read calls
 * start, which looks at two bytes and chooses between pass-through and inflating. For gzip, refill
 * moves source bytes into m_in, inflateMore turns them into m_out, and read copies from there;
 * readFully, skip and readToEnd are loops over read. An error text, once set, makes every later
 * read return -1. The source device is not owned and must outlive the reading.
 */
#include "app/GzipReader.h"

#include "app/ArchiveSafety.h"

#include <QIODevice>

#include <zlib.h>

namespace {
constexpr int kChunk = 65536;
// 15 window bits plus 32: zlib recognises a gzip or a zlib header by itself.
constexpr int kAutoHeaderWindowBits = 15 + 32;

bool startsWithGzipMagic(const QByteArray& bytes, int pos)
{
    return bytes.size() - pos >= 2 && uchar(bytes[pos]) == 0x1F && uchar(bytes[pos + 1]) == 0x8B;
}
} // namespace

GzipReader::GzipReader(QIODevice* source, qint64 limit, const QString& label)
    : m_source(source)
    , m_limit(limit)
    , m_label(label)
{
}

GzipReader::~GzipReader()
{
    // m_zs is set only while inflateInit2 has succeeded, so inflateEnd never sees a half-made
    // state.
    if (m_zs) {
        inflateEnd(m_zs);
        delete m_zs;
    }
}

bool GzipReader::fail(const QString& text)
{
    // The first error is kept, since later ones may only follow from it.
    if (m_error.isEmpty())
        m_error = text;
    return false;
}

bool GzipReader::refill()
{
    // Only consumed bytes are dropped. Unread ones move to the front, so a magic split over two
    // reads (0x1F, then 0x8B) is still recognised.
    m_in.remove(0, m_inPos);
    m_inPos = 0;
    if (m_sourceEnd)
        return false;
    const int kept = m_in.size();
    m_in.resize(kept + kChunk);
    const qint64 got = m_source->read(m_in.data() + kept, kChunk);
    m_in.resize(kept + int(qMax<qint64>(got, 0)));
    if (got < 0) {
        m_sourceEnd = true;
        return fail(QStringLiteral("无法读取压缩包"));
    }
    // Files and buffers: a short read means the end, which decides how a cut stream is reported.
    if (got == 0 || m_source->atEnd())
        m_sourceEnd = true;
    return got > 0;
}

bool GzipReader::start()
{
    m_started = true;
    // Input of fewer than two bytes ends this loop at the source's end and is then passed through
    // as plain data.
    while (m_in.size() < 2 && refill()) {
    }
    if (failed())
        return false;
    m_compressed = startsWithGzipMagic(m_in, 0);
    if (!m_compressed)
        return true;
    m_zs = new z_stream_s{};
    if (inflateInit2(m_zs, kAutoHeaderWindowBits) != Z_OK) {
        delete m_zs;
        m_zs = nullptr;
        return fail(QStringLiteral("zlib 初始化失败"));
    }
    m_out.reserve(kChunk);
    return true;
}

bool GzipReader::inflateMore()
{
    // A refill without new bytes is not an error yet, because zlib may still hold output from
    // earlier input.
    if (m_inPos == m_in.size() && !refill() && failed())
        return false;
    m_out.resize(kChunk);
    m_outPos = 0;
    // The pointers are set anew on every call because refill may shift or reallocate m_in.
    m_zs->next_in = reinterpret_cast<Bytef*>(m_in.data() + m_inPos);
    m_zs->avail_in = uInt(m_in.size() - m_inPos);
    m_zs->next_out = reinterpret_cast<Bytef*>(m_out.data());
    m_zs->avail_out = kChunk;
    const int ret = inflate(m_zs, Z_NO_FLUSH);
    m_inPos = m_in.size() - int(m_zs->avail_in);
    const int made = kChunk - int(m_zs->avail_out);
    m_out.resize(made);
    // zlib reports Z_BUF_ERROR when it can make no progress, so a cut stream with no input left
    // can also fail here.
    if (ret != Z_OK && ret != Z_STREAM_END)
        return fail(QStringLiteral("gzip 解压失败（zlib %1）").arg(ret));
    m_produced += made;
    // The check comes after inflating, so up to one chunk beyond the limit may sit in m_out, but
    // read returns -1 and never hands it out.
    if (m_produced > m_limit)
        return fail(archive::tooLargeText(m_label));
    if (ret == Z_STREAM_END) {
        // Another member may follow; anything else behind the end is ignored.
        while (m_in.size() - m_inPos < 2 && refill()) {
        }
        if (failed())
            return false;
        // A reset reuses the zlib state for the next member. m_produced runs on, so the limit
        // covers all members together.
        if (startsWithGzipMagic(m_in, m_inPos))
            inflateReset(m_zs);
        else
            m_streamEnd = true;
    } else if (made == 0 && m_inPos == m_in.size() && m_sourceEnd) {
        return fail(QStringLiteral("压缩包不完整（缺少结尾块）"));
    }
    return true;
}

qint64 GzipReader::read(char* data, qint64 size)
{
    if (failed())
        return -1;
    if (!m_started && !start())
        return -1;
    if (size <= 0)
        return 0;

    qint64 got = 0;
    if (!m_compressed) {
        // The bytes start read ahead go out first; after them the source is read directly into the
        // caller's buffer.
        if (m_inPos < m_in.size()) {
            got = qMin<qint64>(size, m_in.size() - m_inPos);
            memcpy(data, m_in.constData() + m_inPos, size_t(got));
            m_inPos += int(got);
        } else if (!m_sourceEnd) {
            got = m_source->read(data, size);
            if (got < 0) {
                fail(QStringLiteral("无法读取压缩包"));
                return -1;
            }
            m_sourceEnd = got == 0;
        }
        m_produced += got;
        if (m_produced > m_limit) {
            fail(archive::tooLargeText(m_label));
            return -1;
        }
        return got;
    }

    // One inflate call may consume input without giving output, for example on a header or an
    // empty member. Returning 0 then would look like the end, hence the loop.
    while (m_outPos == m_out.size()) {
        if (m_streamEnd)
            return 0;
        if (!inflateMore())
            return -1;
    }
    got = qMin<qint64>(size, m_out.size() - m_outPos);
    memcpy(data, m_out.constData() + m_outPos, size_t(got));
    m_outPos += int(got);
    return got;
}

qint64 GzipReader::readFully(char* data, qint64 size)
{
    qint64 total = 0;
    while (total < size) {
        // A failure returns -1 even when earlier rounds already put bytes into data.
        const qint64 got = read(data + total, size - total);
        if (got <= 0)
            return got < 0 ? -1 : total;
        total += got;
    }
    return total;
}

bool GzipReader::skip(qint64 size)
{
    char scratch[8192];
    while (size > 0) {
        // Skipped bytes pass through read and so count towards the limit. After false, failed()
        // tells an error from an early end.
        const qint64 got = read(scratch, qMin<qint64>(size, sizeof scratch));
        if (got <= 0)
            return false;
        size -= got;
    }
    return true;
}

bool GzipReader::readToEnd()
{
    char scratch[8192];
    qint64 got = 0;
    while ((got = read(scratch, sizeof scratch)) > 0) {
    }
    return got == 0;
}
