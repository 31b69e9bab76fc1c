#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/TrainDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

// A rail car's state: the unit's, and where it stands on its rails. The rail fields are not
// stored; a loaded car finds its rails again when it is activated.
struct TrainState : UnitState {
    std::int32_t NextRailPoint = 0;   // the rail point the car drives toward
    std::int32_t RailSegment = 0;     // the first point of the segment it stands on
    std::int32_t RailDirection = 0;   // 0 toward higher rail indices, 1 toward lower ones
    std::int32_t TargetRailPoint = 0; // where the current move order ends

    // The direction, and the next point that follows from it and the segment.
    void SetRailDirection(std::int32_t direction);

    // "UnitState".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TrainSaveState : public UnitSaveState {
public:
    // "UnitSave".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A rail car: a locomotive (its desc gives a speed) or a wagon, running along one spline of
// the map and coupled into chains through the unit's Parent and Child links.
class Train
    : public GameObjectLeaf<Train, Unit, TrainState, TrainSaveState, TrainDesc, descs::kTrainLeaf> {
public:
    static constexpr std::int32_t kCategory = 0;
    static constexpr std::uint32_t kObjectFlags = object_flags::kRail;
    static constexpr std::uint32_t kClassFlags = 0;

    // The key of the map spline the car runs on.
    struct SplineKey {
        std::int32_t First = 0;
        std::int32_t Second = 0;
    };

    Train();
    Train(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Train() override;

    // The unit's binding, then the locomotive or wagon bits: a car with a desc speed drives.
    void ReinitializeFromDesc() override;
    // The unit's update, keeping the car's own bits: no car turns on the spot, and only a
    // locomotive moves by itself.
    void UpdateMoveAbility() override;
    // The unit's activation, then the rails: the map spline with the point nearest to the car
    // (the first spline by key on a tie); a car without any cannot move.
    void Activate() override;

    // The unit's tick; a car wrecked by a collision in an earlier tick dies now, with remains.
    void Live(std::int32_t tick) override;
    // The car behind stops, the model shows its wrecked frame group, the partner it closed up
    // to is let go; then the unit's death, and the standing remains when asked for.
    void Die(Remains remains) override;
    // Drawn only while the car stands inside the map.
    void Render() override;
    // The unit's overlays, the car's box in the colour of its zone and, while it moves, its
    // destination and radius there.
    void RenderDebugInfo(map::DebugShapeBatch& batch) override;
    // The whole chain goes with the car: every car behind and ahead of it, each unlinked first.
    void Disappear() override;
    // This car alone goes, without remains; the chain lets it go as at its death: the car
    // behind stops, the cars on either side are unlinked from it.
    void DisappearAlone() override;
    // Soldiers get on and off inside the map; vehicles only in an unloading zone.
    bool CanBoardSoldier(const GameObject& object) const override;
    bool CanBoardVehicle(const GameObject& object) const override;
    // By the desc's "CargoType": 0 infantry, 1 other units, 2 objects that are no units; never
    // aircraft, ships or rail cars.
    bool CanBePassenger(const Unit& unit) const override;
    // Out beside the car's back end: a soldier scattered and facing anywhere, anything else
    // facing as the car does; a damaged unit has lost up to half its health.
    void UnloadUnit(const GameObjectPtr& unit, UnloadHealth health, UnloadSide side,
                    const math::vec3& point, UnloadTarget target) override;
    // Waits until the car stands; a locomotive hands an unload-all order on to every car of
    // its chain, a wagon unloads as any unit.
    void ExecuteUnloadAll(GameObjectCommand& command) override;
    // The chain's tail is near its target rail point and the followed unit near the tail.
    bool IsFollowTargetNear() const override;
    // A car changes between march and battle at once, with nobody to move.
    void SwitchToMarch(const UnitPtr& changer) override;
    void SwitchToBattle(const UnitPtr& changer) override;

    // A locomotive drives its chain; any other car is a wagon.
    bool IsLocomotive() const;
    // The chain's driver: the car itself when it drives, else the first locomotive behind it,
    // else the first one ahead of it; null for a chain without one.
    Train* GetEngine();
    // The wagon its coupling order was bringing in is free again, its links as they were: it
    // may hang behind another wagon.
    void ReleaseConnectTarget(Unit& target) override;
    // The cars at the ends of the chain: without a Parent, without a Child.
    Train* GetHeadCar();
    Train* GetTailCar();
    // The cars reached from this one through its Child links, or through its Parent links,
    // nearest first.
    std::vector<Train*> GetLinkedCars(bool towardChild);
    // Every car of the chain, this one included.
    std::vector<Train*> GetChainCars();
    // The head car when the end is the car's Direction, else the tail car.
    Train* GetEndCar(std::int32_t end);
    // The model locator of the coupling point at the end: the front one when the end is the
    // car's Direction.
    std::int32_t GetConnector(std::int32_t end) const;
    // Where that coupling point stands now (by the latest placement, the next state's).
    math::vec3 ConnectorPoint(std::int32_t end) const;

    // The rail point nearest to the point (the first of equal ones); -1 without rails.
    std::int32_t FindNearestRailPoint(const math::vec3& point) const;
    // The next state's segment: the one of the nearest rail point on the point's side.
    void SetRailSegment(const math::vec3& point);
    // The rails' heading at the point in the x-z plane (atan2 of z over x); 0 without two
    // points.
    float RailHeading(std::int32_t point) const;
    // The rails' course at the point: toward the next point, or from the previous at the end.
    math::vec3 RailDirectionAt(std::int32_t point) const;
    // InUnloadZone: the zone owning the car's object leaf is an unloading zone.
    void UpdateUnloadZone();
    // Couples this car behind the other at once (a car spawned coupled): placed so that its
    // front coupling point meets the other's back one, facing as the other does, and linked
    // as its Child.
    void CoupleTo(Train& car);

    // Moving along the rails instead of path finding: a move order plans for the rail point
    // nearest to its point, the car first comes to a stand, then runs toward that point while
    // the rails ahead are clear.
    void StartMoving(const math::vec3& point, float distance, bool notify) override;
    // A group's move and a zone's random point are planned as any move: for the nearest rail
    // point, arrived on the car's own segment and wherever the car comes to a stand within the
    // planning distance. Planned for the unit's small arrival distance instead, a car halted on
    // its rails short of the point would fail its move, and the order would start it again for
    // good.
    void StartGroupMoving(const math::vec3& point, float distance) override;
    void MoveToRandomPoint(const std::vector<std::int32_t>& leaves) override;
    // Any point is planned for its nearest rail point; a car without rails to run on (they are
    // found only when it is activated) never reaches one.
    bool CanNeverReach(const math::vec3&) const override { return !HasRunnableRails(); }
    // Its way is the rails, not the map's path search: a car blocked on them gives up by itself.
    bool FindsNoWayOn(const math::vec3&) override { return false; }
    // A wagon moves only as its engine's chain pulls it, never on an order of its own.
    bool CanNeverMove() const override { return !IsLocomotive(); }
    void ProcessMovingPathfindingFailed(float angle, float distance) override;
    void ProcessMovingPathfinding(float angle, float distance) override;
    void ProcessMovingMoving(float angle, float distance) override;
    // Sets out again as soon as the rails ahead are clear. It stops where it stands at once
    // when what blocks them can never leave, and otherwise once it has waited a fixed while.
    void ProcessMovingPathBlocked(float angle, float distance) override;
    void ProcessMovingBraking(float angle, float distance) override;
    // Engine and traces on, the desc's speeds and turn speeds, and off along the rails.
    void StartRailMoving();
    void UpdateMoving() override;
    // The speed from the chain's engine, the advance along the rails (a car driven past
    // either end dies) and, for the engine or a lone car, the speed control. A wagon that can
    // no longer close up to its partner (none, or no engine left to pull) stops waiting to.
    float UpdateSpeed(UnitState& state) override;
    // The heading and up vector of the rails under the car.
    float UpdateTurn(UnitState& state) override;
    // The rails lead everywhere the car goes.
    bool IsCellAccessible(const map::Cell&) const override { return true; }
    // The map's obstacles within reach of the car, every few ticks; true when asked now.
    bool QueryNearbyObjects() override;
    // Whether something stands on the rails ahead of the chain: only its front car in the
    // moving direction looks, as far as the move takes it and at least as far along the rails
    // as a few points with a point every half car; soldiers there are sent aside, other units
    // and obstacles block, a unit that has left play never. True when the way is blocked.
    bool RequestPath(bool force) override;
    // After moving, whenever the units around are gathered again: a chain with an engine
    // couples a wagon without one that it touches on its rails (the one its coupling order
    // drives up to is the order's to couple); anything else the car touches is told so, and
    // the car, unless it drives its chain, is wrecked in its next tick.
    void CheckCollisions() override;
    // The coupling order of a locomotive: with a wagon of no chain with an engine as target,
    // it drives up to the wagon, slowing as it nears, and couples it to the end of its chain
    // on that side; it fails when the rest of the wagon's string stands between them or the
    // approach passes the wagon. Without a target it lets its Child go.
    void ExecuteConnect(GameObjectCommand& command, const GameObjectPtr& target) override;
    // Turns every link of the car's chain round: each Parent becomes a Child and each Child a
    // Parent.
    void ReverseLinks();

    // Whether a desc makes locomotives: some terrain gives it a speed.
    static bool IsLocomotiveDesc(const UnitDesc& desc);
    // The desc's speed and acceleration on rails: those of its first terrain with a speed.
    static const UnitDesc::TerrainDescriptor& RailDrive(const UnitDesc& desc);

    // The rails' points (a map spline's, not owned); none until the car is activated.
    const std::vector<math::vec3>* Rails = nullptr;
    std::int32_t RailPointCount = 0;
    // 0 when the car's forward axis points toward higher rail indices.
    std::int32_t Direction = 0;
    // The car this one closes up to right after a coupling.
    boost::intrusive_ptr<Train> CouplingPartner;
    SplineKey RailKey;
    bool InUnloadZone = true;
    // The last walk along the chain's links that passed the car (never stored).
    std::uint32_t WalkMark = 0;

protected:
    // The coupling partner let go, then the unit's.
    void LeavePlay() override;
    // The wagons waiting for it let go, then the unit's.
    void ReleaseHeld() override;

private:
    // Finds the nearest spline of the map and takes its points as the rails.
    void FindRails();
    // Rails that a move can run on: at least three points.
    bool HasRunnableRails() const { return Rails && RailPointCount >= 3; }
    // The gap to close right after a coupling: between this car's connector facing its
    // partner and the partner's facing this car.
    float CouplingGap() const;
    // Moves the state's position by the distance along the rails; true while the car stays
    // on them.
    void AdvanceOnRails(TrainState& state, float distance);
    // Whether the car runs on the same rails within a few segments of this one.
    bool IsNearOnRails(const Train& car) const;
    // The chain of this car, led by its engine, moving toward the side (0 toward higher rail
    // indices) touches the wagon (of a chain without engine): the end car on that side and
    // the wagon couple. False when they do not touch or the wagon has no link free.
    bool CoupleOnContact(std::int32_t side, Train& wagon);
    // Links the wagon to the end car on the side: behind it when the side is the end car's
    // back, else ahead of it; the wagon turns to face as the end car does and closes the gap
    // in its next tick, running in this car's rail direction; the engine of this car's chain
    // stops for it.
    void Couple(Train& end, std::int32_t side, Train& wagon);
    // The coupling order's steps: the approach planned, and one tick of it.
    void StartCouplingApproach(GameObjectCommand& command, Train& wagon);
    void ContinueCouplingApproach(GameObjectCommand& command, Train& wagon);
    // The wagon the car's coupling order in progress drives up to; null without one.
    Train* CouplingTarget() const;
    // The coupling order ends: the car stops, follows nobody, and the order takes the state.
    void EndCouplingOrder(GameObjectCommand& command, bool failed);
    // A coupling order that ends without coupling: the wagon no longer waits for this chain.
    void LetWagonGo(Train& wagon);
    // The car leaves play: every wagon that waits for it or for the chain it leads is free.
    void ReleaseWaitingWagons();
    // The wagon no longer waits for this car or the chain it leads; one waiting for another
    // engine's chain keeps waiting.
    void ReleaseWaitingWagon(Train& wagon);
    // The side (0 toward higher rail indices) on which the car stands from this one: by their
    // rail segments, on one segment by its place along the rails.
    std::int32_t SideOf(const Train& car) const;
    // A car of the wagon's string stands between the wagon and this chain.
    bool IsStringInTheWay(Train& wagon);
    // A movement just started toward the point, planned along the rails: the planning distance,
    // the waypoint, arrived at once on the car's own segment, else a stand first.
    void PlanRailMove(const math::vec3& point);
    // The rail point a move to the destination plans for: the nearest one; on a coupling
    // approach at least the next one toward the wagon.
    std::int32_t PlannedRailPoint(const math::vec3& destination);
    // The rail direction of a move from the segment to the target point: toward the point, on a
    // coupling approach toward the wagon (which may stand on the car's own segment).
    std::int32_t PlannedRailDirection(std::int32_t target, std::int32_t segment) const;
    // A move ends near its target rail point; a coupling approach once its chain has passed the
    // wagon or comes near the rails' end (its order couples the wagon before). Either ends
    // where the chain's front car must brake to stop short of the rails' end.
    bool HasArrived(const TrainState& state);
    // Whether the chain's front car, running the way at the speed, has to brake now so that its
    // front end stays short of the rails' end: braking a tick later it would not.
    bool IsAtRailsEnd(std::int32_t direction, float speed, float acceleration, float topSpeed);
    // The planned move starts along the rails; with its front car at the rails' end already,
    // it has arrived there instead.
    void SetOutAlongRails();
    bool HasPassedCouplingTarget(const Train& wagon);
    // What the look ahead found on the rails: nothing, something that may still leave them
    // (a unit that can drive off, a chain with an engine), or something that never will (an
    // obstacle or wreck, a unit that can never move, a string of wagons without an engine,
    // the rails' end).
    enum class RailWay { Clear, BlockedForNow, BlockedForGood };
    // The rails ahead of the chain: the front car in the car's moving direction looks.
    RailWay RailWayAhead();
    // The rails ahead of this (front) car, from its next rail point on.
    RailWay LookAlongRails();
    // A car halted for its rails waits for them to clear from the next state's tick on.
    void StartRailWait();
    // How many rail points from the next one on, the step's way, the look ahead takes in: a
    // few, and where the points lie closer than half a car (the half length given) as many as
    // cover the same length of rails.
    std::int32_t LookAheadPoints(std::int32_t next, std::int32_t step, float halfCar) const;
    // The state's drawn placement follows its placement.
    static void RefreshRailRender(TrainState& state);

    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Train, "Train")
BOOST_CLASS_EXPORT_KEY2(objects::TrainSaveState, "TrainSave")
