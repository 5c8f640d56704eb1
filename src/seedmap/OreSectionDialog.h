#pragma once

#include "kit/ToolDialog.h"
#include "seedmap/OreSection.h"

#include <QFutureWatcher>

#include <atomic>
#include <memory>

class Card;
class QLabel;
class QScrollArea;
class QSlider;
class QTimer;
class VokComboBox;

// A vertical cut 640 blocks wide through a seed's underground at one Z, with
// its ores and veins: a Z slider and a display zoom move and enlarge it, and a
// click copies the teleport command to the block under the pointer. The cut
// is computed on the global pool, one task at a time; changes made meanwhile
// collapse into one follow-up task. A version whose world data is missing
// shows the data panel until the data is ready.
class OreSectionDialog : public ToolDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(OreSectionDialog)

public:
    OreSectionDialog(quint64 seed, int mc, int dim, int centreX, int sliceZ, QWidget* parent);
    // Tells a running section to stop; its result is dropped with the watcher.
    ~OreSectionDialog() override;

    QLabel* imageLabel() const { return m_imageLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QSlider* zSlider() const { return m_zSlider; }
    VokComboBox* zoomBox() const { return m_zoomBox; }
    Card* legendCard() const { return m_legendCard; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    // The world-data panel's frame while the dialog waits for its data; null otherwise.
    QWidget* dataWait() const { return m_dataWait; }
    // The debounce of slider and zoom changes (120 ms).
    QTimer* renderTimer() const { return m_renderTimer; }

signals:
    // A section task started for the cut at z.
    void renderStarted(int z);
    // A picture of the cut at z is on screen.
    void sectionShown(int z);

public slots:
    // Starts a section task for the current slice, or marks a follow-up when one runs.
    void startRender();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void buildUi();
    void buildLegend();
    void showSection();
    void copyTeleportCommand(const QPoint& pointer);
    void waitForData();
    void dataFinished(const QString& release);

    quint64 m_seed;
    int m_mc;
    int m_dim;
    int m_centreX;
    int m_sliceZ;
    QScrollArea* m_scrollArea = nullptr;
    QLabel* m_imageLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QSlider* m_zSlider = nullptr;
    VokComboBox* m_zoomBox = nullptr;
    Card* m_legendCard = nullptr;
    QTimer* m_renderTimer = nullptr;
    QFutureWatcher<SeedMap::SectionResult>* m_watcher = nullptr;
    bool m_pending = false;
    int m_requestedZ = 0;
    int m_shownX0 = 0;
    int m_shownZ = 0;
    int m_shownTop = 320;
    int m_shownHScale = 1;
    int m_shownVScale = 1;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_pixmapWidth = 0;
    int m_pixmapHeight = 0;
    // The running task's stop flag, shared with it so it outlives the dialog.
    std::shared_ptr<std::atomic<bool>> m_stop;
    QWidget* m_dataWait = nullptr;
};
