/*
 * Runs a building that soldiers occupy and storm, passing most lifecycle, ownership and
 * save-record calls on to the members inside. Garrison is the list the rest hangs on: ManGarrison
 * derives the guns' manning and the unload order from it, and UpdateGarrison also gives an emptied
 * house to the null player. Stormers are kept apart in AssaultGroup and receive only some of the
 * forwarded calls, such as stored orders and save records. ReinitializeFromDesc builds the zones
 * at full health, and a save record then lowers them, so the zones must exist before the record is
 * applied.
 */
#include "Common/GameComponents/GameObjects/World/House.h"

#include <algorithm>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/ObjectSet.h"
#include "Common/GameComponents/Map/VisibilityMap.h"

namespace objects {

namespace {

constexpr std::int32_t kHouseUnitCategory = 0;

// Bits of ResetFromDesc's mask that only the house reads.
constexpr std::uint32_t kHouseResetGarrison = 0x40;
constexpr std::uint32_t kHouseResetAmmo1 = 0x80;
constexpr std::uint32_t kHouseResetAmmo2 = 0x100;

// Boxes up to this half extent across are seen at one point; taller or wider ones at more.
constexpr float kHouseSmallHalfExtent = 3.0f;
constexpr float kHouseLargeHalfExtent = 12.0f;

// The seat marks a member had in its last container, dropped before the house's are set.
constexpr std::uint32_t kHouseSeatMarks =
    object_flags::kCrew | object_flags::kPassenger | object_flags::kInContainer;

} // namespace

House::House() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

House::House(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

// Defined here, where Unit.h is included, because the header itself only forward-declares Unit and
// destroying AssaultGroup releases pointers to it.
House::~House() = default;

// The cast is unchecked, so it relies on a house being created with a HouseDesc and no other kind
// of desc.
const HouseDesc& House::GetHouseDesc() const {
    return static_cast<const HouseDesc&>(GetDesc());
}

// --- lifecycle ---

void House::Initialize() {
    LeafBase::Initialize();
    FiringBehaviour = kDefaultBehaviour;
    MicroAIBehaviour = kDefaultBehaviour;
    Armament.ResetWithAmmo(GetHouseDesc().Armament);
}

void House::EndTick() {
    LeafBase::EndTick();
    Armament.CheckAmmo();
    // ManGarrison rather than UpdateGarrison, which would take an empty house away from the side
    // that holds it.
    ManGarrison();
    Garrison.ForEachMember([](GameObject& member) { member.EndTick(); });
}

void House::Activate() {
    LeafBase::Activate();
    Garrison.ForEachMember([](GameObject& member) { member.Activate(); });
    // The points are computed from the placement at this moment and kept, so a house that is moved
    // afterwards is tested at its old place until they are rebuilt.
    RebuildVisibilityPoints();
}

void House::ApplyChanges() {
    LeafBase::ApplyChanges();
    Garrison.ForEachMember([](GameObject& member) { member.ApplyChanges(); });
    Armament.ApplyTurretAngles(GetModel());
}

void House::LeavePlay() {
    CurrentTarget.reset();
    RadarTargets.clear();
    Armament.ReleaseTargets();
    LeafBase::LeavePlay();
    Garrison.ForEachMember([](GameObject& member) { member.Deactivate(); });
    // Works on a copy because a stormer taken out of play can leave AssaultGroup while the loop
    // runs, which would invalidate iteration over the list itself. The copy also keeps each unit
    // alive until the loop is done.
    const std::vector<boost::intrusive_ptr<Unit>> assault = AssaultGroup;
    // Their storm orders name the house, which holds them: deactivated, they let go of them.
    for (const boost::intrusive_ptr<Unit>& member : assault)
        member->Deactivate();
    AssaultGroup.clear();
}

void House::Live(std::int32_t tick) {
    ClearFlags(object_flags::kLived);
    LeafBase::Live(tick);
    // The order counts: members left on the map go inside before they tick, and those who fell in
    // their own tick are out before the guns are updated and the stormers act.
    PlaceMembersLeftOnMap();
    Garrison.ForEachMember([tick](GameObject& member) { member.Live(tick); });
    DropFallenMembers();
    UpdateFiring();
    UpdateAssaultGroup(tick);
}

void House::PlaceMembersLeftOnMap() {
    const objects::ObjectSet& onMap = map::GameMap::Instance().GetAllObjects();
    const GameObjectPtr self(this);
    // Looping over a copy keeps the iteration valid, and the members alive, should entering the
    // container change the garrison list.
    const std::vector<GameObjectPtr> members = Garrison.Members;
    for (const GameObjectPtr& member : members) {
        // Someone already inside is not in the map's object set and is passed over, so running
        // this on every tick does nothing once all members are in.
        if (!member || member->IsDyingOrDead() ||
            (member->GameObjectFlags & object_flags::kRemoved) || !onMap.Contains(*member))
            continue;
        member->EnterContainer(CurrentState().Transformation.GetMatrix(), self);
    }
}

void House::ReinitializeFromDesc() {
    LeafBase::ReinitializeFromDesc();
    const HouseDesc& desc = GetHouseDesc();
    Garrison.SetCapacity(desc.Garrison);
    // Without places the house loses these class bits and the unload order again, so a desc
    // reloaded with a garrison of 0 does not leave them set from before.
    constexpr std::uint32_t occupiable = class_flags::kUnitOrMine | class_flags::kSelectable;
    if (desc.Garrison > 0) {
        ClassFlags |= occupiable;
        AvailableOrders |= order_bits::kUnload;
    } else {
        ClassFlags &= ~occupiable;
        AvailableOrders &= ~order_bits::kUnload;
    }
    FiringPositions = desc.FiringPositions;
    math::RandomGenerator& random = math::GetGameRandom();
    // Both countdowns draw from the shared game generator, in this order. Adding, removing or
    // swapping a draw shifts the results of later draws. The random start also spreads the
    // decision steps of different houses over different ticks.
    DecisionCountdown = random.Next(desc.MicroAIMaxTimeout);
    // The minimum is added to the draw, so the sum can pass MicroAIMaxTimeout: with a minimum of
    // 10 and a maximum of 40, a draw of 35 gives 45.
    OccupationCountdown = desc.MicroAIMinTimeout + random.Next(desc.MicroAIMaxTimeout);
    MicroAIState = HouseFree;
    MicroAIFlags = 0;
    AlarmCount = 0;
    BuildZones();
    CaptureSoundPlaying = false;
    // The guns are tied to bones of the model, so a house without a model gets none built here.
    if (GetModel().HasModel()) BuildHouseArmament();
}

void House::BuildZones() {
    const HouseDesc& desc = GetHouseDesc();
    const math::mat4x4& placement = CurrentState().Transformation.GetMatrix();
    // Rebuilding from nothing puts each zone back to the desc's health, unbroken and with no
    // damage look, so earlier damage is lost unless a save record restores it.
    Zones.clear();
    Zones.reserve(desc.DamageZones.size());
    for (const HouseDesc::DamageZoneRecord& record : desc.DamageZones) {
        ZoneState zone;
        zone.Kind = record.Kind;
        zone.Name = record.Name;
        zone.ModelZone = record.ModelZone;
        zone.FrameGroup = record.FrameGroup;
        zone.DebrisGroup = record.DebrisGroup;
        zone.DebrisLocator = record.DebrisLocator;
        zone.Health = record.Health;
        math::vec3 centre;
        // A zone the model has no centre for falls back to the model's origin, which the placement
        // turns into the house's own position.
        if (!GetDamageZoneCentre(record.ModelZone, centre)) centre = math::vec3::ZERO;
        zone.Centre = centre.Transformed(placement);
        Zones.push_back(std::move(zone));
    }
    // Counts zones of every kind, including those that IsBreakable would reject.
    IntactZones = static_cast<std::int32_t>(Zones.size());
}

void House::BuildHouseArmament() {
    FiringTimer = 0;
    ArmamentBones bones = BuildArmament(Armament, GetHouseDesc().Armament, GetModel(), DescName);
    TurretBaseBones = std::move(bones.TurretBaseBones);
    BarrelBones = std::move(bones.BarrelBones);
    StockBones = std::move(bones.StockBones);
}

void House::ResetFromDesc(std::uint32_t mask) {
    LeafBase::ResetFromDesc(mask);
    FiringBehaviour = kDefaultBehaviour;
    MicroAIBehaviour = kDefaultBehaviour;
    // The bit empties the garrison only while the armament holds no desc. Clearing comes before
    // the forwarded reset, so members removed here are not reset with the rest.
    if ((mask & kHouseResetGarrison) && Armament.GetDesc() == nullptr) Garrison.Clear();
    Garrison.ForEachMember([mask](GameObject& member) { member.ResetFromDesc(mask); });
    // The mask bits are translated into the armament's own fill flags: a mask of 0x180 asks for
    // both kinds, 0x80 for the first alone, and 0x40 leaves the value at 0.
    std::uint32_t ammo = 0;
    if (mask & kHouseResetAmmo1) ammo |= objects::Armament::FillAmmo1;
    if (mask & kHouseResetAmmo2) ammo |= objects::Armament::FillAmmo2;
    Armament.SetAmmo(GetHouseDesc().Armament, static_cast<objects::Armament::AmmoKinds>(ammo));
    Armament.CheckAmmo();
    // The garrison may have been cleared above, and this is what then returns the house to the
    // null player. A house that was already empty loses its owner here too.
    UpdateGarrison();
}

void House::ReloadModel() {
    LeafBase::ReloadModel();
    Garrison.ForEachMember([](GameObject& member) { member.ReloadModel(); });
    const ArmamentDesc& armament = GetHouseDesc().Armament;
    Armament.Initialize(armament, GetModel());
    Armament.Reset(armament);
}

void House::DoUpdateAnimation(float factor) {
    GameObject::DoUpdateAnimation(factor);
    Armament.Animate(GetModel(), factor);
}

void House::UpdateStatusFlags() {
    LeafBase::UpdateStatusFlags();
    Garrison.ForEachMember([](GameObject& member) { member.UpdateStatusFlags(); });
    // Done after the base call, so that the garrison count has the last word on the unload bit.
    if (Garrison.GetCount() > 0) {
        EnabledOrders |= order_bits::kUnload;
    } else {
        EnabledOrders &= ~order_bits::kUnload;
    }
}

void House::KeepStoredOrders() {
    LeafBase::KeepStoredOrders();
    Garrison.ForEachMember([](GameObject& member) { member.KeepStoredOrders(); });
    for (const boost::intrusive_ptr<Unit>& member : AssaultGroup)
        member->KeepStoredOrders();
}

void House::SetPlayer(boost::intrusive_ptr<Player> player) {
    // Members get the pointer before it is moved into the base call; in the opposite order they
    // would be handed an empty one.
    Garrison.ForEachMember([&player](GameObject& member) { member.SetPlayer(player); });
    LeafBase::SetPlayer(std::move(player));
}

void House::AssignNewId() {
    LeafBase::AssignNewId();
    Garrison.ForEachMember([](GameObject& member) { member.AssignNewId(); });
}

void House::AddViewReference() {
    LeafBase::AddViewReference();
    Garrison.ForEachMember([](GameObject& member) { member.AddViewReference(); });
}

void House::ReleaseViewReference() {
    LeafBase::ReleaseViewReference();
    Garrison.ForEachMember([](GameObject& member) { member.ReleaseViewReference(); });
}

// --- save records ---

void House::FillSaveState() {
    LeafBase::FillSaveState();
    Garrison.FillMembersSaveState();
    // The assault group is stored with the house and restored by it, records included.
    for (const boost::intrusive_ptr<Unit>& member : AssaultGroup)
        member->FillSaveState();
    auto* record = dynamic_cast<HouseSaveState*>(GetSaveState());
    if (record == nullptr) return;
    const HouseDesc& desc = GetHouseDesc();
    // One zone below its desc health is enough to store the whole list, since healths are matched
    // by position on loading. With full healths of 100, 100 and 50 and the second zone down to 60,
    // the record holds 100, 60, 50.
    bool damaged = false;
    for (std::size_t i = 0; i < Zones.size() && i < desc.DamageZones.size(); ++i)
        damaged = damaged || Zones[i].Health < desc.DamageZones[i].Health;
    if (!damaged) return;
    record->Damages.clear();
    for (const ZoneState& zone : Zones)
        record->Damages.push_back(zone.Health);
    record->HouseFlags |= HouseSaveState::kDamages;
}

void House::RestoreFromSaveState() {
    LeafBase::RestoreFromSaveState();
    const GameObjectPtr self(this);
    for (const boost::intrusive_ptr<Unit>& member : AssaultGroup) {
        // Marks and container are set before the stormer reads his own record, so he is already
        // tied to the house while restoring.
        member->SetFlags(kMemberMarks);
        member->SetContainer(self);
        member->RestoreFromSaveState();
    }
    Armament.UpdateModel(GetModel(), CurrentState().Transformation.GetMatrix());
    // An empty house keeps its stored owner, as play keeps it until someone gets in or out.
    if (Garrison.GetCount() > 0) {
        // Members come back with the marks they carried inside (in the container, a passenger),
        // not as crew: a load then keeps what a group counts them as and what a save writes.
        Garrison.AttachMembers(self, CargoRole::Passenger);
    }
    const auto* record = dynamic_cast<const HouseSaveState*>(GetSaveState());
    if (record == nullptr || !(record->HouseFlags & HouseSaveState::kDamages)) return;
    // A list shorter than the zones restores those it covers; the rest stay whole.
    const std::size_t count = std::min(Zones.size(), record->Damages.size());
    for (std::size_t i = 0; i < count; ++i)
        Zones[i].Health = record->Damages[i];
    // The house's record holds healths but no broken marks or intact count, so these are worked
    // out again, and only after all the healths are in place.
    MarkRestoredBreaks();
}

void House::ReleaseSaveState() {
    LeafBase::ReleaseSaveState();
    Garrison.ForEachMember([](GameObject& member) { member.ReleaseSaveState(); });
    for (const boost::intrusive_ptr<Unit>& member : AssaultGroup)
        member->ReleaseSaveState();
}

void House::RestoreLinks() {
    // The members relink before the house lets go of the records, theirs included.
    Garrison.ForEachMember([](GameObject& member) { member.RestoreLinks(); });
    for (const boost::intrusive_ptr<Unit>& member : AssaultGroup)
        member->RestoreLinks();
    LeafBase::RestoreLinks();
}

// --- queries ---

std::int32_t House::GetMaxAmmo1() const {
    return GetHouseDesc().Armament.Ammo1;
}

std::int32_t House::GetMaxAmmo2() const {
    return GetHouseDesc().Armament.Ammo2;
}

GameObjectPtr House::FindContained(std::int32_t id) const {
    return Garrison.FindById(id);
}

float House::GetTargetHeight() const {
    // Size holds half extents, so a house with a half height of 4 gives 6, three quarters of its
    // full height of 8.
    return 1.5f * GetBoundingBox().Size.y;
}

bool House::IsVisibleTo(std::int32_t alliance) const {
    const map::VisibilityMap& visibility = map::GameMap::Instance().GetVisibilityMap();
    // With no points the answer is false, so a house whose points have not been built yet is seen
    // by nobody.
    return std::any_of(
        VisibilityPoints.begin(), VisibilityPoints.end(),
        [&](const math::vec3& point) { return visibility.IsVisible(point, alliance); });
}

int House::GetValue(Lua& lua, std::string_view key) {
    if (key != "Room") return LeafBase::GetValue(lua, key);
    lua.PushInteger(GetFreePlaces());
    return 1;
}

int House::SetValue(Lua& lua, const std::string& key) {
    // The free places follow from the garrison, so a script cannot set them; other keys go to the
    // base.
    if (key == "Room") return kValueWriteProtected;
    return LeafBase::SetValue(lua, key);
}

// --- garrison ---

void House::UpdateGarrison() {
    ManGarrison();
    // With no members left, the forwarding in SetPlayer reaches nobody and only the house changes
    // hands.
    if (Garrison.GetCount() == 0) SetPlayer(GetNullPlayer());
}

void House::ManGarrison() {
    Armament.CheckCrew(Garrison.GetCount(), Garrison.IsFull()
                                                ? objects::Armament::CrewSeats::AllTaken
                                                : objects::Armament::CrewSeats::SomeFree);
    if (Garrison.GetCount() == 0) {
        EnabledOrders &= ~order_bits::kUnload;
    } else {
        EnabledOrders |= order_bits::kUnload;
    }
}

void House::TakeIntoGarrison(const GameObjectPtr& member) {
    // Setting kMemberMarks only adds the container and passenger bits, so without this a soldier
    // coming from a vehicle would still be marked as its crew.
    member->ClearFlags(kHouseSeatMarks);
    member->SetFlags(kMemberMarks);
    member->SetContainer(this);
    Garrison.Add(member, -1);
}

void House::AddToGarrison(const GameObjectPtr& soldier) {
    // A null or a second call for the same soldier is ignored. Capacity is not tested here, so the
    // caller has to make sure that a place is free.
    if (!soldier || Garrison.Contains(soldier.get())) return;
    TakeIntoGarrison(soldier);
    UpdateGarrison();
    GameObjectFlags |= kGarrisonChanged;
}

void House::AddToAssaultGroup(const GameObjectPtr& soldier) {
    const boost::intrusive_ptr<Unit> unit = AsUnitPtr(soldier);
    // Anything that is not a unit is ignored, since the group holds units only.
    if (!unit) return;
    unit->SetFlags(kMemberMarks);
    AssaultGroup.push_back(unit);
}

bool House::IsInAssaultGroup(const GameObject& soldier) const {
    return std::any_of(
        AssaultGroup.begin(), AssaultGroup.end(),
        [&soldier](const boost::intrusive_ptr<Unit>& member) { return member.get() == &soldier; });
}

bool House::FightDefender(Unit& attacker, float& stormStrength) {
    const std::int32_t count = Garrison.GetCount();
    // Returns before the draw, as there is no valid index to pick from an empty garrison.
    if (count == 0) return true;
    // Held by its own pointer, because EraseAll below drops the garrison's reference while the
    // defender is still needed for Die.
    const GameObjectPtr defender =
        Garrison.Members[static_cast<std::size_t>(math::GetGameRandom().Next(count))];
    // The strength is the caller's and carries over between fights. With 100 against a defender of
    // 60, 40 is left, he dies and the answer is true. Those 40 against one of 80 give -40, so that
    // defender lives on with 40 health and the answer is false.
    stormStrength -= defender->Health;
    if (stormStrength > 0.0f) {
        // Out of the garrison before he falls: the storm goes on with the garrison as it stands,
        // and its end takes the house.
        Garrison.EraseAll(defender.get());
        defender->Die(Remains::Without);
        GameObjectFlags |= kGarrisonChanged;
        attacker.AddCrewExperience(kFightExperience);
        return true;
    }
    defender->Health = -stormStrength;
    defender->SetFlags(object_flags::kValuesChanged);
    if (Unit* unit = AsUnit(defender.get())) unit->AddCrewExperience(kFightExperience);
    return false;
}

void House::SetFiringBehaviour(std::int32_t value) {
    // Reaches the units inside at this moment; TakeIntoGarrison does not hand the stored value to
    // those who come later.
    FiringBehaviour = value;
    Garrison.ForEachMember([value](GameObject& member) {
        if (Unit* unit = AsUnit(&member)) unit->SetFiringBehaviour(value);
    });
}

void House::SetMicroAIBehaviour(std::int32_t value) {
    MicroAIBehaviour = value;
    Garrison.ForEachMember([value](GameObject& member) {
        if (Unit* unit = AsUnit(&member)) unit->SetMicroAIBehaviour(value);
    });
}

void House::AssignCrew(const std::vector<std::wstring>& soldierDescs,
                       const boost::intrusive_ptr<Player>& player) {
    // Only a house of the player with id 0 changes hands. An owned one keeps its owner, and the
    // new soldiers are given to that owner instead of the player passed in.
    if (GetPlayer()->Id == 0) SetPlayer(player);
    const boost::intrusive_ptr<Player> owner = GetPlayer();
    Garrison.Clear();
    const Transformation& place = CurrentState().Transformation;
    for (const std::wstring& name : soldierDescs) {
        // A house without places takes nobody.
        if (Garrison.IsFull()) break;
        GameObjectPtr member;
        try {
            // A desc that cannot be created throws and is skipped, so one bad name does not cost
            // the house the rest of its crew.
            member = CreateGameObject(name, place);
        } catch (const std::exception&) { continue; }
        if (member->GetLeafId() != descs::kSoldierLeaf) {
            // Its own links let go, so that it is not leaked.
            member->Deactivate();
            continue;
        }
        member->SetFlags(kMemberMarks);
        member->SetContainer(this);
        member->SetPlayer(owner);
        Garrison.Add(member, -1);
    }
    // When no name produced a soldier, this gives the house to the null player, even if it was
    // handed to a player above.
    UpdateGarrison();
}

void House::TakeMembersFrom(Cargo& source) {
    // The loop runs over a copy because members are erased from the source on the way. The copy
    // also keeps a member alive between leaving one list and joining the other.
    const std::vector<GameObjectPtr> members = source.Members;
    for (const GameObjectPtr& member : members) {
        if (!member) continue;
        // Those who find no place stay where they are.
        if (Garrison.IsFull()) break;
        source.EraseAll(member.get());
        TakeIntoGarrison(member);
        // SetPlayer covers the whole garrison, so those already inside change sides with the
        // newcomer. It runs before UpdateGarrison, member by member, and a source that yields
        // nobody leaves the owner as it was.
        SetPlayer(member->GetPlayer());
        UpdateGarrison();
        GameObjectFlags |= kGarrisonChanged;
    }
}

void House::TakeOverCrew(GameObject& source) {
    // Taking over from itself would erase and add again the members of one and the same list.
    if (&source == this) return;
    if (Unit* unit = AsUnit(&source)) {
        TakeMembersFrom(unit->Crew);
        unit->OnCrewChanged();
    } else if (House* house = AsHouse(&source)) {
        TakeMembersFrom(house->Garrison);
        // The source house has to be updated by its own call: if all its members moved out, it
        // becomes nobody's.
        house->UpdateGarrison();
    }
}

// --- visibility ---

void House::RebuildVisibilityPoints() {
    const math::box box = GetBoundingBox();
    const math::vec3& o = box.Origin;
    const math::vec3& s = box.Size;
    const math::mat4x4& placement = CurrentState().Transformation.GetMatrix();
    VisibilityPoints.clear();
    // Both sides must be within the limit: half extents of 2 by 8 already take the corner points
    // below.
    if (s.x <= kHouseSmallHalfExtent && s.z <= kHouseSmallHalfExtent) {
        VisibilityPoints.push_back(CurrentState().Transformation.GetPosition());
        return;
    }
    // Corners in the model's frame at the height of the box's origin; the loop at the end turns
    // them into world positions.
    std::vector<math::vec3> local = {
        {o.x - s.x, o.y, o.z - s.z},
        {o.x - s.x, o.y, o.z + s.z},
        {o.x + s.x, o.y, o.z - s.z},
        {o.x + s.x, o.y, o.z + s.z},
    };
    if (s.y > kHouseLargeHalfExtent) {
        local.push_back({o.x - s.x, o.y, o.z});
        local.push_back({o.x + s.x, o.y, o.z});
    }
    // A long x side leaves the corners far apart, so the middle of each of the two z faces is
    // tested as well. At a half extent of 15 the corners are 30 apart, and these two points halve
    // the gap.
    if (s.x > kHouseLargeHalfExtent) {
        local.push_back({o.x, o.y, o.z - s.z});
        local.push_back({o.x, o.y, o.z + s.z});
    }
    for (const math::vec3& point : local)
        VisibilityPoints.push_back(point.Transformed(placement));
}

// --- radar ---

void House::AddRadarTarget(const GameObjectPtr& target) {
    // Null and repeated targets are dropped, so each object is listed once however often it is
    // reported.
    if (target && std::find(RadarTargets.begin(), RadarTargets.end(), target) == RadarTargets.end())
        RadarTargets.push_back(target);
}

// --- stored forms ---

template <class Archive>
void HouseState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "StandingObjectState", boost::serialization::base_object<StandingObjectState>(*this));
}

template <class Archive>
void HouseSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "StandingSave", boost::serialization::base_object<StandingObjectSaveState>(*this));
    // The flags must come before the list: on loading, the value just read decides whether a list
    // follows in the archive.
    ar& boost::serialization::make_nvp("HouseFlags", HouseFlags);
    if (HouseFlags & kDamages) {
        auto damages = poly::Collection(Damages);
        ar& boost::serialization::make_nvp("Damages", damages);
    }
}

template <class Archive>
void House::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // Names and order form the stored layout, so loading and saving must keep them alike. Zones
    // are absent because they are rebuilt from the desc, with their healths kept in the save
    // record.
    ar& poly::LeafItem<LeafBase>(*this);
    ar& make_nvp("Armament", Armament);
    ar& make_nvp("Garrison", Garrison);
    ar& make_nvp("FiringBehaviour", FiringBehaviour);
    ar& make_nvp("MicroAIBehaviour", MicroAIBehaviour);
    // The wrapper needs a name of its own, since make_nvp takes its value by non-const reference
    // and will not bind to a temporary.
    auto assault = poly::Collection(AssaultGroup);
    ar& make_nvp("AssaultGroup", assault);
}

} // namespace objects

// The serialize templates are defined in this source file, so other translation units depend on
// the instantiations made here; a further type serialized this way needs its own line.
HV3_INSTANTIATE_SERIALIZE(objects::HouseState)
HV3_INSTANTIATE_SERIALIZE(objects::HouseSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::House::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::House)
