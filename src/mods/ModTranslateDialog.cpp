#include "mods/ModTranslateDialog.h"

#include "app/Config.h"
#include "kit/Theme.h"
#include "kit/Toast.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QThread>
#include <QTime>
#include <QVBoxLayout>

#include <thread>

namespace {

constexpr int kToastMs = 2800;

const QString kGreyText = QStringLiteral("#77849B");
const QString kItemText = QStringLiteral("#47546B");

int toastKind(ModTranslateReport::Tone tone)
{
    switch (tone) {
    case ModTranslateReport::Success:
        return ToastSuccess;
    case ModTranslateReport::Warning:
        return ToastWarning;
    case ModTranslateReport::Failure:
        return ToastError;
    case ModTranslateReport::NoToast:
        break;
    }
    return ToastInfo;
}

// The list's transparent background would leave the check boxes with a black face and no frame (the
// style derives both from the background); they are drawn as on the card's white instead.
class JarItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->palette.setColor(QPalette::Base, Qt::white);
        option->palette.setColor(QPalette::Window, Qt::white); // the frame is drawn a shade darker
    }
};

} // namespace

// Carries one run's reports to the GUI thread. It lives on the GUI thread until the worker
// ends, so a report of a run whose dialog is gone arrives here and is dropped; the guarded
// pointer is read only on the GUI thread.
class ModTranslateRelay : public QObject
{
public:
    explicit ModTranslateRelay(ModTranslateDialog* dialog) : m_dialog(dialog) {}

    // Any thread.
    void post(const ModTranslateReport& report)
    {
        QMetaObject::invokeMethod(
            this,
            [this, report] {
                if (m_dialog)
                    m_dialog->applyReport(report);
            },
            Qt::QueuedConnection);
    }

    // Deletes the relay once every report posted before this call has run; any thread. (A
    // deleteLater from the worker could overtake them: a nested loop may run deferred deletes first.)
    void retire()
    {
        QMetaObject::invokeMethod(this, [this] { deleteLater(); }, Qt::QueuedConnection);
    }

    // The settings as the GUI thread holds them now; any thread.
    ModTranslateSettings currentSettings()
    {
        ModTranslateSettings settings;
        const auto read = [&settings] { settings = ModTranslateSettings::from(Config::instance()); };
        if (QThread::currentThread() == thread())
            read();
        else
            QMetaObject::invokeMethod(this, read, Qt::BlockingQueuedConnection);
        return settings;
    }

private:
    QPointer<ModTranslateDialog> m_dialog;
};

ModTranslateDialog::ModTranslateDialog(const QString& modsDir, QWidget* parent)
    : ToolDialog(QStringLiteral("模组汉化"), parent),
      m_modsDir(modsDir),
      m_startWorker([](std::function<void()> work) { std::thread(std::move(work)).detach(); })
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(8);

    auto* description =
        new QLabel(QStringLiteral("提取每个模组 jar 里的 assets/<id>/lang/en_us.json，翻译后打包成资源包放进 "
                                  "resourcepacks/。\n设置了 AI 密钥时走 AI；否则用内置的 Minecraft "
                                  "术语表逐词替换（只作兜底）。"));
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(kGreyText));
    layout->addWidget(description);

    auto* row = new QHBoxLayout;
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("translateJars"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListWidget{background:transparent;border:none;outline:none;}"
                                         "QListWidget::item{padding:5px;border-radius:6px;color:%1;}")
                              .arg(kItemText));
    m_list->setItemDelegate(new JarItemDelegate(m_list));
    row->addWidget(m_list, 1);

    auto* column = new QVBoxLayout;
    m_start = new QPushButton(QStringLiteral("开始翻译"));
    m_start->setObjectName(QStringLiteral("translateStart"));
    m_start->setMinimumHeight(36);
    m_start->setCursor(Qt::PointingHandCursor);
    const QColor accent = theme::accentRef();
    m_start->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:#FFFFFF;border:none;border-radius:9px;"
                                          "font-weight:600;}QPushButton:hover{background:%2;}")
                               .arg(accent.name(), accent.lighter(115).name()));
    connect(m_start, &QPushButton::clicked, this, &ModTranslateDialog::start);
    column->addWidget(m_start);

    auto* selectAll = new QPushButton(QStringLiteral("全选"));
    selectAll->setObjectName(QStringLiteral("translateSelectAll"));
    selectAll->setMinimumHeight(28);
    selectAll->setProperty("kind", QStringLiteral("ghost"));
    connect(selectAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < m_list->count(); ++i)
            m_list->item(i)->setCheckState(Qt::Checked);
    });
    column->addWidget(selectAll);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("translateProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);
    m_progress->hide();
    column->addWidget(m_progress);
    column->addStretch(1);
    row->addLayout(column, 1);
    layout->addLayout(row, 1);

    m_log = new QTextEdit;
    m_log->setObjectName(QStringLiteral("translateLog"));
    m_log->setReadOnly(true);
    m_log->setFixedHeight(140);
    m_log->setStyleSheet(QStringLiteral("QTextEdit{background:%1;border:1px solid %2;border-radius:8px;padding:8px;"
                                        "color:%3;font-size:11px;}")
                             .arg(QStringLiteral("#F8FBFF"), QStringLiteral("#DCE5F4"), kItemText));
    layout->addWidget(m_log);

    refreshList();
}

ModTranslateDialog::~ModTranslateDialog()
{
    m_cancelled->store(true);
}

void ModTranslateDialog::refreshList()
{
    m_list->clear();
    const QStringList jars =
        QDir(m_modsDir).entryList({QStringLiteral("*.jar")}, QDir::Files, QDir::Name);
    for (const QString& jar : jars) {
        auto* item = new QListWidgetItem(jar, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    m_list->setEnabled(true);
    appendLog(QStringLiteral("发现 %1 个模组文件").arg(jars.size()));
}

void ModTranslateDialog::appendLog(const QString& message)
{
    // Jar names and service texts come from outside: they go in as plain text, never markup.
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    if (!m_log->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(QStringLiteral("[%1] %2").arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")),
                                                     message));
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

void ModTranslateDialog::setRunning(bool running)
{
    m_running = running;
    m_start->setEnabled(!running);
    m_start->setText(running ? QStringLiteral("翻译中…") : QStringLiteral("开始翻译"));
    m_progress->setVisible(running);
}

void ModTranslateDialog::start()
{
    if (m_running)
        return;
    QStringList jars;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            jars.append(m_list->item(i)->text());
    }
    if (jars.isEmpty()) {
        showToast(this, QStringLiteral("先勾选要翻译的模组"), ToastWarning, kToastMs);
        return;
    }

    setRunning(true);
    // A new flag per run: an earlier run that was told to stop stays stopped.
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_progress->setRange(0, jars.size());
    m_progress->setValue(0);

    ModTranslateJob job;
    job.modsDir = m_modsDir;
    job.jars = jars;
    job.settings = ModTranslateSettings::from(Config::instance());
    job.cancelled = m_cancelled;
    appendLog(modTranslateModeText(job.settings));

    auto* relay = new ModTranslateRelay(this);
    m_startWorker([job, relay] {
        translateAndPack(
            job, [relay](const ModTranslateReport& report) { relay->post(report); },
            [relay] { return relay->currentSettings(); });
        relay->retire();
    });
}

void ModTranslateDialog::setWorkerStarter(WorkerStarter starter)
{
    m_startWorker = std::move(starter);
}

void ModTranslateDialog::closeEvent(QCloseEvent* event)
{
    m_cancelled->store(true);
    ToolDialog::closeEvent(event);
}

void ModTranslateDialog::applyReport(const ModTranslateReport& report)
{
    switch (report.kind) {
    case ModTranslateReport::Log:
        appendLog(report.text);
        break;
    case ModTranslateReport::Progress:
        m_progress->setValue(report.value);
        break;
    case ModTranslateReport::Finished:
        if (report.fillProgress)
            m_progress->setValue(m_progress->maximum());
        setRunning(false);
        if (report.tone != ModTranslateReport::NoToast)
            showToast(this, report.text, toastKind(report.tone), kToastMs);
        break;
    }
}
