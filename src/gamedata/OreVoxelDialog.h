#pragma once

#include "gamedata/VoxelScene.h"
#include "kit/VokDialog.h"

class QLabel;
class QListWidget;
class VokButton;
class VokComboBox;
class VoxelView;

// The 3D underground fly-through: the ore section under a centre of a seed in
// the voxel view's fly mode, a legend of its ores, the block under the pointer
// and a teleport command for a clicked block.
class OreVoxelDialog : public VokDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(OreVoxelDialog)

public:
    OreVoxelDialog(QWidget* parent, quint64 seed, int mcVersion, int dimension, int x, int z);

    // Refills the legend: a header, one row per ore of the scene, the tip.
    void buildLegend(const VoxelScene& scene);
    // Copies the teleport command to the clicked block, or asks for a click first.
    void copyTeleportCommand();

    VoxelView* view() const { return m_view; }
    QListWidget* legend() const { return m_legend; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* infoLabel() const { return m_infoLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* countLabel() const { return m_countLabel; }
    VokComboBox* modeBox() const { return m_modeBox; }
    VokButton* cutawayButton() const { return m_cutawayButton; }

public slots:
    // Builds and shows the scene of the current mode.
    void rebuild();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void toggleCutaway();
    void showCutawayState();
    void onBlockHovered(const QString& name, const QString& id, int wx, int wy, int wz);
    void onBlockClicked(const QString& name, const QString& id, int wx, int wy, int wz);

    quint64 m_seed;
    int m_mcVersion; // kept for the caller; the underground scene does not depend on it
    int m_dimension;
    int m_centerX;
    int m_centerZ;
    bool m_hasSelection = false;
    int m_selectedX = 0;
    int m_selectedY = 0;
    int m_selectedZ = 0;

    VoxelView* m_view = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_infoLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    VokComboBox* m_modeBox = nullptr;
    VokButton* m_cutawayButton = nullptr;
    VokButton* m_resetButton = nullptr;
    QListWidget* m_legend = nullptr;
    QLabel* m_countLabel = nullptr;
};
