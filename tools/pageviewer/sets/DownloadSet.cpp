// The download page as the main window shows it before anything was downloaded; a page full
// of live rows is what tools/downloadpage (downloadwatch) shows.

#include "PageView.h"

#include "download/DownloadCenter.h"
#include "download/DownloadPage.h"

#include <QDir>
#include <QSize>

namespace {

const QSize kPageSize(1040, 720);

bool renderDownloadSet(const QDir& out)
{
    DownloadPage page(DownloadCenter::instance(), nullptr);
    return pageview::shoot(&page, kPageSize, out, QStringLiteral("download_empty.png"));
}

QWidget* showDownloadPage()
{
    auto* page = new DownloadPage(DownloadCenter::instance(), nullptr);
    page->resize(kPageSize);
    return page;
}

const bool registered = pageview::addSet({QStringLiteral("download"), renderDownloadSet, showDownloadPage});

} // namespace
