#pragma once
// Colours that curves and lights store as four-component vectors: items "X", "Y", "Z", "W"
// where a colour record of its own has "R", "G", "B", "A". For .cpp files that define a
// serialize function.
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace math {

template <class Archive>
void SerializeColorAsVector(Archive& ar, const char* name, color4& color) {
    if constexpr (Archive::is_saving::value) {
        const vec4 stored(color.r, color.g, color.b, color.a);
        ar << boost::serialization::make_nvp(name, stored);
    } else {
        vec4 stored;
        ar >> boost::serialization::make_nvp(name, stored);
        color = color4(stored.x, stored.y, stored.z, stored.w);
    }
}

} // namespace math
