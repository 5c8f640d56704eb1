/*
 * Shows the state of a DownloadCenter and passes button clicks on to it. The constructor builds
 * the widgets first, then connects the centre's signals, then runs a first refresh, because
 * refresh writes to the labels and buttons without checking that they exist. Each refresh reads
 * the centre anew, sets title, figures, bar and buttons, and rebuilds the task rows, less often
 * while downloads run. The bar's last value and batch number, and the row views kept for reuse,
 * carry over between refreshes, so a change glides and an unchanged widget is left alone. A
 * separate timer feeds the speed graph.
 */
#include "download/DownloadPage.h"

#include "app/Config.h"
#include "app/Format.h"
#include "app/TransferError.h"
#include "download/SpeedGraph.h"
#include "kit/Card.h"
#include "kit/LineIcon.h"
#include "kit/SmoothBar.h"
#include "kit/TextStyle.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Label colours pass through theme::mapTextColor in colourStyle before use, while a row's dot
// takes its colour from stateLook unmapped.
const QString textColour = QStringLiteral("#16202E");
const QString mutedColour = QStringLiteral("#77849B");
const QString dangerColour = QStringLiteral("#C5372C");
const QString warningColour = QStringLiteral("#9A6400");

// Read from the theme at each call instead of being kept as a constant, so the next label coloured
// with it uses the accent of that moment.
QString accentName()
{
    return theme::accent().name();
}

// The label's colour with its own font: the application sheet's font size would win over setFont.
QString colourStyle(const QLabel* label, const QString& colour)
{
    return fontStyle(label->font().pointSize(), label->font().weight()) +
           QStringLiteral("color:%1;").arg(theme::mapTextColor(colour));
}

QLabel* makeLabel(const QString& text, int pointSize, int weight, const QString& colour)
{
    // Created without a parent; the layout it is added to hands it to the card or widget that owns
    // that layout.
    auto* label = new QLabel(text);
    // The font has to be set before the style, since colourStyle reads size and weight back from
    // the label.
    label->setFont(theme::font(pointSize, weight));
    label->setStyleSheet(colourStyle(label, colour));
    return label;
}

// The writers below touch a label only when the value differs, so a refresh
// that changes nothing causes no relayout and no restyle.
void setLabelColor(QLabel* label, const QString& colour)
{
    // The whole style text is compared, so a changed label font counts as a difference as well as
    // a changed colour.
    const QString style = colourStyle(label, colour);
    if (label->styleSheet() != style)
        label->setStyleSheet(style);
}

void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void setToolTipIfChanged(QWidget* widget, const QString& tip)
{
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
}

VokButton* makeButton(const QString& text, QWidget* parent)
{
    auto* button = new VokButton(text, VokButton::Ghost, parent);
    button->setFixedHeight(34);
    return button;
}

// The empty state's picture: a pale accent disc with the download icon.
QPixmap emptyStatePicture()
{
    QPixmap pixmap(72, 72);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const QColor accent = theme::accent();
    // Mixes 14% of the accent channel with 86% white, where 219.3 is 0.86 * 255. A channel of 0
    // gives 219, 100 gives 233 and 255 stays 255, so the result cannot leave the valid range.
    const auto tint = [](int c) { return qRound(c * 0.14 + 219.3); };
    painter.setBrush(QColor(tint(accent.red()), tint(accent.green()), tint(accent.blue())));
    painter.drawEllipse(QRectF(0, 0, 72, 72));
    // The 28-pixel icon is centred in the 72-pixel disc: (72 - 28) / 2 = 22 on each side.
    drawLineIcon(&painter, LineIcon::Download, QRectF(22, 22, 28, 28), accent.darker(165), 2.2);
    return pixmap;
}

struct StateLook
{
    QString text;
    QString colour;
};

// Maps a task state to its text and colour. A state outside the three cases is shown as waiting,
// so an unexpected number still gives a readable row.
StateLook stateLook(int state)
{
    switch (state) {
    case DownloadQueue::Running:
        return {QStringLiteral("下载中"), accentName()};
    case DownloadQueue::Finished:
        return {QStringLiteral("已完成"), accentName()};
    case DownloadQueue::Failed:
        return {QStringLiteral("失败"), dangerColour};
    default:
        return {QStringLiteral("等待中"), mutedColour};
    }
}

// Share of done in total as 0 to 1000, the range the bars are set to. The caller must make sure
// total is above 0, as it is the divisor. Multiplying first keeps the fraction in integer
// arithmetic: 1536 of 4096 gives 375. More bytes than expected are capped at 1000.
int permille(qint64 done, qint64 total)
{
    return int(std::min<qint64>(1000, done * 1000 / total));
}

} // namespace

// Prints at most two units and cuts off the rest. 75 becomes 1 分 15 秒; 3725 becomes 1 时 2 分, as
// 3725 / 3600 is 1 and the remaining 125 seconds hold 2 full minutes. Negative values stand for an
// unknown time and give "--".
QString formatDuration(qint64 seconds)
{
    if (seconds < 0)
        return QStringLiteral("--");
    if (seconds == 0)
        return QStringLiteral("不到 1 秒");
    if (seconds < 60)
        return QStringLiteral("%1 秒").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 分 %2 秒").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 时 %2 分").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

DownloadPage::DownloadPage(QWidget* parent)
    : DownloadPage(DownloadCenter::instance(), parent)
{
}

// Works with the given centre by reference, so that centre must outlive the page.
DownloadPage::DownloadPage(DownloadCenter& center, QWidget* parent)
    : QWidget(parent)
    , m_center(center)
{
    setObjectName(QStringLiteral("page"));
    buildUi();
    // A changed signal that arrives while refresh is running is dropped; without the flag, a
    // signal raised by one of refresh's own calls would start it again from inside itself.
    connect(&m_center, &DownloadCenter::changed, this, [this] {
        if (!m_refreshing)
            refresh();
    });
    // The failed count sent with the signal is not taken over; refresh asks the centre for it.
    connect(&m_center, &DownloadCenter::batchFinished, this, &DownloadPage::refresh);
    m_sampleTimer = new QTimer(this);
    m_sampleTimer->setInterval(500);
    connect(m_sampleTimer, &QTimer::timeout, this, &DownloadPage::sampleSpeed);
    m_sampleTimer->start();
    // Fills the page at once, so one opened in the middle of a batch does not show the
    // placeholders until the next signal.
    refresh();
}

// The timer is already running, so the new interval takes effect at once and the current wait
// starts over.
void DownloadPage::setSampleIntervalMs(int ms)
{
    m_sampleTimer->setInterval(ms);
}

// Cancel and retry start disabled and the refresh at the end of construction decides their real
// state. The folder button stays a local variable because nothing changes it later.
void DownloadPage::buildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 18);
    root->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    auto* h1 = new QLabel(QStringLiteral("下载管理"));
    h1->setObjectName(QStringLiteral("h1"));
    h1->setFont(theme::font(26, QFont::Bold));
    auto* subtitle = new QLabel(QStringLiteral("按安装任务查看整体进度、速度与剩余文件"));
    subtitle->setObjectName(QStringLiteral("muted"));
    subtitle->setFont(theme::font(13, QFont::Normal));
    heading->addWidget(h1);
    heading->addWidget(subtitle);
    header->addLayout(heading);
    header->addStretch(1);
    header->setSpacing(8);

    auto* folderButton = makeButton(QStringLiteral("下载目录"), this);
    folderButton->setIcon(makeIcon(LineIcon::Folder, QColor(0x47, 0x54, 0x6B), 15));
    connect(folderButton, &QPushButton::clicked, this, &DownloadPage::openDownloadFolder);
    m_clearButton = makeButton(QStringLiteral("清空记录"), this);
    connect(m_clearButton, &QPushButton::clicked, &m_center, &DownloadCenter::clearRecords);
    m_retryButton = makeButton(QStringLiteral("重试失败项"), this);
    m_retryButton->setEnabled(false);
    connect(m_retryButton, &QPushButton::clicked, &m_center, &DownloadCenter::retryFailed);
    m_cancelButton = makeButton(QStringLiteral("取消下载"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelDownload"));
    m_cancelButton->setEnabled(false);
    connect(m_cancelButton, &QPushButton::clicked, &m_center, &DownloadCenter::cancelAll);
    // The order in this list is the order of the buttons from left to right.
    for (VokButton* button : {folderButton, m_clearButton, m_retryButton, m_cancelButton})
        header->addWidget(button);
    root->addLayout(header);

    root->addWidget(buildSummaryCard());
    // The stretch factor gives the list all the height that header and summary leave over.
    root->addWidget(buildListCard(), 1);
}

// The texts set here are placeholders that refresh replaces. The labels are created before the
// layouts, which only arrange them.
QWidget* DownloadPage::buildSummaryCard()
{
    auto* card = new Card(this);
    setCardShadow(card, true);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(10);

    m_titleLabel = makeLabel(QStringLiteral("空闲"), 18, QFont::Bold, QStringLiteral("#E8E8E8"));
    m_countsLabel = makeLabel(QStringLiteral("0 个任务 · 0 / 0 文件"), 11, QFont::Normal, QStringLiteral("#8A8A8A"));
    m_failedLabel = makeLabel(QString(), 12, QFont::DemiBold, QStringLiteral("#C5372C"));
    m_bytesLabel = makeLabel(QStringLiteral("已下载 0 B / 0 B"), 12, QFont::Normal, QStringLiteral("#B9B9B9"));
    m_speedLabel = makeLabel(QStringLiteral("速度 —"), 12, QFont::DemiBold, QStringLiteral("#8A8A8A"));
    m_etaLabel = makeLabel(QStringLiteral("剩余 --"), 12, QFont::Normal, QStringLiteral("#8A8A8A"));
    m_activityLabel = makeLabel(QString(), 11, QFont::Normal, QStringLiteral("#8A8A8A"));
    m_activityLabel->setToolTip(QStringLiteral("下载并发上限在「更多 → 设置 → 性能与下载」里调整"));

    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(m_titleLabel);
    titles->addWidget(m_countsLabel);
    top->addLayout(titles);
    top->addStretch(1);
    top->addWidget(m_failedLabel);
    layout->addLayout(top);

    m_progressBar = new SmoothBar(card);
    // Matches the result of permille, so a step of the bar is a tenth of a percent.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValueNow(0);
    layout->addWidget(m_progressBar);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(28);
    figures->addWidget(m_bytesLabel);
    figures->addWidget(m_speedLabel);
    figures->addWidget(m_etaLabel);
    figures->addStretch(1);
    layout->addLayout(figures);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(14);
    bottom->addWidget(m_activityLabel, 1);
    m_graph = new SpeedGraph(card);
    m_graph->setFixedSize(190, 34);
    // Has to follow setFixedSize, which sets minimum and maximum width alike to 190. Lowering the
    // minimum afterwards lets the graph shrink to 120 in a narrow window while it still cannot
    // grow past 190.
    m_graph->setMinimumWidth(120);
    m_graph->setToolTip(QStringLiteral("最近一段时间的实时下载速度"));
    bottom->addWidget(m_graph);
    layout->addLayout(bottom);
    return card;
}

QWidget* DownloadPage::buildListCard()
{
    auto* card = new Card(this);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(makeLabel(QStringLiteral("本批任务"), 14, QFont::Bold, QStringLiteral("#FFFFFF")));
    header->addSpacing(10);
    m_listCountLabel = makeLabel(QStringLiteral("共 0 个"), 11, QFont::Normal, QStringLiteral("#8A8A8A"));
    header->addWidget(m_listCountLabel);
    header->addStretch(1);
    header->addWidget(makeLabel(QStringLiteral("进行中的排在前面"), 11, QFont::Normal, QStringLiteral("#7C7C7C")));
    layout->addLayout(header);

    m_listStack = new QStackedWidget(card);
    // The empty state must be added first: rebuildRows picks the page by index, 0 for no tasks and
    // 1 for the scrolled list.
    m_listStack->addWidget(buildEmptyState());

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget = new QWidget;
    m_listLayout = new QVBoxLayout(m_listWidget);
    // The right margin keeps the cards clear of the vertical scroll bar.
    m_listLayout->setContentsMargins(0, 0, 6, 0);
    m_listLayout->setSpacing(8);
    // Pushes the cards to the top when they do not fill the view. rebuildRows counts this one
    // extra item when it checks the order, so exactly one stretch must stay at the end.
    m_listLayout->addStretch(1);
    scroll->setWidget(m_listWidget);
    m_listStack->addWidget(scroll);
    layout->addWidget(m_listStack, 1);
    return card;
}

QWidget* DownloadPage::buildEmptyState()
{
    auto* empty = new QWidget;
    auto* layout = new QVBoxLayout(empty);
    layout->setContentsMargins(0, 30, 0, 30);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto* picture = new QLabel;
    picture->setFixedSize(72, 72);
    picture->setPixmap(emptyStatePicture());
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    QLabel* title = makeLabel(QStringLiteral("暂无下载任务"), 15, QFont::DemiBold, QStringLiteral("#B9B9B9"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel* hint = makeLabel(QStringLiteral("在版本页或模组页开始安装后，这里显示任务进度"), 11, QFont::Normal,
                             QStringLiteral("#8A8A8A"));
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    layout->addStretch(1);
    return empty;
}

// Only reads the centre's smoothed speed and takes no measurement itself. While nothing is active
// it adds 0, whatever speed the centre still holds, so the curve runs down to the base line.
void DownloadPage::sampleSpeed()
{
    m_graph->addSample(m_center.isActive() ? m_center.speed() : 0);
}

void DownloadPage::openDownloadFolder()
{
    const Config& config = Config::instance();
    // A download directory made of blanks counts as not set, and the game directory is opened
    // instead.
    const QString dir = config.downloadDir.trimmed().isEmpty() ? config.gameDir : config.downloadDir;
    QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

void DownloadPage::refresh()
{
    // Set until the last line of the method. A return added in between would leave it set, and
    // changed signals would no longer update the page.
    m_refreshing = true;
    const QVector<DownloadCenter::TaskRow> rows = m_center.taskRows();
    const bool active = m_center.isActive();
    const qint64 done = m_center.doneBytes();
    const qint64 total = m_center.totalBytes();
    const int failed = m_center.failedFiles();
    const QString status = m_center.statusText();

    // While active, the installer's status text wins over the summary, and a fixed text fills in
    // when both are empty. When idle, a remaining status still comes first, then no rows, no
    // failures, and last the failures, worded by whether the batch was cancelled: with 3 failed
    // files either 已完成 · 3 个失败 or 已取消 · 3 个未完成.
    if (active) {
        const QString summary = m_center.summaryText();
        applyTitle(!status.isEmpty() ? status : !summary.isEmpty() ? summary : QStringLiteral("正在下载"), textColour);
    } else if (!status.isEmpty()) {
        applyTitle(status, textColour);
    } else if (rows.isEmpty()) {
        applyTitle(QStringLiteral("空闲"), mutedColour);
    } else if (failed < 1) {
        // Tested before the cancel flag, so a cancelled batch without failed files is also titled
        // as finished.
        applyTitle(QStringLiteral("已完成"), accentName());
    } else if (!m_center.isCancelled()) {
        applyTitle(QStringLiteral("已完成 · %1 个失败").arg(failed), dangerColour);
    } else {
        applyTitle(QStringLiteral("已取消 · %1 个未完成").arg(failed), warningColour);
    }

    setTextIfChanged(m_countsLabel, QStringLiteral("%1 个任务 · %2 / %3 文件")
                                        .arg(rows.size())
                                        .arg(m_center.doneFiles())
                                        .arg(m_center.totalFiles()));
    setTextIfChanged(m_listCountLabel, QStringLiteral("共 %1 个").arg(rows.size()));
    applyActivity(active, status);

    bool complete = false;
    // Must run before the branch below: it decides whether the batch is complete and sets the
    // visibility of the figures whose text is written there.
    applyProgress(active, done, total, !rows.isEmpty(), &complete);
    setTextIfChanged(m_bytesLabel, QStringLiteral("已下载 %1 / %2").arg(formatBytes(done), formatBytes(total)));

    if (!complete) {
        const qint64 speed = m_center.speed();
        if (speed != 0) {
            setTextIfChanged(m_speedLabel, QStringLiteral("速度 %1/s").arg(formatBytes(speed)));
            setLabelColor(m_speedLabel, accentName());
        } else {
            setTextIfChanged(m_speedLabel, QStringLiteral("速度 —"));
            setLabelColor(m_speedLabel, QStringLiteral("#8A8A8A"));
        }
        setTextIfChanged(m_etaLabel, QStringLiteral("剩余 ") + formatDuration(m_center.etaSeconds()));
        setTextIfChanged(m_failedLabel, failed > 0 ? QStringLiteral("失败 %1 个文件").arg(failed) : QString());
        m_failedLabel->setVisible(failed > 0);
        m_cancelButton->setEnabled(active);
        // Retry and clear are for an idle centre: retry needs at least one failed file, clear at
        // least one row. Cancel is the opposite and needs a running download.
        m_retryButton->setEnabled(!active && failed > 0);
        m_clearButton->setEnabled(!active && !rows.isEmpty());
    } else {
        // The title already says "已完成"; the speed line has nothing left to tell.
        setTextIfChanged(m_speedLabel, QString());
        setTextIfChanged(m_etaLabel, QString());
        setTextIfChanged(m_failedLabel, QString());
        m_failedLabel->setVisible(false);
        m_cancelButton->setEnabled(false);
        m_retryButton->setEnabled(false);
        m_clearButton->setEnabled(!rows.isEmpty());
    }

    // Limits row rebuilding while downloads run, since signals can come faster than the rows are
    // worth redoing. A clock not yet started is tested first, as its elapsed time means nothing,
    // and an interval of 0 or less turns the limit off. An idle centre skips the limit, so the
    // final states are shown even right after a rebuild.
    const bool rowsDue = !m_rowsClock.isValid() || m_rowRebuildMs <= 0 || m_rowsClock.elapsed() > m_rowRebuildMs;
    if (!active || rowsDue) {
        rebuildRows();
        m_rowsClock.restart();
    }
    m_refreshing = false;
}

void DownloadPage::applyTitle(const QString& text, const QString& colour)
{
    setTextIfChanged(m_titleLabel, text);
    // Compares with the colour applied last, so an unchanged title does not even have its style
    // text built.
    if (colour != m_titleColor) {
        m_titleColor = colour;
        m_titleLabel->setStyleSheet(colourStyle(m_titleLabel, colour));
    }
}

void DownloadPage::applyActivity(bool active, const QString& status)
{
    // A centre that reports no thread limit is replaced by the configured one, held within 1 to
    // 64: a setting of 0 shows 1 and 100 shows 64.
    const int threads = m_center.maxThreads() >= 1 ? m_center.maxThreads() : qBound(1, Config::instance().threads, 64);
    const QStringList hosts = m_center.activeHosts();
    QString text = QStringLiteral("并发 %1　·　活跃 %2 个文件").arg(threads).arg(m_center.runningFiles());
    // Without a host an active download shows its status or a preparing text, and an idle page
    // shows just the two counts. With hosts, the first two are named and the rest counted: four
    // hosts A, B, C and D give "A、B +2".
    if (hosts.isEmpty() && active) {
        text += QStringLiteral("　·　%1").arg(status.isEmpty() ? QStringLiteral("准备中") : status);
    } else if (!hosts.isEmpty()) {
        const QString others = hosts.size() > 2 ? QStringLiteral(" +%1").arg(hosts.size() - 2) : QString();
        text += QStringLiteral("　·　当前源 %1%2").arg(hosts.mid(0, 2).join(QStringLiteral("、")), others);
    }
    if (m_activityLabel->text() != text) {
        m_activityLabel->setText(text);
        // The tooltip holds the full host list, one per line, as the label names two at most.
        setToolTipIfChanged(m_activityLabel, hosts.isEmpty() ? text : hosts.join(QLatin1Char('\n')));
    }
}

// Moves the main bar and reports through complete whether the batch ended well: idle, a known
// total, all bytes present and no failed file. With 100 of 100 bytes but one failed file it stays
// false, so refresh keeps the failure count and the retry button.
void DownloadPage::applyProgress(bool active, qint64 done, qint64 total, bool hasRows, bool* complete)
{
    bool figuresVisible = true;
    // No size is known yet, or nothing is there. The bar returns to 0, and the remembered value
    // with it, so the batch can climb from 0 once a total appears. The figures are hidden only if
    // the centre is idle and has no rows.
    if (total < 1) {
        m_lastProgress = 0;
        m_progressBar->setValueNow(0);
        figuresVisible = active || hasRows;
    } else {
        int p = permille(done, total);
        // Within one batch the bar glides and, while active, keeps its highest value: after 600, a
        // computed 450 stays 600. Once idle the true value is shown, even if lower. A new batch
        // jumps straight to its value, with no glide down from the old one.
        if (m_lastBatch == m_center.batchId()) {
            // Retries and re-probed sizes can shrink the sum for a moment; the bar never goes back.
            if (active)
                p = std::max(p, m_lastProgress);
            // The bar already heads for the last value; restarting its glide would only cost steps.
            if (p != m_lastProgress)
                m_progressBar->setValueAnimated(p);
            m_lastProgress = p;
        } else {
            m_lastProgress = p;
            m_progressBar->setValueNow(p);
        }
    }
    // Stored after the comparison above; set any earlier, a new batch would look like the old one
    // and inherit its progress.
    m_lastBatch = m_center.batchId();

    // The casts give the list one element type, which the loop over pointers to different widget
    // classes needs.
    for (QWidget* widget : {static_cast<QWidget*>(m_progressBar), static_cast<QWidget*>(m_bytesLabel),
                            static_cast<QWidget*>(m_speedLabel), static_cast<QWidget*>(m_etaLabel)})
        widget->setVisible(figuresVisible);
    *complete = total >= 1 && !active && done >= total && m_center.failedFiles() == 0;
    // Overrides the loop above for the remaining time, which has nothing to tell once the batch is
    // complete.
    if (total >= 1 && !active)
        m_etaLabel->setVisible(!*complete);
}

// Sorts its own copy. Active rows come first, then the higher state number, which puts failed (3)
// before done (2) before running (1), then the title. Two idle rows, "A" done and "B" failed,
// therefore come out as B, A.
QVector<DownloadCenter::TaskRow> DownloadPage::sortedRows(QVector<DownloadCenter::TaskRow> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const DownloadCenter::TaskRow& a, const DownloadCenter::TaskRow& b) {
        if (a.active != b.active)
            return a.active;
        if (a.state != b.state)
            return a.state > b.state;
        return a.title < b.title;
    });
    return rows;
}

// Matches the current rows to existing cards, puts the cards in order and updates them. Cards are
// reused instead of deleted, so a row view holds pointers to widgets that live on between calls,
// and copying a view does not copy its widgets.
void DownloadPage::rebuildRows()
{
    const QVector<DownloadCenter::TaskRow> rows = sortedRows(m_center.taskRows());
    m_listStack->setCurrentIndex(rows.isEmpty() ? 0 : 1);

    // Spares go in front and the views on screen behind them, so takeLast below reaches for a view
    // from the screen before a spare one.
    QVector<RowView> candidates = m_spareViews + m_rowViews;
    m_spareViews.clear();
    QVector<RowView> shown;
    shown.reserve(rows.size());
    for (const DownloadCenter::TaskRow& row : rows) {
        RowView view;
        const auto same = std::find_if(candidates.begin(), candidates.end(),
                                       [&row](const RowView& v) { return v.title == row.title; });
        if (same != candidates.end()) {
            // The copy has to be taken before erase, which makes the iterator invalid. The view
            // keeps its shownState, so the task's bar glides on from where it stood.
            view = *same;
            candidates.erase(same);
        } else if (!candidates.isEmpty()) {
            view = candidates.takeLast();
            // The view belonged to another task. The -1 makes updateRowView place the bar without
            // a glide and set the state text and colours again.
            view.shownState = -1;
        } else {
            view = createRowView();
        }
        view.title = row.title;
        shown.append(view);
    }

    // Views left over leave the layout before the order check, which counts its items.
    // removeWidget does not delete the card; it stays a hidden child of the list widget until a
    // later row needs it.
    for (RowView& spare : candidates) {
        spare.card->hide();
        m_listLayout->removeWidget(spare.card);
        m_spareViews.append(spare);
    }

    // Re-seat the cards only when the order changed, to spare the layout a pass.
    bool inOrder = m_listLayout->count() == shown.size() + 1;
    // With the count right, each position must hold the expected card. A newly created card is not
    // in the layout yet, so the check fails and the cards are seated again.
    for (int i = 0; inOrder && i < shown.size(); ++i)
        inOrder = m_listLayout->itemAt(i)->widget() == shown[i].card;
    if (!inOrder) {
        for (const RowView& view : qAsConst(shown))
            m_listLayout->removeWidget(view.card);
        // Taking the old stretch out before adding a new one keeps their number at one; a second
        // would make the count differ from shown.size() + 1 at each later check.
        takeOutTrailingStretch();
        for (int i = 0; i < shown.size(); ++i)
            m_listLayout->insertWidget(i, shown[i].card);
        m_listLayout->addStretch(1);
    }
    for (int i = 0; i < shown.size(); ++i) {
        // Needed for cards that come back from the spares, where they were hidden. shown and rows
        // have the same order, so one index serves both.
        shown[i].card->show();
        updateRowView(shown[i], rows[i]);
    }
    // Stored last because updateRowView changes shownState inside shown, and a copy made before
    // the loop would miss that.
    m_rowViews = shown;
}

// Searches from the back, where the stretch sits. takeAt passes ownership of the item to the
// caller, so it has to be deleted here.
void DownloadPage::takeOutTrailingStretch()
{
    for (int i = m_listLayout->count() - 1; i >= 0; --i) {
        if (m_listLayout->itemAt(i)->spacerItem()) {
            delete m_listLayout->takeAt(i);
            return;
        }
    }
}

// Builds an empty card that belongs to the list widget but is not in its layout yet; rebuildRows
// seats it, shows it and has updateRowView fill it.
DownloadPage::RowView DownloadPage::createRowView()
{
    RowView view;
    view.card = new QFrame(m_listWidget);
    view.card->setObjectName(QStringLiteral("subcard"));
    view.card->setAttribute(Qt::WA_StyledBackground, true);
    view.card->setMinimumHeight(76);
    auto* row = new QHBoxLayout(view.card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);

    view.dot = new QWidget(view.card);
    view.dot->setObjectName(QStringLiteral("taskDot"));
    view.dot->setFixedSize(4, 44);
    view.dot->setStyleSheet(QStringLiteral("background:%1;").arg(accentName()));
    row->addWidget(view.dot);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    view.name = makeLabel(QString(), 13, QFont::DemiBold, QStringLiteral("#E8E8E8"));
    view.name->setObjectName(QStringLiteral("taskName"));
    view.name->setMinimumWidth(0);
    // The title's own width is ignored, so a long one is cut at the space available instead of
    // widening the card, which could not be scrolled sideways. The tooltip carries the full title.
    view.name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    top->addWidget(view.name, 1);
    view.state = makeLabel(QStringLiteral("下载中"), 11, QFont::DemiBold, accentName());
    view.state->setObjectName(QStringLiteral("taskState"));
    view.state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(view.state);
    column->addLayout(top);

    view.bar = new SmoothBar(view.card);
    view.bar->setObjectName(QStringLiteral("taskBar"));
    view.bar->setRange(0, 1000);
    view.bar->setValueNow(0);
    view.bar->setFixedHeight(5);
    column->addWidget(view.bar);

    auto* bottom = new QHBoxLayout;
    view.files = makeLabel(QString(), 10, QFont::Normal, QStringLiteral("#8A8A8A"));
    view.files->setObjectName(QStringLiteral("taskFiles"));
    view.size = makeLabel(QString(), 10, QFont::Normal, QStringLiteral("#8A8A8A"));
    view.size->setObjectName(QStringLiteral("taskSize"));
    view.size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(view.files);
    bottom->addStretch(1);
    bottom->addWidget(view.size);
    column->addLayout(bottom);

    view.detail = makeLabel(QString(), 10, QFont::Normal, QStringLiteral("#C5372C"));
    view.detail->setObjectName(QStringLiteral("taskDetail"));
    view.detail->setWordWrap(false);
    // Stays hidden, and takes no room, until the row has failed with an error text.
    view.detail->hide();
    column->addWidget(view.detail);
    row->addLayout(column, 1);
    return view;
}

void DownloadPage::updateRowView(RowView& view, const DownloadCenter::TaskRow& row)
{
    if (view.name->text() != row.title) {
        view.name->setText(row.title);
        view.name->setToolTip(row.title);
    }

    // Without a known size there is no share to compute: a finished task shows a full bar, any
    // other an empty one.
    int p = 0;
    if (row.totalBytes > 0)
        p = permille(row.doneBytes, row.totalBytes);
    else if (row.state == DownloadQueue::Finished)
        p = 1000;
    // Read here before the last block overwrites shownState. A bar taken over from another task
    // would otherwise glide from that task's value.
    if (view.shownState == -1)
        view.bar->setValueNow(p);
    else
        view.bar->setValueAnimated(p);

    setTextIfChanged(view.files, QStringLiteral("%1 / %2 文件").arg(row.done).arg(row.files));
    setTextIfChanged(view.size, QStringLiteral("%1 / %2").arg(formatBytes(row.doneBytes), formatBytes(row.totalBytes)));

    // The error is translated for display. The other branch hides the line again, which matters
    // when a retry succeeds or the card passes to another task.
    if (row.state == DownloadQueue::Failed && !row.error.isEmpty()) {
        const QString reason = transferErrorText(row.error);
        setTextIfChanged(view.detail, QStringLiteral("失败原因：%1").arg(reason));
        setToolTipIfChanged(view.detail, reason);
        view.detail->show();
    } else {
        view.detail->hide();
    }

    // Text and colours depend on the state alone, so progress updates within one state skip the
    // restyling. Storing the state also clears the -1 mark, and from the next update on the bar
    // glides.
    if (row.state != view.shownState) {
        view.shownState = row.state;
        const StateLook look = stateLook(row.state);
        setTextIfChanged(view.state, look.text);
        setLabelColor(view.state, look.colour);
        const QString dotStyle = QStringLiteral("background:%1;").arg(look.colour);
        if (view.dot->styleSheet() != dotStyle)
            view.dot->setStyleSheet(dotStyle);
    }
}
