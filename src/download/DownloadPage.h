#pragma once

#include "download/DownloadCenter.h"

#include <QElapsedTimer>
#include <QString>
#include <QVector>
#include <QWidget>

class QFrame;
class QLabel;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class SmoothBar;
class SpeedGraph;
class VokButton;

// A remaining time for display: "--" below 0, "不到 1 秒", "%1 秒", "%1 分 %2 秒", "%1 时 %2 分".
QString formatDuration(qint64 seconds);

// The page "下载管理": a live view of the download centre with a summary card for
// the current batch and one reused row per task title. It only reads the centre
// and calls its clear, retry and cancel actions.
class DownloadPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(DownloadPage)

public:
    // The widgets of one task row; `title` is the row it shows, `shownState` -1 until styled.
    struct RowView
    {
        QFrame* card = nullptr;
        QWidget* dot = nullptr;
        QLabel* name = nullptr;
        QLabel* state = nullptr;
        SmoothBar* bar = nullptr;
        QLabel* files = nullptr;
        QLabel* size = nullptr;
        QLabel* detail = nullptr;
        QString title;
        int shownState = -1;
    };

    // A page over the process-wide centre.
    explicit DownloadPage(QWidget* parent);
    // A page over a given centre (tests and tools).
    DownloadPage(DownloadCenter& center, QWidget* parent);

    // Rewrites every text, colour, visibility and enabled state from the centre.
    void refresh();

    // Interval of the speed-graph samples (500 ms).
    void setSampleIntervalMs(int ms);
    // Least time between two row rebuilds while work runs (180 ms); 0 rebuilds on every refresh.
    void setRowRebuildIntervalMs(int ms) { m_rowRebuildMs = ms; }

    // The rows in display order: active first, then failed, done, running, then by title.
    static QVector<DownloadCenter::TaskRow> sortedRows(QVector<DownloadCenter::TaskRow> rows);

private:
    friend class DownloadPageTest;

    void buildUi();
    QWidget* buildSummaryCard();
    QWidget* buildListCard();
    QWidget* buildEmptyState();
    void sampleSpeed();
    void openDownloadFolder();
    void applyTitle(const QString& text, const QString& colour);
    void applyActivity(bool active, const QString& status);
    void applyProgress(bool active, qint64 done, qint64 total, bool hasRows, bool* complete);
    void rebuildRows();
    RowView createRowView();
    void updateRowView(RowView& view, const DownloadCenter::TaskRow& row);
    void takeOutTrailingStretch();

    DownloadCenter& m_center;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_countsLabel = nullptr;
    QLabel* m_bytesLabel = nullptr;
    QLabel* m_speedLabel = nullptr;
    QLabel* m_etaLabel = nullptr;
    QLabel* m_failedLabel = nullptr;
    QLabel* m_listCountLabel = nullptr;
    QLabel* m_activityLabel = nullptr;
    SpeedGraph* m_graph = nullptr;
    QTimer* m_sampleTimer = nullptr;
    SmoothBar* m_progressBar = nullptr;
    VokButton* m_cancelButton = nullptr;
    VokButton* m_retryButton = nullptr;
    VokButton* m_clearButton = nullptr;
    QStackedWidget* m_listStack = nullptr;
    QWidget* m_listWidget = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    bool m_refreshing = false;
    int m_lastProgress = 0;
    int m_lastBatch = -1;
    bool m_speedIdle = false;
    QString m_titleColor;
    QElapsedTimer m_rowsClock;
    int m_rowRebuildMs = 180;
    QVector<RowView> m_rowViews;
    QVector<RowView> m_spareViews;
};
