/*
 * Archives the wind through one template for reading and writing; Direction goes before Power in
 * both.
 */
#include "Common/GameComponents/Map/WindDesc.h"

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

template <class Archive>
void map::WindDesc::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("Direction", Direction);
    ar& boost::serialization::make_nvp("Power", Power);
}

HV3_INSTANTIATE_SERIALIZE(map::WindDesc)
