#include "SeedMapStates.h"

#include "KeptRelease.h"
#include "PageView.h"
#include "kit/VokComboBox.h"
#include "seedmap/ToolsPage.h"
#include "seedmap/worldgen/ReleaseData.h"

#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace seedMapStates {

QString mapVersion()
{
    const KeptRelease kept = keptRelease(QStringLiteral("1.21.4"));
    if (kept.data) {
        std::fprintf(stderr, "seed map: version 26.4 (id 28) over the test release data 1.21.4\n");
        worldgen::keepReleaseData(QStringLiteral("1.21.4"), kept.data);
        return QStringLiteral("26.4");
    }
    std::fprintf(stderr, "seed map: version 1.16.5 (%s)\n", qPrintable(kept.skip.isEmpty() ? kept.error : kept.skip));
    return QStringLiteral("1.16.5");
}

void chooseVersion(ToolsPage& page, const QString& label)
{
    const int index = page.versionCombo->findText(label);
    if (index == page.versionCombo->currentIndex())
        page.regenerate(); // the data may have come since the page last looked
    else
        page.versionCombo->setCurrentIndex(index);
}

bool waitRendered(const ToolsPage& page)
{
    const bool ended = pageview::waitFor(
        [&page] {
            return !page.renderTimer->isActive() && !page.isRendering() && !page.renderPending &&
                   page.hintLabel->text().startsWith(QStringLiteral("种子"));
        },
        240000);
    if (!ended)
        std::fprintf(stderr, "seed map: the render did not end\n");
    return ended;
}

} // namespace seedMapStates
