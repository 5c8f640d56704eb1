// The seed map page: seed 114514 rendered in the overworld (hint shown), the nether and the end,
// a render held running (the busy row in the structure list), and a release whose world data
// is still being prepared (the panel in the map card). The map states use version id 28 over
// the test release data 1.21.4 when it is at hand (../shared/worldgen-data), else 1.16.5.

#include "PageView.h"

#include "SeedMapStates.h"
#include "kit/VokButton.h"
#include "seedmap/ToolsPage.h"
#include "seedmap/WorldgenData.h"
#include "seedmap/WorldgenDataPanel.h"
#include "seedmap/worldgen/ReleaseData.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The size the page has inside the more page of a 1040 × 720 window.
const QSize kPageSize(872, 720);

// Shows the page, waits for its render to be read, then saves it.
bool shootRendered(ToolsPage& page, const QDir& out, const QString& fileName)
{
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(kPageSize);
    page.show();
    return seedMapStates::waitRendered(page) && pageview::shoot(&page, kPageSize, out, fileName, 700);
}

bool renderSeedMapSet(const QDir& out)
{
    const QString version = seedMapStates::mapVersion();
    bool ok = true;
    {
        WorldgenData data;
        ToolsPage page(data, nullptr);
        seedMapStates::chooseVersion(page, version);
        ok = shootRendered(page, out, QStringLiteral("seedmap_page.png")) && ok;
        page.dimButtons.at(1)->click();
        ok = shootRendered(page, out, QStringLiteral("seedmap_nether.png")) && ok;
        page.dimButtons.at(2)->click();
        ok = shootRendered(page, out, QStringLiteral("seedmap_end.png")) && ok;

        // The next render stays running until the page stops it: the old picture stays, the list waits.
        page.dimButtons.at(0)->click();
        ok = seedMapStates::waitRendered(page) && ok;
        page.setRenderer([](const SeedMap::RenderRequest&, const SeedMap::TileCallback&, const QHash<QString, QImage>*,
                            const std::atomic<bool>* stop) {
            while (!*stop)
                QThread::msleep(5);
            return MapResult();
        });
        page.jumpTo(page.centreX + 1600, page.centreZ);
        ok = pageview::waitFor([&page] { return page.structLoadingShown; }, 60000) && ok;
        ok = pageview::shoot(&page, kPageSize, out, QStringLiteral("seedmap_busy.png")) && ok;
    }
    {
        // A release without data: the build this page asks for fails at once (no host is reached
        // here), so the panel is then shown downloading, as it is for a player.
        QTemporaryDir empty;
        worldgen::setDataRoot(empty.path());
        WorldgenData data;
        ToolsPage page(data, nullptr);
        seedMapStates::chooseVersion(page, QStringLiteral("26.4"));
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(kPageSize);
        page.show();
        pageview::waitFor([&data] { return data.currentRelease().isEmpty(); }, 60000);
        page.dataPanel->showStage(WorldgenStage::Downloading, 0);
        page.dataPanel->showProgress(21 * 1024 * 1024, 55 * 1024 * 1024);
        ok = pageview::shoot(&page, kPageSize, out, QStringLiteral("seedmap_preparing.png")) && ok;
        worldgen::setDataRoot(QString());
    }
    return ok;
}

QWidget* showSeedMapPage()
{
    auto* page = new ToolsPage(nullptr);
    return pageview::sized(page, kPageSize);
}

const bool registered = pageview::addSet({QStringLiteral("seedmap"), renderSeedMapSet, showSeedMapPage});

} // namespace
