#include "versions/JavaDownloadSources.h"

#include "app/Endpoints.h"

namespace {

const char* const kGithubProxyKeys[] = {"githubProxy1", "githubProxy2"};

void addCandidate(QList<QUrl>& list, const QString& address)
{
    if (address.isEmpty())
        return;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty() || list.contains(url))
        return;
    list << url;
}

} // namespace

QList<QUrl> javaDownloadCandidates(const JavaPackage& package)
{
    QList<QUrl> list;
    if (!package.checksum.isEmpty()) {
        for (const QString& mirror : package.mirrors)
            addCandidate(list, mirror);
        for (const char* key : kGithubProxyKeys) {
            const QString proxy = Endpoints::base(QLatin1String(key));
            if (!proxy.isEmpty())
                addCandidate(list, proxy + QLatin1Char('/') + package.url);
        }
    }
    addCandidate(list, package.url);
    return list;
}

QList<QUrl> orderJavaSources(const QList<QUrl>& candidates, const QList<QUrl>& ranked, const QUrl& packageUrl)
{
    QList<QUrl> order;
    for (const QUrl& url : ranked) {
        if (candidates.contains(url) && !order.contains(url))
            order << url;
    }
    for (const QUrl& url : candidates) {
        if (!order.contains(url))
            order << url;
    }
    if (order.isEmpty())
        order << packageUrl;
    return order;
}
