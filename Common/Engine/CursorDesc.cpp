/*
 * Reads and writes a cursor description as named Boost.Serialization values, and completes the
 * animation period on loading.
 */
#include "Common/Engine/CursorDesc.h"

#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace render {

template <class Archive>
void CursorDesc::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // Archives that store no names rely on this order, so changing it breaks their existing data.
    ar& make_nvp("Size", Size);
    ar& make_nvp("HotSpotX", HotSpotX);
    ar& make_nvp("HotSpotY", HotSpotY);
    ar& make_nvp("Texture", Texture);
    ar& make_nvp("AnimationFrames", AnimationFrames);
    ar& make_nvp("AnimationSpeed", AnimationSpeed);
    ar& make_nvp("AnimationPeriod", AnimationPeriod);
    ar& make_nvp("LoopAnimation", LoopAnimation);
    if constexpr (Archive::is_loading::value) {
        // Needs the frames and speed read above: 8 frames at speed 0.25 turn a period of -1 into
        // 2. Zero stays zero.
        if (AnimationPeriod < 0.0f) AnimationPeriod = AnimationFrames * AnimationSpeed;
    }
}

} // namespace render

HV3_INSTANTIATE_SERIALIZE(render::CursorDesc)
