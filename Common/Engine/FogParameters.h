#pragma once
#include <cstdint>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Math/Color.h"

namespace render {

// The fog of a scene, as the renderer's SetFog receives it. The mission stores it in its
// file.
//
// Archive form: "Formula", "Mode" (int32), "RangeBased", "Enable" (bool), "Color" (color4),
// "Start", "End", "Density" (floats). The packed colour is not stored: reading rebuilds it.
struct FogParameters {
    float Start = 0.0f;
    float End = 0.0f;
    float Density = 0.05f;
    math::color4 Color;
    // Color packed as 0xAARRGGBB.
    std::uint32_t PackedColor = 0;
    bool RangeBased = false;
    bool Enable = false;
    std::int32_t Formula = 1;
    std::int32_t Mode = 1;

    // PackedColor from Color: each channel x 255 truncated, alpha in the high byte.
    void PackColor() { PackedColor = Color.ToARGB(); }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

} // namespace render
