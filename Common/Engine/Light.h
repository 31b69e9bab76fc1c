#pragma once

#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Camera.h"

namespace render {

// A light's colours.
class Light {
public:
    virtual ~Light() = default;
    // Shows the light in the auxiliary drawing; the base shows nothing.
    virtual void DebugDraw(const math::vec3& position);

    math::color4 Ambient;
    math::color4 Diffuse;
    math::color4 Specular;
};

// The directional light of a scene (the sun): its camera part is the orthographic camera of
// the shadow pass, whose direction is the light's.
class DirLight : public Light, public Camera {
public:
    DirLight();

    float TexelsPerUnit = 0.0f;
    float ShadowDepthRange = 0.0f;
    float ShadowWidth = 0.0f;
    math::vec3 Focus;
    bool AxesDirty = false;
};

} // namespace render
