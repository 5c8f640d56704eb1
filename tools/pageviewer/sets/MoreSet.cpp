// The "more" page: its settings entry, the tutorial at the first and the last
// topic, and the seed map page with the map of seed 114514.

#include "PageView.h"

#include "SeedMapStates.h"
#include "seedmap/ToolsPage.h"
#include "window/MorePage.h"
#include "window/TutorialPage.h"

#include <QDir>
#include <QListWidget>
#include <QSize>

#include <memory>

namespace {

const QSize kPageSize(1040, 720);

bool renderMoreSet(const QDir& out)
{
    auto page = std::make_unique<MorePage>(nullptr);
    bool ok = true;
    // With DOSK_MORE_TUTORIAL the page starts on the tutorial; that start is shot as it comes.
    if (qEnvironmentVariableIsSet("DOSK_MORE_TUTORIAL")) {
        ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("more_tutorial.png")) && ok;
        page->select(0);
        ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("more_settings.png")) && ok;
    } else {
        ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("more_settings.png")) && ok;
        page->select(2);
        ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("more_tutorial.png")) && ok;
    }
    page->select(2);
    page->tutorial->topics->setCurrentRow(page->tutorial->topics->count() - 1);
    ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("more_tutorial_last.png")) && ok;
    seedMapStates::chooseVersion(*page->seedMap, seedMapStates::mapVersion());
    page->select(1);
    ok = seedMapStates::waitRendered(*page->seedMap) && ok;
    ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("more_tools.png"), 700) && ok;
    return ok;
}

QWidget* showMorePage()
{
    auto* page = new MorePage(nullptr);
    page->resize(kPageSize);
    return page;
}

const bool registered = pageview::addSet({QStringLiteral("more"), renderMoreSet, showMorePage});

} // namespace
