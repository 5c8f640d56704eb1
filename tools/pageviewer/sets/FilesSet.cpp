// The files page on a small game directory: mods in their three states, the
// versions, a category without files, and one whose folder does not exist yet.

#include "PageView.h"

#include "window/FilesPage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSize>

#include <memory>

namespace {

const QSize kPageSize(1040, 720);

void writeFile(const QString& path, qint64 size, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray(int(size), 'x'));
    file.setFileTime(modified, QFileDevice::FileModificationTime);
}

void fillGameDir(const QString& gd)
{
    const QDateTime now = QDateTime::currentDateTime();
    writeFile(gd + "/mods/sodium-fabric-0.6.0.jar", 1180000, now.addSecs(-600));
    writeFile(gd + "/mods/iris-1.8.1.jar.disabled", 2450000, now.addDays(-3));
    writeFile(gd + "/mods/lithium-0.14.3.jar.odl-part", 310000, now.addSecs(-60));
    writeFile(gd + "/mods/fabric-api-0.110.5.jar", 2200000, now.addYears(-1));
    writeFile(gd + "/versions/1.21.4/1.21.4.jar", 27000000, now.addDays(-10));
    writeFile(gd + "/versions/1.21.4/1.21.4.json", 28000, now.addDays(-10));
    writeFile(gd + "/versions/1.20.1-fabric-0.16.9/1.20.1-fabric-0.16.9.json", 9000, now.addDays(-2));
    writeFile(gd + "/versions/1.8.9/1.8.9.jar", 8500000, now.addYears(-2));
    QDir().mkpath(gd + "/shaderpacks");
}

bool renderFilesSet(const QDir& out)
{
    fillGameDir(pageview::gameDir());
    auto page = std::make_unique<FilesPage>(nullptr);
    page->selectCategory(1);
    bool ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("files_mods.png"));
    page->selectCategory(0);
    ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("files_versions.png")) && ok;
    page->selectCategory(2);
    ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("files_empty.png")) && ok;
    page->selectCategory(3); // fillGameDir makes no resource pack folder
    ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("files_missing.png")) && ok;
    return ok;
}

QWidget* showFilesPage()
{
    fillGameDir(pageview::gameDir());
    auto* page = new FilesPage(nullptr);
    page->selectCategory(1);
    page->resize(kPageSize);
    return page;
}

const bool registered = pageview::addSet({QStringLiteral("files"), renderFilesSet, showFilesPage});

} // namespace
