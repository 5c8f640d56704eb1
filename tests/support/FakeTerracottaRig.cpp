/*
 * Packs the fake helper's binary into a gzipped tar in memory at construction, for tests to write
 * out or install. It talks to the running fake through two files in the work directory: the
 * scenario, written before a start, and the record, read back afterwards. The rig must exist
 * before the program starts, since the environment variable set here names the scenario file.
 */
#include "FakeTerracottaRig.h"

#include "ArchiveBuilder.h"

#include "app/HostPlatform.h"
#include "online/TerracottaInstaller.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

FakeTerracottaRig::FakeTerracottaRig(const QString& workDir)
    : m_workDir(workDir), m_scenarioPath(QDir(workDir).filePath(QStringLiteral("fake-terracotta-scenario.json"))),
      m_recordPath(QDir(workDir).filePath(QStringLiteral("fake-terracotta-record.txt")))
{
    QFile program(QStringLiteral(FAKE_TERRACOTTA_PATH));
    // If the binary cannot be read, the package stays empty.
    if (program.open(QIODevice::ReadOnly)) {
        TarBuilder tar;
        tar.directory("terracotta-0.4.2/").file("terracotta-0.4.2/terracotta", program.readAll(), 0755);
        m_package = gzipBytes(tar.image());
    }
    qputenv("FAKE_TERRACOTTA_SCENARIO", QFile::encodeName(m_scenarioPath));
    setScenario({});
}

QString FakeTerracottaRig::packageSha256() const
{
    return QString::fromLatin1(QCryptographicHash::hash(m_package, QCryptographicHash::Sha256).toHex());
}

bool FakeTerracottaRig::writePackage(const QString& path) const
{
    QFile file(path);
    // Comparing sizes catches a short write, and flush() brings out errors that buffering would
    // hide until the file closes.
    return file.open(QIODevice::WriteOnly) && file.write(m_package) == m_package.size() && file.flush();
}

bool FakeTerracottaRig::installInto(const QString& toolsDir, QString* error) const
{
    const QString archive = QDir(m_workDir).filePath(QStringLiteral("fake-terracotta-pkg.tar.gz"));
    if (!writePackage(archive)) {
        *error = QStringLiteral("cannot write ") + archive;
        return false;
    }
    QString exe;
    const bool ok = TerracottaInstaller(toolsDir, HostPlatform::current(), packageSha256()).install(archive, &exe, error);
    QFile::remove(archive);
    return ok;
}

void FakeTerracottaRig::setScenario(QJsonObject scenario) const
{
    // Overrides any "record" key of the caller, so recorded() reads the file the fake writes.
    scenario.insert(QStringLiteral("record"), m_recordPath);
    QFile file(m_scenarioPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(scenario).toJson());
}

QStringList FakeTerracottaRig::recorded(const QByteArray& prefix) const
{
    QFile file(m_recordPath);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // The text after the final line break is an empty piece, which an empty prefix also matches.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            lines << QString::fromUtf8(line);
    }
    return lines;
}
