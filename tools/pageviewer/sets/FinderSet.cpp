// The structure finder: every kind around (0, 0) of seed 123456789, the geodes (a dense kind) and a
// search that finds nothing, each searched for real, and the release-data panel of a version whose
// data is missing. Version 1201 over the test release data 1.21.4 when it is at hand, else id 21
// (1.17.1, the first with geodes), printing which. "--show" opens the tool as the main window does.

#include "PageView.h"

#include "KeptRelease.h"
#include "kit/VokComboBox.h"
#include "seedmap/StructureFinderDialog.h"
#include "seedmap/WorldgenData.h"
#include "seedmap/WorldgenDataPanel.h"

#include <QDir>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr quint64 kSeed = 123456789;
constexpr int kGeode = 17;
constexpr int kDesertWell = 16;
// A real search of every kind may take a while on a loaded machine.
constexpr int kSearchMs = 120000;

int searchVersion()
{
    const KeptRelease kept = keptRelease(QStringLiteral("1.21.4"));
    if (kept.data) {
        worldgen::keepReleaseData(QStringLiteral("1.21.4"), kept.data);
        std::fprintf(stderr, "finder set: version 1201 over the test release data 1.21.4\n");
        return 1201;
    }
    std::fprintf(stderr, "finder set: version id 21 (%s)\n", qPrintable(kept.skip.isEmpty() ? kept.error : kept.skip));
    return 21;
}

bool searched(StructureFinderDialog& dialog)
{
    if (pageview::waitFor([&dialog] { return !dialog.watcher()->isRunning(); }, kSearchMs))
        return true;
    std::fprintf(stderr, "finder set: FAILED, a search did not end\n");
    return false;
}

// Picks the kind and radius, searches again and waits for the rows.
bool searchFor(StructureFinderDialog& dialog, int type, int radius)
{
    dialog.typeBox()->setCurrentIndex(dialog.typeBox()->findData(type));
    dialog.radiusBox()->setValue(radius);
    dialog.doFind();
    return searched(dialog);
}

bool renderFinderSet(const QDir& out)
{
    bool ok = true;
    {
        // The empty data root comes first: setting the root forgets every release read so far.
        QTemporaryDir empty;
        worldgen::setDataRoot(empty.path());
        WorldgenData data;
        StructureFinderDialog::Services services;
        services.data = &data;
        services.prepare = [](int) {};
        StructureFinderDialog dialog(kSeed, 1201, 0, 0, 0, nullptr, services);
        dialog.dataPanel()->showStage(WorldgenStage::Downloading, 0);
        dialog.dataPanel()->showProgress(21 * 1024 * 1024, 55 * 1024 * 1024);
        ok = pageview::shoot(&dialog, dialog.size(), out, QStringLiteral("finder_preparing.png")) && ok;
        worldgen::setDataRoot(QString());
    }
    const int mc = searchVersion();
    {
        StructureFinderDialog dialog(kSeed, mc, 0, 0, 0, nullptr);
        ok = searched(dialog) && ok;
        ok = pageview::shoot(&dialog, dialog.size(), out, QStringLiteral("finder_all.png")) && ok;
        ok = searchFor(dialog, kGeode, 1536) && ok;
        ok = pageview::shoot(&dialog, dialog.size(), out, QStringLiteral("finder_dense.png")) && ok;
        // Desert wells are rare and need a desert: none within the smallest radius of the seed's spawn.
        ok = searchFor(dialog, kDesertWell, 256) && ok;
        ok = pageview::shoot(&dialog, dialog.size(), out, QStringLiteral("finder_empty.png")) && ok;
    }
    return ok;
}

QWidget* showFinder()
{
    auto* dialog = new StructureFinderDialog(kSeed, 1201, 0, 0, 0, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

const bool registered = pageview::addSet({QStringLiteral("finder"), renderFinderSet, showFinder});

} // namespace
