#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "Common/GameComponents/GameObjects/Units/Cargo.h"
#include "Common/GameComponents/GameObjects/Units/GunShots.h"
#include "Common/GameComponents/GameObjects/World/StandingObject.h"

namespace objects {

class Unit;

struct HouseState : StandingObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A house's save record: the standing part, and the health of every zone when any is damaged.
class HouseSaveState : public StandingObjectSaveState {
public:
    // HouseFlags bits.
    static constexpr std::uint32_t kDamages = 0x1;

    std::uint32_t HouseFlags = 0;
    std::vector<float> Damages; // zone healths in zone order

    // "StandingSave", "HouseFlags", then "Damages" when flagged.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A building soldiers can occupy: its garrison fires from the windows and mans its own guns,
// enemy soldiers storm it, and it breaks zone by zone. It has no crew of its own: its owner is
// the player of its garrison, and an emptied house returns to the null player.
class House : public GameObjectLeaf<House, StandingObject, HouseState, HouseSaveState, HouseDesc,
                                    descs::kHouseLeaf> {
public:
    static constexpr std::int32_t kCategory = 4;
    static constexpr std::uint32_t kObjectFlags = object_flags::kUpright;
    static constexpr std::uint32_t kClassFlags = class_flags::kSpecial;
    // Behaviours after Initialize and ResetFromDesc: firing at will, normal micro-AI.
    static constexpr std::int32_t kDefaultBehaviour = 2;
    // A member carries these while inside the house or its assault group.
    static constexpr std::uint32_t kMemberMarks =
        object_flags::kInContainer | object_flags::kPassenger;
    // What the house sets whenever its garrison changes.
    static constexpr std::uint32_t kGarrisonChanged =
        object_flags::kValuesChanged | object_flags::kContentsChanged;
    // Experience for winning a fight inside the house.
    static constexpr float kFightExperience = 1000.0f;

    // The state of one damage zone, built from the desc's record; only its health is stored.
    struct ZoneState {
        std::int32_t Kind = HouseDesc::ZoneWall;
        std::wstring Name;
        std::int32_t ModelZone = -1;
        std::int32_t FrameGroup = -1; // -1: never damaged or broken
        std::int32_t DebrisGroup = -1;
        std::int32_t DebrisLocator = -1;
        float Health = 0.0f;
        float DamageLook = 0.0f; // 0..1
        math::vec3 Centre;       // world position
        bool Broken = false;
    };

    // MicroAIFlags: the gun of the running attack order has finished.
    static constexpr std::uint32_t kGunFinished = 0x1;

    // Micro-AI states.
    enum HouseMicroAIState : std::int32_t {
        HouseFree = 0,
        AttackingObject = 1,
        AttackingPlace = 2
    };

    House();
    House(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~House() override;

    // --- lifecycle ---
    void Initialize() override;
    // The garrison mans the guns as loaded. The owner stays as stored: play changes it only as
    // members get in or out, so an empty house a side was given stays that side's.
    void EndTick() override;
    void Activate() override;
    void ApplyChanges() override;
    // The object's tick, the garrison's, the firing update, then the assault group's (which
    // runs the firing update again: the guns are updated twice per tick).
    void Live(std::int32_t tick) override;
    // The garrison capacity and order bits, the windows, the micro-AI countdowns, the zones and
    // the armament from the desc.
    void ReinitializeFromDesc() override;
    void ResetFromDesc(std::uint32_t mask) override;
    void ReloadModel() override;
    void UpdateStatusFlags() override;
    void KeepStoredOrders() override;
    void SetPlayer(boost::intrusive_ptr<Player> player) override;
    void AssignNewId() override;
    void AddViewReference() override;
    void ReleaseViewReference() override;
    // Nothing rides on a house: its muzzle flashes stay where they were fired. They still show
    // and hide with the house (the object's UpdateParticleSystems).
    void UpdateAttachedParticles(const math::mat4x4&) override {}
    // The object's step, then the turrets between their angles.
    void DoUpdateAnimation(float factor) override;

    // --- damage (HouseDamage.cpp) ---
    // The hit zone takes the damage, the garrison a share of it; small hits reach only the
    // garrison.
    void OnDirectHit(const GameObjectPtr& attacker, float damage, float caliber, std::int32_t zone,
                     const math::vec3& point, float distance) override;
    void OnSplashHit(const GameObjectPtr& attacker, float damage, float caliber,
                     const std::vector<models::Model::DamageZoneHit>& zones,
                     const math::vec3& centre, float radius) override;
    // Below 1 health the house dies with its garrison; at a tenth the garrison leaves but for
    // its aggressive members (repairers leave whatever their behaviour).
    void TakeDamage(const GameObjectPtr& attacker, float amount) override;
    // The members die with the house and stay in their lists.
    void Die(Remains remains) override;
    // True when the house collapses.
    bool DamageZone(std::size_t zone, float amount);
    void BreakZone(std::size_t zone);
    void CrumbleZone(std::size_t zone);
    void BreakRoofZones();
    // Crumbles every zone and answers true when too few zones stand.
    bool CheckCollapse();
    void AddDamageLook(float amount);
    // Every member takes a random part of its share; the dead are put out wounded.
    void HitGarrison(const GameObjectPtr& attacker, float amount);
    // The windows of the zone can no longer be fired from.
    void RemoveZoneFirePositions(std::size_t zone);

    // --- micro-AI (HouseMicroAI.cpp) ---
    // The house's orders, the two countdowns, the handler of its micro-AI state, then the
    // occupation step; countdowns that ran out are armed again.
    void ProcessCommands() override;
    // The decision step: the target of the house's own guns, a patient for every medic
    // without one, and a window target for every member that may fire.
    void UpdateMicroAI();
    // The occupation step: soldiers near are called in (an owned house has its enemies storm
    // it), then repairers and members whose group wants them out leave.
    void UpdateOccupation();
    // A window facing the target, at random, and a burst from it queued on the soldier.
    void AssignWindowFire(const GameObjectPtr& soldier, const GameObjectPtr& target);
    // Whether the soldier is one the occupation step may call.
    struct OccupationContext {
        std::int32_t OwnerId = 0;
        std::int32_t OwnerAlliance = 0;
        bool Full = false;
        bool Empty = true;
        std::int32_t Tick = 0;
    };
    bool IsOccupationCandidate(const Unit& soldier, const OccupationContext& context) const;

    // --- the house's own guns (HouseFiring.cpp) ---
    // The attack orders: a gun chosen at the start, a burst whenever it is free again; the
    // player's order on an object aims again after each burst, an AI's ends.
    void ExecuteAttackObject(GameObjectCommand& order, const GameObjectPtr& target,
                             const math::vec3& pointOnObject);
    void ExecuteAttackPlace(GameObjectCommand& order, const math::vec3& point);
    // The gun aimed at the point of the object (in its frame), its burst armed.
    void FireAt(const GameObjectPtr& target, const math::vec3& pointOnObject,
                std::int32_t gunIndex);
    // The gun aimed at a place, direct when near enough, else ballistic; logged when neither.
    void FirePlace(const math::vec3& point, std::int32_t gunIndex);
    void StartBurst(std::int32_t gunIndex);
    // The current gun stops and its sequence ends.
    void StopFiring();
    // Targets followed, the guns' tick, shots, hits and recoil; run twice per tick.
    void UpdateFiring();

    // --- save records ---
    void FillSaveState() override;
    void RestoreFromSaveState() override;
    void ReleaseSaveState() override;
    // The garrison's members restore their links from their records.
    bool ReadsSaveStateForLinks() const override { return true; }
    void RestoreLinks() override;

    // --- queries ---
    std::int32_t GetAmmo1() const override { return Armament.Ammo1; }
    std::int32_t GetAmmo2() const override { return Armament.Ammo2; }
    std::int32_t GetMaxAmmo1() const override;
    std::int32_t GetMaxAmmo2() const override;
    GameObjectPtr FindContained(std::int32_t id) const override;
    // 1.5 × the half height of the box.
    float GetTargetHeight() const override;
    // Whether the alliance sees any of the visibility points.
    bool IsVisibleTo(std::int32_t alliance) const override;
    // "Room": the free garrison places, read only.
    int GetValue(Lua& lua, std::string_view key) override;
    int SetValue(Lua& lua, const std::string& key) override;

    // --- garrison ---
    // Mans the house with soldiers of the descs for the player (when the house is neutral).
    void AssignCrew(const std::vector<std::wstring>& soldierDescs,
                    const boost::intrusive_ptr<Player>& player) override;
    // The crew of a unit or the garrison of a house moves in while places are free; the rest
    // stay with their source.
    void TakeOverCrew(GameObject& source) override;
    // A soldier who boarded the house (the soldier checked that a place is free).
    void AddToGarrison(const GameObjectPtr& soldier);
    // A soldier who broke in and fights the garrison.
    void AddToAssaultGroup(const GameObjectPtr& soldier);
    bool IsInAssaultGroup(const GameObject& soldier) const;
    // A stormer who gives up: out of the assault group, his view his own again, out by the door.
    void LeaveAssaultGroup(const GameObjectPtr& soldier);
    // A stormer who dies or is taken out of the game leaves the assault group at once; a member
    // of the garrison taken out of the game, or at the end of his death, leaves it with the
    // garrison updated. One whose death still plays out is put out by the house's tick, to
    // fall outside. The members dying with the house stay in its lists.
    void LetGoOfMember(GameObject& member) override;
    // One fight of a storming soldier against a defender drawn at random: the defender's
    // health comes off the attacker's storming strength (which the soldier keeps); true when
    // the defender died, or when nobody was left to defend.
    bool FightDefender(Unit& attacker, float& stormStrength);
    // The armament manned by the garrison, the owner and the unload bit after a change: a
    // house whose garrison is gone is nobody's.
    void UpdateGarrison();
    // The storming soldiers' tick; with the garrison gone they take the house, as many as
    // there are places, at half their health, and the rest are put out.
    void UpdateAssaultGroup(std::int32_t tick);
    // The unload orders: one soldier, or the whole garrison from the last member on, each
    // after the desc's unload delay.
    void ExecuteUnload(GameObjectCommand& order, const GameObjectPtr& soldier);
    void ExecuteUnloadAll(GameObjectCommand& order);
    // Out at the entrance, walking a few steps away; without one, on the first passable point
    // of rings of six around the house. Side, point and target do not matter for a house.
    void UnloadUnit(const GameObjectPtr& unit, UnloadHealth health, UnloadSide side,
                    const math::vec3& point, UnloadTarget target) override;
    void SetFiringBehaviour(std::int32_t value);
    void SetMicroAIBehaviour(std::int32_t value);
    std::int32_t GetFreePlaces() const { return Garrison.GetFreeCount(); }

    // --- visibility ---
    // The points tested for visibility, from the box on the current placement.
    void RebuildVisibilityPoints();

    // --- radar ---
    // What the radar of a radar house collected for its owner; let go when the house stops being
    // one of its owner's radar houses.
    void AddRadarTarget(const GameObjectPtr& target);
    void ClearRadarTargets() { RadarTargets.clear(); }

    const HouseDesc& GetHouseDesc() const;

    Cargo Garrison;
    std::vector<boost::intrusive_ptr<Unit>> AssaultGroup;
    objects::Armament Armament;
    std::int32_t CurrentGun = 0;
    std::vector<std::int32_t> TurretBaseBones;
    std::vector<std::int32_t> BarrelBones;
    std::vector<std::int32_t> StockBones;
    std::vector<std::int32_t> FiringPositions;
    std::int32_t MicroAIState = HouseFree;
    std::uint32_t MicroAIFlags = 0;
    GameObjectPtr CurrentTarget;
    std::int32_t DecisionCountdown = 0;
    std::int32_t OccupationCountdown = 0;
    std::int32_t AlarmCount = 0;
    std::int32_t FiringTimer = 0;
    std::vector<ZoneState> Zones;
    std::int32_t IntactZones = 0;
    std::int32_t FiringBehaviour = kDefaultBehaviour;
    std::int32_t MicroAIBehaviour = kDefaultBehaviour;
    std::vector<math::vec3> VisibilityPoints;
    bool CaptureSoundPlaying = false;
    std::vector<GameObjectPtr> RadarTargets;

protected:
    // The object's, then every member of the garrison and the assault group (which hold the
    // house as their container) is deactivated; the lists keep them.
    void LeavePlay() override;

private:
    // The zone states from the desc's records, centres on the current placement.
    void BuildZones();
    // The house's guns on its model; the firing timer starts at 0.
    void BuildHouseArmament();
    // The armament manned by the garrison and the unload bit, the owner left as it is.
    void ManGarrison();
    // Takes a member in: marks, container, the list; the caller updates the garrison.
    void TakeIntoGarrison(const GameObjectPtr& member);
    // Moves members of another container in while places are free.
    void TakeMembersFrom(Cargo& source);
    // A member leaves the garrison: its view range is its own again and it steps outside.
    void PutOutOfGarrison(const GameObjectPtr& member, UnloadHealth health);
    // A soldier out of the garrison or the assault group steps outside, his view his own again.
    void StepOutside(const GameObjectPtr& soldier, UnloadHealth health);
    // Members still on the map go inside at the house's placement. A soldier who walked into a
    // house of his side or of nobody was once left standing where he was, and a mission saved
    // so loads him there; he goes in with the house's first tick, so that a load and a save with
    // no tick keep the file.
    void PlaceMembersLeftOnMap();
    // Members that died or left play by their own orders leave the garrison: one still falling
    // falls outside, as the dead of a hit do.
    void DropFallenMembers();
    // A stormer in the garrison as well (as a mission saved while one had walked into the house
    // his side emptied keeps him) is the garrison's alone, and an ownerless house his side's.
    void DropStormersInGarrison();
    // A break or smoke effect on the map; a desc that cannot be made is logged and skipped.
    void SpawnZoneEffect(const std::wstring& name, const Transformation& place);
    // The end of a gun's firing sequence: no target, its turret free, the gun released.
    void FinishGun(Armament::Gun& gun);
    // One shot of the gun's burst, and the shot itself.
    void FireGun(Armament::Gun& gun);
    void ShootGun(Armament::Gun& gun);
    GunShots Shots();
    // The model position of the gun's first fire locator (the origin when it has none).
    math::vec3 GetGunMuzzle(std::int32_t gunIndex) const;
    // The decision step's parts: the own guns' target, and a medic's patient.
    void ChooseGunTarget();
    void FindPatient(Unit& medic);
    // Whether a gun of the house may fire at all.
    bool HasGuns() const;
    // Whether a zone can break at all: not a basement or interior, and with a frame group.
    bool IsBreakable(const ZoneState& zone) const;
    // After loading: zones whose health is gone or whose frames are hidden are broken again
    // without any effect, the intact zones recounted and their windows dropped.
    void MarkRestoredBreaks();

    friend class boost::serialization::access;
    // "Leaf", "Armament", "Garrison", "FiringBehaviour", "MicroAIBehaviour", "AssaultGroup".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The house an object is, or null.
inline House* AsHouse(GameObject* object) {
    return object != nullptr && object->GetLeafId() == descs::kHouseLeaf
               ? dynamic_cast<House*>(object)
               : nullptr;
}

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::House, "House")
BOOST_CLASS_EXPORT_KEY2(objects::HouseSaveState, "HouseSave")
