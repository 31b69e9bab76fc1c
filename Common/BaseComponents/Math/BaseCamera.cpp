/*
 * Keeps a camera's pose and lens and derives from them the view matrix, the projection and their
 * product, redoing the product when either factor is rebuilt. Pose changes go through SetView,
 * which also refreshes the inherited frustum; an orbit is first turned into a pose. A negative
 * Height means perspective, any other orthographic. Setters raise a flag that IsChanged reports
 * and can clear.
 */
#include "Common/BaseComponents/Math/BaseCamera.h"

#include "Common/BaseComponents/Math/MathConstants.h"

#include <cmath>

namespace math {

BaseCamera::BaseCamera() {
    Aspect = 1.0f;
    FovY = PI / 4.0f;
    Height = -1.0f;
    ZNear = 1.0f;
    ZFar = 128.0f;
    m_changed = true;
    BaseCamera::SetView(vec3(0.0f, 0.0f, 1.0f), vec3(0.0f, 0.0f, -1.0f), vec3(0.0f, 1.0f, 0.0f));
    UpdateViewMatrix();
    // Has to come last: SetView has already multiplied by a projection that was not built yet, and
    // this redoes the product.
    UpdateProjection();
}

void BaseCamera::SetView(const vec3& eye, const vec3& dir, const vec3& up) {
    Eye = eye;
    Dir = dir;
    Up = up;
    Right = Normalized(Cross(Up, Dir));
    UpdateViewMatrix();
    frustrum::Update(Eye, Dir, Up, Right);
    m_changed = true;
}

void BaseCamera::SetOrbit(const vec3& target, float polar, float azimuth, float distance) {
    vec3 eye, dir, up;
    ComputeOrbitView(target, polar, azimuth, distance, eye, dir, up);
    SetView(eye, Normalized(dir), Normalized(up));
}

void BaseCamera::ApplyLimits() {}

// Uses Right as stored and leaves the change flag alone; only SetView derives Right from a new Dir
// or Up.
void BaseCamera::Update() {
    UpdateViewMatrix();
    frustrum::Update(Eye, Dir, Up, Right);
}

void BaseCamera::UpdateViewMatrix() {
    m_view.LookAt(Eye, Eye + Dir, Up);
    MultiplyTo(m_viewProjection, m_view, m_projection);
}

void BaseCamera::UpdateProjection() {
    if (Height < 0.0f) {
        const float f = 1.0f / std::tan(FovY / 2.0f);
        m_projection = mat4x4::Zero();
        m_projection[0] = f / Aspect;
        m_projection[5] = f;
        // Depth ZNear maps to 0 and ZFar to 1 after the division by w, which equals the depth.
        // With 1 and 128, depth 128 gives (16384 - 128) / 127 = 128, and 128 / 128 = 1.
        m_projection[10] = ZFar / (ZFar - ZNear);
        m_projection[11] = 1.0f;
        m_projection[14] = -ZNear * ZFar / (ZFar - ZNear);
    } else {
        m_projection.Orthographic(Aspect * Height, Height, ZNear, ZFar);
    }
    MultiplyTo(m_viewProjection, m_view, m_projection);
}

void BaseCamera::SetPerspective(float fovY, float zNear, float zFar) {
    FovY = fovY;
    ZNear = zNear;
    ZFar = zFar;
    Height = -1.0f;
    UpdateProjection();
    m_changed = true;
}

void BaseCamera::SetOrthographic(float height, float zNear, float zFar) {
    Height = height;
    ZNear = zNear;
    ZFar = zFar;
    FovY = -1.0f;
    UpdateProjection();
    m_changed = true;
}

void BaseCamera::SetAspect(float aspect) {
    Aspect = aspect;
    UpdateProjection();
    m_changed = true;
}

// Polar 0 looks straight down, with the eye distance above the target; pi / 2 looks level. Up
// stays perpendicular to dir at every angle, so even the straight-down view has a valid Right.
void BaseCamera::ComputeOrbitView(const vec3& target, float polar, float azimuth, float distance,
                                  vec3& eye, vec3& dir, vec3& up) {
    const float sinPolar = std::sin(polar), cosPolar = std::cos(polar);
    const float sinAzimuth = std::sin(azimuth), cosAzimuth = std::cos(azimuth);
    dir = vec3(cosAzimuth * sinPolar, -cosPolar, sinAzimuth * sinPolar);
    up = vec3(cosAzimuth * cosPolar, sinPolar, sinAzimuth * cosPolar);
    eye = target - dir * distance;
}

ray BaseCamera::GetEdgeRay(int corner) const {
    if (Height < 0.0f) {
        if (corner < 0 || corner >= CORNER_COUNT) return ray::FromDirection(Eye, Dir);
        return ray::FromDirection(Eye, Corners[corner] - Eye);
    }
    if (corner < FAR_TOP_LEFT || corner >= CORNER_COUNT) return ray::FromDirection(Eye, Dir);
    // Orthographic rays are taken by far corner only; subtracting FAR_TOP_LEFT gives the index of
    // the near corner it is paired with.
    const vec3& nearCorner = Corners[corner - FAR_TOP_LEFT];
    const vec3& farCorner = Corners[corner];
    return ray::FromDirection(nearCorner - Dir * ZNear, farCorner - nearCorner);
}

bool BaseCamera::IsChanged(bool clear) {
    const bool changed = m_changed;
    if (clear) m_changed = false;
    return changed;
}

} // namespace math
