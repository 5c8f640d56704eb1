#include "mods/ModpackPlan.h"

#include "app/ArchiveSafety.h"
#include "app/FileCheck.h"
#include "app/Zip.h"
#include "mods/ContentFiles.h"
#include "mods/FilePlacement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kIndexName = QStringLiteral("modrinth.index.json");
const QStringList kOverrideFolders = {QStringLiteral("overrides"), QStringLiteral("client-overrides")};

ModpackPlan failed(const QString& error)
{
    ModpackPlan plan;
    plan.error = error;
    return plan;
}

QString unsafePath(const QString& path)
{
    return QStringLiteral("整合包里有不安全的路径：%1").arg(path);
}

// Empty when the pack may write root/relative; else what stands in the way.
QString placementProblem(const QString& root, const QString& relative)
{
    if (!content::isSafePackPath(relative))
        return unsafePath(relative);
    const QString link = archive::symlinkOnPath(root, relative);
    if (!link.isEmpty())
        return QStringLiteral("游戏目录里的 %1 是符号链接，启动器不会经由链接写入文件（%2）").arg(link, relative);
    return QString();
}

QString sha512Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha512);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// Files below folder as relative paths, the way FilePlacement walks them (no hidden entries, no links).
QStringList overrideFiles(const QString& folder)
{
    QStringList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            for (const QString& inner : overrideFiles(entry.filePath()))
                files << entry.fileName() + QLatin1Char('/') + inner;
        } else {
            files << entry.fileName();
        }
    }
    return files;
}

// The first download address that may be used.
QString usableUrl(const QJsonArray& downloads)
{
    for (const QJsonValue& value : downloads) {
        if (content::isAllowedDownloadUrl(value.toString()))
            return value.toString();
    }
    return QString();
}

bool alreadyInPlace(const QString& dest, const QString& sha1, const QString& sha512, qint64 size)
{
    if (!sha1.isEmpty())
        return fileMatches(dest, sha1, size);
    return fileMatches(dest, QString(), size) && sha512Hex(dest).compare(sha512, Qt::CaseInsensitive) == 0;
}

void readLoader(const QJsonObject& dependencies, ModpackPlan& plan)
{
    static const QList<QPair<QString, QString>> loaders = {{QStringLiteral("fabric-loader"), QStringLiteral("Fabric")},
                                                           {QStringLiteral("quilt-loader"), QStringLiteral("Quilt")},
                                                           {QStringLiteral("forge"), QStringLiteral("Forge")},
                                                           {QStringLiteral("neoforge"), QStringLiteral("NeoForge")}};
    plan.minecraft = dependencies.value(QStringLiteral("minecraft")).toString();
    for (const auto& loader : loaders) {
        const QString version = dependencies.value(loader.first).toString();
        if (!version.isEmpty()) {
            plan.loaderName = loader.second;
            plan.loaderVersion = version;
            return;
        }
    }
}

} // namespace

ModpackStaging::ModpackStaging(const QString& gameDir) : m_path(pathFor(gameDir))
{
    // A link here is only ever unlinked: its target is none of ours to empty.
    const QFileInfo existing(m_path);
    if (existing.isSymLink() || existing.isFile())
        QFile::remove(m_path);
    else if (existing.isDir())
        QDir(m_path).removeRecursively();
    m_valid = !QFileInfo::exists(m_path) && QDir().mkpath(m_path);
}

ModpackStaging::~ModpackStaging()
{
    remove();
}

void ModpackStaging::remove()
{
    if (m_valid.exchange(false))
        QDir(m_path).removeRecursively();
}

QString ModpackStaging::pathFor(const QString& gameDir)
{
    return gameDir + QStringLiteral("/.varn-mrpack");
}

QString ModpackPlan::successMessage() const
{
    QString message = QStringLiteral("整合包已安装");
    if (minecraft.isEmpty())
        return message;
    message += QStringLiteral("：需要 Minecraft %1").arg(minecraft);
    if (!loaderName.isEmpty())
        message += QStringLiteral(" + %1 %2").arg(loaderName, loaderVersion);
    return message;
}

ModpackPlan planModpack(const QString& mrpackPath, const QString& gameDir)
{
    ensureDir(gameDir);
    auto workDir = std::make_shared<ModpackStaging>(gameDir);
    if (!workDir->isValid())
        return failed(QStringLiteral("整合包解压失败：无法创建临时目录 %1").arg(ModpackStaging::pathFor(gameDir)));
    const QString unpacked = workDir->filePath(QStringLiteral("pack"));
    QString zipError;
    if (!extractZip(mrpackPath, unpacked, false, &zipError))
        return failed(QStringLiteral("整合包解压失败：") + zipError);
    QFile indexFile(unpacked + QLatin1Char('/') + kIndexName);
    if (!indexFile.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("这不是有效的 Modrinth 整合包（缺少 index）"));
    const QJsonObject index = QJsonDocument::fromJson(indexFile.readAll()).object();

    const QString root = QFileInfo(gameDir).canonicalFilePath();
    if (root.isEmpty())
        return failed(QStringLiteral("无法创建游戏目录 %1").arg(gameDir));

    for (const QString& folder : kOverrideFolders) {
        for (const QString& relative : overrideFiles(unpacked + QLatin1Char('/') + folder)) {
            const QString problem = placementProblem(root, relative);
            if (!problem.isEmpty())
                return failed(problem);
        }
    }

    ModpackPlan plan;
    const QJsonArray files = index.value(QStringLiteral("files")).toArray();
    for (const QJsonValue& value : files) {
        const QJsonObject file = value.toObject();
        const QString relative = file.value(QStringLiteral("path")).toString();
        const QString problem = placementProblem(root, relative);
        if (!problem.isEmpty())
            return failed(problem);
        if (file.value(QStringLiteral("env")).toObject().value(QStringLiteral("client")).toString()
            == QLatin1String("unsupported"))
            continue; // a server-only file
        const QString url = usableUrl(file.value(QStringLiteral("downloads")).toArray());
        if (url.isEmpty())
            return failed(QStringLiteral("整合包里有不安全的下载地址：%1").arg(relative));
        const QJsonObject hashes = file.value(QStringLiteral("hashes")).toObject();
        const QString sha1 = hashes.value(QStringLiteral("sha1")).toString();
        const QString sha512 = hashes.value(QStringLiteral("sha512")).toString();
        if (sha1.isEmpty() && sha512.isEmpty())
            return failed(QStringLiteral("整合包文件缺少校验值：%1").arg(relative));
        const qint64 size = qint64(file.value(QStringLiteral("fileSize")).toDouble(0));
        if (alreadyInPlace(root + QLatin1Char('/') + relative, sha1, sha512, size))
            continue;
        const QString name = relative.section(QLatin1Char('/'), -1);
        const QString dest = workDir->filePath(QStringLiteral("files/%1-%2").arg(plan.jobs.size()).arg(name));
        plan.jobs.append(DownloadJob{QUrl(url), dest, sha1, size > 0 ? size : -1, name});
        plan.downloads.append(ModpackPlan::Download{relative, sha512});
    }
    readLoader(index.value(QStringLiteral("dependencies")).toObject(), plan);
    plan.ok = true;
    plan.workDir = workDir;
    return plan;
}

bool placeModpack(const ModpackPlan& plan, const QString& gameDir, QString* error)
{
    for (int i = 0; i < plan.jobs.size(); ++i) {
        const QString& expected = plan.downloads.at(i).sha512;
        if (!expected.isEmpty() && sha512Hex(plan.jobs.at(i).dest).compare(expected, Qt::CaseInsensitive) != 0)
            return archive::fail(error, QStringLiteral("整合包文件校验失败：%1").arg(plan.downloads.at(i).relative));
    }
    const QString root = QFileInfo(gameDir).canonicalFilePath();
    const QString unpacked = plan.workDir->filePath(QStringLiteral("pack"));
    FilePlacement placement(root); // rolls back what it placed unless committed
    for (const QString& folder : kOverrideFolders) {
        if (!placement.placeTree(unpacked + QLatin1Char('/') + folder, error))
            return false;
    }
    for (int i = 0; i < plan.jobs.size(); ++i) {
        if (!placement.place(plan.jobs.at(i).dest, plan.downloads.at(i).relative, error))
            return false;
    }
    placement.commit();
    return true;
}
