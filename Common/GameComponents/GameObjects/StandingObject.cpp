/*
 * Serializes StandingObject and SpecialObject purely as their GameObject base, adding no fields of
 * their own.
 */
#include "Common/GameComponents/GameObjects/StandingObject.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

template <class Archive>
void objects::StandingObject::serialize(Archive& ar, const unsigned int) {
    // Going through base_object instead of a plain cast also registers the base and derived
    // relation with Boost.
    ar& boost::serialization::make_nvp("GameObject",
                                       boost::serialization::base_object<GameObject>(*this));
}

template <class Archive>
void objects::SpecialObject::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObject",
                                       boost::serialization::base_object<GameObject>(*this));
}

HV3_INSTANTIATE_SERIALIZE(objects::StandingObject)
HV3_INSTANTIATE_SERIALIZE(objects::SpecialObject)
