#pragma once
#include <string>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Vector.h"

namespace render {

// The look of the sea: the water effect's four textures and its bump numbers. The map keeps
// one, stored with the map, and hands it to the water effect when that loads its textures.
//
// Archive form (the map's "WaterDesc"): "Gradient", "Bump", "Reflection" (wide strings),
// "BumpSpeeds" (math::vec4), "BumpScales" (math::vec2). The low-detail bump texture and the
// fifth float are not stored: a loaded record keeps the values it had for them.
struct WaterSettings {
    // The folder every default texture name starts with.
    static const wchar_t* const kTextureFolder;

    WaterSettings();

    std::wstring LowDetailBump; // the bump texture at the lowest graphics detail
    std::wstring Gradient;      // the depth-colour gradient
    std::wstring Bump;          // the height image the bump map is generated from
    std::wstring Reflection;    // the reflection cube texture
    math::vec4 BumpSpeeds;
    float Unused = 0.05f; // read by no effect
    math::vec2 BumpScales;

    bool operator==(const WaterSettings& o) const;
    bool operator!=(const WaterSettings& o) const { return !(*this == o); }

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace render
