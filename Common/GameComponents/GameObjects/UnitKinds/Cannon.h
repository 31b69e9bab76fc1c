#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/LeafIds.h"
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
class Cannon : public GameObjectLeaf<Cannon, Unit, CannonState, CannonSaveState, CannonDesc,
                                     descs::kCannonLeaf> {
public:
    static constexpr std::int32_t kCategory = 0;

    Cannon();
    Cannon(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Cannon() override;

    // The unit's binding; the cannon moves (is dragged) only when its desc names a crew to drag
    // it.
    void ReinitializeFromDesc() override;
    // The unit's reset; a towed gun without a side takes its tractor's.
    void ResetFromDesc(std::uint32_t mask) override;
    // The unit's restore, then the march or battle pose of the record's "BattleState"; a change
    // the record shows under way with its changer stays under way.
    void RestoreFromSaveState() override;
    // The unit's record, then the battle state.
    void FillSaveState() override;
    // Any infantry may serve a gun; the desc's crew flag is not asked.
    bool CanBeCrew(const Unit& unit) const override;

    // --- placement and drawing (CannonPlacement.cpp) ---
    // On the cell's height along its normal; a towed gun stays upright.
    void FixPlacement() override;
    // On the precise ground, upright; a towed gun jitters by the ground under it.
    void FixPlacementRender() override;
    // Between the two drawn placements, shaken by the last shot for five ticks.
    void InterpolateRenderTransform(float factor) override;
    // A gun that fired within five ticks is drawn again each frame.
    void DoUpdateAnimation(float factor) override;

    // --- life and death (CannonLife.cpp) ---
    // A dead gun waits for its death animation, then leaves its remains; a living one lives
    // as a unit and follows its first gun's state.
    void Live(std::int32_t tick) override;
    // With the animation: the death animation, the remains later (Live); without: the unit's.
    void Die(Remains remains) override;
    // ActionState of the next state; the dead state plays "DeadAnimation". Values outside
    // 0..4 are ignored.
    void SetActionState(std::int32_t value);
    // The action state by the first gun's state, each state entered once per aiming cycle.
    void UpdateActionState();

    // --- march and battle ---
    void PlayBattleTransition() override;
    void PlayMarchTransition() override;
    // The first gun aims by turning the whole gun again.
    bool ResetAimingMode() override;

    // --- orders (CannonOrders.cpp) ---
    // Dragged by the crew within "DraggingRange" while "MinDragging" of them pull.
    void ExecuteChangeDislocation(GameObjectCommand& command, const math::vec3& point,
                                  float distance) override;
    // Moved only while enough crew is aboard to drag it; turned while any crew is.
    void UpdateMoveAbility() override;
    // After a load: not turned without crew, not dragged without enough of it.
    void RestoreMoveAbility() override;
    // The idle crew turns to an enemy behind the gun.
    void RecruitCrew() override;

    // --- ammunition (CannonSupply.cpp): a crew member fetches it, the gun stays ---
    void ExecuteSupplyFrom(GameObjectCommand& command, const GameObjectPtr& supplier) override;
    void StartSupplyWith(const GameObjectPtr& object) override;
    void OnCallback(std::uint32_t kind, std::int32_t result, std::int32_t param) override;
    void UpdateSupplyAI() override;
    bool CheckSupplyDistance() override;

    // --- the tractor (CannonHitch.cpp) ---
    // Hitched at once behind the tractor in march pose, the crew riding on its free seats.
    void ConnectTo(Unit& tractor);

    // --- what the interface offers (CannonCommandDescs.cpp) ---
    boost::intrusive_ptr<GameObjectCommandDesc>
    GetCursorCommandDesc(const math::vec3& point) override;
    boost::intrusive_ptr<GameObjectCommandDesc>
    GetContextCommandDesc(GameObjectPtr target, const math::vec3& pickStart,
                          const math::vec3& pickPoint) override;

    const CannonDesc& GetCannonDesc() const { return static_cast<const CannonDesc&>(GetDesc()); }
    std::int32_t GetActionState() const { return LeafCurrentState().ActionState; }
    std::int32_t GetNextActionState() const { return LeafNextState().ActionState; }

    // Whether each action state 0..3 was entered already.
    std::uint8_t ActionStateLatches[4] = {0, 0, 0, 0};
    // The object the cannon takes ammunition from.
    GameObjectPtr SupplySource;

private:
    // The crew aboard plus the one away: who may drag the gun.
    bool HasDraggingCrew() const;
    // Enough of the crew aboard to drag it: the move ability.
    bool HasCrewToDrag() const;
    // Each crew member's current speed in its next state (its walking pace on the seat).
    void SetCrewSpeed(float speed);
    // The crew member away comes back, or is only marked when the gun itself is dying.
    void RecallSupplyCrew();
    // The crew member sent for rounds was killed or taken out of the game out there.
    bool IsSupplyCrewLost() const;
    // A step of the supply from the source; true once the gun is full.
    bool TakeSupplyStep(GameObject& source);
    // The supply from SupplySource ends.
    void EndSupplySource();
    // The gun's own fetch is over: it is free again.
    void FreeAfterFetch();
    // Whether fire is offered at the point by the first gun's range and dead zone: the cursor
    // of too close or too far, or attack place.
    boost::intrusive_ptr<GameObjectCommandDesc> FireRangeDesc(const math::vec3& point) const;
    // The move offered within "DraggingRange" of a crew that may drag.
    bool OffersDrag(const math::vec3& point) const;

    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Cannon, "Cannon")
BOOST_CLASS_EXPORT_KEY2(objects::CannonSaveState, "CannonSave")
