#pragma once

#include "Common/BaseComponents/Math/Frustrum.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace math {

// The camera every view is built on: eye, direction, up and the derived right vector, a
// left-handed look-at view, a perspective or orthographic projection with depth 0..1, their
// product, and the frustum kept in step by SetView and Update.
class BaseCamera : public frustrum {
public:
    BaseCamera();
    virtual ~BaseCamera() = default;

    // Stores the vectors as given; Right = normalised Up x Dir; rebuilds view and frustum.
    virtual void SetView(const vec3& eye, const vec3& dir, const vec3& up);
    // Places the camera in orbit around target (polar angle from straight down, azimuth in
    // the X/Z plane).
    virtual void SetOrbit(const vec3& target, float polar, float azimuth, float distance);
    // Derived cameras clamp their orientation here.
    virtual void ApplyLimits();
    // Rebuilds the view matrix and the frustum without marking the camera changed.
    virtual void Update();

    void UpdateViewMatrix();
    void UpdateProjection();

    // These do not rebuild the frustum's planes and corners: call Update when needed.
    void SetPerspective(float fovY, float zNear, float zFar);
    void SetOrthographic(float height, float zNear, float zFar);
    void SetAspect(float aspect);

    static void ComputeOrbitView(const vec3& target, float polar, float azimuth, float distance,
                                 vec3& eye, vec3& dir, vec3& up);

    // A ray along the frustum edge through corner i (0..7 in the frustum's order). An
    // orthographic camera has edges only for 4..7: the ray starts on the eye plane and runs
    // along the view direction. Other indices give the ray from the eye along Dir.
    ray GetEdgeRay(int corner) const;

    // The changed flag; cleared when clear is true.
    bool IsChanged(bool clear);

    const mat4x4& GetView() const { return m_view; }
    const mat4x4& GetProjection() const { return m_projection; }
    const mat4x4& GetViewProjection() const { return m_viewProjection; }

    vec3 Eye;
    vec3 Dir;
    vec3 Up;
    vec3 Right;

protected:
    void SetChanged(bool changed) { m_changed = changed; }

private:
    mat4x4 m_view;
    mat4x4 m_projection;
    mat4x4 m_viewProjection;
    bool m_changed = true;
};

// A stored camera placement.
struct CameraPosition {
    vec3 Eye;
    vec3 Dir;
    vec3 Up;
};

// Archive forms: "frustrum", "Eye", "Dir", "Up", "Right"; "Eye", "Dir", "Up".
template <class Archive>
void serialize(Archive& ar, BaseCamera& camera, unsigned int version);
template <class Archive>
void serialize(Archive& ar, CameraPosition& position, unsigned int version);

} // namespace math
