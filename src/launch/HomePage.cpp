#include "launch/HomePage.h"

#include "accounts/AccountDialog.h"
#include "accounts/DialogPlacement.h"
#include "app/Config.h"
#include "app/FileCheck.h"
#include "app/Memory.h"
#include "mods/ModManager.h"
#include "launch/GameLauncher.h"
#include "launch/HomeNews.h"
#include "launch/LaunchOverlay.h"
#include "launch/QuickHero.h"
#include "kit/Card.h"
#include "kit/LineIcon.h"
#include "kit/SteveAvatar.h"
#include "kit/TextStyle.h"
#include "kit/Theme.h"
#include "kit/Toast.h"
#include "kit/ToolDialog.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "kit/VokPill.h"
#include "versions/VersionManager.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kMuted = "#77849B";
const QString kSep = QStringLiteral("\u3000·\u3000");

QString memoryGb(int megabytes)
{
    return QString::number(megabytes / 1024.0, 'f', 1);
}

// A big square button of the quick-tiles card: icon plate, title and subtitle.
class QuickTile : public QAbstractButton
{
public:
    QuickTile(const QString& title, const QString& subtitle, int icon, QWidget* parent)
        : QAbstractButton(parent), m_icon(icon), m_subtitle(subtitle)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(88);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(subtitle);
    }

protected:
    void enterEvent(QEvent* event) override
    {
        m_hovered = true;
        update();
        QAbstractButton::enterEvent(event);
    }

    void leaveEvent(QEvent* event) override
    {
        m_hovered = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill("#EAF0FB");
        if (isDown())
            fill = QColor("#E6EDF9");
        else if (m_hovered)
            fill = QColor(qRound(0x1D * 0.2 + 204), qRound(0x5B * 0.2 + 204), qRound(0xD6 * 0.2 + 204));
        p.setBrush(fill);
        p.drawRoundedRect(r, 16, 16);

        const QRectF plate(r.x() + 14, r.y() + 14, 32, 32);
        p.setBrush(Qt::white);
        p.drawRoundedRect(plate, 11, 11);
        drawLineIcon(&p, m_icon, plate.adjusted(8, 8, -8, -8), theme::accent().darker(165), 2.0);

        const double x = plate.right() + 10;
        const double w = r.right() - x - 12;
        p.setPen(QColor("#16202E"));
        p.setFont(theme::font(13, 63));
        p.drawText(QRectF(x, r.y() + 16, w, 20), Qt::AlignLeft | Qt::AlignVCenter, text());
        p.setPen(QColor(kMuted));
        const QFont small = theme::font(11, QFont::Normal);
        p.setFont(small);
        p.drawText(QRectF(x, r.y() + 36, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(m_subtitle, Qt::ElideRight, int(w)));
    }

private:
    int m_icon;
    QString m_subtitle;
    bool m_hovered = false;
};

} // namespace

HomePage::MemoryProbe HomePage::MemoryProbe::standard()
{
    return {&workingSetBytes, [] { releaseMemory(); }, [] { trimWorkingSet(); }};
}

HomePage::HomePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page"));
    buildUi();
    connectManagers();
    refresh();
    if (qEnvironmentVariableIsSet("DOSK_ACCDL"))
        QTimer::singleShot(400, this, &HomePage::openAccounts);
}

void HomePage::openAccounts()
{
    if (GameLauncher::instance().isRunning())
        return;
    AccountDialog dialog(window());
    centreOnWindow(&dialog, this);
    dialog.exec();
    if (!dialog.saved)
        return;
    refresh();
    emit accountChanged();
}

HomePage::~HomePage() = default;

void HomePage::buildUi()
{
    m_pageContent = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(m_pageContent);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(12);
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(14);
    contentLayout->addLayout(columns, 1);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(14);
    left->addWidget(buildAccountCard());
    left->addWidget(buildTilesCard());
    left->addStretch(1);
    left->addWidget(buildLaunchCard());
    columns->addLayout(left);

    auto* right = new QWidget(m_pageContent);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(14);
    rightLayout->addWidget(buildHeroCard());
    m_news = new HomeNews(right);
    m_news->setActive(Config::instance().showNews);
    rightLayout->addWidget(m_news, 1);
    columns->addWidget(right, 1);

    appendLog(QStringLiteral("[启动器] 已就绪"));

    m_pageContent->setGeometry(rect());
    m_overlay = new LaunchOverlay(this);
    m_overlay->setGeometry(rect());

    if (!qEnvironmentVariableIsEmpty("DOSK_OVERLAY_TEST")) {
        QTimer::singleShot(400, this, [this] {
            m_overlay->begin(QStringLiteral("1.21.4"), QStringLiteral("离线"), 4096, 32);
        });
    }
}

QWidget* HomePage::buildAccountCard()
{
    auto* card = new Card(m_pageContent);
    card->setFixedWidth(320);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(0);

    auto* track = new QFrame(card);
    track->setObjectName(QStringLiteral("segTrack"));
    track->setFixedHeight(40);
    track->setAttribute(Qt::WA_StyledBackground);
    track->setStyleSheet(QStringLiteral("QFrame#segTrack{background:#EAF0FB;border-radius:20px;}"));
    auto* trackLayout = new QHBoxLayout(track);
    trackLayout->setContentsMargins(4, 4, 4, 4);
    trackLayout->setSpacing(4);
    m_offlinePill = new VokPill(QStringLiteral("离线"), true, track);
    m_onlinePill = new VokPill(QStringLiteral("正版"), false, track);
    for (VokPill* pill : {m_offlinePill, m_onlinePill}) {
        pill->setFixedHeight(32);
        pill->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        trackLayout->addWidget(pill);
    }
    layout->addWidget(track);

    layout->addSpacing(18);
    auto* who = new QHBoxLayout;
    who->setSpacing(12);
    m_avatar = new SteveAvatar(52, card);
    m_avatar->setObjectName(QStringLiteral("homeAvatar"));
    m_avatar->setCursor(Qt::PointingHandCursor);
    m_avatar->setToolTip(QStringLiteral("管理账户"));
    connect(m_avatar, &SteveAvatar::clicked, this, &HomePage::openAccounts);
    who->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_nameLabel = plainLabel(QString(), card);
    m_nameLabel->setObjectName(QStringLiteral("h2"));
    m_nameLabel->setFont(theme::font(17, QFont::Bold));
    names->addWidget(m_nameLabel);
    m_accountLine = plainLabel(QStringLiteral("离线登录"), card);
    m_accountLine->setObjectName(QStringLiteral("tiny"));
    m_accountLine->setFont(theme::font(11, QFont::Normal));
    m_accountLine->setStyleSheet(QStringLiteral("color:%1;").arg(kMuted));
    names->addWidget(m_accountLine);
    who->addLayout(names, 1);
    layout->addLayout(who);

    layout->addSpacing(16);
    m_versionCombo = new VokComboBox(card);
    m_versionCombo->setObjectName(QStringLiteral("verCombo"));
    m_versionCombo->setFixedHeight(40);
    layout->addWidget(m_versionCombo);

    layout->addSpacing(16);
    auto* stats = new QWidget(card);
    auto* statsLayout = new QHBoxLayout(stats);
    statsLayout->setContentsMargins(0, 0, 0, 0);
    statsLayout->setSpacing(0);
    const auto addStat = [&](const QString& caption, QLabel** value) {
        auto* cell = new QVBoxLayout;
        cell->setContentsMargins(0, 0, 0, 0);
        cell->setSpacing(0);
        *value = plainLabel(QStringLiteral("—"), stats);
        (*value)->setStyleSheet(QStringLiteral("color:#16202E;font-size:22px;font-weight:700;"));
        cell->addWidget(*value);
        QLabel* label = plainLabel(caption, stats);
        label->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(kMuted));
        cell->addWidget(label);
        statsLayout->addLayout(cell, 1);
    };
    addStat(QStringLiteral("版本"), &m_versionsStat);
    addStat(QStringLiteral("模组"), &m_modsStat);
    addStat(QStringLiteral("内存 GB"), &m_memoryStat);
    layout->addWidget(stats);
    m_stats = stats;

    layout->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* versions = new VokButton(QStringLiteral("版本选择"), VokButton::TabOn, card);
    versions->setFixedHeight(38);
    connect(versions, &VokButton::clicked, this, &HomePage::gotoVersions);
    buttons->addWidget(versions);
    m_gameDirButton = new VokButton(QStringLiteral("游戏目录"), VokButton::TabOn, card);
    m_gameDirButton->setFixedHeight(38);
    connect(m_gameDirButton, &VokButton::clicked, this, &HomePage::openGameDir);
    buttons->addWidget(m_gameDirButton);
    layout->addLayout(buttons);

    layout->addSpacing(12);
    m_gameDirLabel = plainLabel(QStringLiteral("-"), card);
    m_gameDirLabel->setObjectName(QStringLiteral("tiny"));
    m_gameDirLabel->setFont(theme::font(11, QFont::Normal));
    m_gameDirLabel->setStyleSheet(QStringLiteral("color:%1;").arg(kMuted));
    m_gameDirLabel->setWordWrap(false);
    m_gameDirLabel->setFixedHeight(16);
    layout->addWidget(m_gameDirLabel);
    return card;
}

QWidget* HomePage::buildTilesCard()
{
    auto* card = new Card(m_pageContent);
    card->setFixedWidth(320);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto* mods = new QuickTile(QStringLiteral("模组中心"), QStringLiteral("浏览与安装"), LineIcon::Tiles, card);
    auto* lan = new QuickTile(QStringLiteral("联机"), QStringLiteral("房间直连"), LineIcon::Person, card);
    connect(mods, &QAbstractButton::clicked, this, &HomePage::gotoMods);
    connect(lan, &QAbstractButton::clicked, this, &HomePage::gotoLan);
    layout->addWidget(mods);
    layout->addWidget(lan);
    return card;
}

QWidget* HomePage::buildLaunchCard()
{
    auto* card = new Card(m_pageContent);
    card->setFixedWidth(320);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    m_launchLabel = plainLabel(QString(), card);
    m_launchLabel->setObjectName(QStringLiteral("tiny"));
    m_launchLabel->setFont(theme::font(11, QFont::Normal));
    m_launchLabel->setAlignment(Qt::AlignCenter);
    m_launchLabel->setStyleSheet(QStringLiteral("color:%1;").arg(kMuted));
    layout->addWidget(m_launchLabel);
    m_playButton = new VokButton(QStringLiteral("启动游戏"), VokButton::Primary, card);
    m_playButton->setObjectName(QStringLiteral("playGame"));
    m_playButton->setFixedHeight(50);
    m_playButton->setFont(theme::font(16, QFont::Bold));
    m_playButton->setIcon(makeIcon(LineIcon::Play, Qt::white, 18));
    m_playButton->setIconSize(QSize(18, 18));
    connect(m_playButton, &VokButton::clicked, this, &HomePage::onPlayClicked);
    layout->addWidget(m_playButton);
    return card;
}

QWidget* HomePage::buildHeroCard()
{
    auto* card = new Card(m_pageContent);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(24, 18, 20, 18);
    m_hero = new QuickHero(card);
    layout->addWidget(m_hero);
    // 196 high, unless the texts need more at their sizes (an install's bar and
    // line under a full-size headline): then the card grows rather than clip them.
    const auto fitCard = [card, this] { card->setFixedHeight(std::max(196, m_hero->neededHeight() + 18 + 18)); };
    fitCard();
    connect(m_hero, &QuickHero::neededHeightChanged, card, fitCard);
    connect(m_hero, &QuickHero::logClicked, this, &HomePage::showLog);
    connect(m_hero, &QuickHero::logClicked, this, [this] {
        if (m_logView)
            m_logView->verticalScrollBar()->setValue(m_logView->verticalScrollBar()->maximum());
    });
    connect(m_hero, &QuickHero::memClicked, this, &HomePage::optimizeMemory);
    return card;
}

void HomePage::connectManagers()
{
    GameLauncher& launcher = GameLauncher::instance();
    connect(&launcher, &GameLauncher::logLine, this, &HomePage::appendLog);

    VersionManager& versions = VersionManager::instance();
    connect(&versions, &VersionManager::stageChanged, this, [this](const QString& text) {
        m_hero->setInstall(text, true, 0);
        // Without a version the status would still ask for an install that is already running.
        if (m_selectedVersion.isEmpty())
            setStatus(home::statusWithoutVersion(true));
    });
    connect(&versions, &VersionManager::installProgress, this,
            [this](int finished, int total, qlonglong bytes, qlonglong totalBytes) {
                m_hero->setInstall(home::installProgress(finished, total, bytes, totalBytes), true,
                                   total >= 1 ? double(finished) / total : 0.0);
            });
    connect(&versions, &VersionManager::installFinished, this, &HomePage::onInstallFinished);
    connect(&versions, &VersionManager::installRefused, this, &HomePage::onInstallRefused);
    connectRoad();

    ModManager* mods = ModManager::instance();
    connect(mods, &ModManager::installFinished, this, [this](int ok, int failed, const QString& title) {
        appendLog(QStringLiteral("[模组] %1 安装完成：成功 %2，失败 %3").arg(title).arg(ok).arg(failed));
        updateStats();
    });
    connect(mods, &ModManager::localModsChanged, this, &HomePage::updateStats);
}

void HomePage::refresh()
{
    const QStringList ids = home::sortedVersionIds(VersionManager::instance().installedVersions());
    m_installedCount = ids.size();
    {
        const QSignalBlocker blocker(m_versionCombo);
        m_versionCombo->clear();
        if (ids.isEmpty())
            m_versionCombo->addItem(QStringLiteral("未安装版本"));
        else
            m_versionCombo->addItems(ids);
    }
    m_versionCombo->setEnabled(m_versionCombo->count() > 1);

    Config& config = Config::instance();
    const home::VersionChoice choice = home::chooseVersion(ids, config.lastVersion);
    m_selectedVersion = choice.selected;
    if (choice.index >= 0) {
        const QSignalBlocker blocker(m_versionCombo);
        m_versionCombo->setCurrentIndex(choice.index);
    }
    if (choice.save)
        saveLastVersion(m_selectedVersion);

    disconnect(m_versionCombo, nullptr, this, nullptr);
    connect(m_versionCombo, QOverload<int>::of(&VokComboBox::currentIndexChanged), this, &HomePage::onVersionChosen);

    config.lastLoader = home::loaderOf(m_selectedVersion);
    m_news->setActive(config.showNews);
    m_hero->setWatermarkVisible(!config.simplifiedUi);
    // The simple home page keeps the account and the launch only.
    m_stats->setVisible(!config.simplifiedUi);
    m_hero->setLogVisible(!config.simplifiedUi);
    updateHero();
    updateStats();
}

void HomePage::onVersionChosen()
{
    m_selectedVersion = m_versionCombo->currentText();
    Config::instance().lastLoader = home::loaderOf(m_selectedVersion);
    saveLastVersion(m_selectedVersion);
    updateHero();
    updateStats();
}

void HomePage::saveLastVersion(const QString& versionId)
{
    Config& config = Config::instance();
    config.lastVersion = versionId;
    QString reason;
    if (!config.save(configPath(), &reason))
        appendLog(QStringLiteral("[警告] 没能保存当前版本 %1：%2").arg(versionId, reason));
}

void HomePage::updateHero()
{
    if (!m_hero)
        return;
    // The account area shows the current account whatever is installed.
    updateAccount();
    if (m_selectedVersion.isEmpty()) {
        const home::HeroTexts hero = home::heroWithoutVersion();
        m_hero->setHero(hero.title, hero.loader, QColor(hero.loaderColor), hero.typeBadge, QColor(hero.typeColor),
                        hero.typeBadgeVisible);
        setStatus(home::statusWithoutVersion(VersionManager::instance().isBusy()));
        m_playButton->setText(QStringLiteral("安装游戏版本"));
        m_playButton->setIcon(makeIcon(LineIcon::Download, Qt::white, 19));
        m_playButton->setEnabled(true);
        return;
    }
    m_playButton->setText(QStringLiteral("启动游戏"));
    m_playButton->setIcon(makeIcon(LineIcon::Play, Qt::white, 19));
    m_playButton->setEnabled(!GameLauncher::instance().isRunning());

    const home::HeroTexts hero = home::heroFor(m_selectedVersion);
    m_hero->setHero(hero.title, hero.loader, QColor(hero.loaderColor), hero.typeBadge, QColor(hero.typeColor),
                    hero.typeBadgeVisible);

    Config& config = Config::instance();
    const Account& account = config.currentAccount();
    const QString kind = account.offline ? QStringLiteral("离线账号") : QStringLiteral("正版账号");
    setStatus(kind + QLatin1Char(' ') + account.name + kSep
              + QStringLiteral("%1 个模组").arg(ModManager::instance()->localMods().size()) + kSep
              + QStringLiteral("目录 ") + config.gameDir);
}

void HomePage::updateAccount()
{
    Config& config = Config::instance();
    const Account& account = config.currentAccount();
    m_offlinePill->setOn(account.offline);
    m_onlinePill->setOn(!account.offline);
    m_nameLabel->setText(account.name);
    m_avatar->setSkinFile(account.skin);
    m_accountLine->setText(QStringLiteral("%1 · UUID %2")
                               .arg(account.offline ? QStringLiteral("离线登录") : QStringLiteral("微软正版"),
                                    config.currentUuid().left(8).toUpper()));
}

void HomePage::updateStats()
{
    Config& config = Config::instance();
    m_versionsStat->setText(QString::number(m_installedCount));
    m_modsStat->setText(QString::number(ModManager::instance()->localMods().size()));
    m_memoryStat->setText(memoryGb(config.maxMemory));
    m_gameDirText = config.gameDir;
    m_gameDirLabel->setToolTip(m_gameDirText);
    elideGameDir();

    QString name = m_selectedVersion;
    if (name.isEmpty())
        name = config.lastVersion;
    if (name.isEmpty())
        name = QStringLiteral("未选择版本");
    const QString full = name + kSep + memoryGb(config.maxMemory) + QStringLiteral(" GB 内存");
    m_launchLabel->setText(m_launchLabel->fontMetrics().elidedText(full, Qt::ElideMiddle, 268));
    m_launchLabel->setToolTip(full);
}

void HomePage::elideGameDir()
{
    if (m_gameDirText.isEmpty())
        return;
    const int width = m_gameDirLabel->width() <= 40 ? 200 : m_gameDirLabel->width();
    m_gameDirLabel->setText(m_gameDirLabel->fontMetrics().elidedText(m_gameDirText, Qt::ElideMiddle, width));
}

void HomePage::setStatus(const QString& text)
{
    m_statusText = text;
    m_hero->setStatus(text);
}

void HomePage::appendLog(const QString& text)
{
    const QString line = m_log.append(text);
    if (m_logView) {
        m_logView->appendPlainText(line);
        m_logView->verticalScrollBar()->setValue(m_logView->verticalScrollBar()->maximum());
    }
}

void HomePage::showLog()
{
    if (!m_logDialog) {
        m_logDialog = new ToolDialog(QStringLiteral("运行日志"), this);
        m_logDialog->resize(780, 540);
        m_logDialog->setMinimumSize(560, 380);
        auto* layout = new QVBoxLayout(m_logDialog->body());
        layout->setContentsMargins(18, 14, 18, 14);
        layout->setSpacing(10);
        m_logView = new QPlainTextEdit(m_logDialog->body());
        m_logView->setObjectName(QStringLiteral("runLog"));
        m_logView->setReadOnly(true);
        m_logView->setFrameShape(QFrame::NoFrame);
        m_logView->setFont(monoFont(10));
        m_logView->setStyleSheet(QStringLiteral("QPlainTextEdit{background:#F8FBFF;border:1px solid #C9D5E8;"
                                                "border-radius:8px;padding:10px;color:#5A677D;%1}")
                                     .arg(monoStyle(10)));
        layout->addWidget(m_logView, 1);
        auto* row = new QHBoxLayout;
        auto* clear = new VokButton(QStringLiteral("清空"), VokButton::Ghost, m_logDialog->body());
        auto* close = new VokButton(QStringLiteral("关闭"), VokButton::Primary, m_logDialog->body());
        for (VokButton* button : {clear, close})
            button->setFixedSize(76, 30);
        connect(clear, &VokButton::clicked, this, [this] {
            m_log.clear();
            m_logView->clear();
        });
        connect(close, &VokButton::clicked, m_logDialog, &QWidget::close);
        row->addWidget(clear);
        row->addStretch();
        row->addWidget(close);
        layout->addLayout(row);
    }
    m_logView->setPlainText(m_log.lines().join(QLatin1Char('\n')));
    m_logDialog->show();
    m_logDialog->raise();
    m_logDialog->activateWindow();
}

void HomePage::setMemoryDelays(int measureMs, int noteMs)
{
    m_memoryMeasureMs = measureMs;
    m_memoryNoteMs = noteMs;
}

void HomePage::optimizeMemory()
{
    if (!m_hero)
        return;
    const qint64 before = m_memory.workingSet();
    ModManager::instance()->clearIconCache();
    m_memory.release();
    m_hero->setMemStatus(QStringLiteral("正在回收…"));
    QTimer::singleShot(m_memoryMeasureMs, this, [this, before] {
        m_memory.trim();
        const home::MemoryReport report = home::memoryReport(before, m_memory.workingSet());
        m_hero->setMemStatus(report.note);
        appendLog(report.logLine);
        showToast(this, report.toast, report.toastKind, 2800);
        const QString note = report.note;
        QTimer::singleShot(m_memoryNoteMs, this, [this, note] {
            if (m_hero->memStatus() == note)
                m_hero->setMemStatus(QString());
        });
    });
}

void HomePage::onInstallFinished(bool ok, const QString& versionId, const QString& message)
{
    m_hero->setInstall(message, false, 0);
    appendLog(QStringLiteral("[启动器] %1：%2").arg(versionId, message));
    if (ok)
        saveLastVersion(versionId);
    refresh();
}

void HomePage::onInstallRefused(const QString& versionId, const QString& message)
{
    // The running install keeps its line and bar; the refusal goes to the status and the log.
    appendLog(QStringLiteral("[启动器] %1：%2").arg(versionId, message));
    setStatus(QStringLiteral("%1：%2").arg(versionId, message));
}

void HomePage::openGameDir()
{
    const QString dir = Config::instance().gameDir;
    ensureDir(dir);
    QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

void HomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pageContent->setGeometry(rect());
    m_overlay->setGeometry(rect());
    QTimer::singleShot(0, this, &HomePage::elideGameDir);
}
