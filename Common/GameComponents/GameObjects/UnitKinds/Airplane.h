#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

// Flight states of an airplane: 0 parked on a seat of its airfield; every other value (the
// ground roll of take-off and landing included) counts as flying.
enum AirplaneActionState : std::int32_t {
    AAS_Parked = 0,
    AAS_Taxiing = 1,
    AAS_TakeOffRun = 2,
    AAS_Climbing = 3,
    AAS_Attack = 4,
    AAS_Cruising = 5,
    AAS_Returning = 6,
    AAS_Approach = 7,
    AAS_LandingRun = 8,
    AAS_TaxiingToSeat = 9
};

// The unit's state and the flight values. Only the unit's part is stored here; the save record
// carries the flight.
struct AirplaneState : UnitState {
    std::int32_t ActionState = AAS_Cruising;
    math::vec3 DesiredDirection;
    float HeightSpeed = 0.0f; // per tick, climbing positive
    float MaxHeightSpeed = 0.0f;
    float SideSpeed = 0.0f;

    // "UnitState".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class AirplaneSaveState : public UnitSaveState {
public:
    std::int32_t ActionState = 0;
    float SideSpeed = 0.0f;
    math::vec3 DesiredDirection;
    float HeightSpeed = 0.0f;
    float MaxHeightSpeed = 0.0f;
    // The object id of the airfield holding the airplane; 0 for none.
    std::int32_t Airfield = 0;

    // "UnitSave", "AirplaneActionState", "Airfield", and only for a flying airplane
    // "DesiredDirection", "HeightSpeed", "MaxHeightSpeed", "SideSpeed".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The flying unit: parked on an airfield (or a carrier) as its passenger, or in the air.
class Airplane : public GameObjectLeaf<Airplane, Unit, AirplaneState, AirplaneSaveState,
                                       AirplaneDesc, descs::kAirplaneLeaf> {
public:
    static constexpr std::int32_t kCategory = 0;
    static constexpr std::uint32_t kObjectFlags = object_flags::kAir;
    static constexpr std::uint32_t kClassFlags = 0;

    Airplane();
    Airplane(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Airplane() override;

    // The unit's record, then the flight state, the holding airfield and, in flight, the
    // flight values of the next state.
    void FillSaveState() override;
    // The saved flight state and airfield go back before the unit relinks; a saved airfield id
    // that names no object leaves the airplane without one.
    void RestoreLinks() override;
    // Sounds stopped; inside an airfield it is parked and placed relative to it, else its
    // engine sound runs; then the model groups.
    void Activate() override;
    // The unit's binding; no player commands, no turning on the spot, the fall smoke made from
    // the desc, the model groups.
    void ReinitializeFromDesc() override;

    // Wheels and propellers by the flight state, or the wreck.
    void UpdateModelGroups(bool destroyed);
    void SetPropellerRunning(bool running) override;
    // Two attacks on places scattered round the point, then back aboard the airfield.
    void OrderBombingRun(const math::vec3& point, const UnitPtr& airfield) override;
    void HidePropellers();
    // The flight state of a state record, logged when the airplane is traced.
    void SetActionState(AirplaneState& state, std::int32_t value);
    bool IsFlying() const { return LeafNextState().ActionState != AAS_Parked; }

    const AirplaneDesc& GetAirplaneDesc() const;

    // Not stored: the matrix relative to the airfield while on it, the fall smoke, the circle
    // kept while guarding, and whether the save record was relinked.
    math::mat4x4 RelativePlacement;
    boost::intrusive_ptr<partsys::ParticleSystem> FallSmoke;
    math::vec3 PatrolCentre;
    float PatrolRadius = 0.0f;
    bool Restored = false;

private:
    AirplaneState& NextAirplaneState() { return static_cast<AirplaneState&>(NextStateRef()); }

    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Airplane, "Airplane")
BOOST_CLASS_EXPORT_KEY2(objects::AirplaneSaveState, "AirplaneSave")
