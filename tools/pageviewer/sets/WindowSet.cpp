// The main window with each of its seven pages, a tour's caption, a background picture, and a narrow
// window with the left rail.

#include "PageView.h"

#include "ArchiveBuilder.h"
#include "Capture.h"
#include "NewsFixture.h"
#include "TempGameDir.h"
#include "TestHttpServer.h"

#include "app/Config.h"
#include "app/Endpoints.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>

#include <cstdio>

namespace {

QWidget* toolDialogOf(const MainWindow& window)
{
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isVisible())
            return child;
    }
    return nullptr;
}

const QSize kWindowSize(1200, 780);

// A tour's caption at the bottom of the home page; hidden again for the pictures after it.
bool shootCaption(MainWindow& window, const QDir& out)
{
    window.resize(kWindowSize);
    window.showCaption(QStringLiteral("① 启动页 · 版本 / 账号 / 运行环境"));
    const bool ok = pageview::shoot(&window, kWindowSize, out, QStringLiteral("window_caption.png"));
    if (auto* caption = window.findChild<QLabel*>(QStringLiteral("tour")))
        caption->hide();
    return ok;
}

// The hint of a drag holding two mods and a shader pack, as the window shows it before the drop.
bool shootDropHint(MainWindow& window, const QDir& out)
{
    TempGameDir source;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(source.writeFile("sodium.jar", ZipBuilder().stored("a.class", "x").bytes())),
                  QUrl::fromLocalFile(source.writeFile("lithium.jar", ZipBuilder().stored("b.class", "y").bytes())),
                  QUrl::fromLocalFile(source.writeFile("bsl.zip", ZipBuilder().stored("shaders/a.fsh", "z").bytes()))});
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    const bool ok = pageview::shoot(&window, kWindowSize, out, QStringLiteral("window_drop_hint.png"));
    QDragLeaveEvent leave;
    QApplication::sendEvent(&window, &leave);
    return ok;
}

// The import tool as the developer hook opens it: the window with the dialog centred on its card.
bool shootImportTool(MainWindow& window, const QDir& out)
{
    window.openTool(QStringLiteral("import"));
    QWidget* dialog = toolDialogOf(window);
    if (!dialog)
        return false;
    gallery::settle(450);
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    // Offscreen windows are not placed where they are moved, so draw the dialog where the
    // window centres it: over the middle of the card.
    painter.drawPixmap(window.rect().center() - dialog->rect().center(), dialog->grab());
    painter.end();
    dialog->close();
    const QString path = out.filePath(QStringLiteral("window_tool_import.png"));
    const bool saved = picture.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

// The card under a background picture, with the frosted title bar over it.
bool shootPicture(MainWindow& window, const QDir& out)
{
    TempGameDir folder;
    const QString path = gallery::writeBackgroundPicture(QDir(folder.path()));
    if (path.isEmpty())
        return false;
    // The card's images follow the setting at the next paint.
    Config& config = Config::instance();
    config.backgroundImage = path;
    const bool ok = pageview::shoot(&window, kWindowSize, out, QStringLiteral("window_picture.png"));
    config.backgroundImage.clear();
    return ok;
}

bool renderWindowSet(const QDir& out)
{
    // Page switches without the transition, so that each picture shows its page at rest.
    Config& config = Config::instance();
    const bool animations = config.animations;
    config.animations = false;
    TestHttpServer news;
    newsfixture::serve(news);
    Endpoints::setBase(QStringLiteral("gameNews"), news.baseUrl());
    MainWindow window;
    bool ok = true;
    for (int i = 0; i < MainWindow::PageCount; ++i) {
        window.switchPage(i);
        ok = pageview::shoot(&window, kWindowSize, out, QStringLiteral("window_page%1.png").arg(i)) && ok;
    }
    window.switchPage(MainWindow::HomeIndex);
    ok = shootCaption(window, out) && ok;
    ok = shootDropHint(window, out) && ok;
    ok = shootImportTool(window, out) && ok;
    ok = shootPicture(window, out) && ok;
    ok = pageview::shoot(&window, QSize(930, 700), out, QStringLiteral("window_narrow.png")) && ok;
    config.animations = animations;
    return ok;
}

QWidget* showWindow()
{
    return new MainWindow();
}

const bool registered = pageview::addSet({QStringLiteral("window"), renderWindowSet, showWindow});

} // namespace
