#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/Units/Cargo.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

class Harbor;

// Where a ship stands with a harbor.
enum ShipHarborStates : std::int32_t {
    SHS_Free = 0,
    SHS_DockingApproach = 1, // to the harbor's first way point
    SHS_DockingWaypoints = 2,
    SHS_Docked = 3,
    SHS_Undocking = 4
};

struct ShipState : UnitState {
    std::int32_t ShipHarborState = SHS_Free;

    // "UnitState", "ShipHarborState".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class ShipSaveState : public UnitSaveState {
public:
    std::int32_t ShipHarborState = 0;
    std::int32_t TrapOpened = 0;

    // "UnitSave", "ShipHarborState", "TrapOpened".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A naval unit carrying its turrets as unit objects of their own on the model's turret
// locators: it fights through them, and they follow it through its lifecycle and its save.
class Ship
    : public GameObjectLeaf<Ship, Unit, ShipState, ShipSaveState, ShipDesc, descs::kShipLeaf> {
public:
    static constexpr std::int32_t kCategory = 0;
    static constexpr std::uint32_t kObjectFlags = object_flags::kNaval;
    static constexpr std::uint32_t kClassFlags = 0;

    Ship();
    Ship(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Ship() override;

    // The script class of ships, made on the unit's.
    static void RegisterLuaClass(Lua& lua, const std::wstring& className);

    // The unit's set-up, then one turret per desc entry made at its locator.
    void Initialize() override;
    // The unit's restore; the turrets are attached again and restored; the harbor state and
    // the trap from the record; the turrets' fire abilities merged.
    void RestoreFromSaveState() override;
    // The turrets' records, the unit's, then the harbor state and the trap.
    void FillSaveState() override;
    // The turrets relink as the unit's crew does, then the unit.
    void RestoreLinks() override;
    void ReleaseSaveState() override;
    void Activate() override;
    // The leaf's publication; the turrets are placed on their locators when the ship moved,
    // then publish theirs.
    void ApplyChanges() override;
    void FixPlacement() override;
    void FixPlacementRender() override;
    void SetPlayer(boost::intrusive_ptr<Player> player) override;
    // With turrets, the sums over the turrets that are units.
    std::int32_t GetAmmo1() const override;
    std::int32_t GetMaxAmmo1() const override;
    std::int32_t GetAmmo2() const override;
    std::int32_t GetMaxAmmo2() const override;
    void AddViewReference() override;
    void ReleaseViewReference() override;
    void AssignNewId() override;
    void ResetFromDesc(std::uint32_t mask) override;
    void ReloadModel() override;
    void UpdateStatusFlags() override;
    void KeepStoredOrders() override;
    // The unit's binding; one turret seat per bound locator, the trap closed, no turning on
    // the spot; a carrier takes airplanes on fixed seats.
    void ReinitializeFromDesc() override;

    // The ability bits alone; no crew test.
    bool CanMove() const override;
    bool CanRotate() const override;
    // A hull whose desc gives it no speed on any terrain lies where it was put (a carrier
    // moored as a floating air base).
    bool CanNeverMove() const override;
    // Any gun kind the ship or its turrets have.
    bool CanFire() const override;
    bool HasDirectFireGun() const override;
    bool HasBallisticFireGun() const override;

    // --- the tick, drawing and combat (ShipStation.cpp, ShipDrawing.cpp, ShipCombat.cpp) ---
    // The unit's tick, the turrets', the attachments while out of view; a station keeper
    // that drifted off sails back to its Dislocation.
    void Live(std::int32_t tick) override;
    // A station keeper only takes the new Dislocation; other ships move as units.
    void ExecuteChangeDislocation(GameObjectCommand& command, const math::vec3& point,
                                  float distance) override;
    // Rocking on the waves, unless the graphics detail is low.
    void InterpolateRenderTransform(float factor) override;
    void DoUpdateAnimation(float factor) override;
    void UpdateAnimationWithOffset(float factor, const math::mat4x4& offset, bool force) override;
    void Render() override;
    void RenderShadow() override;
    void RenderEditor() override;
    // With turrets, the order goes to them and lasts while any of them still holds one.
    void ExecuteAttackPlace(GameObjectCommand& command, const math::vec3& point) override;
    void ExecuteAttackObject(GameObjectCommand& command, const GameObjectPtr& target,
                             const math::vec3& pointOnObject) override;
    // The unit's search, then a station keeper's part in the battle-cruiser bombardment.
    void SearchAndAttack() override;
    // A carrier with airplanes aboard always; else any turret that can.
    bool CanGunFireAt(const math::vec3& point, std::int32_t gunIndex) override;
    // Sinks: neither remains nor a cargo explosion.
    void Die(Remains remains) override;
    // Its wreck on the bottom; the cargo does not blow up there either.
    void SettleOnBottom() override;
    // Rammed by a ship: sunk, the rammer's side credited.
    void OnCollision(GameObject& other) override;

    // --- command descriptors (ShipCommandDescs.cpp) ---
    // Sail where the water allows, else set the passengers ashore there; fire at a place a
    // ship that cannot move reaches.
    boost::intrusive_ptr<GameObjectCommandDesc>
    GetCursorCommandDesc(const math::vec3& point) override;
    // Fire at an enemy hit along the pick segment, dock at a harbor, sail or unload.
    boost::intrusive_ptr<GameObjectCommandDesc>
    GetContextCommandDesc(GameObjectPtr target, const math::vec3& pickStart,
                          const math::vec3& pickPoint) override;
    // A station keeper's panel: cancel, its attacks, a carrier's airplane start.
    void
    GetOrderCommandDescs(std::vector<boost::intrusive_ptr<GameObjectCommandDesc>>& descs) override;

    // Moored at a harbor (its Parent), the trap open.
    bool IsDocked() const { return LeafNextState().ShipHarborState == SHS_Docked; }
    // Docked and still lying at the harbor's berth (its last way point).
    bool IsAtBerth() const;
    // Passengers get on and off only while docked ("UnloadType" 2).
    bool UnloadsInDockOnly() const;

    // --- moving on water (ShipMoving.cpp) ---
    // Deep enough: the cell's water is deeper than the desc's "WaterDepth".
    bool IsCellAccessible(const map::Cell& cell) const override;
    // Only the depth limits a ship, never the ground's passability.
    bool IsCellPassable(const map::Cell& cell) const override;
    // From the search's start a stranded ship may not go shallower; elsewhere the depth.
    bool CanPassPathStep(const map::Cell& from, const map::Cell& to, const map::GameMap& map,
                         map::GridMap& grid) override;
    bool CheckPathStep(const map::Cell& from, const map::Cell& to, const map::GameMap& map,
                       map::GridMap& grid) override;
    // The step costs 1 (1.415 diagonally), more behind the bow at the start, beside the hull,
    // into ships in the way and onto a friend's path; times 10, rounded.
    std::int32_t GetPathStepCost(const map::Cell& from, const map::Cell& to,
                                 const map::GridMap& grid) override;
    // The grid distance, much dearer beside the hull; times the retries and 10, rounded.
    std::int32_t EstimatePathCost(const map::Cell& from, const map::Cell& to,
                                  const map::GridMap& grid) override;
    // The trap closes; the path is thinned to every PathStep-th point (its last point kept),
    // except a docking path.
    void SetPath(boost::intrusive_ptr<map::Path> path) override;
    void ProcessMovingPathfinding(float angle, float distance) override;
    // With a path: on to its next point within "DistanceToDestination", or stop at its end.
    void ProcessMovingAccelerating(float angle, float distance) override;
    // Along the harbor's way points, the tolerance shrinking with the points left.
    void ProcessMovingSlowdown(float angle, float distance) override;
    // Shallow water under the bow halves the speeds; a moving ship stops there.
    void ProcessMovingBraking(float angle, float distance) override;
    void ProcessMovingMoving(float angle, float distance) override;
    // The ship's own search finds no water leading on toward the point, or the shallows under
    // its bow stop it as soon as it gets under way, wherever its path leads.
    bool FindsNoWayOn(const math::vec3& point) override;
    // While docking or undocking only, against hulls touching this one: a ship at least as big
    // rams this one, a smaller one is rammed.
    void CheckCollisions() override;
    // Shows the trap's open or closed look (when the model has both) and keeps the flag.
    void SetTrapOpened(bool opened);

    // --- docking, loading and unloading (ShipDocking.cpp, ShipLoading.cpp) ---
    // Docking at the harbor along its way points (to the first, then on to the berth), or,
    // without a target, undocking backwards along them; a carrier refuses both.
    void ExecuteConnect(GameObjectCommand& command, const GameObjectPtr& target) override;
    // Takes the unit aboard where it stands, at the next seat.
    void ExecuteLoad(GameObjectCommand& command, const GameObjectPtr& object) override;
    // Sails toward the point and puts the passengers out one per "UnloadDelay" where the
    // desc's "UnloadType" allows it.
    void ExecuteUnloadTo(GameObjectCommand& command, const math::vec3& point) override;
    // A carrier takes air units only; other ships no naval, air or rail unit, and by
    // "CargoType" infantry, or anything but infantry.
    bool CanBePassenger(const Unit& unit) const override;
    // Hooks the passenger about to leave: the trap opens, a soldier stands up.
    void Connect(const GameObjectPtr& object) override;
    // Onto the harbor's first free unload place while docked, else beside the hull.
    void UnloadUnit(const GameObjectPtr& unit, UnloadHealth health, UnloadSide side,
                    const math::vec3& point, UnloadTarget target) override;
    // Whether passengers may get on or off here and now, by "UnloadType".
    bool CanLoadUnloadNow() const;
    // Soldiers board a ship of infantry cargo, vehicles any other, while it loads here and now.
    bool CanBoardSoldier(const GameObject& object) const override;
    bool CanBoardVehicle(const GameObject& object) const override;
    void SetHarborState(std::int32_t state);

    // Merges the turrets' fire abilities into the ship's; clears nothing.
    void UpdateTurretAbilities();
    const ShipDesc& GetShipDesc() const;

    Cargo Turrets;
    // Path cells one thinned path step covers; set at activation.
    std::int32_t PathStep = 0;
    bool TrapOpened = false;

protected:
    // The unit's, then the turrets are deactivated.
    void LeavePlay() override;

private:
    // The turrets on their locators at the ship's next transform.
    void PlaceTurrets();
    // One seat per turret, on its locator.
    std::vector<CargoDescription> TurretSeats() const;
    bool AreTurretsDrawn() const;
    // Turrets loaded in the middle of an order start it again.
    void ResumeRestoredTurretOrders();
    void KeepStation();
    boost::intrusive_ptr<GameObjectCommandDesc> SailOrUnloadTo(const math::vec3& point,
                                                               bool sail) const;
    // Any turret still holds an order.
    bool TurretsBusy() const;
    // An attack order handed on to the turrets is over once none of them holds one.
    void SuperviseTurretOrder(GameObjectCommand& command);
    // Whether the water just ahead of the bow (behind the stern when reversing) is shallower
    // than half the ship's draught.
    bool HasShallowsUnderBow() const;
    // Halves both speeds over such shallows; true then.
    bool SlowDownInShallows();
    void ForEachTurret(const std::function<void(GameObject&)>& operation) const {
        Turrets.ForEachMember(operation);
    }
    template <class Getter>
    std::int32_t SumOverTurrets(Getter getter) const;
    // Docking steps: the way points from the index on (to the berth) or all of them backwards;
    // the end of the manoeuvre, done or failed, with the harbor let go.
    void StartDockingPath(const Harbor& harbor, int from);
    void StartUndocking(GameObjectCommand& command);
    void EndDocking(GameObjectCommand& command, bool failed);
    void ReleaseHarbor();
    // A docked ship off its berth, by its own move or any other, lets the harbor go.
    void KeepBerth();
    // Unloading on a shore or in a dock: whether it may start now.
    bool MayStartUnloading(const math::vec3& point) const;

    friend class boost::serialization::access;
    // "Leaf", "Turrets".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Ship, "Ship")
BOOST_CLASS_EXPORT_KEY2(objects::ShipSaveState, "ShipSave")
