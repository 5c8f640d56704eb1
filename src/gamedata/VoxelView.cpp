#include "gamedata/VoxelView.h"

#include "gamedata/VoxelHud.h"
#include "kit/Theme.h"

#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr float kVerticalFov = 46.0f;
constexpr float kNearPlane = 0.15f;
constexpr float kFarPlane = 4000.0f;
constexpr float kDefaultYaw = 0.62f;
constexpr float kDefaultPitch = 0.46f;
// dir(0.62, 0.46): the eye direction of the default view.
const QVector3D kDefaultEyeDirection(0.520638f, 0.44394812f, 0.7292778f);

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

QVector3D orbitDirectionOf(float yaw, float pitch)
{
    const double cosPitch = std::cos(double(pitch));
    return QVector3D(float(std::sin(double(yaw)) * cosPitch), float(std::sin(double(pitch))),
                     float(std::cos(double(yaw)) * cosPitch));
}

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
    m_baseDistance = m_model.baseDistance();
    m_target = m_model.target();
    resetView();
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
    m_distance = m_baseDistance;
    m_yaw = kDefaultYaw;
    m_pitch = kDefaultPitch;
    m_flySpeed = 1.0f;
    m_flyEyeValid = true;
    m_flyEye = m_target + m_baseDistance * kDefaultEyeDirection;
    update();
}

void VoxelView::updateMatrices()
{
    m_view.setToIdentity();
    const QVector3D direction = orbitDirectionOf(m_yaw, m_pitch);
    if (m_flyMode) {
        if (!m_flyEyeValid)
            m_flyEye = m_target + m_distance * direction;
        m_view.lookAt(m_flyEye, m_flyEye - direction, QVector3D(0, 1, 0));
    } else {
        m_view.lookAt(m_target + m_distance * direction, m_target, QVector3D(0, 1, 0));
    }
    QMatrix4x4 projection;
    projection.perspective(kVerticalFov, float(m_viewportWidth) / float(m_viewportHeight), kNearPlane, kFarPlane);
    m_mvp = projection * m_view;
}

QVector<VoxelView::HudPill> VoxelView::hudPills() const
{
    const VoxelScene& s = m_model.scene();
    QVector<HudPill> pills{{12, voxelStatsText(s.blocks.size(), m_model.faceCount())}, {41, voxelRangeText(s)}};
    if (m_hover.hit)
        pills.append(
            {70, voxelHoverText(m_hover.id, m_hover.x + s.originX, m_hover.y + s.originY, m_hover.z + s.originZ)});
    pills.append({height() - 34, voxelHelpText(m_flyMode, m_flySpeed)});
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
    program.setUniformValue("uMVP", m_mvp);
    program.setUniformValue("uMV", m_view);
    program.setUniformValue("uTex", 0);
    const QColor fogColour = viewBackground();
    program.setUniformValue("uFog",
                            QVector3D(float(fogColour.redF()), float(fogColour.greenF()), float(fogColour.blueF())));
    const VoxelFog fog = voxelFog(m_flyMode, m_distance);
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
    program.setUniformValue("uMVP", m_mvp);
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
    if (m_flyMode)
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
        const QVector3D v = m_view.mapVector(axis.direction); // rotation only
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
