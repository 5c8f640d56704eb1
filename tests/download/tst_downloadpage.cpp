// The download page over a centre whose queues the test drives by hand:
// title line, buttons, progress, the activity line, row order and reuse,
// and that frequent refreshes leave unchanged labels alone.
#include "download/DownloadCenter.h"
#include "download/DownloadPage.h"
#include "download/DownloadQueue.h"
#include "download/SpeedGraph.h"
#include "kit/SmoothBar.h"
#include "kit/Theme.h"
#include "kit/VokButton.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A queue that is never started: the test emits its signals. Each URL is one job of 100 bytes.
std::unique_ptr<DownloadQueue> fakeQueue(const QString& title, const QStringList& hosts)
{
    // One job per entry. A host may appear several times, since the index keeps the URLs and paths
    // apart.
    auto queue = std::make_unique<DownloadQueue>();
    queue->title = title;
    for (int i = 0; i < hosts.size(); ++i) {
        DownloadJob job;
        job.url = QUrl(QStringLiteral("https://%1/f%2").arg(hosts[i]).arg(i));
        job.dest = QStringLiteral("/tmp/none/%1/f%2").arg(title).arg(i);
        job.size = 100;
        queue->add(job);
    }
    return queue;
}

// For tests that do not care about hosts: a count of 3 repeats one host three times and gives 300
// bytes in all.
std::unique_ptr<DownloadQueue> fakeQueue(const QString& title, int files)
{
    QStringList hosts;
    for (int i = 0; i < files; ++i)
        hosts.append(QStringLiteral("files.example.net"));
    return fakeQueue(title, hosts);
}

// Sends the colour through the same theme mapping that the expected styles rely on, so the checks
// do not depend on the active theme. Callers compare with endsWith(), which lets other style rules
// stand before the colour.
QString colourStyle(const QString& colour)
{
    return QStringLiteral("color:%1;").arg(theme::mapTextColor(colour));
}

// Counts the restyles and tooltip writes that reach any widget of a page.
class WriteCounter : public QObject
{
public:
    explicit WriteCounter(QWidget& page)
    {
        // Only the descendants that exist now are watched. The page itself is not among them, and
        // neither are rows made later, so the counter has to be created after the refresh that
        // builds the rows.
        for (QWidget* widget : page.findChildren<QWidget*>())
            widget->installEventFilter(this);
    }
    // A widget that has had no write is not in the hash and gives 0.
    int count(QObject* object) const { return m_counts.value(object); }
    int total() const
    {
        int sum = 0;
        for (int n : m_counts)
            sum += n;
        return sum;
    }
    // Forgets the counts only; the filters stay installed, so counting goes on.
    void reset() { m_counts.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A plain setText() causes neither event, so a changed text is not counted.
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::ToolTipChange)
            ++m_counts[watched];
        // Returning false passes the event on, so the watched widgets behave as they would without
        // the counter.
        return false;
    }

private:
    // The pointers serve as keys only and are never dereferenced.
    QHash<QObject*, int> m_counts;
};

// The names are unscoped, so a plain Running is a scenario of this test, while the state of a file
// is written DownloadQueue::Running.
enum Scenario { Running, Finished, Failed, Cancelled };

} // namespace

// Lets a Scenario be stored in a test column and read back with QFETCH. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Scenario)

class DownloadPageTest : public QObject
{
    Q_OBJECT

private:
    qint64 m_now = 0;
    // Declared before the page, which is built on a reference to it: members are destroyed in
    // reverse order, so the page goes first.
    std::unique_ptr<DownloadCenter> m_center;
    std::unique_ptr<DownloadPage> m_page;

    // The titles of the shown rows, top to bottom as the layout holds them.
    QStringList shownTitles() const
    {
        QStringList titles;
        QVBoxLayout* layout = m_page->m_listLayout;
        for (int i = 0; i < layout->count(); ++i) {
            QWidget* card = layout->itemAt(i)->widget();
            // Layout items without a widget, such as a stretch, give null. isHidden() asks only
            // whether the card itself was hidden; isVisible() would also be false whenever a
            // parent is not shown.
            if (card && !card->isHidden())
                titles.append(card->findChild<QLabel*>(QStringLiteral("taskName"))->text());
        }
        return titles;
    }

    // Tests keep the returned card and compare it after later refreshes to see whether a row was
    // reused. Null means that no current row has this title.
    QFrame* cardOf(const QString& title) const
    {
        for (const DownloadPage::RowView& view : m_page->m_rowViews) {
            if (view.title == title)
                return view.card;
        }
        return nullptr;
    }

    // The pointer leads into the page's own list, which a refresh may change, so fetch it again
    // after every refresh(). The tests use the result without a null check and so must ask only
    // for titles that are listed.
    const DownloadPage::RowView* viewOf(const QString& title) const
    {
        for (const DownloadPage::RowView& view : m_page->m_rowViews) {
            if (view.title == title)
                return &view;
        }
        return nullptr;
    }

    int rowCardCount() const
    {
        // Counts by object name among all descendants, so hidden cards kept for reuse are
        // included. This is what shows whether a row was built anew or taken from the spare ones.
        return m_page->m_listWidget->findChildren<QFrame*>(QStringLiteral("subcard")).size();
    }

    // Ends the current batch and moves the clock past the window in which a new queue would join it.
    void startNewBatchWindow() { m_now += 10000; }

private slots:
    void init()
    {
        // The member survives from one test to the next, so the clock is set back each time.
        m_now = 1000;
        m_center = std::make_unique<DownloadCenter>();
        m_center->setClock([this] { return m_now; });
        m_center->setFinishDelayMs(0);
        m_page = std::make_unique<DownloadPage>(*m_center, nullptr);
        // The tests call refresh() several times in quick succession and check the rows after each
        // call, so rebuilding must not be held back by an interval.
        m_page->setRowRebuildIntervalMs(0);
        m_page->resize(900, 640);
        // Shown (off screen) so that its widgets are polished and style changes reach them.
        m_page->setAttribute(Qt::WA_DontShowOnScreen);
        // Has to come after the attribute above, which takes effect only if it is set before the
        // widget is shown.
        m_page->show();
    }

    // The page holds a reference to the centre, so it must be destroyed first.
    void cleanup()
    {
        m_page.reset();
        m_center.reset();
    }

    // The rows sit on both sides of each change of unit, 59 / 60 and 3599 / 3600. From one hour on
    // the seconds are dropped: 3725 is 1 h 2 min 5 s and shows 1 时 2 分. There is no unit for days,
    // so 90061 gives 25 hours.
    void formatDuration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // The centre returns -1 when it has no estimate.
        QTest::newRow("unknown") << qint64(-1) << QStringLiteral("--");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("不到 1 秒");
        QTest::newRow("one second") << qint64(1) << QStringLiteral("1 秒");
        QTest::newRow("last seconds") << qint64(59) << QStringLiteral("59 秒");
        QTest::newRow("one minute") << qint64(60) << QStringLiteral("1 分 0 秒");
        QTest::newRow("minute and second") << qint64(61) << QStringLiteral("1 分 1 秒");
        QTest::newRow("last minutes") << qint64(3599) << QStringLiteral("59 分 59 秒");
        QTest::newRow("one hour") << qint64(3600) << QStringLiteral("1 时 0 分");
        QTest::newRow("seconds dropped") << qint64(3725) << QStringLiteral("1 时 2 分");
        QTest::newRow("a day") << qint64(90061) << QStringLiteral("25 时 1 分");
    }

    void formatDuration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // The leading :: is needed because the test slot of the same name hides the free function
        // inside the class.
        QCOMPARE(::formatDuration(seconds), text);
    }

    void emptyCentreShowsIdle()
    {
        m_page->refresh();
        QCOMPARE(m_page->m_titleLabel->text(), QStringLiteral("空闲"));
        QVERIFY(m_page->m_titleLabel->styleSheet().endsWith(colourStyle(QStringLiteral("#77849B"))));
        // Index 0 is the side of the stack shown without rows; with rows it is 1.
        QCOMPARE(m_page->m_listStack->currentIndex(), 0);
        QVERIFY(m_page->m_progressBar->isHidden());
        QVERIFY(m_page->m_bytesLabel->isHidden());
        QVERIFY(m_page->m_speedLabel->isHidden());
        QVERIFY(m_page->m_etaLabel->isHidden());
        QVERIFY(m_page->m_clearButton->isEnabled() == false);
    }

    // The last three columns say whether the cancel, retry and clear buttons are enabled. Qt Test
    // calls this function before init(), so it may use only what needs no page, such as the theme.
    void titleLineAndButtons_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("clear");
        const QString accent = theme::accent().name();
        QTest::newRow("running") << Running << QStringLiteral("安装 1.21") << QStringLiteral("#16202E") << true
                                 << false << false;
        QTest::newRow("finished") << Finished << QStringLiteral("已完成") << accent << false << false << true;
        QTest::newRow("failed") << Failed << QStringLiteral("已完成 · 2 个失败") << QStringLiteral("#C5372C") << false
                                << true << true;
        QTest::newRow("cancelled") << Cancelled << QStringLiteral("已取消 · 2 个未完成") << QStringLiteral("#9A6400")
                                   << false << true << true;
    }

    void titleLineAndButtons()
    {
        QFETCH(Scenario, scenario);
        QFETCH(QString, title);
        QFETCH(QString, colour);
        QFETCH(bool, cancel);
        QFETCH(bool, retry);
        QFETCH(bool, clear);

        // Each scenario begins with the same running batch, and the title is checked there first.
        // The end states are thus reached by an update of a page already filled, not by a first
        // fill.
        auto queue = fakeQueue(QStringLiteral("安装 1.21"), 3);
        m_center->track(queue.get());
        emit queue->taskChanged(0, 40, DownloadQueue::Running, QString());
        m_page->refresh();
        QCOMPARE(m_page->m_titleLabel->text(), QStringLiteral("安装 1.21"));

        switch (scenario) {
        case Running:
            break;
        case Finished:
            // Every file is reported before the queue's finished signal; a file left open would
            // count as failed.
            for (int i = 0; i < 3; ++i)
                emit queue->taskChanged(i, 100, DownloadQueue::Finished, QString());
            emit queue->finished(0);
            break;
        // One file done and two failed, so the retry button has something to work on and the title
        // counts 2.
        case Failed:
            emit queue->taskChanged(0, 100, DownloadQueue::Finished, QString());
            emit queue->taskChanged(1, 0, DownloadQueue::Failed, QStringLiteral("HTTP 404"));
            emit queue->taskChanged(2, 0, DownloadQueue::Failed, QStringLiteral("HTTP 404"));
            emit queue->finished(2);
            break;
        case Cancelled:
            // The cancel comes before the signals of the files. Apart from the error text they are
            // the same as in the Failed case, so it is the cancelled centre that leads to the
            // other title and colour.
            m_center->cancelAll();
            emit queue->taskChanged(0, 100, DownloadQueue::Finished, QString());
            emit queue->taskChanged(1, 0, DownloadQueue::Failed, QStringLiteral("已取消"));
            emit queue->taskChanged(2, 0, DownloadQueue::Failed, QStringLiteral("已取消"));
            emit queue->finished(2);
            break;
        }
        m_page->refresh();

        QCOMPARE(m_page->m_titleLabel->text(), title);
        QVERIFY(m_page->m_titleLabel->styleSheet().endsWith(colourStyle(colour)));
        QCOMPARE(m_page->m_cancelButton->isEnabled(), cancel);
        QCOMPARE(m_page->m_retryButton->isEnabled(), retry);
        QCOMPARE(m_page->m_clearButton->isEnabled(), clear);
        const bool failures = scenario == Failed || scenario == Cancelled;
        // The failure label has the same words for failed and cancelled batches; only the title
        // tells them apart.
        QCOMPARE(m_page->m_failedLabel->text(), failures ? QStringLiteral("失败 2 个文件") : QString());
        QCOMPARE(m_page->m_failedLabel->isHidden(), !failures);
        if (scenario == Finished) {
            QCOMPARE(m_page->m_speedLabel->text(), QString()); // the title says it once
            QVERIFY(m_page->m_etaLabel->isHidden());
        } else {
            // Holds for the running batch as well as for the failed and cancelled ones.
            QVERIFY(!m_page->m_etaLabel->isHidden());
        }
    }

    void labelsAreWrittenOnlyWhenTheyChange()
    {
        auto queue = fakeQueue(QStringLiteral("安装 1.21"), 2);
        m_center->track(queue.get());
        emit queue->taskChanged(0, 10, DownloadQueue::Running, QString());
        // The first refresh fills everything and builds the row. Only then is the counter
        // installed, so these first writes are not counted.
        m_page->refresh();

        WriteCounter writes(*m_page);
        m_page->refresh();
        m_page->refresh();
        // Nothing changed in the centre, so neither a style nor a tooltip may be written on any
        // watched widget.
        QCOMPARE(writes.total(), 0);

        emit queue->taskChanged(0, 60, DownloadQueue::Running, QString());
        emit queue->taskChanged(1, 30, DownloadQueue::Running, QString());
        m_page->refresh();
        // The progress grew, but title and speed keep their style, so they must not be restyled.
        // The bytes label does follow: 60 + 30 = 90 of 200.
        QCOMPARE(writes.count(m_page->m_titleLabel), 0);
        QCOMPARE(writes.count(m_page->m_speedLabel), 0);
        QCOMPARE(m_page->m_bytesLabel->text(), QStringLiteral("已下载 90 B / 200 B"));

        emit queue->taskChanged(0, 100, DownloadQueue::Finished, QString());
        emit queue->taskChanged(1, 100, DownloadQueue::Finished, QString());
        emit queue->finished(0);
        m_page->refresh();
        // The colour changes from that of a running batch to that of a finished one, which costs
        // exactly one restyle.
        QCOMPARE(writes.count(m_page->m_titleLabel), 1);
        QCOMPARE(m_page->m_titleLabel->text(), QStringLiteral("已完成"));

        // Starts again from zero to show that the finished state is as quiet as the running one.
        writes.reset();
        m_page->refresh();
        m_page->refresh();
        QCOMPARE(writes.total(), 0);
    }

    void progressNeverGoesBackWithinABatch()
    {
        auto first = fakeQueue(QStringLiteral("安装 1.21"), 10);
        m_center->track(first.get());
        emit first->taskChanged(0, 100, DownloadQueue::Running, QString());
        emit first->taskChanged(1, 100, DownloadQueue::Running, QString());
        m_page->refresh();
        // Two files of 100 bytes out of 1000.
        QCOMPARE(m_page->m_progressBar->targetFraction(), 0.2);

        // A retried file starts over: the sum drops, the bar holds.
        emit first->taskChanged(1, 0, DownloadQueue::Running, QString());
        m_page->refresh();
        // The centre itself reports the drop to 100 bytes; it is the page that holds the higher
        // value. A plain quotient would move the bar back to 0.1.
        QCOMPARE(m_center->doneBytes(), qint64(100));
        QCOMPARE(m_page->m_progressBar->targetFraction(), 0.2);
        // The page keeps the highest progress in thousandths, so 0.2 is 200.
        QCOMPARE(m_page->m_lastProgress, 200);

        for (int i = 0; i < 10; ++i)
            emit first->taskChanged(i, 100, DownloadQueue::Finished, QString());
        emit first->finished(0);
        m_page->refresh();
        QCOMPARE(m_page->m_progressBar->targetFraction(), 1.0);

        const int firstBatch = m_center->batchId();
        // Moves the clock 10 s on, so the next queue starts a batch instead of adding to the
        // finished one.
        startNewBatchWindow();
        auto second = fakeQueue(QStringLiteral("下载模组"), 10);
        m_center->track(second.get());
        m_page->refresh();
        QVERIFY(m_center->batchId() != firstBatch);
        // The held value belongs to one batch only. If it stayed at 1000, the bar of the new batch
        // would remain full.
        QCOMPARE(m_page->m_lastProgress, 0);
        QCOMPARE(m_page->m_progressBar->shownFraction(), 0.0);
        // The bar jumps to 0 at once; a glide would show the progress running backwards.
        QVERIFY(!m_page->m_progressBar->isGliding());

        emit second->taskChanged(0, 50, DownloadQueue::Running, QString());
        m_page->refresh();
        // 50 of 1000 bytes are 50 thousandths.
        QCOMPARE(m_page->m_lastProgress, 50);
        QCOMPARE(m_page->m_progressBar->targetFraction(), 0.05);
    }

    void activityLineNamesTheHosts()
    {
        auto queue = fakeQueue(QStringLiteral("安装 1.21"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        m_center->track(queue.get());
        m_page->refresh();
        // No file is running yet, so there is no host to name. The separator is a middle dot
        // between two ideographic spaces, which a search for plain spaces would miss.
        QVERIFY(m_page->m_activityLabel->text().endsWith(QStringLiteral("　·　准备中")));

        for (int i = 0; i < 3; ++i)
            emit queue->taskChanged(i, 10, DownloadQueue::Running, QString());
        m_page->refresh();
        // The line names the first two hosts and counts the rest, so a, b and c become "a、b +1";
        // the tooltip lists all three. The thread limit is read from the centre, so this test does
        // not fix its value.
        const QString expected = QStringLiteral("并发 %1　·　活跃 3 个文件　·　当前源 a、b +1").arg(m_center->maxThreads());
        QCOMPARE(m_page->m_activityLabel->text(), expected);
        QCOMPARE(m_page->m_activityLabel->toolTip(), QStringLiteral("a\nb\nc"));
    }

    void rowsAreOrderedActiveFirstThenByStateAndTitle()
    {
        auto b = fakeQueue(QStringLiteral("B"), 1);
        auto a = fakeQueue(QStringLiteral("A"), 1);
        auto c = fakeQueue(QStringLiteral("C"), 1);
        // Tracked in the order B, A, C, which differs from the expected order, so the page cannot
        // pass by merely keeping the order of arrival.
        m_center->track(b.get());
        m_center->track(a.get());
        m_center->track(c.get());
        emit b->taskChanged(0, 30, DownloadQueue::Running, QString());
        emit a->taskChanged(0, 100, DownloadQueue::Finished, QString());
        emit a->finished(0);
        emit c->taskChanged(0, 0, DownloadQueue::Failed, QStringLiteral("HTTP 404"));
        emit c->finished(1);
        m_page->refresh();
        // B is active and comes first. Of the ended ones, the failed C stands before the finished
        // A although A is first by title.
        QCOMPARE(shownTitles(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
        QCOMPARE(m_page->m_listStack->currentIndex(), 1);
        QCOMPARE(viewOf(QStringLiteral("A"))->state->text(), QStringLiteral("已完成"));
        QVERIFY(viewOf(QStringLiteral("C"))->state->styleSheet().endsWith(colourStyle(QStringLiteral("#C5372C"))));
        QCOMPARE(viewOf(QStringLiteral("B"))->files->text(), QStringLiteral("0 / 1 文件"));

        // Kept across the change of state below, to show that the row is updated and not replaced.
        QFrame* const cardB = cardOf(QStringLiteral("B"));
        emit b->taskChanged(0, 30, DownloadQueue::Failed, QStringLiteral("HTTP 500"));
        emit b->finished(1);
        m_page->refresh();
        // The order is the same but for another reason: B and C have both failed now, and the
        // title decides between them.
        QCOMPARE(shownTitles(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
        const DownloadPage::RowView* viewB = viewOf(QStringLiteral("B"));
        QCOMPARE(viewB->card, cardB);
        QCOMPARE(viewB->state->text(), QStringLiteral("失败"));
        QVERIFY(viewB->state->styleSheet().endsWith(colourStyle(QStringLiteral("#C5372C"))));
        // The raw text HTTP 500 is turned into a sentence, with the code kept in brackets.
        QCOMPARE(viewB->detail->text(),
                 QStringLiteral("失败原因：服务器出错，请稍后再试（HTTP 500）")); // in the player's words
        QVERIFY(!viewB->detail->isHidden());
    }

    void rowViewsAreReusedByTitleAndAcrossBatches()
    {
        auto x = fakeQueue(QStringLiteral("X"), 2);
        auto y = fakeQueue(QStringLiteral("Y"), 2);
        m_center->track(x.get());
        m_center->track(y.get());
        emit x->taskChanged(0, 10, DownloadQueue::Running, QString());
        m_page->refresh();
        QFrame* const cardX = cardOf(QStringLiteral("X"));
        QFrame* const cardY = cardOf(QStringLiteral("Y"));
        QVERIFY(cardX && cardY && cardX != cardY);

        // Only Y changes, and each time the page refreshes. Both cards must stay the same objects,
        // and no third one may appear.
        for (int i = 0; i < 5; ++i) {
            emit y->taskChanged(0, 10 + i, DownloadQueue::Running, QString());
            m_page->refresh();
        }
        QCOMPARE(cardOf(QStringLiteral("X")), cardX);
        QCOMPARE(cardOf(QStringLiteral("Y")), cardY);
        QCOMPARE(rowCardCount(), 2);

        // The queues are destroyed first, so that clearRecords() meets only ended groups.
        x.reset();
        y.reset();
        m_center->clearRecords();
        m_page->refresh();
        QCOMPARE(m_page->m_listStack->currentIndex(), 0);
        QVERIFY(m_page->m_rowViews.isEmpty());
        // The rows are gone from the list, but their two views are kept for later use.
        QCOMPARE(m_page->m_spareViews.size(), 2);

        startNewBatchWindow();
        auto z = fakeQueue(QStringLiteral("Z"), 1);
        m_center->track(z.get());
        m_page->refresh();
        QCOMPARE(shownTitles(), QStringList{QStringLiteral("Z")});
        // Z takes one of the two spare cards. Building a new one would make this 3.
        QCOMPARE(rowCardCount(), 2);
        // Which of the spare cards is taken is left open.
        QVERIFY(cardOf(QStringLiteral("Z")) == cardX || cardOf(QStringLiteral("Z")) == cardY);
        // A reused card must not show its former group: the name is Z, and the count is out of 1
        // file, where X and Y had 2.
        QCOMPARE(viewOf(QStringLiteral("Z"))->name->text(), QStringLiteral("Z"));
        QCOMPARE(viewOf(QStringLiteral("Z"))->files->text(), QStringLiteral("0 / 1 文件"));
    }

    void rowWithoutSizeFillsWhenDone()
    {
        auto queue = std::make_unique<DownloadQueue>();
        queue->title = QStringLiteral("无大小");
        DownloadJob job;
        job.url = QUrl(QStringLiteral("https://files.example.net/x"));
        job.dest = QStringLiteral("/tmp/none/x");
        // The size is left unset, so there is no total to divide by. The bar has to stay at 0
        // while the file runs and become full from the finished state alone.
        queue->add(job);
        m_center->track(queue.get());
        emit queue->taskChanged(0, 0, DownloadQueue::Running, QString());
        m_page->refresh();
        QCOMPARE(viewOf(QStringLiteral("无大小"))->bar->targetFraction(), 0.0);
        emit queue->taskChanged(0, 0, DownloadQueue::Finished, QString());
        emit queue->finished(0);
        m_page->refresh();
        QCOMPARE(viewOf(QStringLiteral("无大小"))->bar->targetFraction(), 1.0);
    }

    void graphKeepsTheLastNinetySamples()
    {
        SpeedGraph graph;
        for (int i = 1; i <= 100; ++i)
            graph.addSample(i);
        QCOMPARE(graph.samples().size(), 90);
        // Of the samples 1 to 100 the oldest ten are dropped, so 11 is the first one left.
        QCOMPARE(graph.samples().first(), qint64(11));
        QCOMPARE(graph.samples().last(), qint64(100));
    }

    void idleGraphDrawsOnlyTheMiddleLine()
    {
        SpeedGraph graph;
        graph.resize(190, 34);
        for (int i = 0; i < 10; ++i)
            graph.addSample(0);
        QImage image(graph.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        // The empty flags leave out the window background and child widgets, so any pixel that is
        // not white was painted by the graph itself. The graph need not be shown for this.
        graph.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        // The line lies on a pixel boundary: antialiasing spreads it over the two rows around it.
        const int middle = int((34 - 4) * 0.5 + 2);
        for (int y = 0; y < image.height(); ++y) {
            bool ink = false;
            // The scan of a row stops at its first inked pixel; one is enough to decide.
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = image.pixel(x, y) != qRgb(255, 255, 255);
            if (y == middle - 1 || y == middle)
                QVERIFY(ink);
            else
                QVERIFY2(!ink, qPrintable(QStringLiteral("ink on row %1").arg(y)));
        }
    }

    void speedShowsWhileActiveAndGraphSamplesIt()
    {
        auto queue = fakeQueue(QStringLiteral("安装 1.21"), 10);
        m_center->track(queue.get());
        m_page->refresh();
        // The batch is active but has no speed yet, so the label shows a dash in grey instead of a
        // zero.
        QCOMPARE(m_page->m_speedLabel->text(), QStringLiteral("速度 —"));
        QVERIFY(m_page->m_speedLabel->styleSheet().endsWith(colourStyle(QStringLiteral("#8A8A8A"))));

        emit queue->taskChanged(0, 50, DownloadQueue::Running, QString());
        m_now += 500;
        // The centre has to sample first, because the page takes the speed from it. 50 bytes in
        // 500 ms make 100 B/s.
        m_center->sampleSpeed();
        m_page->sampleSpeed();
        QCOMPARE(m_page->m_speedLabel->text(), QStringLiteral("速度 100 B/s"));
        QVERIFY(m_page->m_speedLabel->styleSheet().endsWith(colourStyle(theme::accent().name())));
        // 950 of the 1000 bytes are left, and 950 / 100 is cut down to 9.
        QCOMPARE(m_page->m_etaLabel->text(), QStringLiteral("剩余 9 秒"));
        // Only sampleSpeed() feeds the graph; the refresh() before it added nothing.
        QCOMPARE(m_page->m_graph->samples(), QList<qint64>{100});

        m_center->cancelAll();
        emit queue->finished(9);
        m_page->sampleSpeed();
        // After the end the graph gets a 0 rather than the last speed, so the curve falls, and the
        // label goes back to the grey dash.
        QCOMPARE(m_page->m_graph->samples(), (QList<qint64>{100, 0}));
        QCOMPARE(m_page->m_speedLabel->text(), QStringLiteral("速度 —"));
        QVERIFY(m_page->m_speedLabel->styleSheet().endsWith(colourStyle(QStringLiteral("#8A8A8A"))));
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(DownloadPageTest)
#include "tst_downloadpage.moc"
