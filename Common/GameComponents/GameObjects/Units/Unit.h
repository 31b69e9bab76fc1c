#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/UnitTypes.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "Common/GameComponents/GameObjects/Units/Cargo.h"
#include "Common/GameComponents/GameObjects/Units/GunShots.h"
#include "Common/GameComponents/GameObjects/Units/PathNeighbours.h"
#include "Common/GameComponents/GameObjects/Units/UnitDamageParts.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitGroup.h"
#include "Common/GameComponents/Map/Path.h"

namespace objects {

class House;
class Unit;
struct UnitState;
class UnitSaveState;

using UnitPtr = boost::intrusive_ptr<Unit>;

// The base of every unit kind (soldier, cannon, tank, vehicle, train, airfield, airplane,
// harbor, ship, submarine): a game object with crew and passengers, tow, follow and supply
// links, moving and micro-AI state, armament, behaviours, view range and a group. The kinds
// close it with GameObjectLeaf and the UnitState records. The map's path search asks it what
// its steps cost and which it may take.
class Unit : public GameObject, public UnitTypes, public map::PathAgent {
public:
    static constexpr float kMaxExperience = 10000.0f;
    static constexpr std::int32_t kTerrainTypeCount = 10;
    // A destination within this many obstacle radii is near: the unit may reverse to it, and
    // its first path step may lead away from its heading.
    static constexpr float kDestinationRadiusFactor = 10.0f;
    // How long a move order waits, in ticks, in one place hemmed in by units that may yet
    // drive off before it gives up: 30 seconds. A column, a car park or a jam at a bridge
    // clears as its units get under way one after the other, each in the few seconds of its
    // own path retries and blocked waits; units that hold the way for longer are taken to
    // hold it for good, and the order ends well inside the time a whole move may take.
    static constexpr std::int32_t kHemmedInBound = 300;

    // What archives build before loading.
    Unit(std::int32_t category, std::uint32_t objectFlags, std::uint32_t classFlags);
    // From a desc; the kind's creator then runs Initialize.
    Unit(const std::wstring& descName, std::int32_t id, std::int32_t category,
         std::uint32_t objectFlags, std::uint32_t classFlags);
    ~Unit() override;

    // --- lifecycle ---
    // The object's set-up, then the unit's: dislocation, battle state, micro-AI timers drawn
    // from the game generator, the crew made from the desc.
    void Initialize() override;
    // The fire and move abilities the unit's state leaves it, then the waypoint and turn
    // target of both states at the position.
    void EndTick() override;
    // Binds the desc: abilities, crew and passenger seats, supply reserves, waterline,
    // traces and exhausts, order masks.
    void ReinitializeFromDesc() override;
    // Publishes the changes, places the cargo, then the members publish theirs.
    void ApplyChanges() override;
    void FixPlacement() override;
    void FixPlacementRender() override;
    // The placement steps of units that stand on the ground. A dead unit only lets its drawn
    // placement go, one placed by hand is drawn as it stands: true when either held it.
    bool KeepsPlacementHeld();
    // While the drawn placement is pending: on the precise ground under the next state, with
    // the up vector and the state's heading; off it, drawn as the state and still pending.
    void PlaceRenderOnGround(const math::vec3& up);
    // Entering the running game: the obstacle sphere at the unit's place, its view contour on
    // the map when its owner has an alliance (members see through their container), then the
    // members.
    void Activate() override;
    // Boarding: the view contour goes, or looks out of the windows of a house; the unit stops
    // where it boards.
    void EnterContainer(const math::mat4x4& matrix, const GameObjectPtr& container) override;
    // Leaving a carrier: fresh micro-AI timers; out at the transform and away from a ship, or
    // out at the carrier's side and driving to the transform's place when its model has an
    // unload locator; the ground and the view contour refreshed.
    void ExitContainer(const math::mat4x4& matrix, const GameObjectPtr& container) override;
    // The obstacle sphere the map finds units by: the last position and the desc's radius.
    bool GetBoundingSphere(math::vec3& centre, float& radius) const override;
    // A unit that runs into another unit does it no harm.
    void OnCollision(GameObject&) override {}
    // Changes of owner move the view contour to the new alliance.
    void SetPlayer(boost::intrusive_ptr<Player> player) override;
    void ReportLoss() override;
    void ResetFromDesc(std::uint32_t mask) override;
    void UpdateStatusFlags() override;
    void KeepStoredOrders() override;
    void AssignNewId() override;
    void AddViewReference() override;
    void ReleaseViewReference() override;
    void ResetIdleSoundTimer() override;
    // A new order ends a running service and stops the guns.
    void OnCommandStarting() override;
    void OnCommandFinished() override;
    void PlaySelectionVoice() override;
    // The object's pass, then the members on visible seats and a leaving object on no seat.
    void Render() override;
    void RenderShadow() override;
    void RenderEditor() override;
    // The attached systems, then the exhausts and traces, shown like the unit.
    void UpdateParticleSystems() override;
    // The object's overlays, then the path, the sectors and the group name the debug word asks
    // for (UnitDebugDrawing.cpp).
    void RenderDebugInfo(map::DebugShapeBatch& batch) override;

    // --- command descriptors (UnitCommandDescs.cpp) ---
    // Move where the cursor is passable; otherwise nothing to order.
    boost::intrusive_ptr<GameObjectCommandDesc>
    GetCursorCommandDesc(const math::vec3& point) override;
    // What a click means: move, attack (or approach) an enemy hit along the pick segment,
    // take supplies from a neutral depot, board, hitch or serve a unit of one's own side.
    boost::intrusive_ptr<GameObjectCommandDesc>
    GetContextCommandDesc(GameObjectPtr target, const math::vec3& pickStart,
                          const math::vec3& pickPoint) override;
    boost::intrusive_ptr<GameObjectCommandDesc>
    GetObjectCommandDesc(GameObjectPtr target, const math::vec3& point) override;
    // Cancel, move, attack an object and attack a place, by what the unit can do.
    void
    GetOrderCommandDescs(std::vector<boost::intrusive_ptr<GameObjectCommandDesc>>& descs) override;

    // --- drawing between ticks (UnitAnimation.cpp) ---
    // The object's step, the turrets between their angles, then the members on visible seats
    // and an object on its way out, drawn relative to the unit.
    void DoUpdateAnimation(float factor) override;
    void UpdateAnimationWithOffset(float factor, const math::mat4x4& offset, bool force) override;
    // Relative to a carrier: the unit's own drawn placement carried by the offset.
    void InterpolateRenderTransformWith(float factor, const math::mat4x4& offset) override;
    // Between the drawn placements of the two states.
    void InterpolateRenderTransform(float factor) override;
    // Exhausts and traces at their locators (a floating unit's never below the water line 0;
    // backward afloat, its traces at their alternative locators where the model has them).
    void UpdateAttachedParticles(const math::mat4x4& transform) override;

    // --- save records ---
    // Members fill theirs first: they are written inside the unit.
    void FillSaveState() override;
    void RestoreFromSaveState() override;
    void RestoreLinks() override;
    // The unit's record and those of its members.
    void ReleaseSaveState() override;
    // Crews, passengers, towing and the kinds' links are restored from the records.
    bool ReadsSaveStateForLinks() const override { return true; }

    // --- queries of the object ---
    bool IsUnit() const override { return true; }
    // The box's half height × 1.8.
    float GetTargetHeight() const override;
    // Not for an amphibious unit standing in water.
    bool CanBoardSoldier(const GameObject& object) const override;
    bool CanBoardVehicle(const GameObject& object) const override;
    // Whether passengers may get out where the unit stands.
    bool IsDisabled() const override;
    bool IsIdle() const override;
    void SetDislocation(const math::vec3& point) override { Dislocation = point; }
    // The crew member, else the passenger with that id; else the null object.
    GameObjectPtr FindContained(std::int32_t id) const override;
    bool HasCrew() const override { return Crew.Capacity > 0; }
    bool HasPassengers() const override { return Passengers.Capacity > 0; }
    std::int32_t GetAmmo1() const override { return Armament.Ammo1; }
    std::int32_t GetAmmo2() const override { return Armament.Ammo2; }
    std::int32_t GetMaxAmmo1() const override;
    std::int32_t GetMaxAmmo2() const override;
    std::int32_t GetDamagePartCount() const override { return PartDamage.GetDamagePartCount(); }
    // The kind of a part of the table and its damage over its limit.
    std::int32_t GetDamagePart(std::int32_t index, float& ratio) const override;
    // The object's model, the crew's, the armament on the new model, the passengers'.
    void ReloadModel() override;
    // The unit's health loss; the crew gains experience by the health removed.
    float DecreaseHealth(float amount) override;

    // --- crew and passengers ---
    virtual bool CanBeCrew(const Unit& unit) const;
    virtual bool CanBePassenger(const Unit& unit) const;
    virtual void AddCrewMember(const GameObjectPtr& object, std::int32_t index);
    virtual void AddPassenger(const GameObjectPtr& object, std::int32_t index);
    virtual void TakeCrewMember(const GameObjectPtr& object, std::int32_t index);
    virtual void TakePassenger(const GameObjectPtr& object, std::int32_t index);
    // From a unit its crew and passengers, from a house its garrison, while seats are free.
    void TakeOverCrew(GameObject& source) override;
    void AssignCrew(const std::vector<std::wstring>& soldierDescs,
                    const boost::intrusive_ptr<Player>& player) override;
    bool HasFreePassengerSeat() const { return !Passengers.IsFull(); }
    // The world transform of passenger seat i: its locator's transform on the unit's current
    // one, or that transform alone when the desc lists no seat i or the model lacks its
    // locator (a stale desc must not place a passenger at the world's origin).
    math::mat4x4 GetPassengerSeatTransform(std::int32_t seat) const;
    // The desc's locator of passenger seat i; -1 for a seat past the desc's list.
    int GetPassengerSeatLocator(std::int32_t seat) const;
    // A crew member it may take into a free crew seat.
    bool CanAcceptCrew(const Unit& unit) const { return CanBeCrew(unit) && HasFreeCrewSeat(); }
    // A free crew seat it may take, or else a free passenger seat.
    bool CanTakeAboard(const Unit& unit) const;
    // Whether infantry, or else a vehicle, may get on or off here.
    bool CanBoard(const GameObject& object) const;
    // Crew seats minus the members aboard and the one away.
    bool HasFreeCrewSeat() const;
    // Crew seats, nobody aboard and nobody away.
    bool IsCrewEmpty() const;
    // Members aboard plus the one away.
    std::int32_t GetCrewCount() const;
    // Adds the object as passenger / crew member unless it is one already.
    void InsertPassenger(const GameObjectPtr& object);
    void InsertCrewMember(const UnitPtr& unit);
    // Takes the unit aboard at the next crew seat: inserted, seats refreshed, inside.
    void TakeAboardAsCrew(const UnitPtr& unit);
    // Every member takes its seat's data again.
    void UpdateSeatEffects();
    // The crew member away returns to its next seat (one dying or dead is only let go).
    void ReturnUnloadedCrew();
    // The crew member away counts as selectable again and stops carrying boxes.
    void MarkUnloadedCrew();
    void DropPassenger(const GameObjectPtr& object);
    // An airplane parked on an air base's fixed seat that leaves play there, killed or taken
    // out of the game, gives the seat up: the next that lands takes it.
    void GiveUpFixedSeat();
    // Parked on a fixed seat of its holder (an airplane on an air base), where it carries no
    // passenger marks.
    bool IsOnFixedSeat() const;
    // An airplane its air base holds: parked on a seat, or rolling along the runway out to its
    // take-off or in from its landing, where the air base's frame carries it.
    bool IsOnAirBase() const;
    // Crew, a passenger, parked on a fixed seat or rolling on an air base's runway: a movement
    // would tear it from a holder that still lists it or carries it in its frame.
    bool IsTakenIn() const;
    // A crew member or passenger killed or taken out of the game aboard leaves his list as his
    // hits would take him: a body falls beside the unit, one gone from play only loses his
    // marks; the unload under way is let go, the crew checked (a unit left without crew is
    // abandoned), a towed gun whose last rider went is dropped, the unload order given up
    // once nobody is aboard. A parked airplane only gives up its seat.
    void LetGoOfMember(GameObject& member) override;
    void AddCannonCrew(const GameObjectPtr& object);
    // Empties both lists without deactivating the members.
    void ClearCrew();
    // In water too deep for the unit: those aboard drown, killed at their seats, and the unit
    // is left without crew.
    void DrownAboard();
    // Puts crew and passengers on their seat locators.
    virtual void PlaceCargo();
    // The crew check of the armament and the abilities after a crew change; true when the
    // unit is left without crew.
    bool OnCrewChanged();
    // The same without giving up a unit left empty: the armament's crew check, then the move
    // and fire abilities.
    void UpdateCrewAbilities();
    bool RemoveFromCannonCrew(const GameObject& object);

    // --- abilities ---
    virtual bool CanMove() const;
    virtual bool CanRotate() const;
    virtual bool CanFire() const;
    virtual bool CanLayMines() const { return false; }
    virtual bool CanSearchMines() const { return false; }
    virtual bool IsMineInScanRadius(const math::vec3&) const { return false; }
    virtual void EscapeFrom(const math::vec3&) {}
    virtual bool CanUseBinocular() const { return false; }
    virtual bool HasDirectFireGun() const;
    virtual bool HasBallisticFireGun() const;
    virtual bool HasZenithFireGun() const;
    virtual bool NeedsResupply() const;
    virtual void UpdateMoveAbility();
    // After a load, which binds the desc's abilities again: the move and turn abilities play
    // took away with the unit's state (no crew, no fuel, a broken chassis or track) are taken
    // away again, the order masks left as they were stored.
    virtual void RestoreMoveAbility();
    // No crew, no fuel left of a unit that burns it, or a broken chassis or track.
    bool HasLostMobility() const;
    virtual void UpdateFireAbility();
    // The armament's ammunition check, then the fire ability; false when every gun is out.
    bool OnAmmoChanged();
    // Builds the damage parts from the desc on the model.
    virtual void InitDamageParts();

    // --- hits and damage parts (UnitDamage.cpp) ---
    // A hit on a damage zone: its part takes the damage of the zone's armour, then the unit.
    void OnDirectHit(const GameObjectPtr& attacker, float damage, float caliber, std::int32_t zone,
                     const math::vec3& point, float distance) override;
    // A blast: each zone it reaches takes the damage of its closeness to the centre, and the
    // unit the sum; without zones the box's centre stands for the unit.
    void OnSplashHit(const GameObjectPtr& attacker, float damage, float caliber,
                     const std::vector<models::Model::DamageZoneHit>& zones,
                     const math::vec3& centre, float radius) override;
    // The health lost (less for an experienced crew), the experience shared, the ashes and
    // the voices; a destroyed unit dies, burnt at least 0.7.
    void TakeDamage(const GameObjectPtr& attacker, float amount) override;
    float CalcSplashDamage(float power, float armor, float closeness) const override;
    float CalcDirectDamage(float power, float armor, float distance) const override;
    // Health and parts mended by the amount; true once the health is full.
    bool Repair(float amount) override;
    // The part takes the hit (a splash by its splash factor) and passes shares inside and, for
    // a direct hit, to the hull.
    void PartHit(DamagePart& part, const GameObjectPtr& attacker, float amount, bool splash);
    // Every part that can break takes the amount by its general factor.
    void DamageParts(float amount);
    // Every part that can break loses an even share of the amount.
    void RepairParts(float amount);
    // The attacking unit's crew learns from the health it took, and more from a kill.
    void ShareExperience(const GameObjectPtr& attacker, float healthLost);
    // The handlers a part names (UnitDamageParts): a share of a hit reaching the crew, the
    // passengers or the hull, and the look and effects of a destroyed part.
    void DamageCrew(const GameObjectPtr& attacker, float amount);
    void DamageCrewShare(const GameObjectPtr& attacker, float amount);
    void DamagePassengers(const GameObjectPtr& attacker, float amount);
    void ForwardHitToHull(const GameObjectPtr& attacker, float amount);
    void SwitchPartAnimation(DamagePart& part);
    void OnLeftTrackDestroyed(DamagePart& part);
    void OnRightTrackDestroyed(DamagePart& part);
    void OnEngineFire(DamagePart& part);
    void OnImmobilized(DamagePart& part);
    // Per tick: the engine fire burns, destroyed tracks and chassis heal with time, repaired
    // hull and turret look whole again.
    void UpdateDamageEffects();
    // On activation: a restored unit shows and applies its destroyed parts again.
    void UpdateDamageParts();
    // Every passenger out at once, each with an assault order toward a point near the
    // dislocation.
    void UnloadPassengersToAssault();

    // --- death and sinking (UnitDeath.cpp) ---
    // Orders dropped, a connected gun released, the members killed or put out, the parts
    // wrecked, the cargo exploding while stock is left; then the object's death.
    void Die(Remains remains) override;
    // The object's disappearance; an air base's runway is emptied as its death empties it.
    void Disappear() override;
    // A unit with stock left spawns its death explosion; one with nothing left the desc's
    // effect.
    void SpawnEffect(bool falling, const math::vec3& direction) override;
    // The death of a floating unit: it is dead at once and sinks from the next tick on.
    void StartFlooding();
    // The desc's death or cargo explosion at the placement: a detonation starts with this unit
    // as its cause.
    // Null when it cannot be made: the failure format is logged with both desc names.
    GameObjectPtr SpawnExplosion(const std::wstring& descName, const Transformation& place,
                                 std::int32_t terrainType, const wchar_t* failure);
    // One tick of sinking, then on the bottom the death again and the remains.
    void UpdateSinking();
    // On the bottom: the unit's death once more, its explosion included, and the wreck.
    virtual void SettleOnBottom();
    // A unit loaded dead goes on with its death from where it was saved: down in the water it
    // sinks on, unless it lies on the bottom already.
    virtual void ResumeDeath();
    // An air base destroyed or made to disappear: the airplanes rolling on its runway, which
    // are not aboard, go off it now rather than at their next tick, so that no mission saved
    // before then names as their holder an object it no longer holds.
    void EmptyRunway();
    // The units on the map that name this air base as their holder, in id order: the
    // airplanes rolling or taxiing on its runway, and those parked that are still on the map.
    // Empty for a unit that is no air base.
    std::vector<UnitPtr> GetUnitsOnRunway() const;
    // The target of the hitching order in progress is let go: the unit leaves play.
    void LetGoOfHitchTarget();
    // The order masks from the abilities, for a unit with crew aboard.
    void UpdateAbilityBits();
    bool HasFullAmmo() const;

    // --- behaviours ---
    virtual void SetMovingBehaviour(std::int32_t value);
    virtual void SetFiringBehaviour(std::int32_t value);
    virtual void SetMicroAIBehaviour(std::int32_t value);
    virtual void SetSoldierBehaviour(std::int32_t value);
    // A moving unit that is neither suspending nor suspended plans its path again under the
    // new style.
    virtual void SetMovingStyle(std::int32_t value);

    // --- march and battle ---
    virtual void PlayActionAnimation(std::int32_t) {}
    virtual void PlayBattleTransition() {}
    virtual void PlayMarchTransition() {}
    virtual bool ResetAimingMode() { return true; }
    virtual void BeginBattleTransition();
    virtual void BeginMarchTransition();
    // A unit switching to battle is in battle from now on.
    bool IsInBattleState();

    // --- soldier hooks ---
    virtual void SoldierUpdateHook() {}
    virtual bool SoldierReadyTest() { return true; }
    // The infantry postures of firing; armed: the gun's sequence is armed. Nothing for other
    // units.
    virtual void EnterFirePosition(bool) {}
    virtual void TakeAimPosture(bool) {}
    virtual void LeaveFirePosition(bool) {}
    virtual void PlayFireAnimation(bool) {}
    // A bazooka fires only from the firing posture.
    virtual bool IsInFirePosture() const { return true; }

    // --- firing (UnitFiring.cpp, UnitShots.cpp) ---
    // Starts turning a gun to the point (world): by its turret when the turret reaches it,
    // else by turning the whole unit. False for an aircraft, or when the unit cannot turn.
    bool AimGun(std::int32_t gunIndex, const math::vec3& point);
    bool AimWholeUnitGun(std::int32_t gunIndex, const math::vec3& point);
    // Aims the gun at the point of the object (in the object's frame) and arms its burst.
    virtual void AimGunAt(const GameObjectPtr& target, const math::vec3& pointOnObject,
                          std::int32_t gunIndex);
    // Aims the gun at a place with the fire type its distance allows.
    void CheckFireDistance(const math::vec3& point, std::int32_t gunIndex);
    // Arms the gun's burst: the shots of the desc (plus a random part), the sequence owned.
    void PrepareBurst(std::int32_t gunIndex);
    // A gun that needs no turning: its burst armed and aimed at once.
    void StartReload(std::int32_t gunIndex);
    bool HasAmmoForBurst(std::int32_t gunIndex) const;
    // Rounds spent (never below 0); the crew gains experience for every round asked for.
    void ConsumeAmmo1(std::int32_t count);
    void ConsumeAmmo2(std::int32_t count);
    void ConsumeGunAmmo(std::int32_t gunIndex);
    // Whether the gun may fire at the point (world), outside its dead zones.
    virtual bool CanGunFireAt(const math::vec3& point, std::int32_t gunIndex);
    void MarkGunFiring(std::int32_t gunIndex);
    void SetGunChanged(std::int32_t gunIndex);
    // The firing callback, when one is due (results: 2 aimed, 4 the sequence ended).
    void NotifyFireCallback(std::int32_t gunIndex, std::int32_t result);
    // Once per tick from Live: targets followed, secondary guns, the armament's tick, then
    // every gun's shots, hits and recoil.
    void UpdateFiring();
    // Ending a sequence: one gun, every gun, or every gun when a sequence runs.
    void FinishFiring(std::int32_t gunIndex, std::int32_t turretIndex);
    void SetGunReverse(std::int32_t gunIndex, std::int32_t turretIndex);
    void StopGun(std::int32_t gunIndex);
    void StopFiring();
    void AbortFiring();
    // The guns that aim by turning the whole unit stop when it moves or turns otherwise.
    void StopWholeUnitGuns();
    void CancelGuns();
    // A stray shot explodes where it ends (kind: terrain type 0..9, or a hit kind of
    // GunShots); a shot whose weapon names no detonation leaves nothing.
    void SpawnExplosion(std::int32_t gunIndex, const math::vec3& point, float distance,
                        std::int32_t kind);

    // --- experience and view ---
    virtual float GetCrewExperience() const;
    virtual void AddCrewExperience(float amount);
    virtual void SetCrewExperienceLevel(float value);
    float GetMaxExperience() const { return kMaxExperience; }
    // 1 + experience / 10000 × (coefficient - 1).
    float GetExperienceFactor(float coefficient) const;
    virtual float GetViewRangeFactor() const;
    virtual float GetViewRange() const;
    virtual math::vec3 GetEyePosition() const;
    void SetViewRangeFactor(float factor, bool enabled);
    // The experience factor of the view; the unit takes part in visibility from now on.
    void UpdateViewFactor();
    // The view contour takes the view range and the unit's current place and target height
    // (the point is not read).
    virtual void UpdateVisibilityPosition(const math::vec3& point, const GameObjectPtr& container);
    // A view contour at the transform's place, for a unit taking part in visibility whose
    // owner has an alliance.
    virtual void UpdateVisibilityContour(const math::mat4x4& transform,
                                         const GameObjectPtr& container);

    // --- groups ---
    void SetGroup(const UnitGroupPtr& group);
    void JoinGroup(const UnitGroupPtr& group);
    void SetCargoGroup(const UnitGroupPtr& group);
    void LeaveGroup();
    const UnitGroupPtr& GetGroupRef() const { return Group; }

    // --- script class (UnitLua.cpp, UnitScriptOrders.cpp) ---
    // The class of a unit kind: what every object type has, then the unit's fourteen order
    // functions. The kinds' own registrations call it first and add their functions.
    static void LuaBindOrders(Lua& lua, const std::wstring& className);
    // The unit a script object at the index holds; anything else raises the Lua error
    // "incorrect object" at the level.
    static UnitPtr LuaGetUnit(Lua& lua, int index, int level);
    // The unit's keys ("UnitTypeName" … "Group"), then the keys of every object.
    int GetValue(Lua& lua, std::string_view key) override;
    int SetValue(Lua& lua, const std::string& key) override;
    // The lines of every object, then the ammunition and first gun, the moving state and the
    // flag words, on the screen log as errors.
    void DrawDebugText() override;

    // --- following, towing, engine, traces ---
    virtual bool IsFollowTargetNear() const;
    void SetFollowUnit(const UnitPtr& unit, float distance);
    void ClearFollowUnit() { FollowUnit.reset(); }
    const UnitPtr& GetFollowUnitRef() const { return FollowUnit; }
    void SetParent(const UnitPtr& unit);
    void SetChild(const UnitPtr& unit);
    void DetachFromParent();
    void DetachChild();
    const UnitPtr& GetParentRef() const { return Parent; }
    bool HasTowLink() const { return Parent || Child; }
    void StartEngine();
    void StopEngine();
    void StopExhausts();
    // The traces of the desc for the terrain type, unless they run for it already; a trace
    // whose particle system cannot be made stays empty.
    void StartTraces(std::int32_t terrainType);
    void StopTraces();
    void StopTraceIfActive();
    // Traces run and fuel is used from now on.
    void SetTracksFlag() { MovingFlags |= moving_flags::kTracks; }
    // The system is shown like the unit and kept with the object until its particles fade.
    void KeepParticleSystem(const boost::intrusive_ptr<partsys::ParticleSystem>& system);

    // --- micro-AI (UnitMicroAI.cpp, UnitRecruiting.cpp) ---
    // The order queues advance, the three timers count down, a dying target is dropped, the
    // handler of the micro-AI state runs, and every timer that ran out is armed again.
    void ProcessCommands() override;
    // A blast near the unit: a free unit of an enemy's attack steps toward the attacker or
    // away from it by its behaviour. The point is the alarm's centre.
    virtual void ReactToAttack(const GameObjectPtr& attacker, const math::vec3& point);
    // The target search when its timer has run out: zenith targets first, then the visible
    // enemies by score, facing and a clear line of fire; the best one is fired at.
    virtual void SearchAndAttack();
    // Idle infantry around is called to man the free crew seats.
    virtual void RecruitCrew();
    // Attacked within the last 20 ticks.
    bool IsRecentlyAttacked() const;
    // The experience factor of the range times the behaviour's range factor.
    float GetFireRangeFactor() const;
    std::int32_t GetMicroAIBehaviourCoef() const;
    // The gun that fires at zenith on the target (point: world), or -1.
    std::int32_t ChooseZenithGun(const GameObject& target, const math::vec3& point,
                                 bool anyPriority) const;
    bool CanGunReach(std::int32_t gunIndex, float distance) const;
    // Whether the unit, as recruiter, would take the soldier into a free crew seat.
    bool AcceptsRecruit(const Unit& soldier) const;
    // Soldier hooks of the micro-AI: sitting in a trench, watching through binoculars, fit to
    // man a gun by the desc, and where the soldier stands for the recruiter.
    virtual bool IsInTrench() const { return false; }
    virtual bool IsWatchingThroughBinoculars() const { return false; }
    virtual bool CanServeAsCrew() const { return false; }
    // An infantry unit that opens fire from a trench stands up first.
    virtual void StandUpInTrench() {}
    virtual math::vec3 GetRecruitPosition() const { return GetPosition(); }
    // Taken in by a holder (a carrier, a house, an ambulance as its patient): the unit gives
    // up what it held on the ground there, and the work there it can no longer do. Nothing for
    // units that hold nothing on the ground.
    virtual void LeaveGroundForHolder() {}
    // Airplane hooks of the launch: the propellers and the flight to the point and back.
    virtual void SetPropellerRunning(bool) {}
    virtual void OrderBombingRun(const math::vec3&, const UnitPtr&) {}
    // The air base the airplane rolls on leaves play: it goes off the runway with it.
    virtual void LeaveRunwayWithHolder() {}

    // --- services (ServiceSteps.cpp, Supplying.cpp, UnitServiceOrders.cpp) ---
    // The transfer steps, run by this unit (its crew's experience paces the supplier's rate):
    // one portion moves; true when the service is over. The voice out names the supplier's
    // acknowledgement to play (empty for none; a box or a depot names none).
    bool RefuelStep(Unit& receiver, GameObject& supplier, std::wstring& voice);
    bool ResupplyStep(Unit& receiver, GameObject& supplier, std::wstring& voice);
    bool RepairStep(Unit& receiver, GameObject& supplier, std::wstring& voice);
    // Run by an ambulance on its patient.
    bool HealStep(Unit& patient, std::wstring& voice);
    // Run by a fuel or ammunition truck on the box it put down.
    bool FillAmmoBox(GameObject& box);
    // The rate of a transfer from the supplier: its desc's rate, times the experience factor
    // of its coefficient when it is a unit.
    float GetSupplyRate(const GameObject& supplier) const;
    // Per tick from Live: a supply unit low on cargo regenerates it, an ambulance heals the
    // patients aboard.
    void UpdateServiceCargo();
    // The stacks of boxes a supply unit's model shows for its stock (levels 0..5).
    void UpdateCargoLevelVisual();
    void SetCargoLevel(std::int32_t level);
    // A service of the supply micro-AI with the object: followed, marked, state MAS_Service.
    virtual void StartSupplyWith(const GameObjectPtr& object);
    // The service ends: movement and follow stopped, the marks cleared, the crew member back.
    virtual void StopSupplying();
    // By the follow update every tick: true when the supply check handled the tick.
    virtual bool CheckSupplyDistance();
    void NotifySupplyCallback(std::int32_t result);
    // Ends the automatic service (true) when its object is lost, foreign, the unit strayed
    // too far from its dislocation, or, arrived, the served unit started its engine.
    bool CheckSupplyLeash(bool arrived);
    // The last crew member goes out to the point to carry the goods; false (logged) when the
    // unit has no crew to send.
    bool CheckUnloadSupplyCrew(const math::vec3& point);
    // The marks of a crew member sent out with the goods (also restored with its supplier).
    void MarkSupplyCrewAway();
    // The crew member away is let go as a free soldier, his marks and his work gone: the unit
    // leaves play and no seat waits for him.
    void ReleaseUnloadedCrew();
    // An ambulance takes its patient aboard while a passenger seat is free, and he gives up his
    // ground as every boarder does (LeaveGroundForHolder); a full one heals him where he stands.
    void TakePatientAboard(const GameObjectPtr& patient);
    // The patient an ambulance carries leaves it: put out where it stands, or, dead or removed,
    // only his seat freed.
    void ReleaseCarriedPatient();
    // The supply micro-AI of a free unit: back to the dislocation, own stock from a depot,
    // then the nearest customer of its owner.
    virtual void UpdateSupplyAI();
    // The follow distance of a service with the object.
    float GetSupplyDistance(const GameObject& object) const;
    // The soldier sent out with the goods plays its carrying animation.
    virtual void StartSupplyAnimation(std::int32_t) {}
    virtual void ExecuteRefuel(GameObjectCommand& command, const GameObjectPtr& unit);
    virtual void ExecuteSupply(GameObjectCommand& command, const GameObjectPtr& unit);
    virtual void ExecuteRepair(GameObjectCommand& command, const GameObjectPtr& unit);
    virtual void ExecuteHeal(GameObjectCommand& command, const GameObjectPtr& unit);
    virtual void ExecuteRefuelFrom(GameObjectCommand& command, const GameObjectPtr& supplier);
    virtual void ExecuteSupplyFrom(GameObjectCommand& command, const GameObjectPtr& supplier);

    // --- towing and the battle-state change (Towing.cpp) ---
    // Hitching the cannon (a null target unhitches the towed child).
    virtual void ExecuteConnect(GameObjectCommand& command, const GameObjectPtr& target);
    // The target of the hitching order in progress, let go as the unit dies: a gun being
    // hitched leaves the manoeuvre and is released as a towed one.
    virtual void ReleaseConnectTarget(Unit& target);
    // Drives to the point, then queues the unhitching.
    virtual void ExecuteDisconnect(GameObjectCommand& command, const math::vec3& point);
    void FinishConnect(GameObjectCommand& command, bool failed);
    // Start a change to march / battle order in which the crew moves into / out of the
    // changer (a tractor): only from battle / march order.
    virtual void SwitchToMarch(const UnitPtr& changer);
    virtual void SwitchToBattle(const UnitPtr& changer);
    // The handler of MAS_SwitchBattleState: one crew member per "UnloadDelay" into the changer,
    // or one of its seats a tick back out.
    void ProcessBattleStateChange();

    // --- orders (UnitOrders.cpp) ---
    // Interface orders are only appended while the unit switches between march and battle.
    bool DefersInterfaceOrders() const override;
    // The ends of every order: the micro-AI state by where the unit sits (passenger, crew,
    // free), the player's mark cleared, then done / failed. A player's failed order speaks.
    void FinishCommandOk(GameObjectCommand& command);
    void FailCommand(GameObjectCommand& command, UnitDesc::AcknowledgeSound::Voice voice);
    // Drops whatever the unit is doing: every queued order interrupted, the move stopped, the
    // follow link gone, the members reset too.
    void ResetOrders();
    // Sets or clears bits of the unsaved order flags (RuntimeFlags).
    void SetOrderFlag(std::uint32_t mask, bool on) {
        RuntimeFlags = on ? (RuntimeFlags | mask) : (RuntimeFlags & ~mask);
    }
    // Every passenger drops what it is doing.
    void ResetPassengerOrders();
    // The micro-AI state a unit returns to when it has nothing to do: where it sits decides.
    std::int32_t GetRestingMicroAIState() const;
    // An order of the player or of a script (not of the unit's own logic): such orders move
    // the dislocation.
    static bool IsGivenOrder(const GameObjectCommand& command);
    // The move ability when an order starts a movement: without fuel the order fails
    // ("LowFuel", a given order's dislocation where the unit stands), not now it is marked to
    // retry. The caller starts the movement on kMoveAbilityFree.
    std::int32_t CheckOrderMoveAbility(GameObjectCommand& command);
    // The object served and the crew member away are alive, or absent.
    bool AreSupplyPartnersAlive() const;
    // A voice of the desc's acknowledgements while the running order came from the player.
    void PlayOrderVoice(UnitDesc::AcknowledgeSound::Voice voice);
    // Report of a pending request by kind (callback_kinds) with the reporter's result code.
    virtual void OnCallback(std::uint32_t kind, std::int32_t result, std::int32_t param);
    // The firing report: an aimed gun holds the move (an assault stops it), the end of the
    // sequence marks the burst done or failed and lets a held move go on.
    void OnFiringCallback(std::int32_t result);
    // The supplying report: away checks the leash; there begins the exchange (the crew member
    // sent out, or the patient taken aboard) and moves one portion; ended stops the service.
    void OnSupplyCallback(std::int32_t result);
    // The executions of the orders; each owns its order's state.
    virtual void ExecuteCancel(GameObjectCommand& command);
    virtual void ExecuteChangeDislocation(GameObjectCommand& command, const math::vec3& point,
                                          float distance);
    virtual void ExecuteGroupMove(GameObjectCommand& command, const math::vec3& point,
                                  float distance);
    virtual void ExecuteAssault(GameObjectCommand& command, const math::vec3& point,
                                float distance);
    virtual void ExecuteGroupAssault(GameObjectCommand& command, const math::vec3& point,
                                     float distance);
    virtual void ExecuteRotate(GameObjectCommand& command, const math::vec3& point);
    // The zone is looked up by id when the order runs; a zone the map lacks fails it.
    virtual void ExecuteMoveToZone(GameObjectCommand& command, std::int32_t zone);
    virtual void ExecuteFollow(GameObjectCommand& command, const GameObjectPtr& target,
                               float distance);
    virtual void ExecuteEscape(GameObjectCommand& command, const math::vec3& point);
    virtual void ExecuteUnloadAllScript(GameObjectCommand& command);
    virtual void ExecuteBoard(GameObjectCommand& command, const GameObjectPtr& target);
    virtual void ExecuteLoad(GameObjectCommand& command, const GameObjectPtr& object);
    virtual void ExecuteUnload(GameObjectCommand& command, const GameObjectPtr& object);
    virtual void ExecuteUnloadTo(GameObjectCommand& command, const math::vec3& point);
    virtual void ExecuteUnloadAll(GameObjectCommand& command);
    // Attack orders: the gun chosen for the target or the place, followed or approached;
    // CanAttackObject fails the order with the reason's voice.
    bool CanAttackObject(GameObjectCommand& command, const GameObjectPtr& target,
                         const math::vec3& pointOnObject);
    virtual void ExecuteAttackObject(GameObjectCommand& command, const GameObjectPtr& target,
                                     const math::vec3& pointOnObject);
    virtual void ExecuteAttackPlace(GameObjectCommand& command, const math::vec3& point);
    // An air base launches its first live parked airplane of the icon kind toward the point.
    virtual void ExecuteStartPlane(GameObjectCommand& command, std::int32_t kind,
                                   const math::vec3& point);
    // A move of the unit's own logic, replacing its queue.
    void OrderMoveTo(const math::vec3& point, float distance);

    // --- starting and stopping a movement (UnitMoving.cpp) ---
    // Crew and passengers go where their holder takes them: none of the movements below starts
    // for them, as it would tear them from a holder that still lists them.
    // A movement toward the point, ending within the distance (at least the desc's); notify
    // asks for the moving callback. The unit's tick drives it from there.
    virtual void StartMoving(const math::vec3& point, float distance, bool notify);
    // The same as a member of a group move, always reporting back.
    virtual void StartGroupMoving(const math::vec3& point, float distance);
    // Turning on the spot toward the point.
    virtual void TurnTo(const math::vec3& point, bool notify);
    // A movement to a random point (within 16 of the centre) of one of the map's object
    // leaves; leaves the map does not have are not chosen from.
    virtual void MoveToRandomPoint(const std::vector<std::int32_t>& leaves);
    // The random point of MoveToRandomPoint, drawn from the game generator; none when no leaf
    // is on the map.
    static std::optional<math::vec3> DrawRandomPoint(const std::vector<std::int32_t>& leaves);
    // Ability codes of the orders: 2 free to move, 5 not now, 6 out of fuel, 7 inside a
    // container; the rotate code answers 3 when the unit cannot rotate.
    enum MoveAbility : std::int32_t {
        kMoveAbilityFree = 2,
        kMoveAbilityNoRotation = 3,
        kMoveAbilityNotNow = 5,
        kMoveAbilityNoFuel = 6,
        kMoveAbilityContained = 7
    };
    // Whether the unit can start a movement now: free when it can; not now while it switches
    // or is held, or cannot move at all; no fuel; contained inside another object.
    std::int32_t GetMoveAbility() const;
    std::int32_t GetRotateAbility() const;
    // Whether no movement of the unit's can ever end at the point: a land unit on the map does
    // not leave it, nor does it enter water deeper than it may stand in. A move order whose
    // movement failed then fails instead of starting it again.
    virtual bool CanNeverReach(const math::vec3& point) const;
    // Whether no way leads on from where the unit stands toward the point: the map's path
    // search finds no cell the unit may reach that brings it nearer (walled in, hemmed in by
    // halted units, or as near as it can come). A move order whose movement failed there
    // starts it again only while units that may yet drive off are all that stand in the way
    // (MayWaitForWayOn), instead of starting the same movement again for ever.
    virtual bool FindsNoWayOn(const math::vec3& point);
    // Whether a way would lead on toward the point once the units that may yet drive off have
    // gone: the search of FindsNoWayOn round the ground and what never moves again (wrecks, a
    // unit that can never move) alone. True too while the searches are spent for now.
    bool FindsWayOnOnceUnitsDriveOff(const math::vec3& point);
    // Whether the unit is made never to move by itself, whatever befalls it (the unit: never;
    // a unit that cannot move only for now, waiting for crew, repair or the end of a battle
    // state change, may move again). A move order to such a unit fails instead of waiting.
    virtual bool CanNeverMove() const { return false; }
    // MovingState of a state record; the change is logged for a traced unit. Hulls that rock
    // when they brake or start override it.
    virtual void SetMovingState(UnitState& state, std::int32_t value);
    // Within (retries + 1) × the arrival distance of the destination.
    bool ArrivedNear(const UnitState& state) const;
    // Brakes a running movement and delivers the pending turning and moving callbacks
    // (arrived or stopped).
    void StopMovingAndNotify();
    // The pending moving callback is cancelled (result 8), then the movement brakes.
    void StopMoving();
    void NotifyMovingCallback();
    // Drives on along the path from its first point: the waypoint, then, unless the unit is
    // held or skipCheck is set, a forced look for obstacles (a blocked way leaves speed and
    // turn held at 0), the controllers' limits, engine and traces, and the moving state by the
    // waypoint's class. The obstacles are collected again at the next chance.
    void StartAlongPath(UnitState& state, const map::PathPtr& path, bool skipCheck);
    // AimingWholeUnitState: no aim, the whole unit turns to aim a gun, the turn succeeded,
    // it failed.
    enum AimingWholeUnit : std::int32_t {
        kAimingWholeUnitNone = 0,
        kAimingWholeUnitTurning = 1,
        kAimingWholeUnitDone = 2,
        kAimingWholeUnitFailed = 3
    };
    enum WaypointTurn : std::int32_t { kDriveForward = 0, kDriveBackward = 1, kTurnFirst = 2 };
    // How the unit makes for its waypoint: backward when it lies far behind near the
    // destination (or behind a ship that may reverse), else forward when within the desc's
    // angle (72 degrees for a unit that turns all round), else it turns first.
    std::int32_t ClassifyWaypointTurn(const UnitState& state) const;
    // The signed angle the heading must change by to face the point: 0 within the tolerance
    // of the unit on both local ground axes.
    static float GetAngleTo(const UnitState& state, const math::vec3& point, float tolerance);
    // The forward axis (local +x) of the state's placement.
    static math::vec3 GetForwardDirection(const UnitState& state);
    // Waypoint and turn target of both states.
    void SetWaypointEverywhere(const math::vec3& point);

    // --- the moving tick (UnitMovingTick.cpp, UnitMovingHandlers.cpp) ---
    // Once per tick from Live: drowning, fuel, both controllers, the terrain under the unit,
    // smoothing, collisions and the follow check, suspension, then the handler of the moving
    // state; a unit that moved or turned is placed again and drags its towed child.
    virtual void UpdateMoving();
    // One step of the heading controller on the state; the remaining signed angle to the turn
    // target (reversed when backing), or FLT_MAX, the angle of a unit that does not steer
    // itself, when nothing this tick reads it.
    virtual float UpdateTurn(UnitState& state);
    // One step of the speed controller: the speed of the tick's start moves the state, then
    // the speed follows the required one; the ground distance to the waypoint before the step.
    virtual float UpdateSpeed(UnitState& state);
    // The handlers of the moving states, with this tick's angle and distance; the table by
    // state reaches the kinds' overrides.
    virtual void ProcessMovingStopped(float angle, float distance);
    virtual void ProcessMovingPathfinding(float angle, float distance);
    virtual void ProcessMovingPathfindingFailed(float angle, float distance);
    virtual void ProcessMovingPathBlocked(float angle, float distance);
    virtual void ProcessMovingReachedGoal(float angle, float distance);
    virtual void ProcessMovingAccelerating(float angle, float distance);
    virtual void ProcessMovingSlowdown(float angle, float distance);
    virtual void ProcessMovingIdle(float angle, float distance);
    virtual void ProcessMovingBraking(float angle, float distance);
    virtual void ProcessMovingTurning(float angle, float distance);
    virtual void ProcessMovingTurningOnPlace(float angle, float distance);
    virtual void ProcessMovingMoving(float angle, float distance);
    // The handler of the next state's moving state.
    void RunMovingHandler(float angle, float distance);
    // Brakes the movement as failed (arrived only within the widened circle).
    void FailMoving();
    // Halts and waits: no path is asked for before ticks from now.
    void PostponePathfinding(std::int32_t ticks);
    // The required speed, or turn speed, held at 0: the two halves of a hold.
    void StopSpeed(UnitState& state);
    void StopTurn(UnitState& state);
    // A pending moving callback gets the result; the movement goes on.
    void NotifyMoving(std::int32_t result);
    // Nested pauses of a movement: the first halts the unit (its moving callback hears 5), the
    // last resume lets it look for a path again.
    void Suspend();
    void Resume();
    // Suspending becomes suspended once the unit stands; resuming picks the movement up.
    void UpdateSuspend();
    // Fuel is taken every tenth tick of driving; false when the unit ran dry. Low fuel is
    // reported once.
    virtual bool UpdateFuelConsumption();
    // The terrain type under the next state's position, when the unit moved or when forced.
    void UpdateTerrainType(bool force);
    // Speed factor and turn factor (speed × turn); a running movement takes them at once.
    void SetSpeedFactors(float speedFactor, float turnFactorScale);
    // Turning the whole unit toward the point to aim a gun; the reset stops such a turn.
    void AimWholeUnit(const math::vec3& point);
    void ResetAimingWholeUnit();
    // Within the turn dead zone of facing the point.
    bool IsFacing(const math::vec3& point) const;
    void StoreLastPosition() { LastPosition = NextState().Transformation.GetPosition(); }
    void SetDistanceToDest(float distance) { DistanceToDest = distance; }
    // The follow link every 15 ticks: a moving follower re-routes when its goal is far from
    // the followed unit or its way is blocked; one at rest starts when it is left behind.
    virtual void UpdateFollow();
    // The towed child follows the tower's hitch: pulled straight, or carried round on a sharp
    // turn while it swings 5 % toward the tower's reverse heading.
    void DragChild();
    // The value moved by whole 2 × half until it lies within half of the reference.
    static float WrapNear(float reference, float value, float half);
    // The unit vector of v, zero for a vector no longer than EPSILON.
    static math::vec2 Normalize2D(const math::vec2& v);
    // The unit's Live: after a parent that has not lived yet, the object's tick, the moving
    // tick, then crew, passengers and an object on its way out.
    void Live(std::int32_t tick) override;
    // With fixed passenger seats the passengers leave the map first.
    void RemoveFromMap() override;
    // The fuel and ammunition counters with the unit's reactions: cargo level, supply orders,
    // and running dry stops the unit once.
    bool ConsumeFuel(float amount) override;
    void AddFuel(float amount) override;
    void ConsumeAmmo(std::int32_t count) override;
    void AddAmmo(std::int32_t count) override;
    virtual void AddAmmo1(std::int32_t count);
    virtual void AddAmmo2(std::int32_t count);

    // --- paths and the units around (UnitPath*.cpp, UnitObstacles.cpp) ---
    // The search's callbacks: the cells come from the searched grid; a cost of kUnreachable
    // keeps the step out. The first step of a search (from the start cell, its own parent)
    // is judged against the start cell, so that a unit on bad ground can leave it.
    std::int32_t EstimatePathCost(const map::Cell& from, const map::Cell& to,
                                  const map::GridMap& grid) override;
    std::int32_t GetPathStepCost(const map::Cell& from, const map::Cell& to,
                                 const map::GridMap& grid) override;
    // The ground rules of CanPassPathStep, then near the unit the units standing in the way.
    bool CheckPathStep(const map::Cell& from, const map::Cell& to, const map::GameMap& map,
                       map::GridMap& grid) override;
    virtual bool CanPassPathStep(const map::Cell& from, const map::Cell& to,
                                 const map::GameMap& map, map::GridMap& grid);
    // Whether the unit may stand on the cell; whether the cell's vehicle passability (or an
    // amphibious unit's water) lets it through.
    virtual bool IsCellAccessible(const map::Cell& cell) const;
    virtual bool IsCellPassable(const map::Cell& cell) const;
    // The cell at the point is accessible; a point off the grid is not.
    virtual bool IsPointPassable(const math::vec3& point) const;
    // Naval, or amphibious on water: what units share the way with.
    bool IsInWaterMode() const;
    // The units a path search steps round: all those around, or only those that never move
    // again (wrecks, a unit that can never move).
    enum class PathUnits { All, Unmoving };
    // One request to the path search from from to to (force: a small search of its own);
    // sets the retry tick and the cost factor first. Null when there is no path.
    map::PathPtr FindPath(const math::vec3& from, const math::vec3& to, bool force,
                          PathUnits units = PathUnits::All);
    // Looks for units on the next points of the path; true means the way is blocked and the
    // unit should halt and retry later (it may also come at random). Otherwise, with objects
    // found, the unit plans a new way round them and drives on along it.
    virtual bool RequestPath(bool force);
    // The units around, every few ticks; true when they were collected now.
    bool CollectObstacles();
    // The objects around a unit may run into, every few ticks; true when asked now.
    virtual bool QueryNearbyObjects();
    // After moving: what the unit's box meets of the objects (mines only for infantry) and,
    // for vehicles, the soldiers (every unit for a train) is told of the collision.
    virtual void CheckCollisions();
    bool IsOverlappedByNearbyUnit();
    // Straightens the path ahead of the unit every few ticks, where the ground and the units
    // around allow; true when it ran.
    bool SmoothPath(map::Path& path);
    // A point of the path, from the first, whose cell is within range of the cell on both
    // axes; the walk gives up past 8 x range.
    static bool FindPathNodeWithin(const map::Path& path, const map::Cell& cell,
                                   std::int32_t range);
    // How far from its first point the walk above goes before it gives up: 8 x range.
    static std::int64_t PathNodeWalkReach(std::int32_t range);
    // Halted, suspended, dying or a gun: it blocks the later steps of a path, not only the first.
    bool BlocksLaterPathSteps() const;
    // Bounds, for a path search over cells of the size, where the units read (NearbyUnits) may
    // add to the cost of a step (GetNearbyUnitsCost).
    void BoundNearbyUnitsCost(PathNeighbours& neighbours, std::int32_t cellSize) const;
    // A naval object by its placed box, any other unit by its obstacle sphere.
    static bool IsNearSphere(const Unit& unit, const math::vec3& centre, float radius);
    const map::PathPtr& GetPathRef() const { return Path; }
    bool IsInfantry() const { return (GameObjectFlags & object_flags::kSoldier) != 0; }
    bool IsCannon() const;
    // Neither crew nor passenger.
    bool IsOutside() const {
        return !(GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger));
    }

    // --- unloading (UnitCrew.cpp) ---
    // Out behind the carrier, walking away from it.
    void UnloadPassenger(const GameObjectPtr& object);
    void UnloadCrewMember(const GameObjectPtr& object);
    void UnloadAllPassengers();
    void UnloadAllCrew();

    // --- plain operations ---
    virtual void SetPath(boost::intrusive_ptr<map::Path> path);
    // The rocking record takes the tick, the locator (-1: the whole unit) and the amplitude.
    void SetRockImpulse(std::int32_t locator, float amplitude);
    // The front order of MicroAICommands, or null.
    boost::intrusive_ptr<GameObjectCommand> GetFrontCommand() const;
    // Path retry count + 1; true when it reaches the desc's limit.
    bool CountPathRetry();
    // The first fire locator of the gun descriptor; -1 for a gun the desc does not have.
    virtual std::int32_t GetGunFireLocator(std::int32_t gun) const;
    // The object attached by Connect sits on no seat with a locator.
    bool IsTowedObjectOutside() const;
    const UnitDesc& GetUnitDesc() const;

    const UnitPtr& GetUnloadedCrewRef() const { return UnloadedCrew; }
    const GameObjectPtr& GetTowedObjectRef() const { return GetTowed(); }
    // Both owners have alliances, and they differ.
    bool IsEnemyOf(const Unit& unit) const;
    using GameObject::IsEnemyOf;
    // Not removed, shown or inside a container, in view or floating: what particle systems of
    // the unit follow.
    bool AreAttachmentsVisible() const;

    // The rocking record: the last impulse and the terrain under the unit.
    struct RockImpulse {
        std::int32_t Tick = 0;
        std::int32_t Locator = 0;
        float Amplitude = 0.0f;
        std::int32_t TerrainType = 0; // low four bits of the cell's terrain word
    };
    // Progress of an unload-all order: its countdown and the supply box's place.
    struct UnloadAllRecord {
        std::int32_t Countdown = 0;
        math::vec3 BoxPosition;
    };

    // Fields. Those holding references are released backwards in this order. The plain values
    // and the vectors of plain records, whose release does nothing else, stand where the tick
    // wants them: what a standing unit's tick reads comes first, next to the object's own
    // fields, so that the tick touches few cache lines.
    UnitPtr FollowUnit;
    UnitPtr Parent;
    UnitPtr Child;
    GameObjectPtr SuppliedObject;
    std::uint32_t Callbacks = 0;
    std::uint32_t AbilityFlags = 0;
    std::uint32_t MovingFlags = 0;
    std::uint32_t FireFlags = 0;
    std::uint32_t RuntimeFlags = 0;
    std::int32_t MicroAIState = MAS_Free;
    std::uint32_t MicroAIFlags = 0;
    std::int32_t VisibleEnemyCount = 0;
    std::int32_t NearbyAllyCount = 0;
    std::int32_t CheckMicroAITimeout = 0;
    std::int32_t CheckSupplyTimeout = 0;
    std::int32_t CheckGroupMAITimeout = 10;
    std::int32_t SuspendCount = 0;
    std::int32_t FuelCountdown = 0;
    std::int32_t RegenerationCountdown = 0;
    std::int32_t MovingBehaviour = 2;
    std::int32_t FiringBehaviour = 2;
    std::int32_t MicroAIBehaviour = MAIB_Normal;
    std::int32_t AimingWholeUnitState = 0;
    RockImpulse Rocking;
    math::vec3 LastPosition;
    objects::Armament Armament;
    GameObjectPtr MicroAITarget;
    std::vector<boost::intrusive_ptr<partsys::ParticleSystem>> TraceSystems;
    std::vector<boost::intrusive_ptr<partsys::ParticleSystem>> ExhaustSystems;
    boost::intrusive_ptr<map::Path> Path;
    UnitGroupPtr Group;
    Cargo Crew;
    Cargo Passengers;
    UnitPtr UnloadedCrew;
    UnitDamageParts PartDamage;
    // The rest is read when something happens.
    float FollowDistance = 0.0f;
    std::int32_t FollowTimer = -1;
    math::vec3 SuppliedObjectPosition;
    math::vec3 Dislocation;
    float DistanceToDest = 0.0f;
    // The locator of each exhaust system (an exhaust whose system failed to load has none).
    std::vector<int> ExhaustLocators;
    std::int32_t PathRetryCount = 0;
    std::int32_t NextObstacleTick = 0;
    std::int32_t BlockedUntilTick = 0;
    std::int32_t PathRetryTick = 0;
    std::int32_t NextSmoothTick = 0;
    std::int32_t HealCountdown = 0;
    UnloadAllRecord UnloadAll;
    std::int32_t AmmoReserve = 0;
    float FuelReserve = 0.0f;
    std::int32_t TraceState = -1;
    float SpeedFactor = 1.0f;
    float TurnFactor = 1.0f;
    std::int32_t MovingStyle = 0;
    std::int32_t TrackHitCount = 0;
    std::int32_t CargoLevel = 0;
    float ApproachRange = 0.0f;
    float PathCostFactor = 1.0f;
    std::int32_t SoldierBehaviour = 3;
    std::int32_t FiringTimer = 0;
    std::int32_t GunIndex = 0;
    std::int32_t GunEffectCount = 0;
    // Ticks until the secondary guns look for infantry again.
    std::int32_t AutoFireCountdown = 0;
    std::int32_t CrewTransferIndex = 0;
    std::int32_t RepairCount = 0;
    std::int32_t UnitBattleState = UBS_Battle;
    std::vector<std::int32_t> TurretBaseBones;
    std::vector<std::int32_t> BarrelBones;
    std::vector<std::int32_t> StockBones;
    float WaterlineHeight = 0.0f;
    float FloodTurnAngle = 0.0f;
    float SinkingStep = 0.0f;
    float ExperienceViewFactor = 1.0f;
    float ContainerViewFactor = 1.0f;
    std::vector<GameObjectPtr> CannonCrew;
    std::uint8_t CarriesSuppliedObject = 0;
    boost::intrusive_ptr<Player> LastOwner;
    UnitPtr StateChanger;
    std::int32_t LastAttackedTick = 0;
    std::int32_t NearbyObjectsTick = 0;
    float ObstacleRadius = 0.0f;
    std::vector<GameObjectPtr> PathObstacles;
    std::vector<GameObjectPtr> NearbyUnits;
    std::vector<GameObjectPtr> NearbyObjects;
    std::vector<GameObjectPtr> IgnoredUnits;

    // The states as unit states: every unit kind keeps UnitState records.
    const UnitState& CurrentUnitState() const;
    const UnitState& NextUnitState() const;
    UnitState& CurrentUnitStateRef();
    UnitState& NextUnitStateRef();
    // The step from a search's start cell, which is its own parent.
    static bool LeavesStart(const map::Cell& from) { return from.Parent.get() == &from; }

protected:
    // A service's approach that ended short of its partner (which drove on, or units held the
    // way) sets out again for where the partner stands now; false where it never gets nearer.
    // A follow (the ammunition truck's, a soldier's after a unit) starts no walk of its own.
    bool ApproachPartnerAgain(const GameObject& partner, float distance);
    // A boarder following its carrier, short of it: false once the boarding has failed where
    // the boarder gets no nearer (walled in, or held in one place past the hemmed-in bound),
    // follow and movement stopped.
    bool FollowsOnToBoard(GameObjectCommand& command, const Unit& carrier);
    // Drops the target, the group, follow and tow links, the object lists, the gun targets and
    // the path; the crew member away goes free, the unit served is marked served no more and a
    // fixed seat the unit holds is given up. Those aboard stay: a death that plays out puts
    // them out at its end.
    void LeavePlay() override;
    // A live unit always has at least its base order; play also gives move and rotate from
    // what the unit can do now (a gun manned, a vehicle fuelled again) beyond what its desc
    // offers.
    bool IsPlayableOrderMask(std::uint32_t mask) const override;
    // With the fire and mine orders as its ammunition allows.
    void RecomputeEnabledOrders() override;
    // The patient an ambulance carries is put out and the unit served let go, then the crew
    // and the passengers are deactivated, then the object's.
    void ReleaseHeld() override;
    // The unit is nobody's; those still aboard keep their side, and count for it when they
    // die with the unit.
    void DropOwner() override;
    // Everyone aboard dies at their seat: nobody gets out of a unit that goes down.
    void KillAllAboardAtSeats();

    // A blocked unit waits until BlockedUntilTick, from the state's tick on: the longer the
    // farther it still has to go.
    void StartBlockedWait(const UnitState& state);
    // Whether an order waiting on its movement's callback has nobody left to answer it: out in
    // the open, the unit stands, no callback is due and none has come. An order pushed in
    // front of it started a movement of its own, which took the callback over, and ended; left
    // so, the order would wait for good.
    bool IsMovementLeftUnanswered() const;
    // Whether the unit, held in one place (within its obstacle radius), has waited there for
    // kHemmedInBound ticks since the wait began; the wait is over then.
    bool HasWaitedTooLongHere();
    // A move order's movement stopped short of the point: whether to start it again. Yes where
    // a way leads on; where only units that may yet drive off stand in the way, until they
    // have held it for kHemmedInBound ticks with the unit in one place; never where the ground
    // or what never moves walls the unit in.
    bool MayWaitForWayOn(const math::vec3& point);
    // A new order's wait (a move, an approach, a flight) begins afresh: no wait of an earlier
    // order's counts against it.
    void ForgetHemmedInWait() {
        hemmedIn_ = {};
        nearest_ = {};
    }
    // Whether a move order's unit, free to move, has come no nearer to the point (by its
    // obstacle radius) for kHemmedInBound ticks: driving to and fro between the ways the search
    // finds from where it stands, each ending short of a point it can never come to, or halted
    // behind units in its way. The count begins afresh after a wait the order makes by design
    // (ForgetNearestApproach).
    bool HasComeNoNearerTooLong(const math::vec3& point);
    void ForgetNearestApproach() { nearest_ = {}; }

    // The units around as the path search in progress read them once; outside a search they
    // are read into local for the call.
    const PathNeighbours& GetPathNeighbours(std::optional<PathNeighbours>& local) const;

    // The score of a target at the squared distance, with the bonus of the current target.
    float ScoreTarget(const GameObject& target, float distanceSquared) const;
    // A shot of the gun: its animation, burst count and shell.
    void Fire(Armament::Gun& gun);
    // A shell from the fire transform (world) toward the gun's target; soldiers start it at
    // their posture's fire origin.
    virtual void CreateShell(Armament::Gun& gun, const math::mat4x4& fireTransform);

private:
    // Drops the being-served mark of the unit this one serves, if any.
    void MarkServedNoMore() const;
    // The units around for the path search in progress; null outside FindPath.
    const PathNeighbours* searchNeighbours_ = nullptr;
    // Since which tick, and where, the running move order or service approach has found its
    // way on held by units that may yet drive off (MayWaitForWayOn); Since is negative when it has
    // not. Not stored: a load gives a wait under way its whole length again, which only delays its
    // end.
    struct HemmedIn {
        std::int32_t Since = -1;
        math::vec3 Place;
    };
    HemmedIn hemmedIn_;
    // Since which tick the running move order's unit has come no nearer to its point, and how
    // near it had come then (HasComeNoNearerTooLong); Since is negative before the count
    // begins. Not stored, as the hemmed-in wait.
    struct NearestApproach {
        std::int32_t Since = -1;
        float Distance = 0.0f;
    };
    NearestApproach nearest_;
    // The steps of a gun's firing.
    void UpdateGunFiring(Armament::Gun& gun);
    bool UpdateBurst(Armament::Gun& gun);
    void Shoot(Armament::Gun& gun);
    void AttachGunParticles(Armament::Gun& gun, const math::mat4x4& fireTransform);
    // The shared shot code on this unit's guns, with its crew's dispersion.
    GunShots Shots();
    void AutoFireSecondaryGuns();
    bool FindAutoTarget(std::int32_t gunIndex, math::vec3& point);
    math::mat4x4 GetGunFireTransform(const Armament::Gun& gun, const math::mat4x4& base) const;
    // The whole-unit turn of a gun that aims by turning the unit.
    void TurnWholeUnitForGun(const Armament::Gun& gun);
    // The firing callback of a ground unit whose gun has no turret, answered at once.
    void NotifyTurretlessGun(std::int32_t gunIndex);

    // Blocked on the way: it waits for BlockedUntilTick (longer the farther the goal), held.
    void HaltBlocked(UnitState& state);
    // The pace of a unit on a group move by the group's last step: 1 unless the group moved.
    float GetGroupPacing(float terrainSpeed) const;
    // The unit's passability of a cell: human for infantry, vehicle for the others.
    std::int32_t GetCellPassability(const map::Cell& cell) const;
    // The desc's speed on the cell's terrain type.
    float GetCellTerrainSpeed(const map::Cell& cell) const;
    // An amphibious unit floats where the water is at least as deep as its waterline.
    bool FloatsOn(const map::Cell& cell) const;
    // Deeper than the unit, or a towed child, may wade.
    bool IsTooDeep(float depth) const;
    // What the units around a far cell (at place on the ground) add to a step's cost.
    float GetNearbyUnitsCost(const map::Cell& to, const math::vec2& place,
                             std::int32_t cellSize) const;
    // What an all-round unit adds for a far cell away from where it heads.
    float GetHeadingCost(const map::Cell& from, const math::vec2& place,
                         std::int32_t cellSize) const;
    // Whether the smoothed point may replace a point of the path: its cell accessible, no unit
    // near, the ground around no worse than the point's own.
    bool AcceptsSmoothedPoint(const math::vec3& point, std::int32_t passability, float reach) const;
    void RetireTrace(boost::intrusive_ptr<partsys::ParticleSystem>& system);
    // What moves with the unit between ticks: the turrets, then the members on visible seats
    // and a leaving object, drawn relative to it (forced after the unit moved).
    void AnimateWithUnit(float factor, bool force);
    // The context rules for a target of an enemy side and of one's own side.
    boost::intrusive_ptr<GameObjectCommandDesc> GetEnemyContextDesc(const GameObjectPtr& target,
                                                                    const math::vec3& pickStart,
                                                                    const math::vec3& pickPoint);
    boost::intrusive_ptr<GameObjectCommandDesc> GetFriendlyContextDesc(const GameObjectPtr& target,
                                                                       const math::vec3& pickPoint);
    // The debug overlays of the unit (UnitDebugDrawing.cpp).
    void DrawPathOverlay(map::DebugShapeBatch& batch) const;
    void DrawSectors(map::DebugShapeBatch& batch) const;
    void DrawGroupName() const;
    void CreateCrewFromDesc();
    void TakeOverGarrison(House& house);
    // The last crew member has gone: orders dropped, passengers out, the owner the null player
    // (the old side kept as the last owner), out of the group.
    void Abandon();
    // The four orders in which a supply unit serves a unit, and the two in which a unit
    // refills at a supplier of the type.
    struct ServeOrder;
    void ExecuteServe(GameObjectCommand& command, const GameObjectPtr& target,
                      const ServeOrder& order);
    void ExecuteRefill(GameObjectCommand& command, const GameObjectPtr& supplier,
                       std::int32_t type);
    // The follow of the approach, taken again when an order pushed in front of the hitch
    // followed another unit meanwhile.
    void FollowGunToHitch(const UnitPtr& cannon);
    // One look of an approach standing short of its partner: it waits (on its way, following
    // it, or unable to move for now), sets out again, or gives up where it never gets nearer.
    enum class ApproachStep { Waits, SetsOut, GivesUp };
    ApproachStep ApproachAgain(const GameObject& partner, float distance);
    // One step of the tractor backing onto the gun's hitch; true once aligned.
    bool AlignForHitch(const Unit& cannon);
    // The gun snapped onto the tractor's hitch and linked as its child.
    void CoupleCannon(const UnitPtr& cannon, const math::vec3& towerHitch);
    // The connect order without target: the child switches to battle, then is let go.
    void ExecuteUnhitch(GameObjectCommand& command);
    // The hitching manoeuvre with the gun ends as an interrupted one does (both turns stopped,
    // neither switching), and a change of the gun with this unit is cut off.
    void EndHitchWith(Unit& cannon);
    // A battle-state change cut off (its orders reset or replaced, its changer lost) ends: one
    // to battle order in battle order, one to march order in march order once the crew has
    // left, else back in battle order with those still aboard. The changer is let go and the
    // unit switches no more.
    void EndBattleStateChange();
    // The box mode of the unload-all order of a fuel or ammunition truck: the place behind
    // it, the crew member out with the goods, the box put down (null, logged, when its desc
    // cannot be made) and filled from the truck's stock.
    void StartUnloadingBox(GameObjectCommand& command);
    // Where the box goes down: behind the truck, on the ground.
    math::vec3 GetBoxPlaceBehind() const;
    // Whether a truck puts a box down whose box is not down yet.
    bool IsBoxComing() const;
    // A box unload loaded before its box was down: its count is not stored, so with the crew
    // member out the box goes down with the first tick, else the unload starts again; the box
    // goes down at the place saved with the crew member out (null: none saved), else behind
    // the truck.
    void ResumeUnloadingBox(const math::vec3* savedPlace);
    void UnloadBox(GameObjectCommand& command);
    GameObjectPtr PutDownBox();
    void EndUnloadingBox(GameObjectCommand& command, bool failed);
    // A step's voice, on the player's order.
    void PlayStepVoice(const std::wstring& voice);
    // Out of a container of this unit, behind it, walking away.
    void PutOut(const GameObjectPtr& object);
    // The handlers of the micro-AI states.
    void RunFreeMicroAI();
    void RunCrewMicroAI();
    // A crew member out of his seat goes free: no longer crew, selectable, idle, carrying
    // nothing.
    void LeaveCrewAsFreeSoldier();
    // The crew member out, found dying or dead by his carrier, is no longer of its crew.
    void LeaveCrewDead();
    void RunPassengerMicroAI();
    void RunMoveOrderMicroAI();
    void RunNoMicroAI() {}
    void RearmMicroAITimers();
    // The passes of the target search; the best target and gun so far go in and out.
    void SearchZenithTargets(bool mayFire, GameObjectPtr& best, std::int32_t& bestGun,
                             float& bestScore);
    void SearchGroundTargets(bool mayFire, GameObjectPtr& best, std::int32_t& bestGun,
                             float& bestScore);
    // Both legs of the raised line of fire from the eye to the point are clear.
    bool HasLineOfFire(const math::vec3& eye, const math::vec3& point) const;
    // The gun choice of the attack orders; the failure voice of a result, by the first choice
    // or the re-check.
    std::int32_t ChooseGunFor(const GameObject& target, const math::vec3& worldPoint,
                              float rangeFactor, bool mayApproach);
    void FollowAttackTarget(const GameObjectPtr& target);
    void ApproachAttackPlace(const math::vec3& point);
    // The gun chosen is aimed once it is free: at the object, or at the place.
    void AimAttackGun(GameObjectCommand& command, const GameObjectPtr& target,
                      const math::vec3& pointOnObject, const math::vec3& worldPoint);
    // The four move orders differ only in how they start and whether they assault.
    enum class MoveOrderKind { Move, GroupMove, Assault, GroupAssault };
    void ExecuteMoveOrder(GameObjectCommand& command, const math::vec3& point, float distance,
                          MoveOrderKind kind);
    void StartMoveOrderMovement(const math::vec3& point, float distance, MoveOrderKind kind);
    // Starts the order's movement again, the unit the order's once more.
    void RestartMoveOrderMovement(const math::vec3& point, float distance, MoveOrderKind kind);
    // The first tick of a move order: flags, the ability to move, the acknowledgement; false
    // when the order has failed.
    bool StartMoveOrder(GameObjectCommand& command, bool assault);
    // A move order's movement failed or could not start: true when it may start again now;
    // false while the unit cannot move yet (it retries next tick) or once the order failed
    // for want of fuel.
    bool MayRestartMove(GameObjectCommand& command);
    // A move order fails where the unit stands, which a given order records as its dislocation.
    void FailMoveWhereItStands(GameObjectCommand& command, UnitDesc::AcknowledgeSound::Voice voice);
    void TakeAboardAsPassenger(const GameObjectPtr& object, Unit& entering);
    // Where the unit boards a docked ship, and within which distance.
    void GetBoardingPoint(const Unit& ship, math::vec3& point, float& distance) const;
    // The boarding order ends as done: follow and movement stopped, back to rest.
    void EndBoarding(GameObjectCommand& command);
    // The unload order's carrier short of its point: a movement that failed or was taken
    // over starts again while a way may yet lead on; the order fails where none ever does or
    // units held the way past the bound.
    void GoOnToUnloadPoint(GameObjectCommand& command, const math::vec3& point, float arrival);
    // An interrupted move order: done where the unit stands, its callback told.
    void EndInterruptedMove(GameObjectCommand& command);
    // The world transform of a seat: the locator's transform on the unit's current one.
    math::mat4x4 GetSeatTransform(std::int32_t locator) const;
    // A container's members follow a unit's group or leave it.
    void ForEachMemberUnit(const Cargo& cargo, void (*operation)(Unit&, const UnitGroupPtr&),
                           const UnitGroupPtr& group);
    UnitSaveState* GetUnitSaveState() const;
    void FillUnitSaveState(UnitSaveState& record);
    void RestoreLinksFromRecord(const UnitSaveState& record);
    // A loaded unit whose gun aims by turning the whole unit takes up that aim again.
    void ResumeAimingWholeUnit();
    bool HasWaterUnder() const;
    // The model has the three runway locators of an airfield deck.
    bool HasAirfieldDeck() const;
    // The handlers a part names, run for it.
    void RunDestroyedHandler(DamagePart& part);
    void RunInsideHandler(DamageHandler handler, const GameObjectPtr& attacker, float amount);
    // Each member, from the last, takes a random share of the scale; the dead are put out
    // beside the unit (passengers leave the gun's crew too).
    void DamageMembers(Cargo& cargo, const GameObjectPtr& attacker, float scale, bool passengers);
    void OnTrackDestroyed(DamagePart& part, std::int32_t timer, std::int32_t destroyed,
                          std::int32_t secondDestroyed, std::uint32_t flag);
    // A track or the chassis lost; first: the unit could move until now.
    void OnMobilityLost(bool first);
    // The desc's engine fire effect at the engine locator.
    void SpawnEngineFire();
    // A towed unit let go: selectable again when manned, ready to fire, near this unit.
    void ReleaseTowed(Unit& unit);
    // The owner changes (group, view contour, moving behaviour, the loss of a last owner); false
    // when it is the owner already. Those aboard and the towed unit are left as they are.
    bool ChangeOwner(const boost::intrusive_ptr<Player>& owner);
    // The passengers die at their seats, which then show no one.
    void KillPassengersAtSeats();
    // A view contour with the view range at the position.
    void AddViewContour(const math::vec3& position);

    friend class boost::serialization::access;
    // "GameObject", "Crew", "Passengers", "CannonCrew", "MovingBehaviour", "FiringBehaviour",
    // "SoldierBehaviour", "MicroAIBehaviour".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// How much a drawn wheel or track jitters on a terrain type; 0 outside 0..9.
float GetTerrainRockFactor(std::int32_t terrainType);

// The unit an object is, or null.
inline Unit* AsUnit(GameObject* object) {
    return object != nullptr && object->Category == 0 ? common::CountedCast<Unit>(object) : nullptr;
}
inline UnitPtr AsUnitPtr(const GameObjectPtr& object) {
    return UnitPtr(AsUnit(object.get()));
}

} // namespace objects

BOOST_SERIALIZATION_ASSUME_ABSTRACT(objects::Unit)
