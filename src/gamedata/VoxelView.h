#pragma once

#include "gamedata/BlockAtlas.h"
#include "gamedata/VoxelCamera.h"
#include "gamedata/VoxelModel.h"
#include "gamedata/VoxelPicking.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSet>

class QOpenGLShaderProgram;
class QOpenGLTexture;
class QTimer;

// A voxel scene in 3D: textured unit boxes of the visible faces, one fixed
// light, distance fog, a yellow box round the hovered block and an overlay of
// information pills, an axis gizmo and a help line. Without OpenGL it paints a
// one-line message instead. Dragging turns the camera, the wheel zooms (or sets
// the fly speed), the fly keys move the fly camera, the right button moves the
// window, and hovering or clicking a block names it.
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
    bool flyMode() const { return m_camera.flyMode(); }

    QString cellId(int x, int y, int z) const { return m_model.cellId(x, y, z); }
    static QString blockIdOf(const VoxelBlock& block) { return VoxelModel::blockIdOf(block); }
    const VoxelScene& scene() const { return m_model.scene(); }
    const QVector<float>& mesh() const { return m_model.mesh(); }
    const VoxelPick& hover() const { return m_hover; }
    void setHover(const VoxelPick& pick);
    const VoxelCamera& camera() const { return m_camera; }
    // The pills the overlay shows now, top to bottom.
    QVector<HudPill> hudPills() const;

    // The default view of the scene.
    void resetView();
    // View and projection × view matrices of the current camera.
    void updateMatrices();
    // Between the orbit camera and the fly camera; the view does not jump.
    void setFlyMode(bool on);
    // Turns the camera slowly round, for a host that wants it.
    void setAutoRotate(bool on);
    bool autoRotate() const { return m_autoRotate; }
    // A fly key pressed or released (the host forwards the keys its other widgets get).
    void handleKey(int key, bool pressed);
    // The block under a point of the widget; empty without GL.
    VoxelPick pickBlock(QPoint pos);
    // One step of the fly timer and of the auto-rotation.
    void flyTick();
    void autoRotateTick();

    void resetAtlas() { m_atlas.resetAtlas(); }
    int tileIndex(const QString& id, bool top) { return m_atlas.tileIndex(id, top); }
    QPointF tileUV(const QString& id, bool top, float s, float t) { return m_atlas.tileUV(id, top, s, t); }

    static QColor viewBackground();

signals:
    // The block under the pointer on every move over one, and a clicked block:
    // its display name, id and world coordinates.
    void blockHovered(QString name, QString id, int wx, int wy, int wz);
    void blockClicked(QString name, QString id, int wx, int wy, int wz);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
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
    QVector3D sceneSize() const;
    // Hovers the picked block and names it by `signal` when it is one.
    void pickAt(QPoint pos, void (VoxelView::*signal)(QString, QString, int, int, int));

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

    VoxelCamera m_camera;
    QSet<int> m_pressedKeys;
    QTimer* m_flyTimer = nullptr;
    bool m_autoRotate = false;
    QTimer* m_autoRotateTimer = nullptr;
    int m_viewportWidth = 1;
    int m_viewportHeight = 1;
    bool m_leftDrag = false;
    bool m_dragMoved = false;
    QPoint m_lastMouse;
    bool m_windowDrag = false;
    QPoint m_windowDragOffset;
    VoxelPick m_hover;
    QWidget* m_noGlMessage = nullptr; // shown once painting found no GL context
};
