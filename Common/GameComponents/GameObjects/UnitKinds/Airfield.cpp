/*
 * Sets up the airfield as a leaf of the unit. ReinitializeFromDesc adjusts the unit's flags and
 * seat mode, and CanBePassenger decides which units may take those seats. The state, the save
 * record and the object add no stored values of their own: each serialize hands over to its base.
 */
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"

#include <boost/serialization/base_object.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"

namespace objects {

Airfield::Airfield() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Airfield::Airfield(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Airfield::~Airfield() = default;

void Airfield::ReinitializeFromDesc() {
    // The unit's binding runs first, so the bits changed below are applied on top of whatever it
    // sets.
    Unit::ReinitializeFromDesc();
    ClassFlags &= ~class_flags::kSelectable;
    AbilityFlags |= ability_flags::kDeckSeats;
    Passengers.UseFixedSeats();
}

bool Airfield::CanBePassenger(const Unit& unit) const {
    // An Airplane passes, as its kObjectFlags is kAir; a unit without that bit is refused.
    return (unit.GameObjectFlags & object_flags::kAir) != 0;
}

template <class Archive>
void AirfieldState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitState",
                                       boost::serialization::base_object<UnitState>(*this));
}

template <class Archive>
void AirfieldSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitSave",
                                       boost::serialization::base_object<UnitSaveState>(*this));
}

template <class Archive>
void Airfield::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

// The serialize bodies stand in this source file, so they are instantiated here for code that sees
// just their declarations.
HV3_INSTANTIATE_SERIALIZE(objects::AirfieldState)
HV3_INSTANTIATE_SERIALIZE(objects::AirfieldSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Airfield::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Airfield)
