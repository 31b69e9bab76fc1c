/*
 * Writes and reads a fog description field by field. Both directions must list the same fields in
 * the same order, because an archive that stores no names can match them only by position.
 */
#include "Common/Engine/FogParameters.h"

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace render {

using boost::serialization::make_nvp;

template <class Archive>
void FogParameters::save(Archive& ar, const unsigned int) const {
    ar << make_nvp("Formula", Formula);
    ar << make_nvp("Mode", Mode);
    ar << make_nvp("RangeBased", RangeBased);
    ar << make_nvp("Enable", Enable);
    ar << make_nvp("Color", Color);
    ar << make_nvp("Start", Start);
    ar << make_nvp("End", End);
    ar << make_nvp("Density", Density);
}

template <class Archive>
void FogParameters::load(Archive& ar, const unsigned int) {
    ar >> make_nvp("Formula", Formula);
    ar >> make_nvp("Mode", Mode);
    ar >> make_nvp("RangeBased", RangeBased);
    ar >> make_nvp("Enable", Enable);
    ar >> make_nvp("Color", Color);
    ar >> make_nvp("Start", Start);
    ar >> make_nvp("End", End);
    ar >> make_nvp("Density", Density);
    // Has to follow the read of Color, from which it is computed: full red at full alpha packs to
    // 0xFFFF0000.
    PackColor();
}

} // namespace render

// The template bodies above are visible only in this source file, so they are instantiated here
// for use elsewhere.
HV3_INSTANTIATE_SAVE_LOAD(render::FogParameters)
