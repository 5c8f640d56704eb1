/*
 * Shows the catalogue and the installed versions as one list and lets the player install, select
 * and delete them. The catalogue, the fetching flag, the last error and the row budget are the
 * page's state; a change to them ends in rebuildList, which discards all rows and builds them
 * again from a plan. Requests go to VersionManager, and the answers come back through its signals
 * to the slots here, which drive the status line, the progress bar and one toast per install. The
 * current version lives in Config, and the rows' switches are brought in line with it.
 */
#include "versions/VersionsPage.h"

#include "app/Config.h"
#include "app/FileCheck.h"
#include "app/Format.h"
#include "app/TransferError.h"
#include "kit/Badge.h"
#include "kit/Card.h"
#include "kit/LineIcon.h"
#include "kit/MessageBox.h"
#include "kit/SmoothBar.h"
#include "kit/Spinner.h"
#include "kit/TextLabel.h"
#include "kit/TextStyle.h"
#include "kit/Theme.h"
#include "kit/Toast.h"
#include "kit/ToggleSwitch.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "versions/IntegrityDialog.h"
#include "versions/VersionManager.h"
#include "versions/VersionRows.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Row budget of the list: a filter change sets it to 60, and each "加载更多版本" then raises it, to 120,
// 180 and so on.
const int kPageStep = 60;
const QString kFetching = QStringLiteral("正在获取版本清单…");
const QString kCurrentColour = QStringLiteral("#4C9A24");
const QString kOtherColour = QStringLiteral("#8A8A8A");
const QString kIconColour = QStringLiteral("#47546B");

VokButton* headerButton(const QString& text, int icon, QWidget* parent)
{
    auto* button = new VokButton(text, VokButton::Ghost, parent);
    button->setFixedHeight(32);
    button->setIcon(makeIcon(icon, QColor(kIconColour), 15));
    return button;
}

// Matches by substring, so "legacyfabric" counts as well.
bool isFabricType(const QString& type)
{
    return type.contains(QLatin1String("fabric"));
}

QLabel* makeTile(const QString& type)
{
    auto* tile = new QLabel;
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    const QString fill = isFabricType(type)                  ? QStringLiteral("#6B3FB0")
                         : type == QLatin1String("quilt") ? QStringLiteral("#8A5A2B")
                                                           : QStringLiteral("#3E7F21");
    tile->setStyleSheet(
        QStringLiteral("background:%1;border:1px solid %2;border-radius:9px;").arg(fill, "rgba(255,255,255,0.75)"));
    const int icon = isFabricType(type) || type == QLatin1String("quilt") ? LineIcon::Tiles : LineIcon::Box;
    tile->setPixmap(makeIcon(icon, Qt::white, 18).pixmap(18, 18));
    return tile;
}

// Meant for installed rows: a type without a badge of its own gets the general "已安装" one.
Badge* makeBadge(const QString& type)
{
    if (type == QLatin1String("fabric"))
        return new Badge(QStringLiteral("FABRIC"), QColor(0x7B3FC4), nullptr);
    if (type == QLatin1String("quilt"))
        return new Badge(QStringLiteral("QUILT"), QColor(0x7B3FC4), nullptr);
    return new Badge(QStringLiteral("已安装"), theme::accent(), nullptr);
}

// The texts and colours have to agree with those makeVersionRow gives a new mark, or a row would
// look different after a switch than after a rebuild.
void setMark(QLabel* mark, bool current)
{
    mark->setText(current ? QStringLiteral("当前版本") : QStringLiteral("设为当前"));
    recolour(mark, current ? kCurrentColour : kOtherColour);
}

} // namespace

VersionsPage::VersionsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page"));
    // Comes first because the slots and refresh() use the widgets without checking them.
    buildUi();
    VersionManager& versions = VersionManager::instance();
    // Connected before refresh(), which may start a fetch whose answer arrives through these
    // signals. With the page as receiver, a signal emitted on a pool thread is queued to the
    // page's own thread.
    connect(&versions, &VersionManager::manifestReady, this, &VersionsPage::manifestArrived);
    connect(&versions, &VersionManager::manifestFailed, this, &VersionsPage::manifestFailed);
    connect(&versions, &VersionManager::stageChanged, this, &VersionsPage::installStage);
    connect(&versions, &VersionManager::installProgress, this, &VersionsPage::installProgress);
    connect(&versions, &VersionManager::installFinished, this, &VersionsPage::installFinished);
    connect(&versions, &VersionManager::installRefused, this, &VersionsPage::installRefused);
    refresh();
}

void VersionsPage::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("版本管理"));
    title->setObjectName(QStringLiteral("h1"));
    title->setFont(theme::font(22, 75));
    titles->addWidget(title);
    auto* subtitle = new QLabel(QStringLiteral("安装原版与 Fabric / Quilt / Forge / NeoForge / OptiFine 等加载器"));
    subtitle->setObjectName(QStringLiteral("muted"));
    subtitle->setFont(theme::font(12, 50));
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch();
    auto* integrity = headerButton(QStringLiteral("检测完整性"), LineIcon::Check, this);
    integrity->setObjectName(QStringLiteral("versionsIntegrity"));
    connect(integrity, &QPushButton::clicked, this, &VersionsPage::openIntegrityDialog);
    header->addWidget(integrity);
    auto* openFolder = headerButton(QStringLiteral("打开目录"), LineIcon::Folder, this);
    connect(openFolder, &QPushButton::clicked, this, &VersionsPage::openVersionsFolder);
    header->addWidget(openFolder);
    header->addSpacing(8);
    m_refreshButton = headerButton(QStringLiteral("刷新清单"), LineIcon::Refresh, this);
    connect(m_refreshButton, &QPushButton::clicked, this, &VersionsPage::refetchManifest);
    header->addWidget(m_refreshButton);
    layout->addLayout(header);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(10);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("verSearch"));
    m_search->setPlaceholderText(QStringLiteral("搜索版本号，例如 1.20.1"));
    m_search->setFixedHeight(34);
    m_search->setMaximumWidth(300);
    m_search->setClearButtonEnabled(true);
    m_search->setTextMargins(4, 0, 4, 0);
    filters->addWidget(m_search);
    m_kindFilter = new VokComboBox(this);
    m_kindFilter->setFixedSize(120, 34);
    // The order has to follow VersionKindFilter, because the index goes to planVersionRows as it
    // is: 0 all, 1 releases, 2 snapshots.
    m_kindFilter->addItems({QStringLiteral("全部版本"), QStringLiteral("正式版"), QStringLiteral("快照")});
    filters->addWidget(m_kindFilter);
    filters->addStretch();
    m_countLabel = makeTextLabel(QString(), 11, 50, kOtherColour);
    m_countLabel->setObjectName(QStringLiteral("tiny"));
    filters->addWidget(m_countLabel);
    layout->addLayout(filters);
    // Both filters are connected after the combo box is filled. Adding the first item changes its
    // index from -1 to 0, which would otherwise call filtersChanged before the list exists.
    connect(m_search, &QLineEdit::textChanged, this, &VersionsPage::filtersChanged);
    connect(m_kindFilter, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &VersionsPage::filtersChanged);

    m_progress = new SmoothBar(this);
    m_progress->hide();
    layout->addWidget(m_progress);

    m_status = makeTextLabel(QStringLiteral(" "), 11, 50, kOtherColour);
    m_status->setObjectName(QStringLiteral("tiny"));
    layout->addWidget(m_status);

    m_loaderCard = buildLoaderCard();
    layout->addWidget(m_loaderCard);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listHost = new QWidget;
    m_listLayout = new QVBoxLayout(m_listHost);
    m_listLayout->setContentsMargins(0, 0, 6, 0);
    m_listLayout->setSpacing(5);
    // The stretch keeps a short list at the top. It is an ordinary layout item, so rebuildList
    // removes it with the rows and adds a new one at the end.
    m_listLayout->addStretch();
    m_scroll->setWidget(m_listHost);
    layout->addWidget(m_scroll, 1);
}

// The list is rebuilt even when the catalogue is already held, because this also runs after an
// install or a removal, when the installed versions have changed.
void VersionsPage::refresh()
{
    loadManifest();
    rebuildList();
    refillGameVersions();
}

// Takes the first source that has something: the list already held, the manager's cached one, then
// the network. Cached entries are shown without starting a fetch.
void VersionsPage::loadManifest()
{
    if (!m_manifest.isEmpty())
        return;
    m_manifest = VersionManager::instance().cachedManifest();
    if (!m_manifest.isEmpty()) {
        rebuildList();
        return;
    }
    // refresh() can come here again while the first fetch is still running, for example after an
    // install.
    if (m_fetching)
        return;
    setFetching(true);
    m_status->setText(kFetching);
    VersionManager::instance().fetchManifest();
}

// Goes to the network even if a catalogue is held. The old one stays listed until manifestArrived
// replaces it, so a failed fetch loses no rows.
void VersionsPage::refetchManifest()
{
    // One fetch at a time: a second one could write the catalogue cache beside the first.
    if (m_fetching)
        return;
    setFetching(true);
    m_status->setText(kFetching);
    VersionManager::instance().fetchManifest();
}

// The flag is set before the rebuild because the empty state is chosen from it. Switching it off
// rebuilds nothing; the two slots that do so call rebuildList themselves once their own state is
// set.
void VersionsPage::setFetching(bool on)
{
    const bool changed = m_fetching != on;
    m_fetching = on;
    m_refreshButton->setEnabled(!on);
    m_refreshButton->setText(on ? QStringLiteral("获取中…") : QStringLiteral("刷新清单"));
    // A start without a catalogue turns a failure's stand-ins into the loading ones.
    if (on && changed && m_manifest.isEmpty()) {
        rebuildList();
        refillGameVersions();
    }
}

// The error is cleared and the flag dropped before the rebuild, so an empty list that arrives
// shows neither a spinner nor an old failure but the hint with a retry.
void VersionsPage::manifestArrived(const QList<VersionInfo>& versions)
{
    m_manifest = versions;
    m_manifestError.clear();
    setFetching(false);
    rebuildList();
    refillGameVersions();
}

// The catalogue is left alone: with one at hand the rows stay and the status line tells of the
// failure, without one the empty state shows it too.
void VersionsPage::manifestFailed(const QString& error)
{
    m_manifestError = transferErrorText(error);
    setFetching(false);
    m_status->setText(QStringLiteral("版本清单获取失败：") + m_manifestError);
    rebuildList();
    refillGameVersions();
}

// Goes back to the first page, so a budget raised during an earlier search does not make the new
// list long.
void VersionsPage::filtersChanged()
{
    m_pageLimit = kPageStep;
    rebuildList();
}

void VersionsPage::loadMore()
{
    m_pageLimit += kPageStep;
    rebuildList();
}

// Replaces all rows in one go: remembers the scroll position, empties the layout, asks for a new
// plan, adds its rows and then puts the position back. Callers set the catalogue, flags and budget
// beforehand, since these are read here.
void VersionsPage::rebuildList()
{
    if (!m_listLayout)
        return;
    // A restore still waiting from an earlier rebuild would otherwise move the new list to an
    // outdated position.
    QObject::disconnect(m_scrollRestore);
    const QString filter = m_search->text().trimmed();
    const bool sameFilter = filter == m_lastFilter;
    // Only the search text is compared, so a rebuild after loading more, an install or a change of
    // kind tries to keep the position.
    const int keptScroll = sameFilter ? m_scroll->verticalScrollBar()->value() : 0;
    m_lastFilter = filter;
    // A new search text starts at the top.
    if (!sameFilter)
        m_scroll->verticalScrollBar()->setValue(0);

    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the page at once, so nothing finds a row that is about to go.
            widget->hide();
            widget->setParent(nullptr);
            // Deleted later, not here, because the rebuild may have been started by a click on one
            // of these very widgets, such as the load-more or retry button, whose signal is still
            // being handled.
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller. Deleting it does not delete the widget, and
        // the stretch has none.
        delete item;
    }
    // These refer to the rows just removed and are filled again below.
    m_rows.clear();
    m_rowIds.clear();
    m_loadMore = nullptr;

    const VersionRowPlan plan = planVersionRows(m_manifest, VersionManager::instance().installedVersions(), filter,
                                                m_kindFilter->currentIndex(), m_pageLimit);
    m_countLabel->setText(QStringLiteral("共 %1 个版本 · 已安装 %2 个").arg(plan.filteredCount).arg(plan.installedCount));
    for (const VersionInfo& version : plan.installed) {
        m_listLayout->addWidget(makeVersionRow(version, true));
        m_rowIds << version.id;
    }
    for (const VersionInfo& version : plan.catalogue) {
        m_listLayout->addWidget(makeVersionRow(version, false));
        m_rowIds << version.id;
    }
    if (plan.loadMore) {
        m_loadMore = new VokButton(QStringLiteral("加载更多版本"), VokButton::Ghost, m_listHost);
        m_loadMore->setFixedHeight(34);
        connect(m_loadMore, &QPushButton::clicked, this, &VersionsPage::loadMore);
        m_listLayout->addWidget(m_loadMore);
    }
    const VersionListEmpty empty = versionListEmpty(plan, m_manifest.isEmpty(), m_fetching, m_manifestError);
    if (empty.shown)
        m_listLayout->addWidget(makeEmptyState(empty));
    m_listLayout->addStretch();

    // At 0 the list already stands where it should. Otherwise the restore waits for the next turn
    // of the event loop, to give the new rows a chance to be laid out; the page as context cancels
    // it if the page is gone by then.
    if (keptScroll >= 1) {
        QPointer<QScrollArea> scroll = m_scroll;
        QTimer::singleShot(0, this, [this, scroll, keptScroll] {
            if (scroll)
                restoreScroll(scroll->verticalScrollBar(), keptScroll);
        });
    }
}

QWidget* VersionsPage::makeEmptyState(const VersionListEmpty& empty)
{
    auto* box = new QWidget(m_listHost);
    box->setObjectName(QStringLiteral("versionsEmpty"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 48, 24, 24);
    column->setSpacing(8);
    if (empty.busy) {
        auto* spinner = new Spinner(22, box);
        spinner->setLineWidth(2);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    QLabel* title = makeTextLabel(empty.title, 15, 63, QStringLiteral("#16202E"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* detail = makeTextLabel(empty.detail, 11, 50, QStringLiteral("#77849B"));
    detail->setTextFormat(Qt::PlainText); // a failure's reason may quote the network layer
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    column->addWidget(detail);
    if (empty.retry) {
        auto* retry = new VokButton(QStringLiteral("重试"), VokButton::Secondary, box);
        retry->setObjectName(QStringLiteral("versionsRetry"));
        retry->setFixedSize(96, 34);
        connect(retry, &QPushButton::clicked, this, &VersionsPage::refetchManifest);
        column->addSpacing(6);
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    return box;
}

// Handles both cases: for a value of 900 and a maximum of 1200 the position is set at once, while
// with a maximum of 400 it waits for a range that reaches 900. If the list stays shorter, the next
// rebuild ends the wait.
void VersionsPage::restoreScroll(QScrollBar* bar, int value)
{
    if (bar->maximum() >= value) {
        bar->setValue(value);
        return;
    }
    // The new rows are not laid out yet: the position is set once the range has grown to it.
    m_scrollRestore = connect(bar, &QScrollBar::rangeChanged, this, [this, bar, value](int, int maximum) {
        if (maximum < value)
            return;
        // Done once; a later change of the range must not pull the player back to this position.
        QObject::disconnect(m_scrollRestore);
        bar->setValue(value);
    });
}

// Builds one of two rows: a catalogue entry gets an install button and returns early, an installed
// one gets a badge, the switch for the current version and a delete button. Only installed rows
// are entered in m_rows.
QFrame* VersionsPage::makeVersionRow(const VersionInfo& version, bool installed)
{
    auto* row = new QFrame(m_listHost);
    row->setObjectName(QStringLiteral("subcard"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setFixedHeight(62);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(12);
    layout->addWidget(makeTile(version.type));

    auto* texts = new QWidget(row);
    texts->setFixedWidth(236);
    auto* textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(3);
    QLabel* idLabel = makeTextLabel(version.id, 14, 63, QStringLiteral("#FFFFFF"));
    // An id comes from data, so it is shown literally and never read as rich text.
    idLabel->setTextFormat(Qt::PlainText);
    textLayout->addWidget(idLabel);
    textLayout->addWidget(makeTextLabel(versionSubtitle(version), 12, 50, kOtherColour));
    layout->addWidget(texts);

    // The handlers below capture this copy, because they run long after the version passed in may
    // be gone.
    const QString id = version.id;
    if (!installed) {
        layout->addStretch();
        auto* install = new VokButton(QStringLiteral("安装"), VokButton::Secondary, row);
        // installRefused looks the button up by this name, so both places have to build it the
        // same way.
        install->setObjectName(QStringLiteral("installVer_") + id);
        install->setFixedSize(72, 30);
        install->setStyleSheet(
            QStringLiteral("QPushButton{padding:0px;font-size:12px;border:0px;background:transparent;}"));
        // The button is disabled before the request goes out. A refusal emitted during the call
        // gives it back, which changing the button afterwards would undo. After a finished install
        // the rebuild replaces the row.
        connect(install, &QPushButton::clicked, this, [install, id] {
            install->setEnabled(false);
            install->setText(QStringLiteral("排队中"));
            VersionManager::instance().installVanilla(id);
        });
        layout->addWidget(install);
        return row;
    }

    layout->addWidget(makeBadge(version.type));
    layout->addStretch();
    const bool current = id == Config::instance().lastVersion;
    QLabel* mark = makeTextLabel(current ? QStringLiteral("当前版本") : QStringLiteral("设为当前"), 11, 63,
                                 current ? kCurrentColour : kOtherColour);
    mark->setFixedWidth(58);
    mark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(mark);
    auto* toggle = new ToggleSwitch(row);
    toggle->setObjectName(QStringLiteral("verCurrent_") + id);
    // Set before the signal is connected, so building the list does not count as the player
    // switching versions.
    toggle->setChecked(current);
    toggle->setToolTip(QStringLiteral("打开即把这一条设为当前版本，主界面的「启动游戏」启动的就是它"));
    connect(toggle, &QAbstractButton::toggled, this, [this, id, toggle](bool on) { currentToggled(id, toggle, on); });
    layout->addWidget(toggle);
    auto* remove = new QPushButton(row);
    remove->setProperty("kind", QStringLiteral("win"));
    remove->setFixedSize(30, 30);
    remove->setIcon(makeIcon(LineIcon::Trash, QColor(0x77849B), 15));
    remove->setIconSize(QSize(15, 15));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setToolTip(QStringLiteral("删除该版本"));
    connect(remove, &QPushButton::clicked, this, [this, id] { confirmRemove(id); });
    layout->addWidget(remove);
    // Kept so that syncCurrentMarks can update the row in place.
    m_rows.append({id, toggle, mark});
    return row;
}

// Reacts to the player's click on a row's switch. Switching on stores the version and its loader
// setting together, then updates the other rows without rebuilding the list.
void VersionsPage::currentToggled(const QString& id, ToggleSwitch* toggle, bool on)
{
    if (!on) {
        // There is always one current version; it moves only by switching another one on.
        const QSignalBlocker blocker(toggle);
        // The signals are blocked so that switching back on does not call this method again.
        toggle->setChecked(true);
        m_status->setText(QStringLiteral("至少要保留一个当前版本"));
        return;
    }
    Config& config = Config::instance();
    // Nothing is saved or announced if the version is already the current one.
    if (config.lastVersion == id)
        return;
    config.lastVersion = id;
    config.lastLoader = loaderForVersion(id);
    config.save();
    m_status->setText(QStringLiteral("当前版本已切换为 ") + id);
    // Runs after Config has been changed, since the marks are set from lastVersion.
    syncCurrentMarks();
    emit versionChanged();
}

// Brings the rows in line with Config after a switch; exactly the row whose id equals lastVersion
// ends up on, and none does if that version is not listed.
void VersionsPage::syncCurrentMarks()
{
    const QString current = Config::instance().lastVersion;
    for (const VersionRowRef& row : qAsConst(m_rows)) {
        if (!row.toggle || !row.mark)
            continue;
        // Without the blocker, switching off the former row would reach currentToggled as a
        // player's click, which would turn it straight back on.
        const QSignalBlocker blocker(row.toggle.data());
        row.toggle->setChecked(row.id == current);
        setMark(row.mark, row.id == current);
    }
}

void VersionsPage::confirmRemove(const QString& id)
{
    if (msg::confirm(this, QStringLiteral("删除版本"), QStringLiteral("确定删除版本 %1 吗？").arg(id),
                     QStringLiteral("版本目录会被整个删掉，存档和配置不受影响。"), QStringLiteral("删除"),
                     QStringLiteral("取消"), true))
        removeVersion(id);
}

// The version is forgotten after the folder has been dealt with, even if parts of it remain, so
// the manager does not go on with what it knew before. What could not be removed is then listed
// for the player.
void VersionsPage::removeVersion(const QString& id)
{
    VersionManager& versions = VersionManager::instance();
    const QStringList left = removeVersionFolder(versions.versionsDir(), id);
    versions.forgetVersion(id);
    // Put off to the next turn of the event loop, because the call comes from the delete button of
    // a row that the refresh takes away.
    QTimer::singleShot(0, this, &VersionsPage::refresh);
    emit versionChanged();
    if (!left.isEmpty()) {
        // Keeps the message short: with 12 paths left, the first 8 are listed, followed by a line
        // giving the total of 12.
        const int shown = 8;
        QString detail = QStringList(left.mid(0, shown)).join(QLatin1Char('\n'));
        if (left.size() > shown)
            detail += QStringLiteral("\n… 共 %1 项").arg(left.size());
        msg::notice(this, QStringLiteral("删除版本"), QStringLiteral("版本 %1 没能完全删除，下面这些还在：").arg(id),
                    detail, msg::Warning);
    }
}

void VersionsPage::openVersionsFolder()
{
    const QString dir = VersionManager::instance().versionsDir();
    ensureDir(dir);
    QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

void VersionsPage::openIntegrityDialog()
{
    // exec() returns once the dialog is closed, so the dialog can live on the stack.
    IntegrityDialog dialog(this, Config::instance().lastVersion);
    dialog.exec();
}

// The first stage of an install opens the toast and later ones update it; an id of 0 means that
// none is open.
void VersionsPage::installStage(const QString& text)
{
    m_progress->show();
    m_status->setText(text);
    if (m_toastId == 0)
        m_toastId = beginToast(this, text);
    else
        updateToast(m_toastId, text);
}

// Updates the bar and the texts but opens neither bar nor toast, which is left to installStage.
void VersionsPage::installProgress(int finished, int total, qlonglong bytes, qlonglong totalBytes)
{
    // Keeps the maximum at 1 or more when the total is still 0.
    m_progress->setMaximum(qMax(1, total));
    m_progress->setValueAnimated(finished);
    QString text = QStringLiteral("多线程下载中 %1 / %2").arg(finished).arg(total);
    // The byte counts are added only when a total size is known; otherwise the text shows files
    // alone, such as 3 / 10.
    if (totalBytes >= 1)
        text += QStringLiteral("　%1 / %2").arg(formatBytes(bytes), formatBytes(totalBytes));
    m_status->setText(text);
    if (m_toastId != 0)
        updateToast(m_toastId, text);
}

// Closes the display of the finished install before anything else can start. The id goes back to 0
// so the next install opens a toast of its own, and the refresh moves a newly installed version to
// the installed rows. The pending loader comes last, when the page is clear again.
void VersionsPage::installFinished(bool ok, const QString& versionId, const QString& message)
{
    m_progress->hide();
    m_status->setText(QStringLiteral("%1：%2").arg(versionId, message));
    // No toast is open if the request failed before reporting a stage; the status line then
    // carries the message alone.
    if (m_toastId != 0) {
        endToast(m_toastId, message.isEmpty() ? versionId : message, ok ? ToastSuccess : ToastError);
        m_toastId = 0;
    }
    refresh();
    emit versionChanged();
    continuePendingLoader(ok, versionId);
}

void VersionsPage::installRefused(const QString& versionId, const QString& message)
{
    // A loader waiting for this game version would wait in vain, so it is dropped with the
    // refusal.
    if (versionId == m_pendingGameVersion)
        forgetPendingLoader();
    // The running install keeps its toast, bar and status; the refused row gets its button back.
    showToast(this, QStringLiteral("%1：%2").arg(versionId, message), ToastWarning, 2800);
    // Looked up by name because the list may have been rebuilt since the click. Nothing is found
    // when the version is filtered out, beyond the row budget or already installed.
    if (auto* install = m_listHost->findChild<VokButton*>(QStringLiteral("installVer_") + versionId)) {
        install->setEnabled(true);
        install->setText(QStringLiteral("安装"));
    }
}

QString VersionsPage::statusText() const
{
    return m_status->text();
}

QString VersionsPage::countText() const
{
    return m_countLabel->text();
}
