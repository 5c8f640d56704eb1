#pragma once

#include "versions/JavaProbe.h"
#include "versions/JavaRuntime.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

// The places a detection looks at. Gathered on the caller's thread (settings,
// environment) so the probing itself can run on any thread.
struct JavaSearchPlaces
{
    QString configuredJava;     // the user's chosen executable, may be empty
    QString javaHome;           // JAVA_HOME, may be empty
    QStringList pathFolders;    // the PATH folders, in order
    QStringList installFolders; // folders whose subfolders (one or two levels down) hold installations
    QString executableName;     // "java" or "java.exe"

    // Candidate executables in search order; the same file may appear more than once.
    QStringList candidates() const;
};

// The runtime for a required major: the smallest major at least the required
// one, the first in the list among equals; invalid when none fits.
JavaRuntime chooseJava(const QList<JavaRuntime>& runtimes, int requiredMajor);

// Probes every candidate of a set of places and keeps the answer for a minute.
// Thread-safe: the lock is held only while the cached list is read or replaced.
class JavaDetector
{
public:
    using Clock = std::function<QDateTime()>;

    JavaDetector();

    // Every runtime found, highest major first; the cached list while it is under 60 s old.
    QList<JavaRuntime> detect(const JavaSearchPlaces& places);
    void clearCache();

    // Replaces the wall clock that ages the cache (tests).
    void setClock(Clock clock);
    void setProbeTimeout(int ms) { m_probeTimeoutMs.store(ms); }

private:
    QList<JavaRuntime> probeAll(const JavaSearchPlaces& places) const;

    std::mutex m_mutex;
    QList<JavaRuntime> m_cached;
    QDateTime m_detectedAt;
    Clock m_clock;
    std::atomic<int> m_probeTimeoutMs{kJavaProbeTimeoutMs};
};
