#pragma once

#include "versions/SlowSourceCheck.h"

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

struct JavaPackage;
struct JavaTarget;

// The executable of an unpacked runtime folder ("<first subfolder>/bin/java",
// or the folder's own bin when it has no subfolder); empty when there is none.
QString findRuntimeExecutable(const QString& folder);

// Fetches Java runtimes from the vendors' download services into the game
// directory's "runtime" folder: looks the package up, ranks the places that
// serve it, downloads with a rule that drops slow sources, checks the vendor's
// checksum and unpacks. One request at a time per runtime folder: a second
// request for the same runtime waits for the first and then finds it installed.
class JavaManager : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(JavaManager)

public:
    // A manager of its own (tests); the program uses instance().
    explicit JavaManager(QObject* parent = nullptr);
    ~JavaManager() override;

    // The process-wide manager; its stage texts feed the download page's status line.
    static JavaManager& instance();
    // The folder of managed runtimes: the game directory + "/runtime".
    static QString runtimeDir();

    // Runs downloadBlocking on the global thread pool. False (and nothing done) while an
    // earlier one runs; a request taken is always answered by finished(), even at once.
    bool download(int major, const QString& imageType, const QString& source);
    // One request on the calling thread (it waits in nested event loops); the
    // executable's path, or empty on failure. Emits exactly one finished().
    QString downloadBlocking(int major, const QString& imageType, const QString& source);
    // A download started by download() is running.
    bool isBusy() const { return m_busy.load(); }

    // Orders download sources fastest first; by default a short speed probe of each.
    using SourceRanking = std::function<QList<QUrl>(const QList<QUrl>& candidates)>;
    void setSourceRanking(SourceRanking ranking);
    // Shortens the slow-source rule and its check timer (tests).
    void setSlowSourceLimits(const SlowSourceCheck::Limits& limits) { m_slowLimits = limits; }

signals:
    void stageChanged(QString msg);
    void progress(qlonglong done, qlonglong total);
    void finished(bool ok, QString javaPath, QString msg);
    // A request gave its runtime folder free again (wakes requests waiting for it).
    void runtimeFolderReleased(QString folder);

private:
    struct Attempt;

    QString request(int major, const QString& imageType, const QString& source, const QString& runtimes);
    QString runRequest(int major, const QString& type, const QString& source, const QString& runtimes,
                       const QString& target);
    bool lookup(const QString& source, const JavaTarget& target, JavaPackage* package, QString* vendorName);
    QList<QUrl> rankedSources(const JavaPackage& package);
    bool fetchFrom(const QUrl& source, int index, int count, const JavaPackage& package, const QString& file,
                   int major, Attempt* attempt);
    QString unpack(const QString& archive, const QString& runtimes, const QString& target, QString* error);
    QString fail(const QString& msg);

    void claimFolder(const QString& folder, int major, const QString& typeUpper);
    void releaseFolder(const QString& folder);

    std::atomic<bool> m_busy{false};
    QFuture<void> m_background;
    SlowSourceCheck::Limits m_slowLimits;
    SourceRanking m_ranking;
    QMutex m_foldersMutex;
    QSet<QString> m_activeFolders;
};
