/*
 * Keeps the torpedo at sea level and saves it through the shell base's records. Placement here
 * changes the next state and leaves no separate drawn placement waiting. The serialize methods add
 * no fields of their own: each writes its base part under a fixed name.
 */
#include "Common/GameComponents/GameObjects/UnitKinds/Torpedo.h"

#include <boost/serialization/base_object.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/UnitKinds/SeaLevelPlacement.h"

namespace objects {

Torpedo::Torpedo() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Torpedo::Torpedo(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Torpedo::~Torpedo() = default;

void Torpedo::FixPlacement() {
    const std::uint32_t held = object_flags::kDead | object_flags::kFixedPlacement;
    // Either held bit alone is enough to block the move. A dead torpedo with a changed transform
    // therefore stays where it is, and so does a live one that hasn't moved, yet both still lose
    // the pending bit below.
    if (!(GameObjectFlags & held) && (GameObjectFlags & object_flags::kTransformChanged))
        PlaceNextStateAtSeaLevel(*this);
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
}

template <class Archive>
void TorpedoState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("ShellObjectState",
                                       boost::serialization::base_object<ShellObjectState>(*this));
}

template <class Archive>
void TorpedoSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "ShellSave", boost::serialization::base_object<ShellObjectSaveState>(*this));
}

template <class Archive>
void Torpedo::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::TorpedoState)
HV3_INSTANTIATE_SERIALIZE(objects::TorpedoSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Torpedo::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Torpedo)
