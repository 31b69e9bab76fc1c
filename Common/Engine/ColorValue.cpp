/*
 * One template both saves and loads a colour's channels, because the archive's & operator writes
 * or reads according to the archive's direction.
 */
#include "Common/Engine/ColorValue.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace render {

template <class Archive>
void serialize(Archive& ar, ColorValue& color, unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("R", color.R);
    ar& make_nvp("G", color.G);
    ar& make_nvp("B", color.B);
    ar& make_nvp("A", color.A);
}

} // namespace render

HV3_INSTANTIATE_FREE_SERIALIZE(render::serialize, render::ColorValue)
