// The ore section dialog: seed 123456789 cut at Z 0 under (0, 0) in the overworld and in the
// nether, and the overworld at 3× zoom. Version id 28 over the test release data 1.21.4 when it
// is at hand (../shared/worldgen-data), else 1.16.5 (id 20), whose rules are built in; "--show"
// opens it as the tool does.

#include "PageView.h"

#include "KeptRelease.h"
#include "kit/VokComboBox.h"
#include "seedmap/OreSectionDialog.h"

#include <QDir>
#include <QSignalSpy>

#include <cstdio>
#include <memory>

namespace {

constexpr quint64 kSeed = 123456789;
constexpr int kZoom3Index = 2;
constexpr int kSectionWaitMs = 60000;

// The version id the set draws, serving the test release data when it is there.
int sectionVersion()
{
    static const int mc = [] {
        const KeptRelease kept = keptRelease(QStringLiteral("1.21.4"));
        if (kept.data) {
            worldgen::keepReleaseData(QStringLiteral("1.21.4"), kept.data);
            std::fprintf(stderr, "oresection set: version id 28 over the test release data 1.21.4\n");
            return 28;
        }
        std::fprintf(stderr, "oresection set: version 1.16.5 (%s)\n",
                     qPrintable(kept.skip.isEmpty() ? kept.error : kept.skip));
        return 20; // 1.16.5
    }();
    return mc;
}

// Waits for the dialog's next picture; false when none came.
bool nextSection(OreSectionDialog& dialog)
{
    QSignalSpy shown(&dialog, &OreSectionDialog::sectionShown);
    return shown.wait(kSectionWaitMs);
}

std::unique_ptr<OreSectionDialog> sectionDialog(int dim)
{
    return std::make_unique<OreSectionDialog>(kSeed, sectionVersion(), dim, 0, 0, nullptr);
}

bool renderOreSectionSet(const QDir& out)
{
    bool ok = true;
    {
        auto overworld = sectionDialog(0);
        ok = nextSection(*overworld) && ok;
        ok = pageview::shoot(overworld.get(), overworld->size(), out, QStringLiteral("oresection_overworld.png")) && ok;
        overworld->zoomBox()->setCurrentIndex(kZoom3Index);
        ok = nextSection(*overworld) && ok;
        ok = pageview::shoot(overworld.get(), overworld->size(), out, QStringLiteral("oresection_zoom3.png")) && ok;
    }
    auto nether = sectionDialog(-1);
    ok = nextSection(*nether) && ok;
    return pageview::shoot(nether.get(), nether->size(), out, QStringLiteral("oresection_nether.png")) && ok;
}

// As the tool opens it: version 1201, waiting for the world data where it is missing.
QWidget* showOreSection()
{
    return new OreSectionDialog(kSeed, 1201, 0, 0, 0, nullptr);
}

const bool registered = pageview::addSet({QStringLiteral("oresection"), renderOreSectionSet, showOreSection});

} // namespace
