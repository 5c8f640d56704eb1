#include "versions/PublishedChecksum.h"

#include "app/Http.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const int kCompanionTimeoutMs = 15000;
const int kCompanionRetries = 1;

QString suffixFor(QCryptographicHash::Algorithm algorithm)
{
    switch (algorithm) {
    case QCryptographicHash::Sha256:
        return QStringLiteral(".sha256");
    case QCryptographicHash::Md5:
        return QStringLiteral(".md5");
    default:
        return QStringLiteral(".sha1");
    }
}

// Companion files hold the hex digest, sometimes followed by the file name.
QString digestFrom(const QByteArray& body, QCryptographicHash::Algorithm algorithm)
{
    const QString first = QString::fromLatin1(body).trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    const int length = QCryptographicHash::hashLength(algorithm) * 2;
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    if (first.size() != length || !hex.match(first).hasMatch())
        return QString();
    return first.toLower();
}

} // namespace

bool PublishedChecksum::matchesFile(const QString& path) const
{
    QFile file(path);
    if (!isValid() || !file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(algorithm);
    if (!hash.addData(&file))
        return false;
    return QString::fromLatin1(hash.result().toHex()) == hex;
}

QString fetchCompanionDigest(const QUrl& url, QCryptographicHash::Algorithm algorithm)
{
    if (!url.isValid() || url.isEmpty())
        return QString();
    QUrl companion = url;
    companion.setPath(url.path(QUrl::FullyDecoded) + suffixFor(algorithm), QUrl::DecodedMode);
    const HttpResult result = httpGet(companion, kCompanionTimeoutMs, kCompanionRetries, replylimit::kApi);
    return result.ok ? digestFrom(result.body, algorithm) : QString();
}

PublishedChecksum fetchPublishedChecksum(const QUrl& url)
{
    for (const QCryptographicHash::Algorithm algorithm :
         {QCryptographicHash::Sha1, QCryptographicHash::Sha256, QCryptographicHash::Md5}) {
        const QString hex = fetchCompanionDigest(url, algorithm);
        if (!hex.isEmpty())
            return PublishedChecksum{algorithm, hex};
    }
    return PublishedChecksum();
}
