/*
 * Stores and loads the object states and save records, with one function per class for both
 * directions. The item names and their order are the stored format, so changing either breaks
 * existing saves. The standing and special classes add only a named wrapper around their base
 * part.
 */
#include "Common/GameComponents/GameObjects/GameObjectState.h"

#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace objects {

template <class Archive>
void GameObjectState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("Transformation", Transformation);
    ar& boost::serialization::make_nvp("Epoch", Epoch);
}

template <class Archive>
void StandingObjectState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObjectState",
                                       boost::serialization::base_object<GameObjectState>(*this));
}

template <class Archive>
void SpecialObjectState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObjectState",
                                       boost::serialization::base_object<GameObjectState>(*this));
}

template <class Archive>
void GameObjectSaveState::serialize(Archive& ar, const unsigned int version) {
    using boost::serialization::make_nvp;
    Version = static_cast<std::int32_t>(version);
    ar& make_nvp("Flags", Flags);
    // Flags has to pass first, since on loading the bits just read decide which items follow. With
    // 0x28, the bits 0x8 and 0x20, only ModelFrames and DieEventName are stored; a part without
    // its bit keeps the value it had.
    if (Flags & save_flags::kModelFrames) ar& make_nvp("ModelFrames", ModelFrames);
    if (Flags & save_flags::kDamageZones) ar& make_nvp("DamageZones", DamageZones);
    if (Flags & save_flags::kDieEventName) ar& make_nvp("DieEventName", DieEventName);
    // One bit covers both queues: they are stored together, even when one of them is empty.
    if (Flags & save_flags::kCommands) {
        ar& make_nvp("MicroAICommands", MicroAICommands);
        ar& make_nvp("StateCommands", StateCommands);
    }
    if (Flags & save_flags::kGrenadeTimer) ar& make_nvp("GrenadeTimer", GrenadeTimer);
}

template <class Archive>
void StandingObjectSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "GameObjectSave", boost::serialization::base_object<GameObjectSaveState>(*this));
}

template <class Archive>
void SpecialObjectSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "GameObjectSave", boost::serialization::base_object<GameObjectSaveState>(*this));
}

} // namespace objects

// The serialize bodies are templates visible only in this source file, so a new state or record
// class needs its own line here.
HV3_INSTANTIATE_SERIALIZE(objects::GameObjectState)
HV3_INSTANTIATE_SERIALIZE(objects::StandingObjectState)
HV3_INSTANTIATE_SERIALIZE(objects::SpecialObjectState)
HV3_INSTANTIATE_SERIALIZE(objects::GameObjectSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::StandingObjectSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::SpecialObjectSaveState)
