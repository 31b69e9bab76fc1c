#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/SoldierTypes.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/World/TrenchOccupant.h"

namespace objects {

class House;
class Trench;

// The unit state alone, under "UnitState".
struct SoldierState : UnitState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// "UnitSave", "Experience", "SoldierMovementState", "SoldierActionState", "AnimationTrack",
// then "AnimationStart" while a track plays (AnimationTrack >= 0), else "LastPlayedTrack",
// then "AnimationEnd" and "IdleTimer".
class SoldierSaveState : public UnitSaveState {
public:
    float Experience = 0.0f;
    std::int32_t SoldierMovementState = 0;
    std::int32_t SoldierActionState = 0;
    std::int32_t AnimationTrack = -1;
    std::int32_t LastPlayedTrack = -1; // when no track plays: the one played last
    float AnimationStart = 0.0f;
    std::int32_t AnimationEnd = 0;
    std::int32_t IdleTimer = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The infantry unit: one person who walks, runs, sits and crawls, fires a personal weapon,
// boards buildings, trenches and vehicles, and by its desc may lay and clear mines or watch
// through binoculars.
class Soldier : public GameObjectLeaf<Soldier, Unit, SoldierState, SoldierSaveState, SoldierDesc,
                                      descs::kSoldierLeaf>,
                public SoldierTypes {
public:
    static constexpr std::int32_t kCategory = 0;
    static constexpr std::uint32_t kObjectFlags = object_flags::kUpright | object_flags::kSoldier;

    // Action states: the animation the soldier shows.
    enum ActionStateKind : std::int32_t {
        SAS_Move = 0,
        SAS_MoveToIdle = 1,
        SAS_Aim = 2,
        SAS_Fire = 3,
        SAS_Death = 5,
        SAS_FireSecondary = 6,
        SAS_Mine = 7,
        SAS_Crew = 8,
        SAS_Idle = 9,
        SAS_Supply = 10,
        SAS_Binocular = 11,
        SAS_AutoBinocular = 12
    };

    // What the soldier's desc adds to the object's order mask.
    struct SoldierOrderBits {
        static constexpr std::uint32_t kAlways = 0xE; // move and rotate
        static constexpr std::uint32_t kLayMines = 0x100;
        static constexpr std::uint32_t kSearchMines = 0x200;
        static constexpr std::uint32_t kHeal = 0x1000;
        static constexpr std::uint32_t kRepair = 0x2000;
        static constexpr std::uint32_t kSapperWork = 0x4000;
        static constexpr std::uint32_t kBinocular = 0x8000;
        static constexpr std::uint32_t kFromAbilities =
            kLayMines | kSearchMines | kHeal | kRepair | kSapperWork | kBinocular;
    };
    // The unit ability bits of mine work.
    static constexpr std::uint32_t kAbilityLayMines = 0x20;
    static constexpr std::uint32_t kAbilitySearchMines = 0x40;
    // FireFlags of a grenade: aimed at a target, and a throw under way.
    static constexpr std::uint32_t kFireGrenadeAimed = 0x8;
    static constexpr std::uint32_t kFireGrenadePending = 0x10;
    // GrenadeFlags: the steps of a throw still to come are clear.
    static constexpr std::uint32_t kGrenadeThrown = 0x1;
    static constexpr std::uint32_t kGrenadeFired = 0x2;
    // FireStance: which fire hook acted last.
    static constexpr std::int32_t kStanceNone = 0;
    static constexpr std::int32_t kStanceEntering = 1;
    static constexpr std::int32_t kStanceMoving = 2;
    static constexpr std::int32_t kStanceAiming = 3;
    static constexpr std::int32_t kStanceFired = 4;
    // MicroAIFlags: stay low in a trench.
    static constexpr std::uint32_t kKeepLowInTrench = 0x40;
    // MoveResult of a trench order: not known (a walk loaded from a mission), none, waiting
    // for the walk, arrived, lost the place, walk again.
    static constexpr std::int32_t kMoveUnknown = 0;
    static constexpr std::int32_t kMoveNone = 1;
    static constexpr std::int32_t kMoveWaiting = 2;
    static constexpr std::int32_t kMoveReachedPlace = 3;
    static constexpr std::int32_t kMoveLost = 4;
    static constexpr std::int32_t kMoveRetry = 5;
    // Results of the moving callback that a trench order tells apart.
    static constexpr std::int32_t kMoveArrived = 2;
    static constexpr std::int32_t kMoveHalted = 4;
    static constexpr std::int32_t kMoveSuspended = 5;
    // MineLayingStarted: not known until a laying order of the soldier starts; a laying found
    // running so was loaded from a mission, which keeps neither its point nor its progress.
    static constexpr std::uint8_t kMineLayingUnknown = 2;
    // MovingFlags: running away; other moves wait until the flight ends.
    static constexpr std::uint32_t kFleeing = moving_flags::kHeld;
    // The speed and turn factors of a flight.
    static constexpr float kFleeingSpeedFactor = 1.5f;
    static constexpr float kFleeingTurnScale = 1.0f;

    Soldier();
    Soldier(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Soldier() override;

    // The script class of soldiers, made on the unit's.
    static void RegisterLuaClass(Lua& lua, const std::wstring& className);

    // --- set-up ---
    // The unit's, the status word, then InitFromDesc.
    void Initialize() override;
    // Animation end mark -1, running, an idle animation, regeneration, experience, postures.
    void InitFromDesc();
    // The unit's binding, then the soldier's orders and abilities. Throws "Empty MineDesc in
    // %s" or "Incorrect MineDesc %s" when the desc lays mines without a usable mine desc.
    void ReinitializeFromDesc() override;
    void ResetFromDesc(std::uint32_t mask) override;
    // The unit's, then always move and rotate, and the desc's abilities.
    void UpdateStatusFlags() override;

    // --- save records ---
    void FillSaveState() override;
    void RestoreFromSaveState() override;
    void RestoreLinks() override;

    // --- experience: a soldier is its own crew ---
    float GetCrewExperience() const override { return Experience; }
    // The gain shrinks as the experience nears the maximum, which it never passes.
    void AddCrewExperience(float amount) override;
    void SetCrewExperienceLevel(float value) override;

    // --- abilities ---
    bool CanMove() const override { return true; }
    bool CanRotate() const override { return true; }
    bool CanFire() const override;
    bool HasCrew() const override { return false; }
    bool HasPassengers() const override { return false; }
    void UpdateMoveAbility() override {}
    void RestoreMoveAbility() override {}
    bool CanLayMines() const override;
    bool CanSearchMines() const override;
    bool CanUseBinocular() const override;
    // The unit's fire ability; a sapper may lay mines only while he carries some.
    void UpdateFireAbility() override;

    // The unit's view factors times the posture's.
    float GetViewRangeFactor() const override;

    // --- postures ---
    // Each posture's damage zone (throws "Incorrect DamageZone(\"%s\") in %s" for a missing
    // one) and fire origin; every zone switched off.
    void InitPostureZones();
    // The posture's zone on, its speed, splash and view factors; the view contour takes the
    // posture's range.
    void ApplyPostureParameters();
    // A new idle countdown, and an idle track of the posture when the desc has any.
    void StartIdleAnimation();

    // --- action states and postures (SoldierStates.cpp) ---
    // Enters the state with its animation (a repeat only under the refresh mark); a state
    // outside the table is logged and ignored. Leaving binoculars restores the normal view.
    void SetActionState(std::int32_t state);
    // Takes the posture (Running in water) with its row; a posture outside the table is
    // logged and ignored. To or from Crawling the soldier is placed on the ground at once.
    void SetMovementPosture(std::int32_t posture);
    // Moving or standing picks Move or Idle; a long idle starts another idle animation.
    void UpdateActionAnimation();
    void ResetPostureTimer();
    void Live(std::int32_t tick) override;
    // Remains::With starts the death: orders dropped, the death animation after a short
    // delay, then the unit's death with its remains. Remains::Without dies at once. Either way
    // the mine laying under way lets go of the cell it took.
    void Die(Remains remains) override;

    // --- the soldier's own decisions (SoldierMicroAI.cpp) ---
    // The posture for the front order's id, the micro-AI behaviour, the enemies and friends
    // counted around and the micro-AI state.
    static std::int32_t ChoosePosture(std::int32_t orderId, std::int32_t behaviour,
                                      std::int32_t enemies, std::int32_t friends,
                                      std::int32_t microAIState);
    bool IsInWater() const;
    // The unit's orders, then the posture by the front order, behaviour and the enemies and
    // friends counted around.
    void ProcessCommands() override;
    void ReactToAttack(const GameObjectPtr& attacker, const math::vec3& point) override;
    void SetSoldierBehaviour(std::int32_t value) override;
    void ProcessMovingReachedGoal(float angle, float distance) override;
    void TurnTo(const math::vec3& point, bool notify) override;
    // After a turn on the spot a crawling soldier lies idle again.
    void SoldierUpdateHook() override;
    // An aim waits for its animation.
    bool SoldierReadyTest() override;
    // The fire animations the gun logic asks for; only for a personal weapon.
    void EnterFirePosition(bool personal) override;
    void LeaveFirePosition(bool personal) override;
    void TakeAimPosture(bool personal) override;
    void PlayFireAnimation(bool personal) override;
    void PlayActionAnimation(std::int32_t kind) override;
    // Gives up his ground for the holder (LeaveGroundForHolder), then inside, in the Crew state.
    void EnterContainer(const math::mat4x4& matrix, const GameObjectPtr& container) override;
    void ExitContainer(const math::mat4x4& matrix, const GameObjectPtr& container) override;
    void EnterAsCrew(const CargoDescription& seat) override;
    // Taken in by a carrier or a house, or aboard an ambulance as its patient: out of his trench
    // place, and his trench walk, mine work or service order ends there with what it held.
    void LeaveGroundForHolder() override;
    void ExecuteChangeDislocation(GameObjectCommand& command, const math::vec3& point,
                                  float distance) override;
    void ExecuteRotate(GameObjectCommand& command, const math::vec3& point) override;

    // --- fighting (SoldierCombat.cpp) ---
    // The soldier's formulas; a splash shrinks by the posture's share.
    float CalcSplashDamage(float power, float armor, float closeness) const override;
    float CalcDirectDamage(float power, float armor, float distance) const override;
    void OnDirectHit(const GameObjectPtr& attacker, float damage, float caliber, std::int32_t zone,
                     const math::vec3& point, float distance) override;
    void OnSplashHit(const GameObjectPtr& attacker, float damage, float caliber,
                     const std::vector<models::Model::DamageZoneHit>& zones,
                     const math::vec3& centre, float radius) override;
    // Less for an experienced soldier; a wounded one speaks, a killed one names its killer.
    void TakeDamage(const GameObjectPtr& attacker, float amount) override;
    // Run over by an enemy tank or vehicle outside a trench.
    void OnCollision(GameObject& other) override;
    // The gun's fire locator of the posture.
    std::int32_t GetGunFireLocator(std::int32_t gun) const override;
    // The second gun throws grenades at a target no grenade flew at lately.
    void AimGunAt(const GameObjectPtr& target, const math::vec3& pointOnObject,
                  std::int32_t gunIndex) override;
    // Aims the gun, with the soldier's scatter, at the point and starts the throw.
    void ThrowGrenade(std::int32_t gunIndex, const math::vec3& point);
    // Each tick a pending throw goes on.
    void CheckGrenadeAim();
    void OnCallback(std::uint32_t kind, std::int32_t result, std::int32_t param) override;

    // --- movement (SoldierMoving.cpp) ---
    // Out of a trench the soldier climbs onto its edge toward the goal first.
    void StartMoving(const math::vec3& point, float distance, bool notify) override;
    // Never backward; turns at 0.3 of the angle left, lands on it when turning on the spot.
    float UpdateTurn(UnitState& state) override;
    // Walks at once at the required speed (no acceleration); a step off the map stops him.
    float UpdateSpeed(UnitState& state) override;
    // Human passability; on the way to a building the cells at its walls too.
    bool IsCellPassable(const map::Cell& cell) const override;
    // Passable, open, no steeper than 60 degrees, wadeable, walkable terrain.
    bool IsCellAccessible(const map::Cell& cell) const override;
    // Runs away to the point: an escape order at once, or, already fleeing, a new route.
    void EscapeFrom(const math::vec3& point) override;
    void ExecuteEscape(GameObjectCommand& command, const math::vec3& point) override;

    // --- placement (SoldierPlacement.cpp) ---
    // On the cell's height, upright or, crawling, along the cell's normal; changes within
    // 0.03 of height only turn the up direction.
    void FixPlacement() override;
    // The drawn placement on the precise ground, or the state's own where there is none.
    void FixPlacementRender() override;

    // --- the body by posture (SoldierGeometry.cpp) ---
    // The posture zone's centre, raised in a trench; the object's without the zone.
    math::vec3 GetBoundingCenter() const override;
    // 1.8 × the posture zone's half height.
    float GetTargetHeight() const override;
    // Half a unit above the head.
    math::vec3 GetOverheadPoint() const override;
    // The ray against the posture zone's box; the hit point is taken at the soldier's place,
    // raised to where shots strike him.
    bool HitTest(const math::ray& ray, math::vec3& point) const override;
    bool IntersectRay(const math::ray& ray, math::vec3& point) const override;
    // In a trench the eye looks over its rim.
    math::vec3 GetEyePosition() const override;

    // --- entering and leaving the game (SoldierView.cpp), the debug box (SoldierGeometry.cpp),
    // the end of a service (SoldierMicroAI.cpp) ---
    // The unit's, published; a soldier in a building of a side sees from it at once.
    void Activate() override;
    // A crew member has none; in a building he sees from its place.
    void UpdateVisibilityContour(const math::mat4x4& transform,
                                 const GameObjectPtr& container) override;
    // The unit's overlays; with boxes drawn, a halted soldier's box in yellow.
    void RenderDebugInfo(map::DebugShapeBatch& batch) override;
    // The unit's, then he stands idle.
    void StopSupplying() override;

    // --- view (SoldierView.cpp) ---
    // The record in the visibility map: normal, or the binocular sector while watching; in
    // a building the building's place, raised by its size.
    void UpdateVisibilityPosition(const math::vec3& point, const GameObjectPtr& reference) override;

    // --- buildings (SoldierBuildings.cpp) ---
    // A building: walks to its entrance and joins the garrison, taking an ownerless building
    // or the behaviours of an owned one; an enemy building is stormed first. A vehicle or gun
    // with a free crew seat: follows it and takes the seat, capturing an empty ownerless one
    // with its group. A soldier who cannot be crew, or a carrier without free crew seats,
    // boards as the unit boards (SoldierCrew.cpp).
    void ExecuteBoard(GameObjectCommand& command, const GameObjectPtr& target) override;
    // Walks to the entrance, joins the assault and fights a defender every 30 to 39 calls
    // until it dies or the garrison is gone; a friendly building with room is entered. A
    // stormer who gives up, or whose side came to hold the house, leaves it by the door.
    void ExecuteStormHouse(GameObjectCommand& command, const GameObjectPtr& building);
    // After the soldier's fire delay: the first gun aimed from the window at the point with a
    // burst of the count; the armament fires by itself.
    void ExecuteAttackFromHouse(GameObjectCommand& command, const math::mat4x4& window,
                                const math::vec3& point, std::int32_t burst);
    // The enemy a garrisoned soldier should fire at (the null object for none); counts the
    // enemies and friends within the alarm range for the posture decision.
    GameObjectPtr SelectHouseTarget();
    // A building's calls: storm it, or board it, each replacing the soldier's queue.
    void OrderStormHouse(const GameObjectPtr& building);
    void OrderBoardHouse(const GameObjectPtr& building);
    void SetHouseFireDelay(std::int32_t calls) { HouseFireDelay = calls; }
    const math::mat4x4& GetHouseFireTransform() const { return HouseFireTransform; }
    // Ownerless, or of the soldier's own player.
    bool IsFriendlyTarget(const GameObject& target) const;

    // --- trenches (SoldierTrenches.cpp) ---
    // The place reserved on the way: the old reservation cancelled, the new one taken.
    void SetTrenchPlace(const TrenchOccupant& place);
    // The reservation cancelled and the trench link emptied.
    void ReleaseTrenchPlace();
    // Taken into a holder on his way to a trench place: the walk ends done there, stopped, the
    // place free for another.
    void GiveUpTrenchWalk();
    // Into the place when the trench takes the soldier: lowered by its depth, the trench its
    // container, upright.
    void EnterTrenchPosition(const TrenchOccupant& place);
    // A sitting soldier in a trench stands to fire, and keeps that posture for a while.
    void StandUpInTrench() override;
    // In a trench the soldier leaves its place first; from a building he serves nobody more.
    void ClearContainer() override;
    // His trench leaves play under him: out of his place and its marks, he stands on the
    // ground where he was.
    void LeaveGoneTrench();
    // Out of any trench, free of its marks, on the ground where he stands.
    void StandOnGround();
    // Walks to the place with its reservation and enters it; a place taken by another ends
    // the order (failed when found taken at its start).
    void ExecuteBoardToTrench(GameObjectCommand& command, const GameObjectPtr& trench,
                              std::int32_t position);
    // The soldier's own order to board the trench at the place, replacing its queue.
    void OrderBoardToTrench(const GameObjectPtr& trench, std::int32_t position);
    // The claimed mark of a mine still there is cleared; the target becomes the null object.
    void ReleaseTargetMine();

    // --- mines (SoldierMines.cpp) ---
    // A mine the side knows lies within the scan radius of the point.
    bool IsMineInScanRadius(const math::vec3& point) const override;
    // The side learns the mines around: its own at once, handing over to clearing them;
    // every mine after the scan time. Loaded from a mission mid-scan, it scans again.
    void ExecuteMineSearch(GameObjectCommand& command);
    // Walks to the point, or beside the mines already there, and lays a mine after the
    // desc's time; fails when the walk ends out of reach. Loaded from a mission, it begins
    // again from the order's point.
    void ExecuteMine(GameObjectCommand& command, const math::vec3& point);
    // Clears the nearest unclaimed known mine within the scan radius, one after the other:
    // by the desc's chance quietly, else it goes off. A mine the sapper cannot walk to is let
    // go and passed over; the order then fails once nothing else is left.
    void ExecuteDemine(GameObjectCommand& command);
    // The nearest known mine within the scan radius no other sapper has claimed and this
    // clearing has not passed over (the later of equals), or null.
    GameObjectPtr ChooseMineToClear() const;
    // Taken into a holder at his laying or clearing: it ends done there, stopped, on his feet,
    // the cell it marked or the mine it claimed free for another sapper.
    void GiveUpMineWork();
    // A laying or clearing ends done where he is: the cell it marked or the mine it claimed
    // let go, he stopped and off his knees.
    void EndMineWork(GameObjectCommand& command);

    // --- binoculars (SoldierBinoculars.cpp) ---
    // Turns to the point, then watches; in a building it watches at once.
    void ExecuteBinocularView(GameObjectCommand& command, const math::vec3& point);
    // The periodic check of binoculars: watching by order only while aggressive or among
    // friends, watching on its own ended, or begun among friends with no enemy around.
    void RecruitCrew() override;

    // --- services (SoldierServices.cpp) ---
    // One tick of service on the target: a point every cost / rate ticks, or the whole
    // amount each tick when the cost is below it; an obstacle loses a point of strength.
    // True when the target is whole (or gone); a soldier serving nothing is done at once.
    bool ServiceStep(GameObject& target);
    // A medic heals an infantry soldier of its side; the order ends when it is whole.
    void ExecuteHeal(GameObjectCommand& command, const GameObjectPtr& target) override;
    // An engineer repairs a vehicle or gun, a sapper a bridge or clears an obstacle.
    void ExecuteRepair(GameObjectCommand& command, const GameObjectPtr& target) override;
    // The unit's serving orders, given or taken, that walk to the other unit; a soldier aboard
    // or inside ends them where he sits.
    void ExecuteRefuel(GameObjectCommand& command, const GameObjectPtr& unit) override;
    void ExecuteSupply(GameObjectCommand& command, const GameObjectPtr& unit) override;
    void ExecuteRefuelFrom(GameObjectCommand& command, const GameObjectPtr& supplier) override;
    void ExecuteSupplyFrom(GameObjectCommand& command, const GameObjectPtr& supplier) override;
    // The supply micro-AI's service: true when it was stopped (the object lost, foreign,
    // the soldier strayed from its dislocation, or, strict, a served unit under way).
    bool CheckServiceDistance(bool strict);
    // From a building the soldier serves without moving.
    void ServiceFromBuilding();
    // The service from a building ends, completed or not: the served unit may be chosen again.
    void ReleaseServedFromBuilding();
    // Taken into a holder on his heal or repair order: it ends done there, its walk or follow
    // stopped; from inside he reaches nobody by it.
    void GiveUpServiceOrder();

    // --- the interface's questions (SoldierCommandDescs.cpp) ---
    // Move where the soldier can walk; otherwise nothing to order.
    boost::intrusive_ptr<GameObjectCommandDesc>
    GetCursorCommandDesc(const math::vec3& point) override;
    // What a click means: storm or fire at an enemy, board, mend or take ammunition from a
    // neutral object, board, repair, heal or follow an ally; else move.
    boost::intrusive_ptr<GameObjectCommandDesc>
    GetContextCommandDesc(GameObjectPtr target, const math::vec3& pickStart,
                          const math::vec3& pickPoint) override;

    // --- script (SoldierScript.cpp) ---
    // "CanBeCrew", "IsInTrench", "IsCrew" (read only), then the unit's keys.
    int GetValue(Lua& lua, std::string_view key) override;
    int SetValue(Lua& lua, const std::string& key) override;

    const SoldierDesc& GetSoldierDesc() const;
    // Whether the soldier sits in a trench.
    bool IsInTrench() const override;
    bool IsWatchingThroughBinoculars() const override { return ActionState == SAS_Binocular; }
    // Carrying the goods of a service: the track of the supply kind (refuel, supplying, or
    // the posture's cure track), the action state Supply at once.
    void StartSupplyAnimation(std::int32_t kind) override;
    bool CanServeAsCrew() const override;

    // Fields, in the soldier's order.
    math::mat4x4 FireOrigins[MP_Count];
    std::int32_t PostureZones[MP_Count] = {-1, -1, -1, -1};
    std::int32_t MovementPosture = MP_Walking;
    std::int32_t ActionState = SAS_Idle;
    std::int32_t FireStance = 0;
    std::int32_t Type = Infantry;
    std::int32_t CurrentZone = -1;
    float SplashFactor = 1.0f;
    std::int32_t SeatPose = -1;
    std::int32_t MineCountdown = 0;
    std::int32_t ScanCountdown = 0;
    std::int32_t ServiceCountdown = 0;
    std::int32_t IdleTimer = 0;
    std::int32_t PostureTimer = 0;
    GameObjectPtr TargetMine;
    std::int32_t DeathDelay = 0;
    float Experience = 0.0f;
    math::mat4x4 HouseFireTransform;
    GameObjectPtr TargetHouse;
    std::uint8_t ForceActionState = 0;
    std::uint8_t MineLayingStarted = kMineLayingUnknown;
    std::uint8_t DisarmingStarted = 0;
    std::uint8_t MineSearchDone = 1;
    std::uint8_t ServicePending = 1;
    std::uint8_t BinocularVisibility = 0;
    std::int32_t MoveResult = 0;
    TrenchOccupant Trench;
    std::uint32_t GrenadeFlags = 0;
    std::int32_t PostureCooldown = 0;
    std::int32_t HouseFireDelay = 0;
    std::int32_t StormTimer = 30;
    std::int32_t RegenerateTimeOut = 0; // ticks
    float ViewFactor = 1.0f;
    float StormStrength = 0.0f;
    math::vec3 MinePoint;
    std::uint8_t AimPending = 0;
    // Counted by the garrison targeting, read by the posture decision; not saved.
    std::int32_t HouseEnemies = 0;
    std::int32_t HouseFriends = 0;
    // The ids of the mines the clearing under way could not walk to; not saved.
    std::vector<std::int32_t> MinesOutOfReach;
    // The laying under way marked the cell of its point, where no mine lies yet; not saved.
    std::uint8_t MinePointMarked = 0;
    // A clearing has begun since the soldier was made or loaded: one found running without it
    // was loaded from a mission, which keeps neither its mine nor the side's known mines.
    std::uint8_t ClearingBegun = 0;

protected:
    // The building, the mine, the trench place and the container let go, then the unit's.
    void LeavePlay() override;
    // The mine laying under way lets go of the cell it took, then the unit's.
    void ReleaseHeld() override;
    // The shell starts at the posture's fire origin.
    void CreateShell(Armament::Gun& gun, const math::mat4x4& fireTransform) override;

private:
    // The desc's regeneration time when the soldier carries first ammunition, else 0.
    std::int32_t GetRegenerationTime() const;
    // A soldier loaded without its own record takes its posture from its behaviour.
    void ApplyBehaviourPosture();
    // Where a soldier enters a building and how near it must come.
    struct BuildingEntrance {
        math::vec3 Point;
        float Distance;
    };
    BuildingEntrance FindEntrance(const House& house, bool storming) const;
    // A building order ends: the player's mark and the follow dropped, finished.
    void EndBuildingOrder(GameObjectCommand& command);
    // A storm's walk that ended short of the entrance starts again; one that can never get
    // closer fails the order: the entrance off the map or in deep water, no way on from where it
    // ended even once the units that may move have driven off, or held in one place by the units
    // round him for the hemmed-in bound.
    void GoOnToEntrance(GameObjectCommand& command, const BuildingEntrance& entrance);
    // The boarding of a building (SoldierBuildings.cpp) and of a crew seat (SoldierCrew.cpp).
    void BoardBuilding(GameObjectCommand& command, const GameObjectPtr& target, House* house);
    // Into the garrison of a friendly building: an ownerless one is taken with the soldier's
    // behaviours, an owned one gives him its own; he enters it, off the map.
    void EnterFriendlyBuilding(House& house);
    void BoardAsCrew(GameObjectCommand& command, const GameObjectPtr& target);
    // Whether the unit's boarding, as a passenger, takes the soldier to the target.
    bool BoardsAsPassenger(const GameObject& target) const;
    // Whether a unit target still takes the soldier into a crew seat.
    bool TakesAsCrew(const Unit& unit) const;
    // Arrived: the seat taken, an empty ownerless unit captured; false without a seat.
    bool TakeCrewSeat(Unit& unit);
    // The box of the posture's damage zone; false when the model lacks it.
    bool GetPostureBox(math::box& box) const;
    // The entry animation of an action state.
    void StartStateAnimation(std::int32_t state);
    // Crew, passenger or in a building: orders and postures of its own stop there.
    bool IsContained() const;
    bool IsInBuilding() const;
    // The order failed for a crew or cargo soldier; an order of the player first sets Idle
    // and stops the firing. True when the unit's version should not run.
    bool PrepareOwnMove(GameObjectCommand& command);
    // Crew, passenger or in a building, a walk of his own would tear him from a holder that
    // still lists him: an order that would start one ends where he is, done or failed (the
    // failure voiced for the player's order). True when it ended the order.
    bool EndOrderWhereHeSits(GameObjectCommand& command, bool failed);
    // A service order under way whose soldier was taken in on his way, or loaded inside, ends
    // where he sits, serving nobody, and he keeps his seat. True when it ended the order.
    bool EndServiceWhereHeSits(GameObjectCommand& command);
    // Any serving order of the unit's: failed when given to one who sits inside, ended when
    // he is taken in on his way. True when it ended the order.
    bool EndUnitServiceWhereHeSits(GameObjectCommand& command);
    // The mine stock the desc names (first or second ammunition) and its room to the maximum.
    std::int32_t GetMineStock() const;
    std::int32_t GetMineStockRoom() const;
    // The start of a sapper's or observer's order: without the ability it ends, refused by
    // the status word it fails; else it runs, voiced for the player. True when it runs.
    bool StartSapperOrder(GameObjectCommand& command, std::uint32_t ability);
    // The order runs, voiced when the player gave it.
    void RunVoiced(GameObjectCommand& command);
    // Running or interrupted: an order that has started and not yet ended.
    static bool IsOrderActive(const GameObjectCommand& command);
    // A service order walks to its target: the service not begun, the micro-AI serving.
    void BeginServiceApproach();
    // Out of reach of the target before the service began: the walk sets out again, or the
    // order fails where it gets no nearer. False when it failed.
    bool ApproachServedAgain(GameObjectCommand& command, const GameObject& target, float reach);
    // Standing, and nearer than the arrival distance to the point.
    bool IsStandingWithin(const math::vec3& point) const;
    // The walk is over (failed, or ended farther than the arrival distance) and the soldier
    // stands out of reach of the point.
    bool HasStoppedShortOf(const math::vec3& point) const;
    // The context rules by the target's side.
    boost::intrusive_ptr<GameObjectCommandDesc> OfferMove(const math::vec3& point) const;
    boost::intrusive_ptr<GameObjectCommandDesc> OfferAgainstEnemy(const GameObjectPtr& target,
                                                                  const math::vec3& pickStart,
                                                                  const math::vec3& pickPoint);
    boost::intrusive_ptr<GameObjectCommandDesc> OfferForNeutral(const GameObjectPtr& target,
                                                                const math::vec3& pickPoint);
    boost::intrusive_ptr<GameObjectCommandDesc> OfferForAlly(const GameObjectPtr& target,
                                                             const math::vec3& pickPoint);
    // The supply callback of the soldier's service micro-AI.
    void OnServiceCallback(std::int32_t result);
    // The cure track of the posture, the action state Supply at once.
    void StartServiceAnimation();
    // A service order ends done: supplying stopped, the micro-AI at rest.
    void EndService(GameObjectCommand& command);
    // Watching in the state (by order or on its own), the view record told from the point.
    void StartWatching(std::int32_t state, const math::vec3& point);
    // The point, or a point moved off cells that hold a mine already; its cell marked.
    math::vec3 ChooseMinePoint(math::vec3 point);
    // A laying begins: without the stock it fails, else the point is chosen from the order's
    // and the walk there starts.
    void BeginMineLaying(GameObjectCommand& command, const math::vec3& point);
    // The mark the laying set on its point's cell goes, unless a mine lies there by now.
    void ReleaseMinePointMark();
    // A laying loaded from a mission finds its point again: the end of the walk he was on, else
    // the order's point when he stands within reach of it, else where he stands. A mark there
    // with no mine under it is taken for the one the laying set.
    void RecallLoadedMinePoint(const math::vec3& point);
    // The laying at the front of the queue, running, lets go of the cell it took: the soldier
    // dies or leaves play with it.
    void ReleaseMineLayingCell();
    // A clearing loaded from a mission takes the mine again that he knelt over or walked to
    // (the side learns it again), and goes on to clear it afresh; false, the order failed and
    // the soldier on his feet, when no such mine is left.
    bool RecallLoadedClearing(GameObjectCommand& command);
    // Toward the reserved place, its callback awaited.
    void WalkToTrenchPlace(objects::Trench& trench);
    // The walk of an order given up where he is taken in stops, and no order awaits its end or
    // that of a turn: put out later, he does not walk on to its point.
    void StopGivenUpWalk();

    friend class boost::serialization::access;
    // "Leaf", "Experience", "RegenerateTimeOut" (seconds).
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Soldier, "Soldier")
BOOST_CLASS_EXPORT_KEY2(objects::SoldierSaveState, "SoldierSave")
