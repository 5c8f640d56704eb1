#pragma once

#include <QMatrix4x4>
#include <QSet>
#include <QVector3D>

// The voxel view's two cameras in view space: an orbit camera circling the
// centre of the scene's blocks, and a fly camera that the fly keys move
// through the scene. Angles in radians; up is always +Y.
class VoxelCamera
{
public:
    // Frames a scene by the centre of its blocks and the distance that shows
    // them all, then takes the default view.
    void frame(const QVector3D& target, float baseDistance);
    // The default view: default angles and speed, the fly camera at the default orbit eye.
    void reset();

    // Switches between the cameras without moving the view; false when the mode was already set.
    bool setFlyMode(bool on);
    bool flyMode() const { return m_flyMode; }

    // Turns by a drag of dx, dy pixels; the pitch stays within ±1.45.
    void turn(int dx, int dy);
    // A wheel of `steps` notches: zooms the orbit camera, or changes the fly speed.
    void wheel(float steps);
    // Adds to the yaw (the auto-rotation).
    void spin(float radians) { m_yaw += radians; }

    // Whether a key code is one of the ten fly keys.
    static bool isFlyKey(int key);
    // Moves the fly camera one tick for the held keys, kept near the scene box of
    // sceneSize cells; false when nothing moved.
    bool flyTick(const QSet<int>& keys, const QVector3D& sceneSize);
    // Keeps each coordinate of the fly camera within ±0.9 × the scene's size on that axis.
    void clampFlyEye(const QVector3D& sceneSize);

    // dir(yaw, pitch): from the orbit centre towards the orbit eye.
    QVector3D orbitDirection() const;
    // The way the fly camera looks.
    QVector3D flyForward() const { return -orbitDirection(); }

    // Works out the view and projection × view matrices for a viewport.
    void updateMatrices(int viewportWidth, int viewportHeight);
    const QMatrix4x4& viewMatrix() const { return m_view; }
    const QMatrix4x4& mvp() const { return m_mvp; }

    // Where the current camera stands.
    QVector3D eye() const;
    QVector3D target() const { return m_target; }
    float yaw() const { return m_yaw; }
    float pitch() const { return m_pitch; }
    float distance() const { return m_distance; }
    float baseDistance() const { return m_baseDistance; }
    float flySpeed() const { return m_flySpeed; }
    QVector3D flyEye() const { return m_flyEye; }

private:
    float m_yaw = 0.62f;
    float m_pitch = 0.46f;
    float m_distance = 90.0f;
    float m_baseDistance = 90.0f;
    QVector3D m_target;
    bool m_flyMode = false;
    QVector3D m_flyEye;
    bool m_flyEyeValid = false;
    float m_flySpeed = 1.0f;
    QMatrix4x4 m_view;
    QMatrix4x4 m_mvp;
};
