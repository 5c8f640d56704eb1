#pragma once

#include "kit/ToolDialog.h"
#include "seedmap/MapResult.h"

#include <QFutureWatcher>
#include <QList>

#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;
class VokButton;
class VokComboBox;
class WorldgenData;
class WorldgenDataPanel;

// Lists the structures of one kind (or of every kind of the dimension) within a radius of a
// centre point of a seed, nearest first, each with its teleport command, its chest loot and a
// button that centres the seed map on it. The search runs on the global pool, one at a time.
class StructureFinderDialog : public ToolDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(StructureFinderDialog)

public:
    // What the finder asks of the rest of the launcher; an empty member takes the real one.
    struct Services
    {
        // The search, called on a pool thread (SeedMap::findStructures).
        std::function<QList<StructureHit>(quint64 seed, int mc, int dim, int type, int centreX, int centreZ,
                                          int radius, int maxCount, const std::atomic<bool>* stop)>
            search;
        // The release data service whose panel shows while the version's data is missing.
        WorldgenData* data = nullptr;
        // Starts making the version's data (WorldgenData::ensure).
        std::function<void(int mc)> prepare;
    };

    StructureFinderDialog(quint64 seed, int mc, int dim, int centreX, int centreZ, QWidget* parent);
    StructureFinderDialog(quint64 seed, int mc, int dim, int centreX, int centreZ, QWidget* parent,
                          Services services);
    // Stops a search still running; its result is dropped.
    ~StructureFinderDialog() override;

    // Starts a search with the current kind and radius; nothing while one runs, while the
    // version's data is missing or once the dialog was closed.
    void doFind();

    VokComboBox* typeBox() const { return m_typeBox; }
    QSpinBox* radiusBox() const { return m_radiusBox; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QVBoxLayout* listLayout() const { return m_listLayout; }
    VokButton* findButton() const { return m_findButton; }
    QFutureWatcher<QList<StructureHit>>* watcher() const { return m_watcher; }
    // The release data panel, shown while the data is being made; null once the data is ready.
    WorldgenDataPanel* dataPanel() const { return m_dataPanel; }

signals:
    // A hit's "居中" was pressed: the seed map centres on (x, z).
    void goTo(int x, int z);

private:
    void buildUi();
    void fillTypes();
    void waitForData();
    void dataBuilt(const QString& release, bool ok);
    void showResults();
    void clearRows();
    void insertRow(QWidget* row);
    QWidget* makeRow(const StructureHit& hit);
    void copyTeleport(const StructureHit& hit);
    void openLoot(const StructureHit& hit);
    void stopSearch();

    quint64 m_seed;
    int m_mc;
    int m_dim;
    int m_centreX;
    int m_centreZ;
    Services m_services;

    VokComboBox* m_typeBox = nullptr;
    QSpinBox* m_radiusBox = nullptr;
    QLabel* m_statusLabel = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_listWidget = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    VokButton* m_findButton = nullptr;
    QFutureWatcher<QList<StructureHit>>* m_watcher = nullptr;
    WorldgenDataPanel* m_dataPanel = nullptr;
    QVBoxLayout* m_cardLayout = nullptr;

    // The running search's stop flag, shared with its task.
    std::shared_ptr<std::atomic<bool>> m_stop;
    // Set when the dialog is closed: nothing is searched or listed after that.
    bool m_closed = false;
};

// The look of a result row's small buttons: fixed width, pointing hand, light rounded fill.
void styleRowButton(QPushButton* button, int width);
