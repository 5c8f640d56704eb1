#include "FakeModrinth.h"

#include "app/Endpoints.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QUrlQuery>

struct FakeModrinth::State
{
    QMutex mutex;
    QString baseUrl;
    QList<Project> projects;
    QList<Version> versions; // all projects, newest first within each project
    QHash<QString, QByteArray> plainFiles;
    QHash<QString, Fault> faults;

    const Project* project(const QString& idOrSlug) const
    {
        for (const Project& p : projects) {
            if (p.id == idOrSlug || p.slug == idOrSlug)
                return &p;
        }
        return nullptr;
    }

    QString fileUrl(const QString& versionId, int index) const
    {
        return baseUrl + QStringLiteral("/cdn/%1/%2").arg(versionId).arg(index);
    }

    QJsonObject versionJson(const Version& v) const
    {
        QJsonArray files;
        for (int i = 0; i < v.files.size(); ++i) {
            const File& f = v.files.at(i);
            QJsonObject hashes;
            if (f.withSha1) {
                hashes.insert(QStringLiteral("sha1"),
                              f.sha1Override.isEmpty()
                                  ? QString::fromLatin1(QCryptographicHash::hash(f.bytes, QCryptographicHash::Sha1).toHex())
                                  : f.sha1Override);
            }
            hashes.insert(QStringLiteral("sha512"),
                          QString::fromLatin1(QCryptographicHash::hash(f.bytes, QCryptographicHash::Sha512).toHex()));
            files.append(QJsonObject{{QStringLiteral("filename"), f.name},
                                     {QStringLiteral("url"), f.url.isEmpty() ? fileUrl(v.id, i) : f.url},
                                     {QStringLiteral("primary"), f.primary},
                                     {QStringLiteral("size"), double(f.bytes.size())},
                                     {QStringLiteral("hashes"), hashes}});
        }
        QJsonArray dependencies;
        for (const Dependency& d : v.dependencies) {
            dependencies.append(QJsonObject{
                {QStringLiteral("version_id"), d.versionId.isEmpty() ? QJsonValue() : QJsonValue(d.versionId)},
                {QStringLiteral("project_id"), d.projectId.isEmpty() ? QJsonValue() : QJsonValue(d.projectId)},
                {QStringLiteral("dependency_type"), d.type}});
        }
        return QJsonObject{{QStringLiteral("id"), v.id},
                           {QStringLiteral("project_id"), v.projectId},
                           {QStringLiteral("version_number"), v.number},
                           {QStringLiteral("game_versions"), QJsonArray::fromStringList(v.gameVersions)},
                           {QStringLiteral("loaders"), QJsonArray::fromStringList(v.loaders)},
                           {QStringLiteral("date_published"), v.date},
                           {QStringLiteral("files"), files},
                           {QStringLiteral("dependencies"), dependencies}};
    }
};

namespace {

TestHttpServer::Route json(const QJsonDocument& doc)
{
    TestHttpServer::Route route;
    route.body = doc.toJson(QJsonDocument::Compact);
    route.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return route;
}

TestHttpServer::Route notFound()
{
    TestHttpServer::Route route;
    route.status = 404;
    route.body = "{\"error\":\"not_found\"}";
    return route;
}

QStringList jsonStrings(const QString& text)
{
    QStringList list;
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array())
        list << v.toString();
    return list;
}

bool intersects(const QStringList& a, const QStringList& b)
{
    for (const QString& s : a) {
        if (b.contains(s))
            return true;
    }
    return false;
}

QList<QPair<QString, QString>> decodedParams(const QByteArray& target)
{
    const int q = target.indexOf('?');
    if (q < 0)
        return {};
    // As the service reads a query: "+" is a space.
    QByteArray query = target.mid(q + 1);
    query.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(query)).queryItems(QUrl::FullyDecoded);
}

} // namespace

QString FakeModrinth::Logged::param(const QString& name) const
{
    for (const auto& p : params) {
        if (p.first == name)
            return p.second;
    }
    return QString();
}

QStringList FakeModrinth::Logged::paramNames() const
{
    QStringList names;
    for (const auto& p : params)
        names << p.first;
    return names;
}

FakeModrinth::FakeModrinth(TestHttpServer& server)
    : m_server(server)
    , m_state(std::make_shared<State>())
{
    m_state->baseUrl = server.baseUrl();
    publish(QStringLiteral("/v2/search"));
    publish(QStringLiteral("/v2/version_files"));
}

void FakeModrinth::apply() const
{
    Endpoints::setBase(QStringLiteral("modrinthApi"), base());
}

void FakeModrinth::addProject(const Project& project)
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->projects.append(project);
    }
    for (const QString& key : {project.id, project.slug}) {
        if (key.isEmpty())
            continue;
        publish(QStringLiteral("/v2/project/") + key);
        publish(QStringLiteral("/v2/project/") + key + QStringLiteral("/version"));
    }
}

void FakeModrinth::addVersion(const Version& version)
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->versions.append(version);
    }
    publish(QStringLiteral("/v2/version/") + version.id);
    for (int i = 0; i < version.files.size(); ++i)
        publish(QStringLiteral("/cdn/%1/%2").arg(version.id).arg(i));
}

void FakeModrinth::serveFile(const QString& path, const QByteArray& bytes)
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->plainFiles.insert(path, bytes);
    }
    publish(path);
}

QString FakeModrinth::fileUrl(const QString& versionId, int index) const
{
    return m_state->fileUrl(versionId, index);
}

QJsonObject FakeModrinth::versionJson(const QString& versionId) const
{
    QMutexLocker lock(&m_state->mutex);
    for (const Version& v : m_state->versions) {
        if (v.id == versionId)
            return m_state->versionJson(v);
    }
    return QJsonObject();
}

void FakeModrinth::setFault(const QString& path, const Fault& fault)
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->faults.insert(path, fault);
    }
    publish(path);
}

QList<FakeModrinth::Logged> FakeModrinth::requests() const
{
    QList<Logged> list;
    for (const TestHttpServer::Request& request : m_server.requests()) {
        Logged logged;
        logged.method = request.method;
        logged.path = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path));
        logged.params = decodedParams(request.target);
        logged.body = request.body;
        list << logged;
    }
    return list;
}

QList<FakeModrinth::Logged> FakeModrinth::requests(const QString& path) const
{
    QList<Logged> list;
    for (const Logged& logged : requests()) {
        if (logged.path == path)
            list << logged;
    }
    return list;
}

void FakeModrinth::clearRequests()
{
    m_server.clearRequests();
}

namespace {

TestHttpServer::Route answerSearch(const FakeModrinth::State& state, const QList<QPair<QString, QString>>& params,
                                   int totalHits);

} // namespace

void FakeModrinth::publish(const QString& path)
{
    const std::shared_ptr<State> state = m_state;
    m_server.setHandler(path.toUtf8(), [state, path](const TestHttpServer::Request& request) {
        QMutexLocker lock(&state->mutex);
        const Fault fault = state->faults.value(path);
        TestHttpServer::Route route;
        const QList<QPair<QString, QString>> params = decodedParams(request.target);
        const QString versionPrefix = QStringLiteral("/v2/version/");
        const QString projectPrefix = QStringLiteral("/v2/project/");

        if (state->plainFiles.contains(path)) {
            route.body = state->plainFiles.value(path);
        } else if (path == QLatin1String("/v2/search")) {
            route = answerSearch(*state, params, fault.totalHits);
        } else if (path == QLatin1String("/v2/version_files")) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            QStringList hashes;
            for (const QJsonValue& hash : body.value(QStringLiteral("hashes")).toArray())
                hashes << hash.toString();
            QJsonObject answer;
            for (const Version& v : state->versions) {
                for (const File& f : v.files) {
                    const QString sha1 =
                        QString::fromLatin1(QCryptographicHash::hash(f.bytes, QCryptographicHash::Sha1).toHex());
                    if (hashes.contains(sha1) && !answer.contains(sha1))
                        answer.insert(sha1, state->versionJson(v));
                }
            }
            route = json(QJsonDocument(answer));
        } else if (path.startsWith(QLatin1String("/cdn/"))) {
            const QStringList parts = path.split(QLatin1Char('/'));
            for (const Version& v : state->versions) {
                if (v.id == parts.value(2))
                    route.body = v.files.value(parts.value(3).toInt()).bytes;
            }
        } else if (path.startsWith(versionPrefix)) {
            route = notFound();
            for (const Version& v : state->versions) {
                if (v.id == path.mid(versionPrefix.size()))
                    route = json(QJsonDocument(state->versionJson(v)));
            }
        } else if (path.startsWith(projectPrefix) && path.endsWith(QLatin1String("/version"))) {
            const QString key = path.mid(projectPrefix.size()).chopped(int(qstrlen("/version")));
            const Project* project = state->project(key);
            QStringList gameVersions, loaders;
            for (const auto& p : params) {
                if (p.first == QLatin1String("game_versions"))
                    gameVersions = jsonStrings(p.second);
                else if (p.first == QLatin1String("loaders"))
                    loaders = jsonStrings(p.second);
            }
            QJsonArray list;
            for (const Version& v : state->versions) {
                if (!project || v.projectId != project->id)
                    continue;
                if (!gameVersions.isEmpty() && !intersects(gameVersions, v.gameVersions))
                    continue;
                if (!loaders.isEmpty() && !intersects(loaders, v.loaders))
                    continue;
                list.append(state->versionJson(v));
            }
            route = project ? json(QJsonDocument(list)) : notFound();
        } else if (path.startsWith(projectPrefix)) {
            const Project* p = state->project(path.mid(projectPrefix.size()));
            route = p ? json(QJsonDocument(QJsonObject{{QStringLiteral("id"), p->id},
                                                        {QStringLiteral("slug"), p->slug},
                                                        {QStringLiteral("title"), p->title},
                                                        {QStringLiteral("project_type"), p->type},
                                                        {QStringLiteral("icon_url"), p->iconUrl}}))
                      : notFound();
        }
        if (fault.status != 200) {
            route.status = fault.status;
            route.body = "service trouble";
        }
        if (fault.notJson)
            route.body = "<html>maintenance</html>";
        const QString query = QString::fromUtf8(QByteArray::fromPercentEncoding(request.target));
        if (fault.delayOnlyWith.isEmpty() || query.contains(fault.delayOnlyWith))
            route.stallMs = fault.delayMs;
        route.failFirst = fault.failFirst;
        route.bytesPerSecond = fault.bytesPerSecond;
        route.endless = fault.endless;
        return route;
    });
}

namespace {

TestHttpServer::Route answerSearch(const FakeModrinth::State& state, const QList<QPair<QString, QString>>& params,
                                   int totalHits)
{
    QString query, facetsText;
    int offset = 0, limit = 10;
    for (const auto& p : params) {
        if (p.first == QLatin1String("query"))
            query = p.second;
        else if (p.first == QLatin1String("facets"))
            facetsText = p.second;
        else if (p.first == QLatin1String("offset"))
            offset = p.second.toInt();
        else if (p.first == QLatin1String("limit"))
            limit = p.second.toInt();
    }
    QStringList conditions;
    for (const QJsonValue& group : QJsonDocument::fromJson(facetsText.toUtf8()).array())
        conditions << group.toArray().first().toString();

    QJsonArray hits;
    int total = 0;
    for (const FakeModrinth::Project& p : state.projects) {
        bool match = query.isEmpty() || p.title.contains(query, Qt::CaseInsensitive)
                     || p.slug.contains(query, Qt::CaseInsensitive);
        for (const QString& c : conditions) {
            const QString value = c.section(QLatin1Char(':'), 1);
            if (c.startsWith(QLatin1String("project_type:")))
                match = match && p.type == value;
            else if (c.startsWith(QLatin1String("categories:")))
                match = match && p.categories.contains(value);
            else if (c.startsWith(QLatin1String("versions:"))) {
                bool any = false;
                for (const FakeModrinth::Version& v : state.versions)
                    any = any || (v.projectId == p.id && v.gameVersions.contains(value));
                match = match && any;
            }
        }
        if (!match)
            continue;
        if (total >= offset && hits.size() < limit) {
            hits.append(QJsonObject{{QStringLiteral("project_id"), p.id},
                                    {QStringLiteral("slug"), p.slug},
                                    {QStringLiteral("title"), p.title},
                                    {QStringLiteral("description"), p.description},
                                    {QStringLiteral("author"), p.author},
                                    {QStringLiteral("icon_url"), p.iconUrl},
                                    {QStringLiteral("color"), p.color},
                                    {QStringLiteral("downloads"), p.downloads},
                                    {QStringLiteral("display_categories"), QJsonArray::fromStringList(p.categories)}});
        }
        ++total;
    }
    if (totalHits >= 0)
        total = totalHits;
    return json(QJsonDocument(QJsonObject{{QStringLiteral("hits"), hits}, {QStringLiteral("total_hits"), total}}));
}

} // namespace
