#pragma once

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/EffectImpl.h"
#include "Common/Engine/Texture.h"

namespace render {

// Where the war fog comes from: the loaded map, which registers itself, gives the transform
// from world x and z to its texture (1 / map size, map size / 2, 0.5) and the texture of what
// the player's side sees.
class WarFogSource {
public:
    virtual ~WarFogSource() = default;
    virtual math::vec3 GetWarFogParams() const = 0;
    virtual TexturePtr GetWarFogTexture() const = 0;
};

// The process-wide source; null while no map is there.
void SetWarFogSource(const WarFogSource* source);
const WarFogSource* GetWarFogSource();

// The process-wide war-fog switch, on from the start.
bool IsWarFogEnabled();
void EnableWarFog(bool enable);

// The war-fog parameters an effect shares with the others that darken what cannot be seen:
// "WarFogParams" and "WarFogTexture", looked up by name when the effect is made.
class WarFogHelper {
public:
    // What "WarFogParams" gets with the war fog off: nothing of the map is fogged.
    static constexpr math::vec3 kNoWarFog{0.0f, 10000.0f, 10000.0f};

    explicit WarFogHelper(EffectImpl& impl) { BindParameters(impl); }

    void BindParameters(EffectImpl& impl);
    // The source's transform and texture with the switch on and a source there; otherwise
    // kNoWarFog and no texture.
    void ApplyWarFog(EffectImpl& impl) const;
    // No war-fog texture (the shadow-map pass).
    void ResetWarFog(EffectImpl& impl) const;

private:
    EffectHandle params_ = 0;
    EffectHandle texture_ = 0;
};

} // namespace render
