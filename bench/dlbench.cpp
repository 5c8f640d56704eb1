// The launcher's side of the download benchmark (bench/download_bench.py):
//     dlbench gen DIR                               deterministic data set + manifests
//     dlbench batch MANIFEST BASE-URL DEST THREADS  DownloadQueue with SHA-1 checks
//     dlbench single URL DEST SHA1 SIZE             net::download (16 connections for big files)
#include "download/DownloadQueue.h"
#include "download/Digest.h"
#include "download/NetDownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

struct Entry
{
    QString path;
    qint64 size;
};

// Log-uniform size between lo and hi.
qint64 logUniform(std::mt19937_64& rng, double lo, double hi)
{
    std::uniform_real_distribution<double> u(std::log(lo), std::log(hi));
    return qint64(std::exp(u(rng)));
}

// Shaped like a vanilla install: many small asset objects, some large sound
// files, about 85 libraries and one client jar.
QList<Entry> dataSet()
{
    std::mt19937_64 rng(20260101);
    QList<Entry> list;
    for (int i = 0; i < 3900; ++i) {
        const QString hash = QStringLiteral("%1").arg(quint64(rng()), 16, 16, QLatin1Char('0'));
        list.append({QStringLiteral("objects/%1/%2").arg(hash.left(2), hash), logUniform(rng, 100, 200000)});
    }
    for (int i = 0; i < 95; ++i) {
        const QString hash = QStringLiteral("%1").arg(quint64(rng()), 16, 16, QLatin1Char('0'));
        list.append({QStringLiteral("objects/%1/%2").arg(hash.left(2), hash), logUniform(rng, 1000000, 11000000)});
    }
    for (int i = 0; i < 85; ++i)
        list.append({QStringLiteral("libraries/lib%1.jar").arg(i, 3, 10, QLatin1Char('0')), logUniform(rng, 20000, 3000000)});
    list.append({QStringLiteral("versions/client.jar"), 26 * 1000 * 1000});
    return list;
}

bool writeRandomFile(const QString& path, qint64 size, quint64 seed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937_64 rng(seed);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        auto* words = reinterpret_cast<quint64*>(block.data());
        for (int i = 0; i < block.size() / 8; ++i)
            words[i] = rng();
        const qint64 n = qMin<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

QString sha1Of(const QString& path)
{
    return QString::fromStdString(vokhttp::fileDigest(path.toStdString(), "sha1"));
}

int generate(const QString& dir)
{
    QFile manifest(dir + QStringLiteral("/batch.manifest"));
    QFile big(dir + QStringLiteral("/big.manifest"));
    if (manifest.exists() && big.exists()) {
        std::printf("data set already in %s\n", qPrintable(dir));
        return 0;
    }
    QDir().mkpath(dir);
    const QList<Entry> entries = dataSet();
    QString lines;
    qint64 total = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const QString path = dir + QStringLiteral("/files/") + entries[i].path;
        if (!writeRandomFile(path, entries[i].size, quint64(i) + 1))
            return 1;
        lines += QStringLiteral("%1 %2 %3\n").arg(entries[i].path).arg(entries[i].size).arg(sha1Of(path));
        total += entries[i].size;
    }
    const QString bigPath = dir + QStringLiteral("/files/big/1g.bin");
    if (!writeRandomFile(bigPath, qint64(1) << 30, 424242))
        return 1;
    if (!manifest.open(QIODevice::WriteOnly) || !big.open(QIODevice::WriteOnly))
        return 1;
    manifest.write(lines.toUtf8());
    big.write(QStringLiteral("big/1g.bin %1 %2\n").arg(qint64(1) << 30).arg(sha1Of(bigPath)).toUtf8());
    std::printf("generated %d files, %lld bytes, plus a 1 GiB file in %s\n", int(entries.size()),
                static_cast<long long>(total), qPrintable(dir));
    return 0;
}

int batch(const QString& manifestPath, const QString& base, const QString& dest, int threads)
{
    QFile manifest(manifestPath);
    if (!manifest.open(QIODevice::ReadOnly))
        return 2;
    DownloadQueue queue;
    queue.title = QStringLiteral("bench");
    QTextStream in(&manifest);
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(QLatin1Char(' '));
        if (parts.size() != 3)
            continue;
        DownloadJob job;
        job.url = QUrl(base + QLatin1Char('/') + parts[0]);
        job.dest = dest + QLatin1Char('/') + parts[0];
        job.size = parts[1].toLongLong();
        job.sha1 = parts[2];
        queue.add(job);
    }
    int failed = -1;
    QObject::connect(&queue, &DownloadQueue::finished, [&failed](int n) { failed = n; });
    QObject::connect(&queue, &DownloadQueue::jobFailed, [](const QString& path, const QString& error) {
        std::fprintf(stderr, "failed: %s: %s\n", qPrintable(path), qPrintable(error));
    });
    QElapsedTimer clock;
    clock.start();
    queue.start(threads);
    queue.wait();
    std::printf("batch: %d files, %d failed, %lld bytes, %lld ms\n", int(queue.tasks().size()), failed,
                static_cast<long long>(queue.bytesDone()), static_cast<long long>(clock.elapsed()));
    return failed == 0 ? 0 : 1;
}

int single(const QString& url, const QString& dest, const QString& sha1, qint64 size)
{
    QElapsedTimer clock;
    clock.start();
    QString error;
    const bool ok = net::download(QUrl(url), dest, sha1, size, {}, &error, false, nullptr);
    std::printf("single: %s %lld ms%s%s\n", ok ? "ok" : "failed", static_cast<long long>(clock.elapsed()),
                ok ? "" : " - ", qPrintable(error));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("gen") && args.size() == 3)
        return generate(args[2]);
    if (mode == QLatin1String("batch") && args.size() == 6)
        return batch(args[2], args[3], args[4], args[5].toInt());
    if (mode == QLatin1String("single") && args.size() == 6)
        return single(args[2], args[3], args[4], args[5].toLongLong());
    std::fprintf(stderr, "usage: dlbench gen DIR | batch MANIFEST BASE-URL DEST THREADS | single URL DEST SHA1 SIZE\n");
    return 2;
}
