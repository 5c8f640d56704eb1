// The Java card of the settings page: after the machine's runtimes were detected,
// during a one-click download and after a failed one. The download itself is not
// started; the card follows the download manager's signals, sent here.

#include "PageView.h"

#include "Capture.h"
#include "kit/ElidedLabel.h"
#include "versions/JavaManager.h"
#include "window/SettingsPage.h"

#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSize>

#include <memory>

namespace {

const QSize kPageSize(1040, 720);

QWidget* javaCard(SettingsPage& page)
{
    for (QWidget* w : page.findChildren<QWidget*>()) {
        if (w->property("settingsCard").toString() == QLatin1String("java"))
            return w;
    }
    return nullptr;
}

// Waits until the first detection has reported (at most about 20 s on a slow machine).
void waitForDetection(SettingsPage& page)
{
    auto* status = page.findChild<ElidedLabel*>(QStringLiteral("javaStatus"));
    for (int i = 0; i < 200 && status->text().startsWith(QStringLiteral("正在检测")); ++i)
        gallery::settle(100);
}

bool renderJavaSet(const QDir& out)
{
    auto page = std::make_unique<SettingsPage>(nullptr);
    page->setJavaDownloadStarter([](int, const QString&, const QString&) { return true; });
    page->resize(kPageSize);
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    QWidget* card = javaCard(*page);
    if (!card)
        return false;
    waitForDetection(*page);
    scroll->verticalScrollBar()->setValue(card->y());
    bool ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("java_detected.png"));

    JavaManager& manager = JavaManager::instance();
    page->findChild<QPushButton*>(QStringLiteral("javaDownload"))->click();
    emit manager.stageChanged(QStringLiteral("正在下载 Java 17 JRE（Eclipse Temurin）"));
    gallery::settle(1500); // a second and a half into the run, so the speed reads as a real one
    emit manager.progress(18 * 1024 * 1024, 44 * 1024 * 1024);
    scroll->verticalScrollBar()->setValue(card->y());
    ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("java_downloading.png"), 900) && ok;

    emit manager.finished(false, QString(), QStringLiteral("下载失败：所有下载源都连不上"));
    ok = pageview::shoot(page.get(), kPageSize, out, QStringLiteral("java_failed.png")) && ok;
    return ok;
}

QWidget* showJavaCard()
{
    auto* page = new SettingsPage(nullptr);
    page->resize(kPageSize);
    return page;
}

const bool registered = pageview::addSet({QStringLiteral("java"), renderJavaSet, showJavaCard});

} // namespace
