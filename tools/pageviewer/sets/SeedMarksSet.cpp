// The seed map page's marks and lookup: the developer's three sample marks as flags on the map and
// rows in "我的标记" (one done), a coordinate lookup with the biome under the resting pointer, and
// the dialog that names a new mark. Version 26.4 over the test release data 1.21.4 when it is at
// hand (../shared/worldgen-data), else 1.16.5.

#include "PageView.h"

#include "SeedMapStates.h"
#include "kit/VokButton.h"
#include "seedmap/MapCanvas.h"
#include "seedmap/ToolsPage.h"
#include "seedmap/WorldgenData.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QSize kPageSize(872, 720);

bool renderSeedMarksSet(const QDir& out)
{
    const QString version = seedMapStates::mapVersion();
    bool ok = true;
    qputenv("DOSK_MARK_TEST", "1");
    WorldgenData data;
    ToolsPage page(data, nullptr);
    qunsetenv("DOSK_MARK_TEST");
    seedMapStates::chooseVersion(page, version);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(kPageSize);
    page.show();
    ok = seedMapStates::waitRendered(page) && ok;
    ok = pageview::shoot(&page, kPageSize, out, QStringLiteral("seedmarks_list.png"), 700) && ok;

    // A lookup, then the pointer resting on the map until the hint names the biome under it.
    page.xEdit->setText(QStringLiteral("-240"));
    page.zEdit->setText(QStringLiteral("96"));
    page.locateButton->click();
    ok = seedMapStates::waitRendered(page) && ok;
    const QPoint rest(page.canvas->width() / 2 + 90, page.canvas->height() / 2 - 60);
    const QPoint world = page.canvas->worldAt(rest);
    emit page.canvas->hovered(world.x(), world.y());
    ok = pageview::waitFor([&page] { return !page.hoverTimer->isActive(); }, 30000) && ok;
    ok = pageview::shoot(&page, kPageSize, out, QStringLiteral("seedmarks_lookup.png"), 300) && ok;

    // The name dialog of "+ 标记", shot once it shows and then cancelled.
    QTimer watch;
    bool shot = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (shot || !box || !box->isVisible())
            return;
        shot = true;
        ok = pageview::shoot(box, box->size(), out, QStringLiteral("seedmarks_name.png"), 400) && ok;
        box->reject();
    });
    watch.start(20);
    QTimer::singleShot(60000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    page.addMarkButton->click();
    return ok && shot;
}

QWidget* showSeedMarksPage()
{
    qputenv("DOSK_MARK_TEST", "1");
    auto* page = new ToolsPage(nullptr);
    qunsetenv("DOSK_MARK_TEST");
    return pageview::sized(page, kPageSize);
}

const bool registered = pageview::addSet({QStringLiteral("seedmarks"), renderSeedMarksSet, showSeedMarksPage});

} // namespace
