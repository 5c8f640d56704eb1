#include "gamedata/VoxelView.h"

#include "gamedata/BlockTable.h"
#include "gamedata/VoxelHud.h"
#include "kit/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr int kFlyTickMs = 16;
constexpr int kAutoRotateMs = 40;
constexpr float kAutoRotateStep = 0.006f;
// A move event of more than this (|dx| + |dy|) makes a press a drag, not a click.
constexpr int kDragThreshold = 2;
constexpr float kWheelNotch = 120.0f;

const char* const kMainVertexShader = "attribute vec3 aPos;\n"
                                      "attribute vec3 aNormal;\n"
                                      "attribute vec2 aUV;\n"
                                      "uniform mat4 uMVP;\n"
                                      "uniform mat4 uMV;\n"
                                      "varying vec2 vUV;\n"
                                      "varying vec3 vNormal;\n"
                                      "varying float vDepth;\n"
                                      "void main(){\n"
                                      "  vec4 vp = uMV * vec4(aPos, 1.0);\n"
                                      "  gl_Position = uMVP * vec4(aPos, 1.0);\n"
                                      "  vUV = aUV; vNormal = aNormal; vDepth = -vp.z;\n"
                                      "}\n";

// Cut-out texels, half ambient plus half directional light, a brighter top and a
// darker bottom, and fog that never hides a block by more than 55 %.
const char* const kMainFragmentShader =
    "#ifdef GL_ES\n"
    "precision highp float;\n"
    "#endif\n"
    "uniform sampler2D uTex;\n"
    "uniform vec3 uFog;\n"
    "uniform float uFogNear;\n"
    "uniform float uFogFar;\n"
    "varying vec2 vUV;\n"
    "varying vec3 vNormal;\n"
    "varying float vDepth;\n"
    "void main(){\n"
    "  vec4 t = texture2D(uTex, vUV);\n"
    "  if (t.a < 0.45) discard;\n"
    "  vec3 n = normalize(vNormal);\n"
    "  float d = max(dot(n, normalize(vec3(0.42, 0.90, 0.33))), 0.0);\n"
    "  float lit = 0.50 + 0.50 * d;\n"
    "  if (n.y > 0.5) lit = min(1.0, lit + 0.10);\n"
    "  if (n.y < -0.5) lit *= 0.80;\n"
    "  vec3 c = t.rgb * lit;\n"
    "  float fog = clamp((vDepth - uFogNear) / max(1.0, uFogFar - uFogNear), 0.0, 0.55);\n"
    "  c = mix(c, uFog, fog);\n"
    "  gl_FragColor = vec4(c, 1.0);\n"
    "}\n";

const char* const kOutlineVertexShader = "attribute vec3 aPos;\n"
                                         "uniform mat4 uMVP;\n"
                                         "void main(){ gl_Position = uMVP * vec4(aPos, 1.0); }\n";

const char* const kOutlineFragmentShader = "#ifdef GL_ES\n"
                                           "precision mediump float;\n"
                                           "#endif\n"
                                           "uniform vec4 uColor;\n"
                                           "void main(){ gl_FragColor = uColor; }\n";

// A program of both shaders, or one warning with the log of the first step that failed.
QOpenGLShaderProgram* buildProgram(QObject* parent, const char* vertex, const char* fragment, const char* label)
{
    auto* program = new QOpenGLShaderProgram(parent);
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program->link())
        qWarning("%s %s", label, qPrintable(program->log()));
    return program;
}

// Without a GL context nothing can paint on the GL widget itself (its paint engine
// needs the context), so the message is a plain child covering it.
class NoGlMessage : public QWidget
{
public:
    explicit NoGlMessage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VoxelView::viewBackground());
        painter.setPen(QColor(0x16, 0x20, 0x2E));
        painter.setFont(theme::font(12, 63));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("当前环境无法创建 OpenGL 上下文，3D 视图不可用"));
    }
};

} // namespace

VoxelView::VoxelView(QWidget* parent) : QOpenGLWidget(parent)
{
    QSurfaceFormat surface = format();
    surface.setDepthBufferSize(24);
    surface.setStencilBufferSize(8);
    surface.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    setFormat(surface);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setMinimumSize(680, 480);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
}

VoxelView::~VoxelView()
{
    if (!context())
        return;
    makeCurrent();
    delete m_texture;
    m_texture = nullptr;
    delete m_mainProgram;
    m_mainProgram = nullptr;
    delete m_outlineProgram;
    m_outlineProgram = nullptr;
    m_meshBuffer.destroy();
    m_outlineBuffer.destroy();
    doneCurrent();
}

QColor VoxelView::viewBackground()
{
    return QColor(0xE9, 0xEF, 0xF7);
}

void VoxelView::setScene(const VoxelScene& scene, bool /*flag*/)
{
    m_model.setScene(scene);
    m_camera.frame(m_model.target(), m_model.baseDistance());
    setHover(VoxelPick());
    rebuildMesh();
    update();
}

void VoxelView::setCutaway(bool on)
{
    if (!m_model.setCutaway(on))
        return;
    setHover(VoxelPick());
    rebuildMesh();
    update();
}

void VoxelView::rebuildMesh()
{
    m_model.rebuildMesh(m_atlas);
    m_meshDirty = true;
}

void VoxelView::setHover(const VoxelPick& pick)
{
    if (pick.hit == m_hover.hit && pick.x == m_hover.x && pick.y == m_hover.y && pick.z == m_hover.z)
        return;
    m_hover = pick;
    rebuildOutline();
    update();
}

void VoxelView::rebuildOutline()
{
    m_outline.clear();
    if (m_hover.hit) {
        const VoxelScene& s = m_model.scene();
        const QVector3D low(float(m_hover.x - s.sizeX * 0.5 - 0.02), float(m_hover.y - s.sizeY * 0.5 - 0.02),
                            float(m_hover.z - s.sizeZ * 0.5 - 0.02));
        const QVector3D high = low + QVector3D(1.04f, 1.04f, 1.04f);
        const auto corner = [&](int i) {
            return QVector3D(i & 1 ? high.x() : low.x(), i & 2 ? high.y() : low.y(), i & 4 ? high.z() : low.z());
        };
        // The 12 edges join corners that differ in one bit.
        for (int a = 0; a < 8; ++a) {
            for (int bit : {1, 2, 4}) {
                if (a & bit)
                    continue;
                for (const QVector3D& end : {corner(a), corner(a | bit)})
                    m_outline << end.x() << end.y() << end.z();
            }
        }
    }
    m_outlineDirty = true;
}

void VoxelView::resetView()
{
    m_camera.reset();
    update();
}

void VoxelView::updateMatrices()
{
    m_camera.updateMatrices(m_viewportWidth, m_viewportHeight);
}

QVector<VoxelView::HudPill> VoxelView::hudPills() const
{
    const VoxelScene& s = m_model.scene();
    QVector<HudPill> pills{{12, voxelStatsText(s.blocks.size(), m_model.faceCount())}, {41, voxelRangeText(s)}};
    if (m_hover.hit)
        pills.append(
            {70, voxelHoverText(m_hover.id, m_hover.x + s.originX, m_hover.y + s.originY, m_hover.z + s.originZ)});
    pills.append({height() - 34, voxelHelpText(m_camera.flyMode(), m_camera.flySpeed())});
    return pills;
}

void VoxelView::initializeGL()
{
    initializeOpenGLFunctions();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    m_mainProgram = buildProgram(this, kMainVertexShader, kMainFragmentShader, "VoxelView main shader:");
    m_outlineProgram = buildProgram(this, kOutlineVertexShader, kOutlineFragmentShader, "VoxelView outline shader:");
    makeTexture();
    m_meshBuffer.setUsagePattern(QOpenGLBuffer::StaticDraw);
    m_meshBuffer.create();
    m_outlineBuffer.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    m_outlineBuffer.create();
    m_glReady = true;
    m_meshDirty = true;
    m_outlineDirty = true;
}

void VoxelView::makeTexture()
{
    delete m_texture;
    // Uploaded unflipped: image row 0 lies at t = 0, as the tile coordinates expect.
    m_texture = new QOpenGLTexture(QOpenGLTexture::Target2D);
    m_texture->setData(m_atlas.atlas(), QOpenGLTexture::DontGenerateMipMaps);
    m_texture->setMinMagFilters(QOpenGLTexture::Nearest, QOpenGLTexture::Nearest);
    m_texture->setWrapMode(QOpenGLTexture::ClampToEdge);
    m_atlas.setAtlasDirty(false);
}

void VoxelView::uploadMesh()
{
    const QVector<float>& mesh = m_model.mesh();
    m_meshBuffer.bind();
    if (mesh.isEmpty())
        m_meshBuffer.allocate(1);
    else
        m_meshBuffer.allocate(mesh.constData(), int(mesh.size() * sizeof(float)));
    m_meshBuffer.release();
    m_meshDirty = false;
}

void VoxelView::resizeGL(int w, int h)
{
    m_viewportWidth = qMax(w, 1);
    m_viewportHeight = qMax(h, 1);
    glViewport(0, 0, m_viewportWidth, m_viewportHeight);
}

void VoxelView::paintGL()
{
    if (!m_glReady)
        return;
    if (m_atlas.atlasDirty() && m_texture)
        makeTexture();
    if (m_meshDirty)
        uploadMesh();
    // The previous frame's overlay painter may have changed the state the passes rely on.
    glViewport(0, 0, m_viewportWidth, m_viewportHeight);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    const QColor background = viewBackground();
    glClearColor(background.redF(), background.greenF(), background.blueF(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    updateMatrices();
    drawBlocks();
    drawOutline();
    drawOverlay();
}

void VoxelView::drawBlocks()
{
    const QVector<float>& mesh = m_model.mesh();
    if (mesh.isEmpty() || !m_texture || !m_mainProgram || !m_mainProgram->isLinked())
        return;
    QOpenGLShaderProgram& program = *m_mainProgram;
    program.bind();
    program.setUniformValue("uMVP", m_camera.mvp());
    program.setUniformValue("uMV", m_camera.viewMatrix());
    program.setUniformValue("uTex", 0);
    const QColor fogColour = viewBackground();
    program.setUniformValue("uFog",
                            QVector3D(float(fogColour.redF()), float(fogColour.greenF()), float(fogColour.blueF())));
    const VoxelFog fog = voxelFog(m_camera.flyMode(), m_camera.distance());
    program.setUniformValue("uFogNear", fog.nearDepth);
    program.setUniformValue("uFogFar", fog.farDepth);
    m_texture->bind(0);
    m_meshBuffer.bind();
    constexpr int stride = VoxelModel::kVertexFloats * sizeof(float);
    program.enableAttributeArray("aPos");
    program.enableAttributeArray("aNormal");
    program.enableAttributeArray("aUV");
    program.setAttributeBuffer("aPos", GL_FLOAT, 0, 3, stride);
    program.setAttributeBuffer("aNormal", GL_FLOAT, 12, 3, stride);
    program.setAttributeBuffer("aUV", GL_FLOAT, 24, 2, stride);
    glDrawArrays(GL_TRIANGLES, 0, mesh.size() / VoxelModel::kVertexFloats);
    program.disableAttributeArray("aPos");
    program.disableAttributeArray("aNormal");
    program.disableAttributeArray("aUV");
    m_meshBuffer.release();
    m_texture->release(0);
    program.release();
}

void VoxelView::drawOutline()
{
    if (m_outline.isEmpty() || !m_outlineProgram || !m_outlineProgram->isLinked())
        return;
    if (m_outlineDirty) {
        m_outlineBuffer.bind();
        m_outlineBuffer.allocate(m_outline.constData(), int(m_outline.size() * sizeof(float)));
        m_outlineBuffer.release();
        m_outlineDirty = false;
    }
    QOpenGLShaderProgram& program = *m_outlineProgram;
    program.bind();
    program.setUniformValue("uMVP", m_camera.mvp());
    program.setUniformValue("uColor", QVector4D(1.0f, 0.96f, 0.38f, 1.0f));
    m_outlineBuffer.bind();
    program.enableAttributeArray("aPos");
    program.setAttributeBuffer("aPos", GL_FLOAT, 0, 3);
    // Always fully visible, also through the blocks in front of it.
    glDisable(GL_DEPTH_TEST);
    glLineWidth(3.0f);
    glDrawArrays(GL_LINES, 0, m_outline.size() / 3);
    glEnable(GL_DEPTH_TEST);
    program.disableAttributeArray("aPos");
    m_outlineBuffer.release();
    program.release();
}

void VoxelView::drawOverlay()
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const HudPill& pill : hudPills())
        drawHudPill(painter, pill);
    drawAxisGizmo(painter);
    if (m_camera.flyMode())
        drawCrosshair(painter);
}

void VoxelView::drawHudPill(QPainter& painter, const HudPill& pill)
{
    const QFont font = theme::font(10, 63);
    painter.setFont(font);
    const QRectF rect(12, pill.y, QFontMetricsF(font).horizontalAdvance(pill.text) + 18, 23);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 210));
    painter.drawRoundedRect(rect, 5, 5);
    painter.setPen(QColor(0x2C, 0x35, 0x40));
    painter.drawText(rect.adjusted(9, 0, -7, 0), Qt::AlignLeft | Qt::AlignVCenter, pill.text);
}

void VoxelView::drawAxisGizmo(QPainter& painter)
{
    struct Axis
    {
        QVector3D direction;
        QColor colour;
        const char* letter;
    };
    const Axis axes[] = {{{1, 0, 0}, QColor(0xDC, 0x48, 0x40), "X"},
                         {{0, 1, 0}, QColor(0x4C, 0xB2, 0x5C), "Y"},
                         {{0, 0, 1}, QColor(0x40, 0x7A, 0xE2), "Z"}};
    painter.setFont(theme::font(9, 75));
    const QPointF origin(50, height() - 52);
    for (const Axis& axis : axes) {
        const QVector3D v = m_camera.viewMatrix().mapVector(axis.direction); // rotation only
        const QPointF end(origin.x() + v.x() * 25, origin.y() - v.y() * 25);
        painter.setPen(QPen(axis.colour, 2.2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(origin, end);
        painter.drawText(end + QPointF(4, 4), QLatin1String(axis.letter));
    }
}

void VoxelView::drawCrosshair(QPainter& painter)
{
    const QPointF c(width() / 2, height() / 2);
    painter.setPen(QPen(QColor(255, 255, 255, 220), 2.0));
    painter.drawLine(c - QPointF(8, 0), c - QPointF(2, 0));
    painter.drawLine(c + QPointF(2, 0), c + QPointF(8, 0));
    painter.drawLine(c - QPointF(0, 8), c - QPointF(0, 2));
    painter.drawLine(c + QPointF(0, 2), c + QPointF(0, 8));
    painter.setPen(QPen(QColor(0, 0, 0, 160), 4.0));
    painter.drawPoint(c);
}

void VoxelView::paintEvent(QPaintEvent* event)
{
    QOpenGLWidget::paintEvent(event);
    if (m_glReady || m_noGlMessage)
        return;
    m_noGlMessage = new NoGlMessage(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_noGlMessage);
    m_noGlMessage->show();
}

// ---- camera, input and picking ----

void VoxelView::setFlyMode(bool on)
{
    if (!m_camera.setFlyMode(on)) {
        if (on)
            setFocus(Qt::OtherFocusReason);
        return;
    }
    m_pressedKeys.clear();
    if (on) {
        if (!m_flyTimer) {
            m_flyTimer = new QTimer(this);
            m_flyTimer->setInterval(kFlyTickMs);
            connect(m_flyTimer, &QTimer::timeout, this, &VoxelView::flyTick);
        }
        setFocus(Qt::OtherFocusReason);
        m_flyTimer->start();
    } else if (m_flyTimer) {
        m_flyTimer->stop();
    }
    update();
}

void VoxelView::setAutoRotate(bool on)
{
    m_autoRotate = on;
    if (!m_autoRotateTimer) {
        m_autoRotateTimer = new QTimer(this);
        m_autoRotateTimer->setInterval(kAutoRotateMs);
        connect(m_autoRotateTimer, &QTimer::timeout, this, &VoxelView::autoRotateTick);
    }
    if (on)
        m_autoRotateTimer->start();
    else
        m_autoRotateTimer->stop();
    update();
}

void VoxelView::autoRotateTick()
{
    m_camera.spin(kAutoRotateStep);
    update();
}

void VoxelView::handleKey(int key, bool pressed)
{
    if (!m_camera.flyMode() || !VoxelCamera::isFlyKey(key))
        return;
    if (pressed)
        m_pressedKeys.insert(key);
    else
        m_pressedKeys.remove(key);
    setFocus(Qt::OtherFocusReason);
    update();
}

void VoxelView::flyTick()
{
    if (m_camera.flyTick(m_pressedKeys, sceneSize()))
        update();
}

QVector3D VoxelView::sceneSize() const
{
    const VoxelScene& s = m_model.scene();
    return QVector3D(float(s.sizeX), float(s.sizeY), float(s.sizeZ));
}

VoxelPick VoxelView::pickBlock(QPoint pos)
{
    if (!m_glReady || !m_model.hasGrid())
        return {};
    // The camera as it stands now, also when no frame has shown it yet.
    updateMatrices();
    bool invertible = false;
    const QMatrix4x4 inverse = m_camera.mvp().inverted(&invertible);
    if (!invertible)
        return {};
    const float nx = 2.0f * float(pos.x()) / float(qMax(width(), 1)) - 1.0f;
    const float ny = 1.0f - 2.0f * float(pos.y()) / float(qMax(height(), 1));
    const QVector4D nearPoint = inverse * QVector4D(nx, ny, -1.0f, 1.0f);
    const QVector4D farPoint = inverse * QVector4D(nx, ny, 1.0f, 1.0f);
    if (std::fabs(nearPoint.w()) < 1e-5f || std::fabs(farPoint.w()) < 1e-5f)
        return {};
    const VoxelScene& s = m_model.scene();
    return walkVoxelRay(m_model, nearPoint.toVector3DAffine(), farPoint.toVector3DAffine(),
                        voxelPickAllowance(s.sizeX, s.sizeY, s.sizeZ));
}

void VoxelView::pickAt(QPoint pos, void (VoxelView::*signal)(QString, QString, int, int, int))
{
    const VoxelPick pick = pickBlock(pos);
    setHover(pick);
    if (!pick.hit)
        return;
    const VoxelScene& s = m_model.scene();
    emit(this->*signal)(blockDisplayName(pick.id), pick.id, pick.x + s.originX, pick.y + s.originY, pick.z + s.originZ);
}

void VoxelView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (QWidget* top = window()) {
            m_windowDrag = true;
            m_windowDragOffset = event->globalPos() - top->frameGeometry().topLeft();
            setCursor(Qt::ClosedHandCursor);
        }
    } else if (event->button() == Qt::LeftButton) {
        m_leftDrag = true;
        m_dragMoved = false;
        m_lastMouse = event->pos();
    }
}

void VoxelView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_windowDrag) {
        window()->move(event->globalPos() - m_windowDragOffset);
        return;
    }
    if (m_leftDrag) {
        const QPoint delta = event->pos() - m_lastMouse;
        m_lastMouse = event->pos();
        if (delta.manhattanLength() > kDragThreshold)
            m_dragMoved = true;
        m_camera.turn(delta.x(), delta.y());
        update();
        return;
    }
    pickAt(event->pos(), &VoxelView::blockHovered);
}

void VoxelView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        m_windowDrag = false;
        setCursor(Qt::CrossCursor);
    } else if (event->button() == Qt::LeftButton) {
        m_leftDrag = false;
        if (!m_dragMoved)
            pickAt(event->pos(), &VoxelView::blockClicked);
    }
}

void VoxelView::mouseDoubleClickEvent(QMouseEvent*)
{
    resetView();
}

void VoxelView::wheelEvent(QWheelEvent* event)
{
    m_camera.wheel(float(event->angleDelta().y()) / kWheelNotch);
    update();
}

void VoxelView::keyPressEvent(QKeyEvent* event)
{
    handleKey(event->key(), true);
    QOpenGLWidget::keyPressEvent(event);
}

void VoxelView::keyReleaseEvent(QKeyEvent* event)
{
    handleKey(event->key(), false);
    QOpenGLWidget::keyReleaseEvent(event);
}

void VoxelView::leaveEvent(QEvent* event)
{
    setHover(VoxelPick());
    QOpenGLWidget::leaveEvent(event);
}
