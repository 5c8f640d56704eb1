#include "versions/IntegrityDialog.h"

#include "app/Config.h"
#include "app/FileCheck.h"
#include "app/Format.h"
#include "download/DownloadCenter.h"
#include "download/DownloadQueue.h"
#include "kit/LineIcon.h"
#include "kit/SmoothBar.h"
#include "kit/Spinner.h"
#include "kit/TextLabel.h"
#include "kit/TextStyle.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "versions/VersionManager.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

const QString kTitle = QStringLiteral("资源完整性检测");
const QString kScanning = QStringLiteral("正在逐个核对文件…");
const QString kMuted = QStringLiteral("#8A8A8A");
const QString kDanger = QStringLiteral("#C5372C");
const QString kWarning = QStringLiteral("#9A6400");
const QString kNote = QStringLiteral("#77849B");
// The fixed blue of a clean result, not the configurable accent.
const QString kClean = QStringLiteral("#1D5BD6");
const QString kGameFiles = QStringLiteral("游戏文件");

QLabel* mutedLabel(const QString& text)
{
    return makeTextLabel(text, 11, QFont::Normal, kMuted);
}

QString issueText(const IntegrityIssue& issue)
{
    if (!issue.version.isEmpty() && issue.category == kGameFiles)
        return QStringLiteral("[%1 · %2] %3 — %4").arg(issue.category, issue.version, issue.name, issue.problem);
    return QStringLiteral("[%1] %2 — %3").arg(issue.category, issue.name, issue.problem);
}

// Every job of the versions, gathered from the settings' game directory as it is now.
QList<DownloadJob> repairJobs(const QStringList& ids, const QString& gameDir)
{
    QList<DownloadJob> jobs;
    for (const QString& id : ids)
        jobs += VersionManager::instance().missingFiles(id, gameDir);
    return jobs;
}

} // namespace

IntegrityDialog::IntegrityDialog(QWidget* parent, const QString& versionId)
    : VokDialog(parent), m_versionId(versionId)
{
    setWindowTitle(kTitle);
    setModal(true);
    buildUi();
    fillVersions();
    setContentSize(660, 470);
    QTimer::singleShot(0, this, &IntegrityDialog::startScan);
}

IntegrityDialog::~IntegrityDialog()
{
    // Ending the repair makes the download centre report it at once. Whatever
    // listens to the centre with this dialog as its context must not hear that
    // from a half-destroyed dialog, so the centre is cut off first and the
    // batch ends here, while the dialog is still whole.
    disconnect(&DownloadCenter::instance(), nullptr, this, nullptr);
    if (m_repairQueue) {
        m_repairQueue->cancel();
        delete m_repairQueue.data(); // waits for its workers
    }
}

void IntegrityDialog::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);

    auto* heading = new QLabel(kTitle);
    heading->setObjectName(QStringLiteral("h1"));
    heading->setFont(theme::font(20, QFont::Bold));
    layout->addWidget(heading);
    layout->addWidget(mutedLabel(QStringLiteral("核对游戏文件、模组、光影与资源包，缺失或损坏的游戏文件可一键补全")));

    auto* pickRow = new QHBoxLayout;
    pickRow->setSpacing(10);
    m_versionCombo = new VokComboBox(this);
    m_versionCombo->setFixedHeight(32);
    m_versionCombo->setMinimumWidth(220);
    m_versionCombo->setToolTip(QStringLiteral("选择要核对的游戏版本"));
    pickRow->addWidget(m_versionCombo);
    pickRow->addStretch();
    m_rescanButton = new VokButton(QStringLiteral("重新检测"), VokButton::Ghost, this);
    m_rescanButton->setObjectName(QStringLiteral("integrityScan"));
    m_rescanButton->setFixedSize(104, 32);
    m_rescanButton->setIcon(makeIcon(LineIcon::Refresh, QColor(0x47546B), 15));
    connect(m_rescanButton, &QPushButton::clicked, this, &IntegrityDialog::startScan);
    pickRow->addWidget(m_rescanButton);
    layout->addLayout(pickRow);

    m_issueList = new QListWidget(this);
    m_issueList->setObjectName(QStringLiteral("integrityList"));
    m_issueList->setMinimumHeight(240);
    m_issueList->setAlternatingRowColors(false);
    m_issueList->setFont(theme::font(11, QFont::Normal));
    m_issueList->setStyleSheet(
        QStringLiteral("QListWidget#integrityList{background:%1;border:1px solid %2;border-radius:%5;padding:4px;"
                       "color:%3;}QListWidget#integrityList::item{padding:5px 6px;border-radius:4px;}"
                       "QListWidget#integrityList::item:hover{background:%4;}")
            .arg(QColor(0xFFFFFF).name(), QColor(0xDCE5F4).name(), QColor(0x16202E).name(),
                 QColor(0xFAFCFF).name(), QStringLiteral("8px")));
    layout->addWidget(m_issueList, 1);

    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    m_spinner = new Spinner(18, this);
    m_spinner->setLineWidth(2);
    m_spinner->hide();
    statusRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_statusLabel = mutedLabel(QStringLiteral("准备就绪"));
    m_statusLabel->setWordWrap(true);
    statusRow->addWidget(m_statusLabel, 1);
    layout->addLayout(statusRow);

    m_progressBar = new SmoothBar(this);
    m_progressBar->setFixedHeight(6);
    m_progressBar->setValueNow(0);
    m_progressBar->hide();
    layout->addWidget(m_progressBar);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(10);
    auto* openButton = new VokButton(QStringLiteral("打开游戏目录"), VokButton::Ghost, this);
    openButton->setFixedSize(120, 34);
    openButton->setIcon(makeIcon(LineIcon::Folder, QColor(0x47546B), 15));
    connect(openButton, &QPushButton::clicked, this, &IntegrityDialog::openGameDir);
    buttonRow->addWidget(openButton);
    buttonRow->addStretch();
    m_repairButton = new VokButton(QStringLiteral("补全游戏文件"), VokButton::Secondary, this);
    m_repairButton->setObjectName(QStringLiteral("integrityRepair"));
    m_repairButton->setFixedSize(140, 34);
    m_repairButton->setEnabled(false);
    connect(m_repairButton, &QPushButton::clicked, this, &IntegrityDialog::startRepair);
    buttonRow->addWidget(m_repairButton);
    auto* closeButton = new VokButton(QStringLiteral("关闭"), VokButton::Primary, this);
    closeButton->setFixedSize(88, 34);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    buttonRow->addWidget(closeButton);
    layout->addLayout(buttonRow);
}

void IntegrityDialog::fillVersions()
{
    const QList<VersionInfo> installed = VersionManager::instance().installedVersions();
    m_versionCombo->clear();
    m_versionCombo->addItem(installed.isEmpty()
                                ? QStringLiteral("（暂无已安装版本）")
                                : QStringLiteral("全部已安装版本（%1）").arg(installed.size()),
                            QString());
    for (const VersionInfo& version : installed)
        m_versionCombo->addItem(version.id, version.id);
    const int preselected = m_versionId.isEmpty() ? -1 : m_versionCombo->findData(m_versionId, Qt::UserRole,
                                                                                    Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_versionCombo->setCurrentIndex(qMax(0, preselected));
}

QStringList IntegrityDialog::versionsToCheck() const
{
    const QString id = m_versionCombo->currentData().toString();
    if (!id.isEmpty())
        return {id};
    QStringList ids;
    for (const VersionInfo& version : VersionManager::instance().installedVersions())
        ids << version.id;
    return ids;
}

QString IntegrityDialog::statusText() const
{
    return m_statusLabel->text();
}

QStringList IntegrityDialog::rowTexts() const
{
    QStringList texts;
    for (int row = 0; row < m_issueList->count(); ++row)
        texts << m_issueList->item(row)->text();
    return texts;
}

void IntegrityDialog::setStatus(const QString& text, const QString& colour)
{
    m_statusLabel->setText(text);
    recolour(m_statusLabel, colour);
}

void IntegrityDialog::startScan()
{
    beginScan(kScanning);
}

void IntegrityDialog::beginScan(const QString& statusText)
{
    if (isScanning() || isRepairing())
        return;
    m_issueList->clear();
    m_repairVersions.clear();
    m_repairButton->setEnabled(false);
    m_rescanButton->setEnabled(false);
    setStatus(statusText, theme::mapTextColor(kMuted));
    m_spinner->show();

    // The pool thread gets copies only: it never sees the dialog or the settings.
    const QStringList ids = versionsToCheck();
    const Config& config = Config::instance();
    const QString gameDir = config.gameDir;
    const QString javaPath = config.javaPath;
    m_watcher = new QFutureWatcher<IntegrityReport>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &IntegrityDialog::scanFinished);
    m_watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [ids, gameDir, javaPath] {
        return scanIntegrity(ids, gameDir, javaPath);
    }));
}

void IntegrityDialog::scanFinished()
{
    const IntegrityReport report = m_watcher->result();
    m_watcher->deleteLater();
    m_watcher = nullptr;
    showReport(report);
}

void IntegrityDialog::showReport(const IntegrityReport& report)
{
    m_issueList->clear();
    m_rescanButton->setEnabled(true);
    m_repairVersions.clear();
    for (const IntegrityIssue& issue : report.issues) {
        auto* item = new QListWidgetItem(issueText(issue), m_issueList);
        item->setToolTip(issue.path);
        item->setForeground(QColor(issue.repairable ? kDanger : kWarning));
        if (issue.repairable && !issue.version.isEmpty() && !m_repairVersions.contains(issue.version))
            m_repairVersions << issue.version;
    }
    for (const QString& note : report.notes) {
        auto* item = new QListWidgetItem(QStringLiteral("[提示] ") + note, m_issueList);
        item->setForeground(QColor(kNote));
    }
    if (report.problemCount() == 0) {
        auto* item = new QListWidgetItem(QStringLiteral("✓ 未发现问题：所有已核对的资源均完好"), m_issueList);
        item->setForeground(QColor(kClean));
    }
    setStatus(integritySummary(report), QColor(report.problemCount() == 0 ? kClean : kDanger).name());
    m_spinner->hide();
    m_repairButton->setEnabled(!m_repairVersions.isEmpty());
}

void IntegrityDialog::startRepair()
{
    if (m_repairVersions.isEmpty() || isRepairing() || isScanning())
        return;
    m_rescanButton->setEnabled(false);
    m_repairButton->setEnabled(false);
    m_spinner->show();
    const QStringList ids = m_repairVersions;
    const QString gameDir = Config::instance().gameDir;
    m_jobsWatcher = new QFutureWatcher<QList<DownloadJob>>(this);
    connect(m_jobsWatcher, &QFutureWatcherBase::finished, this, [this] {
        const QList<DownloadJob> jobs = m_jobsWatcher->result();
        m_jobsWatcher->deleteLater();
        m_jobsWatcher = nullptr;
        startDownload(jobs);
    });
    m_jobsWatcher->setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), [ids, gameDir] { return repairJobs(ids, gameDir); }));
}

void IntegrityDialog::startDownload(const QList<DownloadJob>& jobs)
{
    if (jobs.isEmpty()) {
        setStatus(QStringLiteral("没有需要补全的文件"), theme::mapTextColor(kMuted));
        m_spinner->hide();
        m_rescanButton->setEnabled(true);
        m_repairButton->setEnabled(!m_repairVersions.isEmpty());
        return;
    }
    m_repairQueue = new DownloadQueue(this);
    m_repairQueue->title = QStringLiteral("补全游戏文件（%1）").arg(m_repairVersions.join(QStringLiteral("、")));
    m_repairQueue->addAll(jobs);
    connect(m_repairQueue, &DownloadQueue::progress, this, &IntegrityDialog::repairProgress);
    connect(m_repairQueue, &DownloadQueue::finished, this, &IntegrityDialog::repairFinished);
    m_progressBar->setValueNow(0);
    m_progressBar->show();
    setStatus(QStringLiteral("正在补全 %1 个文件…").arg(jobs.size()), theme::mapTextColor(kMuted));
    m_repairQueue->start(Config::instance().threads);
}

void IntegrityDialog::repairProgress(int finished, int total, qlonglong bytesDone, qlonglong bytesTotal)
{
    m_progressBar->show();
    int value = 0;
    if (bytesTotal >= 1)
        value = int(qMin<qlonglong>(1000, bytesDone * 1000 / bytesTotal));
    else if (total > 0)
        value = finished * 1000 / total;
    m_progressBar->setValueAnimated(value);
    setStatus(QStringLiteral("正在补全：%1 / %2 个文件 · %3 / %4")
                  .arg(finished)
                  .arg(total)
                  .arg(formatBytes(bytesDone), formatBytes(bytesTotal)),
              theme::mapTextColor(kMuted));
}

void IntegrityDialog::repairFinished(int failed)
{
    DownloadQueue* queue = m_repairQueue;
    m_repairQueue = nullptr;
    if (queue)
        queue->deleteLater();
    m_progressBar->hide();
    // The closing text stays until the new report replaces it, so a failed repair is seen.
    beginScan(failed > 0 ? QStringLiteral("%1 个文件补全失败，正在复核…").arg(failed)
                         : QStringLiteral("补全完成，正在复核…"));
}

void IntegrityDialog::openGameDir()
{
    const QString dir = Config::instance().gameDir;
    ensureDir(dir);
    QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

void IntegrityDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    VokDialog::keyPressEvent(event);
}
