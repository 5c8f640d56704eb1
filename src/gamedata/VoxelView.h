#pragma once

#include "gamedata/BlockAtlas.h"
#include "gamedata/VoxelModel.h"

#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QVector3D>

class QOpenGLShaderProgram;
class QOpenGLTexture;

// The block under the pointer: a cell of the scene box and its id.
struct VoxelPick
{
    bool hit = false;
    int x = 0;
    int y = 0;
    int z = 0;
    QString id;
};

// A voxel scene in 3D: textured unit boxes of the visible faces, one fixed
// light, distance fog, a yellow box round the hovered block and an overlay of
// information pills, an axis gizmo and a help line. Without OpenGL it paints a
// one-line message instead.
class VoxelView : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT
    Q_DISABLE_COPY(VoxelView)

public:
    // One overlay pill: its top edge and text.
    struct HudPill
    {
        int y;
        QString text;
    };

    explicit VoxelView(QWidget* parent = nullptr);
    ~VoxelView() override;

    // Shows a new scene (before or after the widget is shown); the flag is unused.
    void setScene(const VoxelScene& scene, bool flag);
    // Hides or shows the half of the scene at x ≥ sizeX / 2.
    void setCutaway(bool on);
    bool cutaway() const { return m_model.cutaway(); }
    bool flyMode() const { return m_flyMode; }

    QString cellId(int x, int y, int z) const { return m_model.cellId(x, y, z); }
    static QString blockIdOf(const VoxelBlock& block) { return VoxelModel::blockIdOf(block); }
    const VoxelScene& scene() const { return m_model.scene(); }
    const QVector<float>& mesh() const { return m_model.mesh(); }
    const VoxelPick& hover() const { return m_hover; }
    void setHover(const VoxelPick& pick);
    // The orbit camera: target, distance and angles.
    QVector3D target() const { return m_target; }
    float distance() const { return m_distance; }
    float baseDistance() const { return m_baseDistance; }
    // The pills the overlay shows now, top to bottom.
    QVector<HudPill> hudPills() const;

    // The default view of the scene.
    void resetView();
    // View and projection × view matrices of the current camera.
    void updateMatrices();

    void resetAtlas() { m_atlas.resetAtlas(); }
    int tileIndex(const QString& id, bool top) { return m_atlas.tileIndex(id, top); }
    QPointF tileUV(const QString& id, bool top, float s, float t) { return m_atlas.tileUV(id, top, s, t); }

    static QColor viewBackground();

protected:
    void paintEvent(QPaintEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void rebuildMesh();
    void uploadMesh();
    void rebuildOutline();
    void makeTexture();
    void drawBlocks();
    void drawOutline();
    void drawOverlay();
    void drawHudPill(QPainter& painter, const HudPill& pill);
    void drawAxisGizmo(QPainter& painter);
    void drawCrosshair(QPainter& painter);

    VoxelModel m_model;
    BlockAtlas m_atlas;
    QVector<float> m_outline;
    bool m_meshDirty = true;
    bool m_outlineDirty = true;

    QOpenGLShaderProgram* m_mainProgram = nullptr;
    QOpenGLShaderProgram* m_outlineProgram = nullptr;
    QOpenGLBuffer m_meshBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_outlineBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLTexture* m_texture = nullptr;
    bool m_glReady = false;

    QMatrix4x4 m_mvp;
    QMatrix4x4 m_view;
    float m_yaw = 0.62f;
    float m_pitch = 0.46f;
    float m_distance = 90.0f;
    float m_baseDistance = 90.0f;
    QVector3D m_target;
    bool m_flyMode = false;
    QVector3D m_flyEye;
    bool m_flyEyeValid = false;
    float m_flySpeed = 1.0f;
    int m_viewportWidth = 1;
    int m_viewportHeight = 1;
    VoxelPick m_hover;
    QWidget* m_noGlMessage = nullptr; // shown once painting found no GL context
};
