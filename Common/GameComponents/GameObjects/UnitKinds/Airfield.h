#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

struct AirfieldState : UnitState {
    // "UnitState".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class AirfieldSaveState : public UnitSaveState {
public:
    // "UnitSave".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The ground base of airplanes: its passengers are the airplanes parked on it, each keeping its
// seat; its runway is given by the locators its desc binds.
class Airfield : public GameObjectLeaf<Airfield, Unit, AirfieldState, AirfieldSaveState,
                                       AirfieldDesc, descs::kAirfieldLeaf> {
public:
    static constexpr std::int32_t kCategory = 0;
    static constexpr std::uint32_t kObjectFlags = object_flags::kStrategic;
    static constexpr std::uint32_t kClassFlags = 0;

    Airfield();
    Airfield(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Airfield() override;

    // The unit's binding; then no player commands, the air-base ability and fixed seats. None
    // of them is stored: loading sets them again.
    void ReinitializeFromDesc() override;
    // It stands where it was built.
    bool CanNeverMove() const override { return true; }
    // Only air units park here; the unit's infantry rule does not apply.
    bool CanBePassenger(const Unit& unit) const override;
    // A landing airplane taken onto the first empty seat (AirfieldReceiving.cpp).
    void ExecuteLoad(GameObjectCommand& command, const GameObjectPtr& object) override;

    // Placement and editor marks (AirfieldPlacement.cpp). An airfield always stands upright on
    // the mean height of its cell, and is drawn upright on the precise ground.
    void FixPlacement() override;
    void FixPlacementRender() override;
    // The unit's drawing, then the runway from its start to its end and the seats, drawn over
    // whatever stands in front of them.
    void RenderEditor() override;

private:
    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Airfield, "Airfield")
BOOST_CLASS_EXPORT_KEY2(objects::AirfieldSaveState, "AirfieldSave")
