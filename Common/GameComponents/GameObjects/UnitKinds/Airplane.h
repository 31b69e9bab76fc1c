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

    // The point the airplane steers at: the waypoint, or beside it so that the airplane comes
    // in along the desired direction when it flies roughly that way already.
    math::vec3 GetSteeringPoint() const;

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
    // that names no object leaves the airplane without one. A pass under way aims again where
    // its path says.
    void RestoreLinks() override;
    // Sounds stopped; inside an airfield it is parked and placed relative to it, else its
    // engine sound runs; then the model groups.
    void Activate() override;
    // The unit's binding; no player commands, no turning on the spot, the fall smoke made from
    // the desc, the model groups.
    void ReinitializeFromDesc() override;
    // The unit's update, which leaves it unable to turn on the spot still: bombs dropped or
    // fuel and ammunition taken on while parked give it no rotate order.
    void UpdateMoveAbility() override;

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

    // --- orders and combat (AirplaneOrders.cpp, AirplaneCombat.cpp) ---
    // MovingFlags bit of an airplane: its bombs are being released on this pass.
    static constexpr std::uint32_t kBombsReleasedFlag = 0x8000;
    // The shortest run-in of a level bombing pass.
    static constexpr float kMinLevelApproach = 250.0f;
    // The desc's bomb gun when the armament has it, else -1.
    std::int32_t GetBombGun() const;
    // An attack pass: the target place with its height from the ground (never below the sea)
    // and four points, all at the cruising height but the pull-out: the approach, the start of
    // the dive (or of the level run), the pull-out over the target (or the fly-over) and the
    // exit.
    struct AttackPass {
        math::vec3 Centre;
        math::vec3 Approach;
        math::vec3 DiveStart;
        math::vec3 PullOut;
        math::vec3 Exit;
        // With bombs: the circle round the centre inside which they are released.
        bool HasBombs = false;
        float ReleaseRadius = 0.0f;
    };
    // The pass from where the airplane is at the place, or flown along the line when one is
    // given (the approach point then twice the approach distance out); false when none is
    // possible: no bombs and no room to dive, or a dive angle too flat ever to reach the ground.
    // From close by, the approach point lies four approach distances out, with room to turn
    // back onto the run-in.
    bool ComputeAttackPass(const math::vec3& place, AttackPass& pass,
                           const math::vec3& line = math::vec3::ZERO) const;
    // The pass at the patrol centre becomes the path flown in the attack state; false (the
    // path untouched) when no pass is possible.
    bool PlanAttackPass();
    // The followed target has moved off the patrol centre: the centre follows it and the pass
    // moves with it, or is planned again when none is under way.
    void FollowAttackTarget();
    // The points of the pass ahead move onto the patrol centre, the legs flown left behind:
    // onto the airplane's bearing while it is still out beyond the point it makes for, else
    // along the pass's own line; an approach point left behind by a target that came on is
    // passed. False when no pass with its dive still ahead is flown.
    bool MoveAttackPass();
    // The patrol centre and radius of a pass under way, which no record holds, taken again from
    // the pass's path: its dive start and its exit.
    void RetakePatrolCentre();
    // Cruising: flies to the point at the cruising height; the order ends (failed) when the
    // path is flown, so that the next order takes over.
    void ExecuteChangeDislocation(GameObjectCommand& command, const math::vec3& point,
                                  float distance) override;
    // A group's move and a zone's move fly as the move does, to the point or to a random point
    // of the zone at the cruising height. The ground movement they start would aim at a point
    // on the ground, which the airplane at its height never comes near: it would fly on for
    // good.
    void ExecuteGroupMove(GameObjectCommand& command, const math::vec3& point,
                          float distance) override;
    void ExecuteMoveToZone(GameObjectCommand& command, std::int32_t zone) override;
    // An assault and a group's assault fly as the move does too (the airplane fires freely on
    // its way): taking off they wait, as the ground movement they would start takes the climb
    // over and, once they are interrupted, stops it in the air for good.
    void ExecuteAssault(GameObjectCommand& command, const math::vec3& point,
                        float distance) override;
    void ExecuteGroupAssault(GameObjectCommand& command, const math::vec3& point,
                             float distance) override;
    void ExecuteAttackPlace(GameObjectCommand& command, const math::vec3& point) override;
    // One pass over the target (or the place): planned once the airplane cruises free, then
    // flown with its guns and bombs until its last leg.
    void ExecuteAttackObject(GameObjectCommand& command, const GameObjectPtr& target,
                             const math::vec3& point) override;
    // The weapons on a pass with legs points left: the guns strafe on the dive, the bombs
    // fall inside the circle; true when the pass is over.
    bool UpdateAttackWeapons(std::int32_t legs);
    // Free fire at the enemy in reach that is worth most, with a gun that faces it.
    void SearchAndAttack() override;
    // An airplane does not turn its guns: the gun takes the target and reloads at once.
    void AimGunAt(const GameObjectPtr& target, const math::vec3& pointOnObject,
                  std::int32_t gunIndex) override;
    // Without a follow target true; else the route's end lies within the arrival distance.
    bool IsFollowTargetNear() const override;
    bool IsInsidePatrolCircle() const;
    // Anything but cruising counts as a long path; cruising, more than two points left.
    bool HasLongPath() const;

private:
    // The world placement of the gun's fire locator.
    math::mat4x4 GetGunLocatorWorld(std::int32_t gunIndex) const;
    // The dive leg: a gun opens fire on the target when it points at it, stops when it turns
    // away.
    void Strafe(std::int32_t bombGun);
    // The bombs fall once per pass, inside the release circle.
    void ReleaseBombs(std::int32_t bombGun);
    // Every gun still firing finishes its shot and stops.
    void StopPassGuns();

public:
    // --- flight (AirplaneFlight.cpp, AirplaneTakeOff.cpp, AirplaneLanding.cpp,
    // AirplaneParking.cpp) ---
    // Parked: serviced each tick and carried along with the airfield; rolling on the runway:
    // moved in the airfield's frame, dead there once it ran into something or the airfield is
    // dying or dead, gone with an airfield that disappeared; free: the ground contact
    // (AirplaneDeath.cpp).
    void Live(std::int32_t tick) override;
    // Rolling on the runway of a holder that disappeared it goes with it; of one destroyed, or
    // dead by running into something there, it dies on the runway or falls off the deck. The
    // holder calls it as it is destroyed or made to disappear; else its own tick does.
    void LeaveRunwayWithHolder() override;
    // Parked on the seat: stopped, wheels out, propeller still.
    void EnterContainer(const math::mat4x4& matrix, const GameObjectPtr& container) override;
    // Launched: stays where it stands, keeps the airfield as its holder and takes off.
    void ExitContainer(const math::mat4x4& matrix, const GameObjectPtr& container) override;
    // Drawn between the two placements; on the runway (AirplaneInterpolation.cpp) with its tail
    // rising with the speed and carried by the airfield between the airfield's placements.
    void InterpolateRenderTransform(float factor) override;
    void InterpolateRenderTransformWith(float factor, const math::mat4x4& offset) override;
    // Heading, pitch and roll toward the steering point; the remaining heading angle.
    float UpdateTurn(UnitState& state) override;
    // Forward motion (level but in the climbing states) and the speed; the ground distance to
    // the waypoint, measured in the airfield's frame while on it.
    float UpdateSpeed(UnitState& state) override;
    void ProcessMovingPathfinding(float angle, float distance) override;
    void ProcessMovingTurning(float angle, float distance) override;
    void ProcessMovingMoving(float angle, float distance) override;
    void ProcessMovingReachedGoal(float angle, float distance) override;
    // The steps of the take-off, and the arrival of a flight.
    void ProcessMovingAccelerating(float angle, float distance) override;
    // The landing run and the taxiing to the seat.
    void ProcessMovingSlowdown(float angle, float distance) override;
    // The unit's; an airplane out of fuel in the air dies and falls.
    bool UpdateFuelConsumption() override;
    // Back to the airfield: the approach, the landing run, the seat. An airfield that did not
    // come with a loaded mission fails the order (GiveUpReturn); one that has no seat for it
    // fails it after a minute's wait, the airplane still waiting (WaitForSeat).
    void ExecuteBoard(GameObjectCommand& command, const GameObjectPtr& target) override;
    // The airfield it was coming back to is not in the mission: the order fails, and an
    // airplane on its way back or on its approach cruises on as one with no airfield to go to.
    void GiveUpReturn(GameObjectCommand& command);
    // Stopped on its airfield short of a seat, as a full airfield leaves it at the spawn place:
    // once a seat frees it taxies there, or asks for it from where it stands, whether its
    // order back still runs or not.
    void WaitForSeat(Unit& airfield);
    // Following an airfield: toward the point out beyond its landing start, every 10 ticks.
    void UpdateFollow() override;
    // The path set, its flight starts: waypoint, controllers and the moving state by the
    // flight state.
    void StartPathFlight();
    // Along the first leg of the path, on the ground plane; zero for a path of one point.
    void UpdateDesiredDirection();
    // From the seat toward the runway start, in the airfield's frame.
    void TakeOff();
    // RelativePlacement from the next placement and the holder's current one.
    void TakeRelativePlacement(const GameObject& holder);
    // The airfield holding the airplane while it parks, rolls or taxies, else null.
    Unit* GetAirfield() const { return AsUnit(GetHolder().get()); }
    // The flight states of the two state records.
    const AirplaneState& CurrentAirplaneState() const { return LeafCurrentState(); }
    AirplaneState& NextAirplaneState() { return static_cast<AirplaneState&>(NextStateRef()); }

    // ---- Drawing and death (AirplaneDrawing.cpp, AirplaneDeath.cpp) ----
    // Modes of the airplane's record in the map's visibility: seeing over everything while it
    // flies, like a ground unit while it stands on its airfield.
    static constexpr std::uint32_t kVisibilityFlying = 1;
    static constexpr std::uint32_t kVisibilityParked = 2;
    void SetMapVisibilityMode(std::uint32_t mode);
    // The unit's; an airplane in the air keeps seeing over everything.
    void SetPlayer(boost::intrusive_ptr<Player> player) override;
    // The model drawn with the interpolated placement.
    void Render() override;
    void RenderEditor() override;
    void RenderEditorLighting() override;
    // Drawn into the shadow and lighting passes only where the light's camera sees its box.
    void RenderShadow() override;
    void RenderLighting() override;
    // The patrol circle; in flight the turn circle, the line it lines up with and its heading.
    void RenderDebugInfo(map::DebugShapeBatch& batch) override;
    // The fall smoke follows its locator.
    void UpdateAttachedParticles(const math::mat4x4& transform) override;
    void UpdateParticleSystems() override;
    // In flight the airplane falls burning (a second death only logs); parked on its airfield
    // it dies where it stands.
    void Die(Remains remains) override;
    // Dead for the game at once: the orders dropped, the smoke started, the death sound, the
    // die event; it then dives until it touches the ground.
    void StartFalling();
    // Without a holder each tick: the crash on land, into the sea (with the desc's explosion
    // while the smoke still burns) or onto the sea bottom.
    void CheckGroundContact();
    // Running into an obstacle or a ground unit kills the airplane without its fall: the die
    // event waits for the ground.
    void CheckCollisions() override;
    // Set by a collision, which raised no die event; not stored.
    bool CollisionDeathPending = false;
    // Loaded dead: a collision's death, its owner still held, waits for the ground again.
    void ResumeDeath() override;

private:
    // Drawable and inside the light camera's view at the interpolated placement, which the
    // model then takes.
    bool IsLitByLightCamera();
    // A dead airplane made again from its desc goes on falling with its smoke.
    void ResumeFalling();
    // Flat on the ground at the height, a wreck: the unit's death and its remains.
    void ComeToRest(float height);
    // It ran into something while it took off or landed, or its airfield or carrier died under
    // it: off the holder where it stands in the world, dead with its crew and counted once. On
    // an airfield it dies there at once and its wreck stands there; off a carrier's deck it
    // falls as the airplanes parked there do.
    void DieOnRunway();
    // A collision left the airplane dead without its die event and its loss: the death about to
    // run raises and counts them.
    void TakeBackCollisionDeath();
    // Where it stands on the airfield, the Load order: the airfield seats it or refuses.
    void AskForSeat(Unit& airfield);

public:
    // Not stored: the matrix relative to the airfield while on it, the fall smoke, the circle
    // kept while guarding, whether the save record was relinked, and the ticks the order back
    // has waited with the airplane stopped short of a seat (a mission loaded meanwhile gives
    // the order its whole while again).
    math::mat4x4 RelativePlacement;
    boost::intrusive_ptr<partsys::ParticleSystem> FallSmoke;
    math::vec3 PatrolCentre;
    float PatrolRadius = 0.0f;
    bool Restored = false;
    std::int32_t SeatWaitTicks = 0;

private:
    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Airplane, "Airplane")
BOOST_CLASS_EXPORT_KEY2(objects::AirplaneSaveState, "AirplaneSave")
