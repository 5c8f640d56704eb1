#pragma once

#include "TestHttpServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

// A small stand-in for the Modrinth API (version 2) as handlers on a
// TestHttpServer: search, project, a project's versions (with the
// "game_versions" and "loaders" filters), one version, version_files, the
// files themselves and icons, all answered from an in-code table. Every
// request is logged with its decoded query parameters; any route can answer
// with another status, a body that is not JSON, or after a delay.
class FakeModrinth
{
public:
    struct File
    {
        File() = default;
        File(const QString& fileName, const QByteArray& content, bool isPrimary = false)
            : name(fileName), bytes(content), primary(isPrimary)
        {
        }
        QString name;
        QByteArray bytes;
        bool primary = false;
        bool withSha1 = true;   // false: the listing gives no "sha1"
        QString url;            // empty: the fake serves bytes itself
        QString sha1Override;   // listed instead of the real hash
    };
    struct Dependency
    {
        Dependency() = default;
        Dependency(const QString& version, const QString& project,
                   const QString& dependencyType = QStringLiteral("required"))
            : versionId(version), projectId(project), type(dependencyType)
        {
        }
        QString versionId;      // empty: JSON null
        QString projectId;
        QString type = QStringLiteral("required");
    };
    struct Version
    {
        QString id;
        QString projectId;
        QString number;
        QStringList gameVersions;
        QStringList loaders;
        QString date = QStringLiteral("2024-01-01T00:00:00Z");
        QList<File> files;
        QList<Dependency> dependencies;
    };
    struct Project
    {
        QString id;
        QString slug;
        QString title;
        QString type = QStringLiteral("mod");
        QString description;
        QString author;
        QString iconUrl;
        QJsonValue color;
        double downloads = 0;
        QStringList categories;
    };
    struct Fault
    {
        Fault() = default;
        explicit Fault(int answerStatus) : status(answerStatus) {}
        int status = 200;
        bool notJson = false;
        int delayMs = 0;
        QString delayOnlyWith; // non-empty: delay only requests whose decoded query holds this text
        int failFirst = 0; // answer the first N requests of the path with 503
        int bytesPerSecond = 0; // throttle the body (0: as fast as possible)
        int totalHits = -1;     // search: announce this "total_hits" instead of the real count
        bool endless = false;   // after the answer, keep sending without end
    };
    struct Logged
    {
        QByteArray method;
        QString path;
        QList<QPair<QString, QString>> params; // decoded, in order
        QByteArray body;
        QString param(const QString& name) const;
        QStringList paramNames() const;
    };

    explicit FakeModrinth(TestHttpServer& server);
    FakeModrinth(const FakeModrinth&) = delete;
    FakeModrinth& operator=(const FakeModrinth&) = delete;

    // The endpoint base of "modrinthApi" (the client adds "/v2").
    QString base() const { return m_server.baseUrl(); }
    // Points the in-process endpoint table at this fake.
    void apply() const;

    // Versions of one project are listed newest first, in the order they are added.
    void addProject(const Project& project);
    void addVersion(const Version& version);
    // Serves bytes at path (icons and other plain files).
    void serveFile(const QString& path, const QByteArray& bytes);
    // Where the fake serves file `index` of version `versionId`.
    QString fileUrl(const QString& versionId, int index) const;
    // The JSON of a version exactly as the fake lists it.
    QJsonObject versionJson(const QString& versionId) const;

    // Makes one path (for example "/v2/search") misbehave; a default Fault restores it.
    void setFault(const QString& path, const Fault& fault);

    QList<Logged> requests() const;
    QList<Logged> requests(const QString& path) const;
    void clearRequests();

    struct State; // the table, shared with the handlers on the server thread

private:
    void publish(const QString& path);

    TestHttpServer& m_server;
    std::shared_ptr<State> m_state;
};
