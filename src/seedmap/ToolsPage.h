#pragma once

#include "app/Config.h"
#include "kit/ElidedLabel.h"
#include "seedmap/MapResult.h"
#include "seedmap/PointSamplers.h"
#include "seedmap/RenderPlan.h"
#include "seedmap/TileCache.h"

#include <QFutureWatcher>
#include <QList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class MapCanvas;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class VokButton;
class VokComboBox;
class WorldgenData;
class WorldgenDataPanel;

// The seed map page: a seed, a version and a dimension explored as a biome
// map with relief and structure markers. The page keeps the view (seed,
// version, dimension, centre, scale), renders it on the global pool one task at
// a time, feeds the tiles to the canvas as they come and lists the structures
// in view. While a release's world data is missing the map card shows its
// preparation instead of the canvas. GUI thread only, except the render task.
//
// Neighbouring screens (the structure finder) read the view and move it, so
// the view's state and the widgets are public under the names the page uses.
class ToolsPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ToolsPage)

public:
    // The renderer behind the render task: called on a pool thread with copies only.
    using Renderer = std::function<MapResult(const SeedMap::RenderRequest& request, const SeedMap::TileCallback& onTile,
                                             const QHash<QString, QImage>* cache, const std::atomic<bool>* stop)>;

    explicit ToolsPage(QWidget* parent = nullptr);
    // The same page over another world-data service (tests).
    ToolsPage(WorldgenData& data, QWidget* parent);
    // Stops the running render and waits for it.
    ~ToolsPage() override;

    // Asks for a new mark's name, as msg::getText does (tests answer it directly).
    using NameAsker = std::function<QString(QWidget* parent, const QString& title, const QString& prompt,
                                            const QString& initial, bool* ok)>;
    // The surface heights behind a mark's teleport command, as SeedMap::sampleHeights gives them.
    using HeightSource = std::function<bool(quint64 seed, int mc, int dim, int x, int z, int n,
                                            QVector<float>* heights, QVector<int>* biomes)>;

    // Replaces the renderer of later renders (tests hold a render with it).
    void setRenderer(Renderer renderer) { m_renderer = std::move(renderer); }
    void setNameAsker(NameAsker asker) { m_askName = std::move(asker); }
    void setHeightSource(HeightSource source) { m_heights = std::move(source); }
    // Whether a render task is running.
    bool isRendering() const;

    // Moves the view centre to (x, z), keeping the scale, and renders there (the finder's jump).
    void jumpTo(int x, int z);
    // "定位": moves the view to the typed X / Z and names the biome there.
    void lookUpCoordinates();
    // Shows one structure in the info card and selects it on the map; with recentre the view jumps there.
    void selectStructure(const StructureHit& hit, bool recentre);

    // Copies of the marks of this seed and dimension, in their stored order.
    QList<MapMark> marksForView() const;
    // The position in the settings' marks of the n-th mark of seed and dim, or −1.
    int markIndex(quint64 seed, int dim, int n) const;
    // Writes the settings and rebuilds the marks; says so in a toast when nothing could be written.
    bool saveMarks();

    // Controls
    QLineEdit* seedEdit = nullptr;
    QLineEdit* xEdit = nullptr;
    QLineEdit* zEdit = nullptr;
    VokComboBox* versionCombo = nullptr;
    QLabel* statusLabel = nullptr;
    QList<VokButton*> dimButtons; // overworld, nether, end
    VokButton* flyButton = nullptr;
    VokButton* finderButton = nullptr;
    VokButton* locateButton = nullptr;
    VokButton* regenButton = nullptr;
    VokButton* reliefButton = nullptr;
    VokButton* showAllButton = nullptr;
    VokButton* addMarkButton = nullptr;

    // The map card: the canvas, or the world-data panel while the release's data is missing.
    QStackedWidget* mapStack = nullptr;
    MapCanvas* canvas = nullptr;
    WorldgenDataPanel* dataPanel = nullptr;
    ElidedLabel* hintLabel = nullptr;
    QLabel* infoLabel = nullptr;
    QVBoxLayout* structList = nullptr; // rows of "视野内结构", ending in a stretch that stays
    QVBoxLayout* marksList = nullptr;  // rows of "我的标记", ending in a stretch that stays
    QScrollArea* marksScroll = nullptr;
    QLabel* marksEmptyLabel = nullptr; // shown instead of the rows while there is no mark

    QTimer* renderTimer = nullptr;  // 90 ms render debounce
    QTimer* seedTimer = nullptr;    // 260 ms typing debounce
    QTimer* loadingTimer = nullptr; // 140 ms before the busy row
    QTimer* hoverTimer = nullptr;   // 120 ms after the last pointer move: the biome under it

    // The view
    std::unique_ptr<SeedMap::BiomeSampler> sampler;
    int dim = 0;
    int mc = 28;
    quint64 seed = 0;
    int centreX = 0;
    int centreZ = 0;
    int scale = 4;
    int cursorX = 0; // last hovered or looked-up point
    int cursorZ = 0;
    int hoverX = 0; // last hovered point, for the delayed biome
    int hoverZ = 0;
    qint64 viewSerial = 0; // moves made by the page itself
    bool relief = false;
    bool showAllLabels = false;

    // The render cycle
    QFutureWatcher<MapResult>* watcher = nullptr;
    bool structLoadingShown = false;
    qint64 launchedSerial = 0;
    qint64 renderGeneration = 0;
    TileCache tileCache;
    bool freshView = false;
    bool renderPending = false;

public slots:
    void regenerate();
    void launchRender();
    void onMapReady();
    void populateStructures();
    void showStructLoading();
    void scheduleRegen();
    // Marks: indexes are positions among the marks of this seed and dimension.
    void addMarkAt(int wx, int wz);
    void toggleMark(int index);
    void deleteMark(int index);
    void copyMarkTp(int index);
    void refreshMarks();

protected:
    // The release data is prepared when the player first looks, never at construction.
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    QWidget* buildToolsCard();
    QWidget* buildSeedCard();
    QWidget* buildMapCard();
    QWidget* buildSideColumn();
    void connectControls();
    void connectCanvas();

    void chooseDimension(int index);
    // The developer switches read at construction ("DOSK_MARK_TEST", "DOSK_RELIEF", "DOSK_SHOWALL").
    void applyDeveloperSwitches();
    // The name of the biome at (x, z), or an empty string while this version's world data is missing.
    QString biomeNameAt(int x, int z) const;
    // The hover hint with the biome under the pointer, once the pointer has rested.
    void showHoverBiome();
    // "位置信息" for a clicked point.
    void showClickedPosition(int x, int z);
    // "地下 3D 漫游": the fly-through of this seed, version, dimension and centre, modal.
    void openFlyThrough();
    // "结构定位": the finder around this view's centre, not modal; its "居中" moves this map.
    void openStructureFinder();
    // Shows the canvas or the data panel for the chosen version; true when the map can render.
    bool showDataState();
    void applyResult(const MapResult& result);
    QWidget* buildMarkRow(int index, const MapMark& mark);

    WorldgenData& m_data;
    Renderer m_renderer;
    NameAsker m_askName;
    HeightSource m_heights;
    std::atomic<bool> m_stop{false}; // set to stop the running render early
};
