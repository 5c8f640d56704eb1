// The mod center: a page of search results served by the fake mod service (icons, letter tiles,
// loader badges), an install under way with its bar and toast (the file served slowly), the
// installed tab after an update check, the banner of a vanilla version with mods, and the result
// area while a search is on its way, when it finds nothing and when the service cannot be reached.

#include "FakeModrinth.h"
#include "PageView.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "download/DownloadQueue.h"
#include "mods/ModManager.h"
#include "mods/ModsPage.h"
#include "kit/VokButton.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QThreadPool>
#include <QVBoxLayout>

#include <memory>

namespace {

const QSize kPageSize(1040, 720);

// A small round-cornered square icon in two colours.
QByteArray iconPng(const QColor& back, const QColor& front)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(back);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(front);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(22, 22, 52, 52));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct SampleMod
{
    const char* id;
    const char* title;
    const char* description;
    const char* author;
    double downloads;
    QStringList categories;
    QColor iconBack; // invalid: no icon, the letter tile stays
    QColor iconFront;
};

// Two small libraries that Sodium requires, so that its install downloads three files. They are
// of a type no search tab lists.
void addSodiumLibraries(FakeModrinth& fake, FakeModrinth::Version* sodium)
{
    for (const QString& id : {QStringLiteral("sodium-lib-a"), QStringLiteral("sodium-lib-b")}) {
        FakeModrinth::Project project;
        project.id = project.slug = id;
        project.title = id;
        project.type = QStringLiteral("library");
        fake.addProject(project);
        FakeModrinth::Version version;
        version.id = id + QStringLiteral("-v1");
        version.projectId = id;
        version.number = QStringLiteral("1.0.0");
        version.gameVersions = QStringList{QStringLiteral("1.20.1")};
        version.loaders = QStringList{QStringLiteral("fabric")};
        version.files = {{id + QStringLiteral(".jar"), QByteArray(4 * 1024, 'l'), true}};
        fake.addVersion(version);
        sodium->dependencies.append(FakeModrinth::Dependency(QString(), id));
    }
}

void fillService(FakeModrinth& fake, bool sodiumLibraries)
{
    const QList<SampleMod> mods = {
        {"sodium",
         "Sodium",
         "现代化的渲染引擎，大幅提升帧率并减少卡顿。",
         "jellysquid3",
         52300000,
         {"fabric", "optimization"},
         QColor(0x2E7D8F),
         QColor(0xF2F6FD)},
        {"jei",
         "Just Enough Items",
         "物品与配方查看：在物品栏旁列出所有物品，点一下就能看到合成方式。",
         "mezz",
         301000000,
         {"forge", "neoforge", "utility"},
         QColor(0x8F5A2E),
         QColor(0xFFD27A)},
        {"xaero",
         "Xaero's Minimap",
         "经典的小地图模组，支持路径点、洞穴模式与实体雷达。",
         "xaero96",
         76000000,
         {"fabric", "forge", "utility"},
         QColor(),
         QColor()},
        {"lithium",
         "Lithium",
         "通用的游戏逻辑优化：寻路、碰撞、方块实体等，不改变任何玩法。",
         "jellysquid3",
         41000000,
         {"fabric", "optimization"},
         QColor(0x4C9A2A),
         QColor(0xEAF0FB)},
        {"modmenu",
         "Mod Menu",
         "在标题界面加一个模组列表，查看和配置已装的模组。",
         "Prospector",
         63000000,
         {"fabric"},
         QColor(),
         QColor()},
        {"appleskin",
         "AppleSkin",
         "在饥饿条上显示食物的饱和度与回复量，一眼看清吃什么最划算。",
         "squeek502",
         48000000,
         {"fabric", "forge", "food"},
         QColor(0x8F3F5C),
         QColor(0xF5F7FB)},
        {"ferritecore",
         "FerriteCore",
         "减少内存占用的优化模组，大型整合包里效果尤其明显。",
         "malte0811",
         39000000,
         {"neoforge", "optimization"},
         QColor(),
         QColor()},
        {"iris",
         "Iris Shaders",
         "与 Sodium 兼容的光影加载器，支持绝大多数 OptiFine 光影包。",
         "coderbot",
         45000000,
         {"fabric", "decoration"},
         QColor(0x6A448F),
         QColor(0xC9D5E8)},
    };
    for (const SampleMod& mod : mods) {
        FakeModrinth::Project project;
        project.id = project.slug = QString::fromLatin1(mod.id);
        project.title = QString::fromUtf8(mod.title);
        project.description = QString::fromUtf8(mod.description);
        project.author = QString::fromLatin1(mod.author);
        project.downloads = mod.downloads;
        project.categories = mod.categories;
        if (mod.iconBack.isValid()) {
            const QString path = QStringLiteral("/icons/%1.png").arg(project.id);
            fake.serveFile(path, iconPng(mod.iconBack, mod.iconFront));
            project.iconUrl = fake.base() + path;
        }
        fake.addProject(project);
        FakeModrinth::Version version;
        version.id = project.id + QStringLiteral("-v1");
        version.projectId = project.id;
        version.number = QStringLiteral("1.0.0");
        version.gameVersions = QStringList{QStringLiteral("1.20.1")};
        version.loaders = QStringList{QStringLiteral("fabric")};
        version.files = {{project.id + QStringLiteral(".jar"), QByteArray(48 * 1024, 'm'), true}};
        if (sodiumLibraries && project.id == QLatin1String("sodium"))
            addSodiumLibraries(fake, &version);
        fake.addVersion(version);
    }
}

void pointSettings(const QString& gameDir, const QString& loader)
{
    Config& config = Config::instance();
    config.gameDir = gameDir;
    config.lastVersion = QStringLiteral("1.20.1-fabric-0.15.11");
    config.lastLoader = loader;
    QDir().mkpath(gameDir);
}

bool shootSearch(const QString& gameDir, const QDir& out)
{
    TestHttpServer server;
    FakeModrinth fake(server);
    fake.apply();
    fillService(fake, false);
    pointSettings(gameDir, QString());
    ModsPage page(nullptr);
    const bool ok = pageview::waitFor([&] { return !page.isLoading() && !page.results().isEmpty(); }, 20000) &&
                    pageview::shoot(&page, kPageSize, out, QStringLiteral("mods_search.png"), 900);
    QThreadPool::globalInstance()->waitForDone(30000);
    return ok;
}

bool shootInstalling(const QString& gameDir, const QDir& out)
{
    TestHttpServer server;
    FakeModrinth fake(server);
    fake.apply();
    fillService(fake, true);
    FakeModrinth::Fault slow;
    slow.bytesPerSecond = 8 * 1024;
    fake.setFault(QStringLiteral("/cdn/sodium-v1/0"), slow);
    pointSettings(gameDir, QStringLiteral("fabric"));

    // The page sits in a taller window, as in the main window, so that the toast in the window's
    // corner leaves the page's bar in sight.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 76);
    auto* page = new ModsPage(&window);
    layout->addWidget(page);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(kPageSize + QSize(0, 76));
    window.show();
    page->setVersionPicker([](QWidget*, const QString& projectId, const QString&, const QString&,
                              const ModFilter& preset, ModsPage::PickedVersion* picked) {
        picked->versionId = projectId + QStringLiteral("-v1");
        picked->filter = preset;
        return true;
    });
    bool ok = pageview::waitFor([&] { return !page->isLoading() && !page->results().isEmpty(); }, 20000);
    auto* install = ok ? page->findChild<VokButton*>(QStringLiteral("installMod")) : nullptr;
    if (!install)
        return false;
    install->click();
    ok = pageview::waitFor([&] { return page->statusText().startsWith(QStringLiteral("下载中 2 / 3")); }, 20000) &&
         pageview::shoot(&window, window.size(), out, QStringLiteral("mods_installing.png"), 900);
    fake.setFault(QStringLiteral("/cdn/sodium-v1/0"), FakeModrinth::Fault());
    ModManager::instance()->queue()->cancel();
    ok = pageview::waitFor([] { return !ModManager::instance()->isInstalling(); }, 30000) && ok;
    QThreadPool::globalInstance()->waitForDone(30000);
    return ok;
}

// The installed tab after an update check: five mods, one switched off, one with a newer version.
bool shootInstalled(const QString& gameDir, const QDir& out)
{
    TestHttpServer server;
    FakeModrinth fake(server);
    fake.apply();
    pointSettings(gameDir, QStringLiteral("fabric"));
    FakeModrinth::Project sodium;
    sodium.id = sodium.slug = QStringLiteral("sodium");
    sodium.title = QStringLiteral("Sodium");
    fake.addProject(sodium);
    for (const QString& number : {QStringLiteral("0.5.8"), QStringLiteral("0.5.3")}) {
        FakeModrinth::Version version;
        version.id = QStringLiteral("sodium-") + number;
        version.projectId = sodium.id;
        version.number = number;
        version.gameVersions = QStringList{QStringLiteral("1.20.1")};
        version.loaders = QStringList{QStringLiteral("fabric")};
        version.date = number == QLatin1String("0.5.8") ? QStringLiteral("2024-03-01T00:00:00Z")
                                                         : QStringLiteral("2023-11-01T00:00:00Z");
        version.files = {{QStringLiteral("sodium-fabric-%1.jar").arg(number), ("sodium " + number).toUtf8(), true}};
        fake.addVersion(version);
    }
    const QString mods = gameDir + QStringLiteral("/mods/");
    bool ok = pageview::writeFile(mods + QStringLiteral("sodium-fabric-0.5.3.jar"), "sodium 0.5.3")
              && pageview::writeFile(mods + QStringLiteral("fabric-api-0.92.0.jar"), QByteArray(2200 * 1024, 'f'))
              && pageview::writeFile(mods + QStringLiteral("lithium-fabric-0.11.2.jar"), QByteArray(640 * 1024, 'l'))
              && pageview::writeFile(mods + QStringLiteral("journeymap-1.20.1-5.9.18.jar.disabled"),
                                     QByteArray(5300 * 1024, 'j'))
              && pageview::writeFile(mods + QStringLiteral("modmenu-7.2.2.jar"), QByteArray(410 * 1024, 'm'));
    ModsPage page(nullptr);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(kPageSize);
    page.show();
    ok = pageview::waitFor([&] { return !page.isLoading(); }, 20000) && ok;
    page.setTab(5);
    auto* check = page.findChild<VokButton*>(QStringLiteral("checkUpdates"));
    if (!ok || !check)
        return false;
    check->click();
    ok = pageview::waitFor([&] { return page.noteText().startsWith(QStringLiteral("检查完成")); }, 20000)
         && pageview::shoot(&page, kPageSize, out, QStringLiteral("mods_installed.png"));
    QThreadPool::globalInstance()->waitForDone(30000);
    return ok;
}

// A vanilla version chosen with mods in the folder: the banner above the toolbar.
bool shootBanner(const QString& gameDir, const QDir& out)
{
    TestHttpServer server;
    FakeModrinth fake(server);
    fake.apply();
    fillService(fake, false);
    pointSettings(gameDir, QString());
    Config::instance().lastVersion = QStringLiteral("1.20.1");
    const QString mods = gameDir + QStringLiteral("/mods/");
    if (!pageview::writeFile(mods + QStringLiteral("sodium-fabric-0.5.3.jar"), "sodium")
        || !pageview::writeFile(mods + QStringLiteral("lithium-fabric-0.11.2.jar"), "lithium")
        || !pageview::writeFile(mods + QStringLiteral("modmenu-7.2.2.jar.disabled"), "modmenu"))
        return false;
    ModsPage page(nullptr);
    const bool ok = pageview::waitFor([&] { return !page.isLoading() && !page.results().isEmpty(); }, 20000)
                    && pageview::shoot(&page, kPageSize, out, QStringLiteral("mods_banner.png"), 900);
    QThreadPool::globalInstance()->waitForDone(30000);
    return ok;
}

// The search tab over a service that answers slowly (loading), with no project (empty), or not
// at all (failed: nothing listens).
enum class SearchState { Loading, Empty, Failed };

bool shootSearchState(const QString& gameDir, SearchState state, const QDir& out, const QString& fileName)
{
    auto server = std::make_unique<TestHttpServer>();
    FakeModrinth fake(*server);
    fake.apply();
    if (state == SearchState::Loading) {
        fillService(fake, false);
        FakeModrinth::Fault slow;
        slow.delayMs = 8000;
        fake.setFault(QStringLiteral("/v2/search"), slow);
    } else if (state == SearchState::Failed) {
        Endpoints::setAllBases(QStringLiteral("http://127.0.0.1:1"));
    }
    pointSettings(gameDir, QString());
    bool ok = false;
    {
        ModsPage page(nullptr);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(kPageSize);
        page.show();
        ok = (state == SearchState::Loading ? page.isLoading()
                                            : pageview::waitFor([&] { return !page.isLoading(); }, 20000)) &&
             pageview::shoot(&page, kPageSize, out, fileName, 600);
    }
    server.reset(); // a delayed answer ends with its server
    QThreadPool::globalInstance()->waitForDone(30000);
    return ok;
}

bool renderModsSet(const QDir& out)
{
    const QString base = pageview::gameDir();
    const Config& config = Config::instance();
    const QString savedGameDir = config.gameDir;
    const QString savedVersion = config.lastVersion;
    const QString savedLoader = config.lastLoader;
    bool ok = shootSearch(base + "/mods-search", out);
    ok = shootInstalling(base + "/mods-installing", out) && ok;
    ok = shootInstalled(base + "/mods-installed", out) && ok;
    ok = shootBanner(base + "/mods-banner", out) && ok;
    ok = shootSearchState(base + "/mods-loading", SearchState::Loading, out, QStringLiteral("mods_loading.png")) && ok;
    ok = shootSearchState(base + "/mods-empty", SearchState::Empty, out, QStringLiteral("mods_empty.png")) && ok;
    ok = shootSearchState(base + "/mods-failed", SearchState::Failed, out, QStringLiteral("mods_failed.png")) && ok;
    Endpoints::reset();
    Config::instance().gameDir = savedGameDir;
    Config::instance().lastVersion = savedVersion;
    Config::instance().lastLoader = savedLoader;
    return ok;
}

QWidget* showModsPage()
{
    return pageview::sized(new ModsPage(nullptr), kPageSize);
}

const bool registered = pageview::addSet({QStringLiteral("mods"), renderModsSet, showModsPage});

} // namespace
