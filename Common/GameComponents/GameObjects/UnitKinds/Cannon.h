#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

// The unit state and what the first gun does. Only the unit state is stored ("UnitState"):
// a loaded cannon starts idle.
struct CannonState : UnitState {
    enum ActionStateKind : std::int32_t {
        CAS_Idle = 0,
        CAS_Aiming = 1,
        CAS_Reverse = 2,
        CAS_Ready = 3,
        CAS_Dead = 4
    };
    std::int32_t ActionState = CAS_Idle;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// "UnitSave", then "BattleState": march or battle. A new record holds battle (1).
class CannonSaveState : public UnitSaveState {
public:
    std::int32_t BattleState = 1;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A towed gun served by an infantry crew: dragged by its crew, hooked to a tractor, switched
// between march and battle.
class Cannon : public GameObjectLeaf<Cannon, Unit, CannonState, CannonSaveState, CannonDesc, 4> {
public:
    static constexpr std::int32_t kCategory = 0;

    Cannon();
    Cannon(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Cannon() override;

    // The unit's binding; the cannon moves (is dragged) only when its desc names a crew to drag
    // it.
    void ReinitializeFromDesc() override;
    // The unit's restore, then the march or battle pose of the record's "BattleState".
    void RestoreFromSaveState() override;
    // The unit's record, then the battle state.
    void FillSaveState() override;
    // Any infantry may serve a gun; the desc's crew flag is not asked.
    bool CanBeCrew(const Unit& unit) const override;

    // Whether each action state 0..3 was entered already.
    std::uint8_t ActionStateLatches[4] = {0, 0, 0, 0};
    // The object the cannon takes ammunition from.
    GameObjectPtr SupplySource;

private:
    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Cannon, "Cannon")
BOOST_CLASS_EXPORT_KEY2(objects::CannonSaveState, "CannonSave")
