#include "window/MainWindow.h"

#include "app/Config.h"
#include "accounts/SkinLibraryDialog.h"
#include "accounts/SkinPage.h"
#include "download/DownloadPage.h"
#include "gamedata/GameData.h"
#include "gamedata/CraftDialog.h"
#include "gamedata/DamageDialog.h"
#include "gamedata/DyeDialog.h"
#include "gamedata/LootDialog.h"
#include "gamedata/OreVoxelDialog.h"
#include "launch/CrashDialog.h"
#include "launch/GameLauncher.h"
#include "launch/HomePage.h"
#include "online/LanPage.h"
#include "online/RoomManager.h"
#include "online/Terracotta.h"
#include "mods/ModGraphDialog.h"
#include "mods/ModTranslateDialog.h"
#include "mods/ModsPage.h"
#include "seedmap/OreSectionDialog.h"
#include "seedmap/StructureFinderDialog.h"
#include "kit/ChromeSwitches.h"
#include "kit/EdgeHandle.h"
#include "kit/EdgeShadow.h"
#include "kit/Motion.h"
#include "kit/NativeFrame.h"
#include "kit/NavButton.h"
#include "kit/PageHost.h"
#include "kit/PageSwap.h"
#include "kit/QuickTheme.h"
#include "kit/Theme.h"
#include "kit/TitleBar.h"
#include "kit/MessageBox.h"
#include "kit/Toast.h"
#include "kit/ToolTable.h"
#include "window/DropImport.h"
#include "window/FilesPage.h"
#include "window/ImportDialog.h"
#include "window/MorePage.h"
#include "window/SettingsPage.h"
#include "window/WindowGeometry.h"
#include "versions/VersionManager.h"
#include "versions/VersionsPage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace {

const QColor kCardColour(CardBackground::plainColour);
const QColor kCardEdge(0xDE, 0xE7, 0xF5);

// One row of the navigation: label and line icon of a page.
struct NavEntry
{
    const char* label;
    int icon;
};

const NavEntry kNavigation[MainWindow::PageCount] = {
    {"启动", 0}, {"版本", 1}, {"模组", 2}, {"下载", 9}, {"联机", 14}, {"文件", 7}, {"更多", 3},
};

// The tools the developer hook may name; those whose subsystem has not registered a factory
// yet are not in this build.
const char* const kKnownTools[] = {"import", "graph",     "translate", "loot", "craft", "dye",
                                   "damage", "structure", "ore",       "skin", "voxel"};

bool isKnownTool(const QString& name)
{
    for (const char* known : kKnownTools) {
        if (name == QLatin1String(known))
            return true;
    }
    return false;
}

bool showDebug()
{
    return qEnvironmentVariableIsSet("DOSK_SHOW_DEBUG");
}

// Where a seed-map tool opens: the seed, version, dimension and centre the seed map page
// names, else the developer hook's defaults.
struct SeedMapPlace
{
    quint64 seed;
    int version;
    int dimension;
    int x;
    int z;
};

SeedMapPlace seedMapPlace(const QVariantMap& args)
{
    return {args.value(QStringLiteral("seed"), qulonglong(123456789)).toULongLong(),
            args.value(QStringLiteral("version"), 1201).toInt(), args.value(QStringLiteral("dimension"), 0).toInt(),
            args.value(QStringLiteral("x"), 0).toInt(), args.value(QStringLiteral("z"), 0).toInt()};
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("root"));
    setAttribute(Qt::WA_StyledBackground, false);
    setMinimumSize(920, 620);
    const QScreen* screen = QGuiApplication::primaryScreen();
    resize(windowGeometry::initialSize(screen ? screen->availableSize() : QSize(-1, -1)));
    setWindowTitle(QStringLiteral("Varn Launcher — Minecraft Java Edition"));
    setAcceptDrops(true);

    // Tools first: pages built next look up the tools their buttons open.
    registerTools();
    buildUi();

    m_tourLabel = new QLabel(this);
    m_tourLabel->setObjectName(QStringLiteral("tour"));
    m_tourLabel->setStyleSheet(QStringLiteral("QLabel#tour{background:rgba(12,12,12,232);color:#F2F2F2;border:1px "
                                              "solid %1;padding:7px 16px;font-size:12px;font-weight:600;}")
                                   .arg(theme::accentRef().name()));
    m_tourLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tourLabel->hide();
}

MainWindow::~MainWindow()
{
    GameData::instance()->setVersionsPageOpener(nullptr);
}

void MainWindow::copyLookSwitches()
{
    const Config& config = Config::instance();
    setNavBlurEnabled(config.navBlur);
    setShadowsEnabled(config.shadows);
}

void MainWindow::buildUi()
{
    copyLookSwitches();

    auto* rootLayout = new QVBoxLayout(this);
    rootLayout->setContentsMargins(10, 10, 10, 10);
    rootLayout->setSpacing(0);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("card"));
    m_card->setAttribute(Qt::WA_StyledBackground, false);
    rootLayout->addWidget(m_card);
    if (showDebug())
        std::fprintf(stderr, "[card] margin=%d outerMargins=%d,%d\n", 10, rootLayout->contentsMargins().left(),
                     rootLayout->contentsMargins().top());
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);

    m_titleBar = new TitleBar(m_card);
    m_titleBar->setPlayerName(Config::instance().playerName);
    m_titleBar->setCornerRadius(windowGeometry::cornerRadius(false));
    cardLayout->addWidget(m_titleBar);

    m_body = new QWidget(m_card);
    auto* bodyLayout = new QHBoxLayout(m_body);
    bodyLayout->setContentsMargins(14, 14, 14, 14);
    bodyLayout->setSpacing(0);

    buildNavigation();

    m_pageStack = new QStackedWidget(m_body);
    m_pageSwap = new PageSwap(m_body);
    m_pageSwap->setObjectName(QStringLiteral("pageSwap"));
    m_pageSwap->hide();
    connect(m_pageSwap, &PageSwap::finished, this, &MainWindow::onSwapFinished);

    buildPages();
    bodyLayout->addWidget(m_pageStack, 1);
    m_pageStack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    cardLayout->addWidget(m_body, 1);
    m_topShadow = new EdgeShadow(0, m_body);
    m_topShadow->hide();
    m_railShadow = new EdgeShadow(1, m_body);
    m_railShadow->hide();

    layoutNavRail();
    wirePages();
    buildEdgeHandles();
    QuickTheme::instance()->notifyChanged();

    for (int i = 0; i < m_navButtons.size(); ++i) {
        auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, i] { switchPage(i); });
    }

    m_navButtons.first()->setChecked(true);
    m_pageStack->setCurrentIndex(HomeIndex);
    // The catalogue (a file read, else a request) starts right after the window is up, so the
    // versions page finds it there when it is first shown.
    QTimer::singleShot(0, this, [] {
        if (VersionManager::instance().cachedManifest().isEmpty())
            VersionManager::instance().fetchManifest();
    });

    if (qEnvironmentVariableIsSet("DOSK_MORE_TOOLS") || qEnvironmentVariableIsSet("DOSK_MORE_SETTINGS") ||
        qEnvironmentVariableIsSet("DOSK_MORE_TUTORIAL"))
        switchPage(MoreIndex);
}

void MainWindow::buildNavigation()
{
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < PageCount; ++i) {
        const QString label = QString::fromUtf8(kNavigation[i].label);
        auto* button = new NavButton(kNavigation[i].icon, label, m_titleBar);
        button->setObjectName(QStringLiteral("tab%1").arg(i));
        button->setProperty("navText", label);
        m_titleBar->slotLayout()->addWidget(button, 1);
        group->addButton(button, i);
        m_navButtons.append(button);
        connect(button, &QAbstractButton::clicked, this, [this, i] { switchPage(i); });
    }
    m_titleBar->slotLayout()->setSpacing(0);
}

void MainWindow::buildPages()
{
    // Only the home page is on the first screen; the others are built on first use (ensurePage),
    // which keeps their widgets, style polish and data (the catalogue, the files listing) out of
    // the start-up's time and memory.
    m_homePage = new HomePage(nullptr);
    for (int index = 0; index < PageCount; ++index) {
        auto* host = new PageHost(index == HomeIndex ? m_homePage : nullptr, m_pageStack);
        host->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_pageHosts.append(host);
        m_pageStack->addWidget(host);
    }
}

void MainWindow::wirePages()
{
    connect(m_homePage, &HomePage::gotoVersions, this, [this] { switchPage(VersionsIndex); });
    connect(m_homePage, &HomePage::gotoMods, this, [this] { switchPage(ModsIndex); });
    connect(m_homePage, &HomePage::gotoLan, this, [this] { switchPage(LanIndex); });
    // The tools' game-data line sends the player here when no installed version can give the data.
    GameData::instance()->setVersionsPageOpener([this] {
        switchPage(VersionsIndex);
        raise();
        activateWindow();
    });
    // The buttons follow a launch; the shortcuts stay usable, and no switch cancels the launch.
    connect(m_homePage, &HomePage::launchBusyChanged, this, [this](bool busy) {
        for (NavButton* button : qAsConst(m_navButtons))
            button->setEnabled(!busy);
    });
    connect(m_homePage, &HomePage::accountChanged, this, [this] {
        m_titleBar->setPlayerName(Config::instance().playerName);
        if (m_settingsPage)
            m_settingsPage->loadValues();
    });
    connect(&GameLauncher::instance(), &GameLauncher::crashed, this, &MainWindow::showCrashDialog);
    // With "close after launch" on, the launcher leaves once the game's window is up; the game
    // keeps running on its own.
    connect(&GameLauncher::instance(), &GameLauncher::windowReady, this, [this] {
        if (Config::instance().closeOnLaunch)
            close();
    });
    connect(m_titleBar, &TitleBar::maximizeClicked, this, [this] {
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        m_titleBar->setMaximized(isMaximized());
    });
}

void MainWindow::buildEdgeHandles()
{
    for (const windowGeometry::Grip& grip : windowGeometry::grips(size(), margin())) {
        auto* handle = new EdgeHandle(grip.edges, this);
        handle->raise();
        m_edgeHandles.append(handle);
    }
}

int MainWindow::currentPage() const
{
    return m_pageStack->currentIndex();
}

QPixmap MainWindow::grabPage(QWidget* page) const
{
    if (!page || page->width() < 16 || page->height() < 16)
        return QPixmap();
    QPixmap picture(page->size());
    picture.fill(kCardColour);
    page->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

void MainWindow::ensurePage(int index)
{
    PageHost* host = m_pageHosts.value(index);
    if (!host || host->page())
        return;
    switch (index) {
    case VersionsIndex:
        m_versionsPage = new VersionsPage(nullptr);
        connect(m_versionsPage, &VersionsPage::versionChanged, this, [this] {
            m_homePage->refresh();
            m_modsDirty = true;
        });
        host->setPage(m_versionsPage);
        break;
    case ModsIndex:
        m_modsPage = new ModsPage(nullptr);
        m_modsDirty = false; // a new page lists the folder as it is now
        connect(m_modsPage, &ModsPage::modsChanged, m_homePage, &HomePage::refresh);
        host->setPage(m_modsPage);
        break;
    case DownloadIndex:
        m_downloadPage = new DownloadPage(nullptr);
        host->setPage(m_downloadPage);
        break;
    case LanIndex:
        m_lanPage = new LanPage(nullptr);
        host->setPage(m_lanPage);
        break;
    case FilesIndex:
        m_filesPage = new FilesPage(nullptr);
        connect(m_filesPage, &FilesPage::gameDirChanged, this, &MainWindow::onGameDirChanged);
        host->setPage(m_filesPage);
        break;
    case MoreIndex:
        m_morePage = new MorePage(nullptr);
        m_settingsPage = m_morePage->settings;
        connect(m_settingsPage, &SettingsPage::settingsChanged, this, &MainWindow::applySettings);
        connectDeveloperButtons();
        host->setPage(m_morePage);
        break;
    default:
        break;
    }
}

void MainWindow::refreshBuiltPages(std::initializer_list<int> indexes)
{
    for (int index : indexes) {
        if (index == VersionsIndex && m_versionsPage)
            m_versionsPage->refresh();
        else if (index == ModsIndex && m_modsPage)
            m_modsPage->refresh();
        else if (index == FilesIndex && m_filesPage)
            m_filesPage->refresh();
    }
}

VersionsPage* MainWindow::versionsPage()
{
    ensurePage(VersionsIndex);
    return m_versionsPage;
}

ModsPage* MainWindow::modsPage()
{
    ensurePage(ModsIndex);
    return m_modsPage;
}

DownloadPage* MainWindow::downloadPage()
{
    ensurePage(DownloadIndex);
    return m_downloadPage;
}

LanPage* MainWindow::lanPage()
{
    ensurePage(LanIndex);
    return m_lanPage;
}

FilesPage* MainWindow::filesPage()
{
    ensurePage(FilesIndex);
    return m_filesPage;
}

void MainWindow::switchPage(int index)
{
    if (index < 0 || index >= m_pageStack->count())
        return;
    ensurePage(index);
    const int from = m_pageStack->currentIndex();
    const bool animated = index != from && Config::instance().animations && m_pageSwap &&
                          m_pageStack->currentWidget() && m_pageStack->width() > 16;
    QElapsedTimer benchClock;
    const bool bench = qEnvironmentVariableIsSet("DOSK_SWAP_BENCH");
    if (bench)
        benchClock.start();

    if (!animated) {
        m_pageStack->setCurrentIndex(index);
    } else {
        QPixmap fromPicture;
        if (m_pageSwap->isRunning()) {
            fromPicture = m_pageSwap->toPixmap();
            m_pageSwap->finishNow();
        } else {
            fromPicture = grabPage(m_pageStack->currentWidget());
        }
        m_pageStack->setCurrentIndex(index);
        QWidget* target = m_pageStack->currentWidget();
        target->setGeometry(0, 0, m_pageStack->width(), m_pageStack->height());
        const QPixmap toPicture = grabPage(target);
        if (fromPicture.isNull() || fromPicture.size() != toPicture.size())
            fromPicture = toPicture;
        if (bench)
            std::fprintf(stderr, "[swap] 页 %d → %d 抓图 %lld ms\n", from, index, benchClock.elapsed());
        m_pageStack->setUpdatesEnabled(false);
        m_pageSwap->setGeometry(m_pageStack->geometry());
        m_pageSwap->start(fromPicture, toPicture, index > from ? 1 : -1, 320);
    }

    for (int i = 0; i < m_navButtons.size(); ++i)
        m_navButtons.at(i)->setChecked(i == index);

    if (!m_refreshTimer) {
        m_refreshTimer = new QTimer(this);
        m_refreshTimer->setSingleShot(true);
        connect(m_refreshTimer, &QTimer::timeout, this, &MainWindow::refreshCurrentPage);
    }
    m_refreshTimer->start(animated ? 340 : 0);

    if (index < m_pageHosts.size())
        m_pageHosts.at(index)->slideIn(false, 14, 260);
}

void MainWindow::onSwapFinished()
{
    m_pageStack->setUpdatesEnabled(true);
    m_pageStack->update();
}

void MainWindow::refreshCurrentPage()
{
    switch (m_pageStack->currentIndex()) {
    case VersionsIndex:
        m_versionsPage->refresh();
        break;
    case ModsIndex:
        if (m_modsDirty) {
            m_modsDirty = false;
            m_modsPage->refresh();
        }
        break;
    case DownloadIndex:
        m_downloadPage->refresh();
        break;
    case LanIndex:
        m_lanPage->refresh();
        break;
    case FilesIndex:
        m_filesPage->refresh();
        break;
    case MoreIndex:
        m_settingsPage->loadValues();
        break;
    default:
        break;
    }
}

void MainWindow::layoutNavRail()
{
    m_tabPosition = Config::instance().tabPosition;
    const bool left = windowGeometry::railOnLeft(m_tabPosition, m_narrow);
    auto* bodyLayout = static_cast<QHBoxLayout*>(m_body->layout());
    if (left && !m_navRail) {
        m_navRail = new QFrame(m_body);
        m_navRail->setObjectName(QStringLiteral("navRail"));
        m_railLayout = new QVBoxLayout(m_navRail);
        m_railLayout->setContentsMargins(8, 12, 8, 12);
        m_railLayout->setSpacing(6);
        m_railLayout->addStretch(1);
        styleNavRail();
    }
    for (NavButton* button : qAsConst(m_navButtons)) {
        m_titleBar->slotLayout()->removeWidget(button);
        if (m_railLayout)
            m_railLayout->removeWidget(button);
    }
    if (left) {
        for (NavButton* button : qAsConst(m_navButtons)) {
            button->setParent(m_navRail);
            button->setCompact(true);
            m_railLayout->insertWidget(m_railLayout->count() - 1, button, 0, Qt::AlignHCenter);
            button->show();
        }
        m_navRail->setFixedWidth(62);
        if (bodyLayout->indexOf(m_navRail) < 0)
            bodyLayout->insertWidget(0, m_navRail);
        m_navRail->show();
    } else {
        for (NavButton* button : qAsConst(m_navButtons)) {
            button->setParent(m_titleBar);
            button->setCompact(false);
            m_titleBar->slotLayout()->addWidget(button, 1);
            button->show();
        }
        if (m_navRail) {
            bodyLayout->removeWidget(m_navRail);
            m_navRail->hide();
        }
    }
    if (m_body && m_topShadow)
        placeShadows();
    update();
}

void MainWindow::styleNavRail()
{
    if (!m_navRail)
        return;
    m_navRail->setObjectName(QStringLiteral("navRail"));
    if (!navBlurEnabled()) {
        m_navRail->setStyleSheet(QString());
    } else {
        const QColor fill(0xF8, 0xFB, 0xFF);
        m_navRail->setStyleSheet(
            QStringLiteral("QFrame#navRail{background:rgba(%1,%2,%3,105);border:1px solid %4;border-radius:%5px;}")
                .arg(fill.red())
                .arg(fill.green())
                .arg(fill.blue())
                .arg(QColor(0xDC, 0xE5, 0xF4).name())
                .arg(12));
    }
    update();
}

void MainWindow::onGameDirChanged()
{
    m_homePage->refresh();
    refreshBuiltPages({VersionsIndex, ModsIndex, FilesIndex});
    showToast(this, QStringLiteral("游戏目录已切换"), ToastSuccess, 2800);
}

void MainWindow::showCrashDialog(const CrashAnalysis& analysis)
{
    CrashDialog dialog(analysis, this);
    dialog.exec();
}

void MainWindow::applySettings()
{
    copyLookSwitches();
    m_titleBar->setPlayerName(Config::instance().playerName);
    m_homePage->refresh();
    refreshBuiltPages({VersionsIndex, ModsIndex});
    QuickTheme::instance()->notifyChanged();
    layoutNavRail();
    styleNavRail();
    if (m_body && m_topShadow)
        placeShadows();
    rebuildBackground(true);
    update();
}

// ---- painting, geometry and lifecycle ----

int MainWindow::margin() const
{
    return windowGeometry::shadowMargin(m_maximized);
}

void MainWindow::setShadowGrow(double value)
{
    value = qBound(0.0, value, 1.0);
    if (qFuzzyCompare(value + 1.0, m_shadowGrow + 1.0))
        return;
    m_shadowGrow = value;
    const int w = width();
    const int h = height();
    update(QRect(0, 0, w, 11));
    update(QRect(0, h - 11, w, 11));
    update(QRect(0, 0, 11, h));
    update(QRect(w - 11, 0, 11, h));
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int m = margin();
    const double r = windowGeometry::cornerRadius(m_maximized);
    const QRectF cardRect(m, m, width() - 2 * m, height() - 2 * m);

    if (m != 0) {
        painter.setPen(Qt::NoPen);
        for (int i = 10; i >= 1; --i) {
            const int alpha = windowGeometry::shadowRingAlpha(i, m_shadowGrow);
            if (alpha <= 1)
                continue;
            painter.setBrush(QColor(0, 0, 0, alpha));
            painter.drawRoundedRect(QRectF(m - 0.72 * i, m - 0.4 * i, cardRect.width() + 1.44 * i,
                                           cardRect.height() + 1.36 * i),
                                    r + 0.72 * i, r + 0.4 * i);
        }
    }

    QPainterPath cardPath;
    cardPath.addRoundedRect(cardRect, r, r);
    painter.setPen(QPen(kCardEdge, 1));
    painter.setBrush(kCardColour);
    painter.drawPath(cardPath);

    rebuildBackground(false);
    const QImage& picture = m_background.image();
    if (!picture.isNull()) {
        painter.save();
        painter.setClipPath(cardPath);
        painter.drawImage(QPoint(m, m), picture);
        const QRect frost = frostRect();
        if (navBlurEnabled() && !m_background.blurred().isNull() && frost.isValid())
            painter.drawImage(frost, m_background.blurred(), frost.translated(-m, -m));
        painter.restore();
    }
    painter.setPen(QPen(kCardEdge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(cardPath);
}

void MainWindow::rebuildBackground(bool force)
{
    const Config& config = Config::instance();
    const int m = margin();
    CardBackground::Source source;
    source.cardSize = QSize(qMax(1, width() - 2 * m), qMax(1, height() - 2 * m));
    source.imagePath = config.backgroundImage;
    source.dim = config.backgroundDim;
    source.accentName = theme::accentRef().name();
    m_background.rebuild(source, force);
}

QRect MainWindow::frostRect() const
{
    if (m_tabPosition == QLatin1String("left") && m_navRail && m_navRail->isVisible())
        return QRect(m_navRail->mapTo(this, QPoint(0, 0)), m_navRail->size());
    if (!m_titleBar)
        return QRect();
    return QRect(m_titleBar->mapTo(this, QPoint(0, 0)), m_titleBar->size());
}

void MainWindow::placeShadows()
{
    if (!m_body || !m_topShadow)
        return;
    const bool left = m_tabPosition == QLatin1String("left");
    if (!shadowsEnabled()) {
        m_topShadow->hide();
        m_railShadow->hide();
        return;
    }
    m_topShadow->setGeometry(0, 0, m_body->width(), 18);
    m_topShadow->show();
    m_topShadow->raise();
    if (showDebug())
        std::fprintf(stderr, "[shadow] body=%dx%d top=%d,%d %dx%d vis=%d nav=%d\n", m_body->width(),
                     m_body->height(), m_topShadow->x(), m_topShadow->y(), m_topShadow->width(),
                     m_topShadow->height(), m_topShadow->isVisible() ? 1 : 0, left ? 1 : 0);
    if (left && m_navRail && m_navRail->isVisible()) {
        const QRect rail = m_navRail->geometry();
        m_railShadow->setGeometry(rail.right() + 2, rail.top() + 2, 18, rail.height() - 4);
        m_railShadow->show();
        m_railShadow->raise();
    } else {
        m_railShadow->hide();
    }
}

void MainWindow::playEntrance()
{
    if (m_entrancePlayed)
        return;
    m_entrancePlayed = true;
    if (!Config::instance().animations) {
        m_shadowGrow = 1.0;
        update();
        return;
    }
    setWindowOpacity(1.0);
    m_shadowGrow = 0;
    auto* grow = new QPropertyAnimation(this, "shadowGrow", this);
    grow->setDuration(360);
    grow->setStartValue(0.0);
    grow->setEndValue(1.0);
    grow->setEasingCurve(QEasingCurve::OutCubic);
    grow->start(QAbstractAnimation::DeleteWhenStopped);

    const QPoint target = pos();
    auto* slide = new QPropertyAnimation(this, "pos", this);
    slide->setDuration(340);
    slide->setStartValue(target + QPoint(0, 18));
    slide->setEndValue(target);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide, &QPropertyAnimation::finished, this, [this, target] { move(target); });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindow::placeEdgeHandles()
{
    const QVector<windowGeometry::Grip> grips = windowGeometry::grips(size(), margin());
    for (int i = 0; i < m_edgeHandles.size() && i < grips.size(); ++i)
        m_edgeHandles.at(i)->setGeometry(grips.at(i).rect);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_pageSwap && m_pageSwap->isRunning())
        m_pageSwap->finishNow();

    const bool narrow = windowGeometry::isNarrow(width());
    if (narrow != m_narrow) {
        m_narrow = narrow;
        if (m_titleBar)
            layoutNavRail();
    }
    if (showDebug() && m_card)
        std::fprintf(stderr, "[card] geo=%d,%d %dx%d  win=%dx%d\n", m_card->x(), m_card->y(), m_card->width(),
                     m_card->height(), width(), height());
    if (m_titleBar)
        m_titleBar->setMaximized(isMaximized());
    if (m_edgeHandles.size() == 8)
        placeEdgeHandles();
    if (m_dropHint && m_dropHint->isVisible()) {
        const int m = margin();
        m_dropHint->setGeometry(m, m, width() - 2 * m, height() - 2 * m);
        m_dropHint->raise();
    }
    if (m_shownOnce && qEnvironmentVariableIsSet("DOSK_DUMP_HITS"))
        QTimer::singleShot(900, this, &MainWindow::dumpHitMap);
    if (m_tourLabel && m_tourLabel->isVisible()) {
        m_tourLabel->adjustSize();
        m_tourLabel->move((width() - m_tourLabel->width()) / 2, height() - m_tourLabel->height() - 28);
    }
    QTimer::singleShot(0, this, &MainWindow::placeShadows);
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        updateWindowState();
}

void MainWindow::updateWindowState()
{
    const bool maximized = isMaximized();
    if (maximized == m_maximized)
        return;
    m_maximized = maximized;
    const int m = margin();
    layout()->setContentsMargins(m, m, m, m);
    m_titleBar->setCornerRadius(windowGeometry::cornerRadius(maximized));
    if (showDebug())
        std::fprintf(stderr, "[state] max=%d win=%dx%d card=%dx%d\n", maximized ? 1 : 0, width(), height(),
                     m_card ? m_card->width() : -1, m_card ? m_card->height() : -1);
    placeEdgeHandles();
    update();
    QTimer::singleShot(30, this, [this] {
        layout()->activate();
        update();
    });
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (handleNcCalcSize(message, result))
        return true;
    return QWidget::nativeEvent(eventType, message, result);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyNativeFrameStyle(this);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (showDebug()) {
        std::fprintf(stderr, "[show] windowAnim=system geo=%d,%d %dx%d minHint=%dx%d\n", x(), y(), width(), height(),
                     minimumSizeHint().width(), minimumSizeHint().height());
        for (int i = 0; i < m_pageStack->count(); ++i) {
            const QWidget* page = m_pageStack->widget(i);
            std::fprintf(stderr, "[page %d] min=%dx%d hint=%dx%d\n", i, page->minimumSizeHint().width(),
                         page->minimumSizeHint().height(), page->sizeHint().width(), page->sizeHint().height());
        }
    }
    playEntrance();
    placeShadows();
    runFirstShowHooks();
}

void MainWindow::clearFirstShow()
{
    m_shownOnce = false;
    m_entrancePlayed = false;
}

void MainWindow::runFirstShowHooks()
{
    if (qEnvironmentVariableIsSet("DOSK_GO_DL"))
        QTimer::singleShot(300, this, [this] { switchPage(DownloadIndex); });
    const QString tool = qEnvironmentVariable("DOSK_OPEN_DIALOG");
    if (!tool.isEmpty())
        QTimer::singleShot(900, this, [this, tool] { openTool(tool); });
    if (qEnvironmentVariableIsSet("DOSK_TOAST"))
        showDemoToasts();
    if (qEnvironmentVariableIsSet("DOSK_FAKE_DL"))
        startFakeDownload();
    if (qEnvironmentVariableIsSet("DOSK_DUMP_HITS")) {
        QTimer::singleShot(800, this, [this] {
            dumpHitMap();
            auto* repeat = new QTimer(this);
            connect(repeat, &QTimer::timeout, this, &MainWindow::dumpHitMap);
            repeat->start(1200);
        });
    }
}

// ---- tool dialogs by name ----

void MainWindow::registerTools()
{
    toolTable::registerTool(QStringLiteral("import"), [](QWidget* parent) { return new ImportDialog(parent); });
    toolTable::registerTool(QStringLiteral("graph"), [](QWidget* parent) {
        return new ModGraphDialog(Config::instance().gameDir + QStringLiteral("/mods"), parent);
    });
    toolTable::registerTool(QStringLiteral("skin"), [this](QWidget* parent) {
        auto* dialog = new SkinLibraryDialog(parent);
        // A skin applied to the current account shows at once on the home page's avatar.
        connect(dialog->page(), &SkinPage::skinApplied, m_homePage, &HomePage::refresh);
        return dialog;
    });
    toolTable::registerTool(QStringLiteral("translate"), [](QWidget* parent) {
        return new ModTranslateDialog(Config::instance().gameDir + QStringLiteral("/mods"), parent);
    });
    // The structure finder names the structure; the developer hook opens the village.
    toolTable::registerTool(QStringLiteral("loot"), [](QWidget* parent, const QVariantMap& args) {
        return new LootDialog(args.value(QStringLiteral("title"), QStringLiteral("村庄")).toString(), parent);
    });
    toolTable::registerTool(QStringLiteral("damage"), [](QWidget* parent) { return new DamageDialog(parent); });
    toolTable::registerTool(QStringLiteral("dye"), [](QWidget* parent) { return new DyeDialog(parent); });
    toolTable::registerTool(QStringLiteral("craft"), [](QWidget* parent) { return new CraftDialog(parent); });
    toolTable::registerTool(QStringLiteral("structure"), [](QWidget* parent) {
        const SeedMapPlace place = seedMapPlace(QVariantMap());
        return new StructureFinderDialog(place.seed, place.version, place.dimension, place.x, place.z, parent);
    });
    toolTable::registerTool(QStringLiteral("ore"), [](QWidget* parent, const QVariantMap& args) {
        const SeedMapPlace place = seedMapPlace(args);
        return new OreSectionDialog(place.seed, place.version, place.dimension, place.x, place.z, parent);
    });
    toolTable::registerTool(QStringLiteral("voxel"), [](QWidget* parent, const QVariantMap& args) {
        const SeedMapPlace place = seedMapPlace(args);
        return new OreVoxelDialog(parent, place.seed, place.version, place.dimension, place.x, place.z);
    });
}

void MainWindow::openTool(const QString& name)
{
    if (!toolTable::hasTool(name)) {
        if (isKnownTool(name))
            std::fprintf(stderr, "[tool] %s：此版本尚未包含这个工具\n", qPrintable(name));
        else
            std::fprintf(stderr, "[tool] 没有名为 %s 的工具\n", qPrintable(name));
        return;
    }
    QWidget* dialog = toolTable::createTool(name, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The skin library is placed by its own frame; every other tool is centred on the card.
    const bool centred = name != QLatin1String("skin");
    if (centred && m_card) {
        const QPoint centre = m_card->mapToGlobal(m_card->rect().center());
        dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
    } else if (centred) {
        dialog->move(60, 40);
    }
    dialog->show();
    dialog->raise();
}

// ---- drag-and-drop import ----

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QStringList paths = dropImport::localPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    showDropHint(dropImport::hintText(classifyImportPaths(paths)));
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (dropImport::localPaths(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent*)
{
    if (m_dropHint)
        m_dropHint->hide();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QStringList paths = dropImport::localPaths(event->mimeData());
    if (m_dropHint)
        m_dropHint->hide();
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    importDropped(paths);
}

void MainWindow::showDropHint(const QString& text)
{
    if (!m_dropHint) {
        m_dropHint = new QLabel(this);
        m_dropHint->setObjectName(QStringLiteral("dropHint"));
        m_dropHint->setAlignment(Qt::AlignCenter);
        m_dropHint->setTextFormat(Qt::PlainText);
        m_dropHint->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_dropHint->setAttribute(Qt::WA_TranslucentBackground, false);
    }
    m_dropHint->setText(text);
    m_dropHint->setStyleSheet(QStringLiteral("QLabel#dropHint{background:rgba(16,26,46,232);color:#EAF1FF;border:2px "
                                             "dashed %1;border-radius:14px;font-size:17px;font-weight:600;padding:"
                                             "24px;line-height:150%;}")
                                  .arg(QStringLiteral("#5B9BFF")));
    const int m = margin();
    m_dropHint->setGeometry(m, m, width() - 2 * m, height() - 2 * m);
    m_dropHint->show();
    m_dropHint->raise();
}

void MainWindow::importDropped(const QStringList& paths)
{
    const QVector<ImportItem> items = classifyImportPaths(paths);
    const ImportResult result = importItems(items, Config::instance().gameDir);
    const QString summary = dropImport::summary(result);
    if (result.lines.isEmpty())
        showToast(this, summary, ToastSuccess, 2800);
    else
        msg::notice(this, QStringLiteral("拖拽导入"), summary, result.lines.join(QLatin1Char('\n')),
                    result.failed > 0 ? msg::Warning : msg::Info);
    bool modsTouched = false;
    bool filesTouched = false;
    for (const ImportItem& item : items) {
        modsTouched = modsTouched || item.kind == ImportKind::Mod || item.kind == ImportKind::ShaderPack;
        filesTouched = filesTouched || item.kind == ImportKind::ResourcePack || item.kind == ImportKind::World;
    }
    if (modsTouched)
        refreshBuiltPages({ModsIndex});
    if (filesTouched)
        refreshBuiltPages({FilesIndex});
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A room open on the online-play page ends with the window: the peer's link, the signalling
    // and the router's port mapping, whose removal may take the router a moment to answer.
    RoomManager* room = RoomManager::instance();
    if (room->role() != 0)
        room->leave(RoomManager::kExitMappingWaitMs);
    // A running Terracotta helper is asked to end; should the loop end first, the process object
    // ends it with the launcher.
    if (Terracotta::instance().isRunning())
        Terracotta::instance().stop();
    // The safety net: should something (a modal dialog's loop) keep the program alive after the
    // close, quit the loop after 2.5 s and end the process 1.2 s later. Every setting is saved
    // when it changes, so nothing is lost.
    if (m_closeSafetyNet) {
        QTimer::singleShot(2500, qApp, [] {
            QApplication::quit();
            QTimer::singleShot(1200, qApp, [] { std::_Exit(0); });
        });
    }
    if (!m_closing && Config::instance().animations) {
        m_closing = true;
        event->ignore();
        fadeOutAndClose(this, 200, [] { QApplication::quit(); });
        return;
    }
    event->accept();
}
