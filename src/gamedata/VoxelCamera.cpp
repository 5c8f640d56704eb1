#include "gamedata/VoxelCamera.h"

#include <cmath>

namespace {

constexpr float kVerticalFov = 46.0f;
constexpr float kNearPlane = 0.15f;
constexpr float kFarPlane = 4000.0f;
constexpr float kDefaultYaw = 0.62f;
constexpr float kDefaultPitch = 0.46f;
// dir(0.62, 0.46): the eye direction of the default view.
const QVector3D kDefaultEyeDirection(0.520638f, 0.44394812f, 0.7292778f);
constexpr float kYawPerPixel = 0.008f;
constexpr float kPitchPerPixel = 0.006f;
constexpr float kPitchLimit = 1.45f;
constexpr float kZoomPerStep = 0.12f;
constexpr float kNearestZoom = 0.25f;
constexpr float kFarthestZoom = 3.2f;
constexpr float kSpeedPerStep = 0.18f;
constexpr float kSlowestFly = 0.25f;
constexpr float kFastestFly = 6.0f;
constexpr float kFlyStep = 0.09f;
// The fly camera may leave the scene box by 40 % of its size on each side.
constexpr float kFlyReach = 0.9f;

} // namespace

void VoxelCamera::frame(const QVector3D& target, float baseDistance)
{
    m_target = target;
    m_baseDistance = baseDistance;
    reset();
}

void VoxelCamera::reset()
{
    m_distance = m_baseDistance;
    m_yaw = kDefaultYaw;
    m_pitch = kDefaultPitch;
    m_flySpeed = 1.0f;
    m_flyEyeValid = true;
    m_flyEye = m_target + m_baseDistance * kDefaultEyeDirection;
}

bool VoxelCamera::setFlyMode(bool on)
{
    if (on == m_flyMode)
        return false;
    m_flyMode = on;
    if (on) {
        // The fly camera starts at the orbit eye, looking the same way.
        m_flyEye = m_target + m_distance * orbitDirection();
        m_flyEyeValid = true;
    } else {
        // The orbit eye takes the fly camera's place, so the view does not jump.
        m_target = m_flyEye + m_distance * flyForward();
        m_flyEyeValid = false;
    }
    return true;
}

void VoxelCamera::turn(int dx, int dy)
{
    m_yaw += float(dx) * kYawPerPixel;
    m_pitch = m_pitch + float(dy) * kPitchPerPixel;
    if (m_pitch > kPitchLimit)
        m_pitch = kPitchLimit;
    else if (m_pitch <= -kPitchLimit)
        m_pitch = -kPitchLimit;
}

void VoxelCamera::wheel(float steps)
{
    if (m_flyMode) {
        m_flySpeed = qBound(kSlowestFly, (1.0f + steps * kSpeedPerStep) * m_flySpeed, kFastestFly);
    } else {
        m_distance = qBound(kNearestZoom * m_baseDistance, (1.0f - steps * kZoomPerStep) * m_distance,
                            kFarthestZoom * m_baseDistance);
    }
}

bool VoxelCamera::isFlyKey(int key)
{
    switch (key) {
    case Qt::Key_W:
    case Qt::Key_A:
    case Qt::Key_S:
    case Qt::Key_D:
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Shift:
        return true;
    default:
        return false;
    }
}

bool VoxelCamera::flyTick(const QSet<int>& keys, const QVector3D& sceneSize)
{
    if (!m_flyMode || keys.isEmpty())
        return false;
    const QVector3D forward = flyForward();
    const QVector3D flat = QVector3D(forward.x(), 0, forward.z()).normalized();
    const QVector3D across = QVector3D::crossProduct(flat, QVector3D(0, 1, 0));
    if (across.isNull())
        return false;
    const QVector3D right = across.normalized();
    const auto held = [&keys](int a, int b) { return keys.contains(a) || keys.contains(b); };
    // Forward is the full viewing direction, so looking down and pressing W descends.
    QVector3D move;
    if (held(Qt::Key_W, Qt::Key_Up))
        move += forward;
    if (held(Qt::Key_S, Qt::Key_Down))
        move -= forward;
    if (held(Qt::Key_A, Qt::Key_Left))
        move -= right;
    if (held(Qt::Key_D, Qt::Key_Right))
        move += right;
    if (keys.contains(Qt::Key_Space))
        move += QVector3D(0, 1, 0);
    if (keys.contains(Qt::Key_Shift))
        move -= QVector3D(0, 1, 0);
    if (move.isNull())
        return false;
    // Normalised, so two keys together are no faster than one.
    m_flyEye += move.normalized() * kFlyStep * m_flySpeed;
    clampFlyEye(sceneSize);
    return true;
}

void VoxelCamera::clampFlyEye(const QVector3D& sceneSize)
{
    if (sceneSize.x() <= 0)
        return;
    for (int axis = 0; axis < 3; ++axis) {
        const float reach = kFlyReach * sceneSize[axis];
        m_flyEye[axis] = qBound(-reach, m_flyEye[axis], reach);
    }
}

QVector3D VoxelCamera::orbitDirection() const
{
    const double cosPitch = std::cos(double(m_pitch));
    return QVector3D(float(std::sin(double(m_yaw)) * cosPitch), float(std::sin(double(m_pitch))),
                     float(std::cos(double(m_yaw)) * cosPitch));
}

void VoxelCamera::updateMatrices(int viewportWidth, int viewportHeight)
{
    m_view.setToIdentity();
    const QVector3D direction = orbitDirection();
    if (m_flyMode) {
        if (!m_flyEyeValid)
            m_flyEye = m_target + m_distance * direction;
        m_view.lookAt(m_flyEye, m_flyEye - direction, QVector3D(0, 1, 0));
    } else {
        m_view.lookAt(m_target + m_distance * direction, m_target, QVector3D(0, 1, 0));
    }
    QMatrix4x4 projection;
    projection.perspective(kVerticalFov, float(qMax(viewportWidth, 1)) / float(qMax(viewportHeight, 1)), kNearPlane,
                           kFarPlane);
    m_mvp = projection * m_view;
}

QVector3D VoxelCamera::eye() const
{
    return m_flyMode ? m_flyEye : m_target + m_distance * orbitDirection();
}
