/*
 * Implements a map marker that adds no stored data of its own: each serialize function hands
 * straight on to its base. The two object lists live in one block that is allocated when either
 * accessor is first called.
 */
#include "Common/GameComponents/GameObjects/World/Trigger.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"

namespace objects {

Trigger::Trigger() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Trigger::Trigger(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Trigger::~Trigger() = default;

// Either accessor creates both lists, so asking for one leaves the other present but empty. The
// block is never replaced, so the returned reference stays good while the trigger lives.
std::vector<GameObjectPtr>& Trigger::FirstList() {
    if (!lists_) lists_ = std::make_unique<Lists>();
    return lists_->First;
}

std::vector<GameObjectPtr>& Trigger::SecondList() {
    if (!lists_) lists_ = std::make_unique<Lists>();
    return lists_->Second;
}

void Trigger::RenderEditor() {
    RenderMarker(math::color4(1.0f, 1.0f, 1.0f, 1.0f));
}

template <class Archive>
void TriggerState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObjectState",
                                       boost::serialization::base_object<GameObjectState>(*this));
}

template <class Archive>
void TriggerSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "GameObjectSave", boost::serialization::base_object<GameObjectSaveState>(*this));
}

template <class Archive>
void Trigger::serialize(Archive& ar, const unsigned int) {
    // The lists are left out of the record, so a newly loaded trigger has none until an accessor
    // is called.
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

// The serialize bodies are templates defined in this source file, so each type has to be
// instantiated here for other files to link against it.
HV3_INSTANTIATE_SERIALIZE(objects::TriggerState)
HV3_INSTANTIATE_SERIALIZE(objects::TriggerSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Trigger::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Trigger)
