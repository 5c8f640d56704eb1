// The Java card of the settings page: the configured executable, the machine's
// runtimes and the one-click download of a managed runtime.

#include "window/SettingsPage.h"

#include "app/Config.h"
#include "kit/Card.h"
#include "kit/ElidedLabel.h"
#include "kit/SmoothBar.h"
#include "kit/Theme.h"
#include "kit/Toast.h"
#include "kit/VokButton.h"
#include "kit/VokComboBox.h"
#include "versions/JavaDetection.h"
#include "versions/JavaManager.h"
#include "window/JavaCardText.h"
#include "window/SettingsRows.h"
#include "window/WindowPlatform.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

using namespace settingsrows;

namespace {

const QString downloadButtonText = QStringLiteral("一键下载并配置");

// A scan of a chosen folder: the runtimes found and why the walk stopped.
struct FolderScan
{
    QList<JavaRuntime> runtimes;
    QString error;
};

} // namespace

QWidget* SettingsPage::buildJavaCard()
{
    auto* card = new Card(nullptr);
    card->setProperty("settingsCard", QStringLiteral("java"));
    QVBoxLayout* layout =
        makeCardLayout(card, QStringLiteral("Java 运行环境"), QStringLiteral("留空时按版本自动选择"), true);

    m_javaPathField = makeField(QStringLiteral("自动检测"), 168);
    m_javaPathField->setObjectName(QStringLiteral("javaPath"));
    auto* pick = new VokButton(QStringLiteral("选择目录"), VokButton::Ghost, nullptr);
    pick->setObjectName(QStringLiteral("javaPickDir"));
    pick->setFixedSize(82, 32);
    connect(pick, &QPushButton::clicked, this, &SettingsPage::pickJavaDir);
    auto* redetect = new VokButton(QStringLiteral("重新检测"), VokButton::Ghost, nullptr);
    redetect->setObjectName(QStringLiteral("javaRedetect"));
    redetect->setFixedSize(92, 32);
    connect(redetect, &QPushButton::clicked, this, [this] {
        clearDetectedJavaCache();
        detectJava();
    });
    auto* pathBox = new QWidget;
    auto* pathLine = new QHBoxLayout(pathBox);
    pathLine->setContentsMargins(0, 0, 0, 0);
    pathLine->setSpacing(8);
    pathLine->addWidget(m_javaPathField, 1);
    pathLine->addWidget(pick);
    pathLine->addWidget(redetect);
    layout->addWidget(makeAutoRow(QStringLiteral("Java 路径"), windowplatform::javaFolderHint(), pathBox));
    // makeAutoRow lets a text field shrink to nothing; this one keeps its width.
    m_javaPathField->setMinimumWidth(168);

    m_javaVersionBox = new VokComboBox(nullptr);
    m_javaVersionBox->setObjectName(QStringLiteral("jreMajor"));
    m_javaVersionBox->setFixedSize(96, 32);
    for (int major = 8; major <= 27; ++major)
        m_javaVersionBox->addItem(QStringLiteral("Java %1").arg(major), major);
    m_javaVersionBox->setCurrentIndex(m_javaVersionBox->findData(21));
    m_javaSourceBox = new VokComboBox(nullptr);
    m_javaSourceBox->setObjectName(QStringLiteral("javaSource"));
    m_javaSourceBox->setFixedSize(136, 32);
    const char* const sources[][2] = {{"自动选择源", "auto"},
                                      {"Eclipse Temurin", "adoptium"},
                                      {"Azul Zulu", "zulu"},
                                      {"BellSoft Liberica", "liberica"},
                                      {"Amazon Corretto", "corretto"}};
    for (const auto& source : sources)
        m_javaSourceBox->addItem(QString::fromUtf8(source[0]), QLatin1String(source[1]));
    m_javaSourceBox->setToolTip(QStringLiteral(
        "自动：先并发测速（清华 / 华为云 / 北外 / 南大 / GitHub 加速），\n用最快的源下载；速度过低会自动切源。"));
    m_javaDownloadButton = new VokButton(downloadButtonText, VokButton::Primary, nullptr);
    m_javaDownloadButton->setObjectName(QStringLiteral("javaDownload"));
    m_javaDownloadButton->setFixedSize(132, 32);
    connect(m_javaDownloadButton, &QPushButton::clicked, this, &SettingsPage::startJavaDownload);
    auto* downloadBox = new QWidget;
    auto* downloadLine = new QHBoxLayout(downloadBox);
    downloadLine->setContentsMargins(0, 0, 0, 0);
    downloadLine->setSpacing(8);
    downloadLine->addWidget(m_javaVersionBox);
    downloadLine->addWidget(m_javaSourceBox);
    downloadLine->addWidget(m_javaDownloadButton);
    downloadLine->addStretch(1);
    layout->addWidget(
        makeAutoRow(QStringLiteral("下载 Java"), QStringLiteral("选版本与源，下载完自动写入 Java 路径"), downloadBox));

    auto* progressBox = new QWidget;
    auto* progressColumn = new QVBoxLayout(progressBox);
    progressColumn->setContentsMargins(0, 2, 0, 0);
    progressColumn->setSpacing(5);
    m_javaProgressBar = new SmoothBar(nullptr);
    m_javaProgressBar->setObjectName(QStringLiteral("javaProgress"));
    m_javaProgressBar->setFixedHeight(6);
    m_javaProgressBar->setRange(0, 1000);
    m_javaProgressBar->setValueNow(0);
    m_javaProgressBar->hide();
    m_javaProgressLabel = new QLabel;
    m_javaProgressLabel->setObjectName(QStringLiteral("javaProgressText"));
    m_javaProgressLabel->setFont(theme::font(10, QFont::Normal));
    m_javaProgressLabel->setStyleSheet(QStringLiteral("color:%1;").arg("#77849B"));
    m_javaProgressLabel->hide();
    progressColumn->addWidget(m_javaProgressBar);
    progressColumn->addWidget(m_javaProgressLabel);
    layout->addWidget(progressBox);

    m_javaStatus = makeElidedLabel(QStringLiteral("正在检测…"), 10, QFont::Normal, QStringLiteral("#8A8A8A"));
    m_javaStatus->setObjectName(QStringLiteral("javaStatus"));
    layout->addWidget(m_javaStatus);
    return card;
}

void SettingsPage::detectJava()
{
    m_javaStatus->setFullText(QStringLiteral("正在检测本机 Java…"));
    // The watcher belongs to the page: a result arriving after the page is gone is dropped.
    auto* watcher = new QFutureWatcher<QList<JavaRuntime>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        showDetectedJavas(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(detectJavasAsync());
}

void SettingsPage::showDetectedJavas(const QList<JavaRuntime>& runtimes)
{
    m_javaStatus->setFullText(javacard::detectedText(runtimes));
    if (!runtimes.isEmpty() && m_javaPathField->text().isEmpty()) {
        m_javaPathField->setPlaceholderText(QStringLiteral("自动：Java %1").arg(runtimes.first().major));
        m_javaPathField->setToolTip(runtimes.first().path);
    }
}

void SettingsPage::pickJavaDir()
{
    const QString dir = m_chooseFolder(QStringLiteral("选择 Java 安装目录"), m_javaPathField->text());
    if (dir.isEmpty())
        return;
    m_javaStatus->setFullText(QStringLiteral("正在检测本机 Java…"));
    // The scan starts each executable it finds; that stays off the GUI thread.
    auto* watcher = new QFutureWatcher<FolderScan>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const FolderScan scan = watcher->result();
        watcher->deleteLater();
        if (scan.runtimes.isEmpty()) {
            m_javaStatus->setFullText(scan.error.isEmpty() ? windowplatform::javaMissingInFolderText() : scan.error);
            return;
        }
        const JavaRuntime& best = scan.runtimes.first();
        m_javaPathField->setText(best.path);
        m_javaPathField->setCursorPosition(0);
        m_javaStatus->setFullText(QStringLiteral("已选择 Java %1（%2）").arg(best.major).arg(best.version));
    });
    watcher->setFuture(QtConcurrent::run([dir] {
        FolderScan scan;
        scan.runtimes = scanJavaFolder(dir, 4000, &scan.error);
        return scan;
    }));
}

void SettingsPage::startJavaDownload()
{
    JavaManager& manager = JavaManager::instance();
    if (manager.isBusy()) {
        showToast(this, QStringLiteral("已经有一个 Java 正在下载，等它完成"), ToastWarning, 2800);
        return;
    }
    const int major = m_javaVersionBox->currentData().toInt();
    const QString source = m_javaSourceBox->currentData().toString();
    m_javaDownloadButton->setEnabled(false);
    m_javaDownloadButton->setText(QStringLiteral("下载中…"));
    m_javaStatus->setFullText(QStringLiteral("正在准备 Java %1…").arg(major));
    m_javaToast = beginToast(this, QStringLiteral("下载 Java %1").arg(major));
    m_javaLastPercent = -1;
    m_javaRunMajor = major;
    m_javaClock.start();
    m_javaConnections = {
        connect(&manager, &JavaManager::stageChanged, this,
                [this](const QString& msg) { updateToast(m_javaToast, msg); }),
        connect(&manager, &JavaManager::progress, this, &SettingsPage::onJavaProgress),
        connect(&manager, &JavaManager::finished, this, &SettingsPage::onJavaFinished),
    };
    if (m_startJavaDownload(major, QStringLiteral("jre"), source))
        return;
    endJavaRun();
    m_javaProgressBar->hide();
    m_javaProgressLabel->hide();
    m_javaStatus->setFullText(QStringLiteral("未能开始：已有 Java 下载在进行"));
    endToast(m_javaToast, QStringLiteral("已有 Java 下载在进行，稍后再试"), ToastWarning);
}

void SettingsPage::endJavaRun()
{
    for (const QMetaObject::Connection& connection : qAsConst(m_javaConnections))
        disconnect(connection);
    m_javaConnections.clear();
    m_javaDownloadButton->setEnabled(true);
    m_javaDownloadButton->setText(downloadButtonText);
}

void SettingsPage::onJavaProgress(qlonglong done, qlonglong total)
{
    const int percent = javacard::percentOf(done, total);
    if (percent < 0 || percent == m_javaLastPercent)
        return;
    m_javaLastPercent = percent;
    const QString text = javacard::progressText(percent, done, total, m_javaClock.elapsed());
    updateToast(m_javaToast, text);
    if (m_javaProgressBar->isHidden()) {
        m_javaProgressBar->setValueNow(0);
        m_javaProgressBar->show();
    }
    m_javaProgressBar->setValueAnimated(percent * 10);
    m_javaProgressLabel->setText(text);
    m_javaProgressLabel->show();
}

void SettingsPage::onJavaFinished(bool ok, const QString& javaPath, const QString& msg)
{
    endJavaRun();
    if (!ok) {
        endToast(m_javaToast, msg, ToastError);
        m_javaProgressBar->hide();
        m_javaProgressLabel->hide();
        m_javaStatus->setFullText(javacard::failedText(msg));
        return;
    }
    endToast(m_javaToast, msg, ToastSuccess);
    if (m_javaProgressBar->isHidden()) {
        m_javaProgressBar->setValueNow(0);
        m_javaProgressBar->show();
    }
    m_javaProgressBar->setValueAnimated(1000);
    m_javaProgressLabel->setText(QStringLiteral("下载完成"));
    m_javaProgressLabel->show();
    QTimer::singleShot(3000, m_javaProgressBar, [this] {
        if (!m_javaDownloadButton->isEnabled())
            return; // a new run took the bar over
        m_javaProgressBar->hide();
        m_javaProgressLabel->hide();
    });
    // The launch chooses among the managed runtimes by itself, so the path stays automatic.
    m_loading = true;
    m_javaPathField->clear();
    m_loading = false;
    Config::instance().javaPath.clear();
    persist();
    m_javaStatus->setFullText(javacard::readyText(m_javaRunMajor, javaPath));
    emit settingsChanged();
}
