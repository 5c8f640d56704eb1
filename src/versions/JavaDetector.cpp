#include "versions/JavaDetector.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace {

constexpr int kCacheLifetimeSecs = 60;

QFileInfoList visibleSubfolders(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
}

} // namespace

QStringList JavaSearchPlaces::candidates() const
{
    const QString inBin = QStringLiteral("/bin/") + executableName;
    QStringList list;
    if (!configuredJava.isEmpty())
        list << configuredJava;
    if (!javaHome.isEmpty())
        list << javaHome + inBin;
    // findExecutable searches the real PATH when given no folders.
    const QString onPath =
        pathFolders.isEmpty() ? QString() : QStandardPaths::findExecutable(executableName, pathFolders);
    if (!onPath.isEmpty())
        list << onPath;
    // Installations sit one level down (…/jvm/jdk-17) or, for vendor folders
    // and unpacked runtimes, two levels down (…/runtime/java-17-jre/jdk-17.0.9-jre).
    for (const QString& folder : installFolders) {
        for (const QFileInfo& outer : visibleSubfolders(folder)) {
            list << outer.absoluteFilePath() + inBin;
            for (const QFileInfo& inner : visibleSubfolders(outer.absoluteFilePath()))
                list << inner.absoluteFilePath() + inBin;
        }
    }
    return list;
}

JavaRuntime chooseJava(const QList<JavaRuntime>& runtimes, int requiredMajor)
{
    JavaRuntime chosen;
    for (const JavaRuntime& runtime : runtimes) {
        if (runtime.major < requiredMajor)
            continue;
        if (!chosen.isValid() || runtime.major < chosen.major)
            chosen = runtime;
    }
    return chosen;
}

JavaDetector::JavaDetector()
    : m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

void JavaDetector::setClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

QList<JavaRuntime> JavaDetector::detect(const JavaSearchPlaces& places)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_cached.isEmpty() && m_detectedAt.isValid()) {
            // A clock set back counts as stale rather than fresh for hours.
            const qint64 age = m_detectedAt.secsTo(m_clock());
            if (age >= 0 && age < kCacheLifetimeSecs)
                return m_cached;
        }
    }

    const QList<JavaRuntime> found = probeAll(places);

    std::lock_guard<std::mutex> lock(m_mutex);
    m_cached = found;
    m_detectedAt = m_clock();
    return found;
}

void JavaDetector::clearCache()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cached.clear();
    m_detectedAt = QDateTime();
}

QList<JavaRuntime> JavaDetector::probeAll(const JavaSearchPlaces& places) const
{
    // One installation is often reachable under several names (/usr/bin/java,
    // /usr/lib/jvm/default-java, …): each real file is probed once.
    QSet<QString> seen;
    QList<JavaRuntime> found;
    for (const QString& candidate : places.candidates()) {
        const QFileInfo file(candidate);
        if (!file.isFile())
            continue;
        const QString identity = file.canonicalFilePath();
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        const JavaRuntime runtime = probeJava(candidate, m_probeTimeoutMs.load());
        if (runtime.isValid())
            found << runtime;
    }
    sortByMajorDescending(found);
    return found;
}
