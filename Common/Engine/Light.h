#pragma once

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Camera.h"

namespace render {

// A light's colours.
//
// Archive form: "Ambient", "Diffuse", "Specular", each as "X", "Y", "Z", "W".
class Light {
public:
    virtual ~Light() = default;
    // Shows the light in the auxiliary drawing; the base shows nothing.
    virtual void DebugDraw(const math::vec3& position);

    math::color4 Ambient;
    math::color4 Diffuse;
    math::color4 Specular;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The directional light of a scene (the sun): its camera part is the orthographic camera of
// the shadow pass, whose direction is the light's.
//
// Archive form: "Light" and "Camera", the two base parts; the shadow fitting is not stored.
class DirLight : public Light, public Camera {
public:
    // The limits of the shadow camera's fitting, in world units.
    static constexpr float kMaxShadowDepthRange = 250.0f;
    static constexpr float kShadowDepthMargin = 50.0f;
    static constexpr float kMaxShadowHeight = 300.0f;
    static constexpr float kMaxShadowWidth = 450.0f;
    // Texels of the shadow map's side that the fitted height spans.
    static constexpr float kShadowTexels = 2048.0f;

    DirLight();

    // Three lines ending at the position: the direction in red, up in green and right in
    // blue.
    void DebugDraw(const math::vec3& position) override;

    // Rebuilds right and up from the direction (up leans on the world's Y axis, or on Z when
    // the light points straight up or down) and marks the axes changed.
    void UpdateOrientation();
    // Fits the orthographic shadow camera around the focus for a view of that width, height
    // and depth, and hands its matrices to the renderer's shadow state.
    void UpdateShadowCamera(const math::vec3& focus, float width, float height, float depth);
    // Whether an object of that placement and bounding box casts a shadow into the shadow
    // map. An object reaching towards the light past the near plane has its translation moved
    // just inside the plane, so that it is still drawn there; the caller draws the shadow with
    // the changed matrix when the result is true.
    bool TestShadowCaster(math::mat4x4& world, const math::box& bounds) const;

    float TexelsPerUnit = 0.0f;
    float ShadowDepthRange = 0.0f;
    float ShadowWidth = 0.0f;
    math::vec3 Focus;
    bool AxesDirty = false;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace render
