/*
 * Turns a release archive into an installed folder and finds the program in it again later.
 * install() checks the digest, unpacks into a staging folder, finds the program, writes the record
 * and only then renames the folder into place, so a half-unpacked copy never carries the final
 * name. isInstalled(), exePath() and recordedSha256() all go through recordedExe(), which reads
 * the record from disk on each call; no install state is kept in memory.
 */
#include "online/TerracottaInstaller.h"

#include "app/ArchiveSafety.h"
#include "app/FileCheck.h"
#include "app/TarGz.h"
#include "online/PrivateFile.h"
#include "online/TerracottaRelease.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

const char kRecordName[] = "install.json";
const char kDownloadFolder[] = ".download";
constexpr qint64 kMaxRecordBytes = 64 * 1024;

QString sha256Of(const QString& path)
{
    return fileHashHex(path, QCryptographicHash::Sha256);
}

// QSaveFile writes to a temporary file that commit() renames. A failed write makes commit() return
// false, which is why the result of write() is not tested.
bool writeRecord(const QString& folder, const QString& relativeExe, const QString& sha256)
{
    QJsonObject record;
    record.insert(QStringLiteral("version"), terracotta::version());
    record.insert(QStringLiteral("exe"), relativeExe);
    record.insert(QStringLiteral("sha256"), sha256);
    QSaveFile file(folder + QLatin1Char('/') + QLatin1String(kRecordName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(record).toJson());
    return file.commit();
}

} // namespace

// The folder is made absolute so that a later change of working directory cannot move it. The
// digest is normalised here because archiveMatches() compares the text exactly.
TerracottaInstaller::TerracottaInstaller(const QString& toolsDir, const HostPlatform& platform,
                                         const QString& expectedSha256)
    : m_toolsDir(QDir::cleanPath(QDir(toolsDir).absolutePath())), m_platform(platform),
      m_expectedSha256(expectedSha256.trimmed().toLower())
{
}

QString TerracottaInstaller::toolsDir() const
{
    ensureDir(m_toolsDir);
    return m_toolsDir;
}

QString TerracottaInstaller::assetName() const
{
    return terracotta::assetName(m_platform);
}

// Uses m_toolsDir rather than toolsDir(), so asking for the path creates nothing. The version is
// part of the name: another release gets its own folder, and install() replaces only a copy with
// the same version and platform.
QString TerracottaInstaller::installDir() const
{
    return m_toolsDir + QLatin1Char('/') + terracotta::installFolderName(m_platform);
}

QString TerracottaInstaller::downloadDir() const
{
    const QString folder = toolsDir() + QLatin1Char('/') + QLatin1String(kDownloadFolder);
    return privatefile::makeFolder(folder) ? folder : QString();
}

void TerracottaInstaller::tidyDownloadDir() const
{
    // rmdir removes only an empty folder, so one that still holds a download stays.
    QDir(m_toolsDir).rmdir(QLatin1String(kDownloadFolder));
}

bool TerracottaInstaller::archiveMatches(const QString& archivePath) const
{
    return !m_expectedSha256.isEmpty() && sha256Of(archivePath) == m_expectedSha256;
}

bool TerracottaInstaller::install(const QString& archivePath, QString* exePath, QString* error) const
{
    // Comes before unpacking, so an archive with another digest never reaches the extractor.
    if (!archiveMatches(archivePath))
        return archive::fail(error, QStringLiteral("发行包损坏"));

    // Unpacked into a fresh folder of the user's own (QTemporaryDir makes it 0700),
    // which becomes the installed copy only once it is complete.
    QTemporaryDir staging(toolsDir() + QStringLiteral("/.unpack-XXXXXX"));
    // The staging folder lies inside the tools folder, next to its target, so the final step can
    // be a plain rename. Each early return below leaves it to its destructor to remove.
    if (!staging.isValid())
        return archive::fail(error, QStringLiteral("无法创建目录：") + m_toolsDir);
    QString reason;
    if (!extractTarGz(archivePath, staging.path(), &reason)) {
        return archive::fail(error, QStringLiteral("解压失败：") +
                                        (reason.isEmpty() ? QStringLiteral("发行包损坏") : reason));
    }
    const QString found = findExe(staging.path());
    if (found.isEmpty())
        return archive::fail(error, QStringLiteral("发行包里没有找到 terracotta 可执行文件"));
    // Stored relative to the folder, since the staging name disappears with the rename:
    // ".unpack-ab12cd/pkg/terracotta" is recorded as "pkg/terracotta".
    const QString relative = QDir(staging.path()).relativeFilePath(found);
    // The digest recorded is that of the program file, not of the archive. Writing it before the
    // rename means the folder arrives with its record.
    if (!writeRecord(staging.path(), relative, sha256Of(found)))
        return archive::fail(error, QStringLiteral("写入失败：") + QLatin1String(kRecordName));

    // An older copy moves aside first and is removed only once the new one is in place.
    const QString target = installDir();
    QTemporaryDir trash(m_toolsDir + QStringLiteral("/.old-XXXXXX"));
    // The old copy goes inside the trash folder, whose destructor deletes it when install()
    // returns.
    const QString aside = trash.path() + QStringLiteral("/copy");
    const bool hadOld = QFileInfo::exists(target);
    // An unusable trash folder matters only when there is an old copy to move.
    if (hadOld && (!trash.isValid() || !QDir().rename(target, aside)))
        return archive::fail(error, QStringLiteral("无法替换旧的陶瓦：") + target);
    if (!QDir().rename(staging.path(), target)) {
        // The old copy has to go back before returning, or it would be deleted along with the
        // trash folder.
        if (hadOld)
            QDir().rename(aside, target);
        return archive::fail(error, QStringLiteral("无法把陶瓦放进 ") + target);
    }
    // The staging path no longer exists under its old name. Clean-up is switched off only now,
    // because the failures above depend on it.
    staging.setAutoRemove(false);
    if (exePath)
        *exePath = target + QLatin1Char('/') + relative;
    return true;
}

bool TerracottaInstaller::isInstalled() const
{
    return !recordedExe().isEmpty();
}

QString TerracottaInstaller::exePath() const
{
    const QString recorded = recordedExe();
    return recorded.isEmpty() ? m_toolsDir + QLatin1Char('/') + terracotta::executableName(m_platform) : recorded;
}

QString TerracottaInstaller::recordedSha256() const
{
    QString sha256;
    return recordedExe(&sha256).isEmpty() ? QString() : sha256;
}

// A missing, oversized, malformed or unacceptable record gives an empty path, which callers read
// as "not installed". *sha256 is written only on success.
QString TerracottaInstaller::recordedExe(QString* sha256) const
{
    QByteArray bytes;
    if (!privatefile::read(installDir() + QLatin1Char('/') + QLatin1String(kRecordName), kMaxRecordBytes, &bytes))
        return QString();
    const QJsonObject record = QJsonDocument::fromJson(bytes).object();
    QString relative;
    // The path comes from a file on disk, so it must pass the relative-path check before it is
    // joined to the install folder.
    if (archive::relativePath(record.value(QStringLiteral("exe")).toString(), &relative) != archive::PathVerdict::Ok)
        return QString();
    const QString path = installDir() + QLatin1Char('/') + relative;
    const QFileInfo info(path);
    // isFile() follows links, so a symbolic link has to be refused separately.
    if (!info.isFile() || info.isSymLink() || info.size() < 1)
        return QString();
    // Handed out as recorded, without comparing it with the file; hashing on each isInstalled()
    // call would be costly.
    if (sha256)
        *sha256 = record.value(QStringLiteral("sha256")).toString().toLower();
    return path;
}

// Name order makes the choice repeatable: with "a/terracotta" and "b/terracotta" the one in "a"
// wins, while "a/b/terracotta" lies too deep to be found.
QString TerracottaInstaller::findExe(const QString& root) const
{
    const QString direct = findExeIn(root);
    if (!direct.isEmpty())
        return direct;
    const QDir dir(root);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QString found = findExeIn(dir.filePath(sub));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QString TerracottaInstaller::findExeIn(const QString& folder) const
{
    const QDir dir(folder);
    const QFileInfo exact(dir.filePath(terracotta::executableName(m_platform)));
    // The exact name needs no executable permission; only the pattern matches below go through
    // isProgramFile().
    if (exact.isFile() && exact.size() >= 1)
        return exact.absoluteFilePath();
    // The pattern also catches files such as "terracotta.txt", which isProgramFile() rejects on
    // Windows for its ending.
    const QStringList names =
        dir.entryList({QStringLiteral("terracotta*")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (isProgramFile(path))
            return QFileInfo(path).absoluteFilePath();
    }
    return QString();
}

bool TerracottaInstaller::isProgramFile(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() < 1)
        return false;
    // Decided by the configured platform, not by the system this code runs on.
    if (m_platform.isWindows())
        return info.fileName().endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
    return info.isExecutable();
}
