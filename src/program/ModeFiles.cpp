#include "program/ModeFiles.h"

#include "app/UserFile.h"
#include "program/ConsoleOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

constexpr QFileDevice::Permissions ownerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The run's private stand-in folder, made on first need and kept after the run
// (the modes leave their pictures and logs for the developer).
QString standIn(const QString& refused)
{
    static const QString path = [] {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/varn-modes-XXXXXX"));
        if (!dir.isValid())
            return QString();
        dir.setAutoRemove(false);
        return dir.path();
    }();
    if (path.isEmpty())
        say(stderr, "[modes] %s 不能使用，也无法创建私有临时文件夹\n", qPrintable(refused));
    else
        say(stderr, "[modes] %s 是符号链接或不属于当前用户，改用 %s\n", qPrintable(refused), qPrintable(path));
    return path;
}

bool exists(const QString& path)
{
    // A dangling link exists as far as the refusal is concerned.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

namespace modefiles {

QString folder(const QString& fixed)
{
    if (!exists(fixed)) {
        QDir().mkpath(QFileInfo(fixed).absolutePath());
        if (QDir().mkdir(fixed))
            QFile::setPermissions(fixed, ownerOnlyFolder);
    }
    if (isOwnUnlinkedPath(fixed) && QFileInfo(fixed).isDir())
        return fixed;
    const QString base = standIn(fixed);
    if (base.isEmpty())
        return QString();
    const QString inside = base + QLatin1Char('/') + QFileInfo(fixed).fileName();
    return QDir().mkpath(inside) ? inside : QString();
}

QString file(const QString& fixed)
{
    if (!exists(fixed) || (isOwnUnlinkedPath(fixed) && QFileInfo(fixed).isFile()))
        return fixed;
    const QString folder = standIn(fixed);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QFileInfo(fixed).fileName();
}

bool savePng(const QPixmap& picture, const QString& path)
{
    QSaveFile out(path);
    return !path.isEmpty() && out.open(QIODevice::WriteOnly) && picture.save(&out, "PNG") && out.commit();
}

bool saveBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    return !path.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

} // namespace modefiles
