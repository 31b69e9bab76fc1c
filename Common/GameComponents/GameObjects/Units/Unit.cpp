/*
 * Carries the unit core: builds a unit's abilities, orders, armament and effects from its desc,
 * then runs it tick by tick together with its crew, passengers and towed child. Abilities say what
 * the unit can do now; AvailableOrders is what its desc permits, and EnabledOrders is what is left
 * of that at the moment. Changes of ammunition, crew, fuel or damage come in through the
 * OnAmmoChanged and Update... methods, which bring the two back in line. Owner, group, visibility
 * and rendering calls are handed on to those aboard. Links to a group, tower or towed unit are
 * held from both sides, so they are cut through the methods here.
 */
#include "Common/GameComponents/GameObjects/Units/Unit.h"

#include <algorithm>
#include <cmath>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/ObjectIdLists.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Path.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

namespace {

// Coefficients of the rocking of drawn wheels and tracks, by terrain type 0..9.
constexpr float kUnitRockingTable[Unit::kTerrainTypeCount] = {1.0f, 1.5f, 0.2f, 1.0f, 0.5f,
                                                              0.6f, 0.6f, 0.8f, 2.0f, 0.0f};

// Leaf ids the unit core tells apart.
// A unit let out of a carrier looks around soon and thinks of supplies a little later.
constexpr std::int32_t kUnitExitSearchDelay = 15;
constexpr std::int32_t kUnitExitSupplyDelay = 70;
// A unit in a house keeps its view contour: it looks out of the windows.
constexpr std::int32_t kViewHouseCategory = 4;
// The kind of view contour units add to the visibility map.
constexpr std::uint32_t kViewContourKind = 2;

// Supply types of descs.

// A supply unit offers only what it holds above this share of a full box.
constexpr float kUnitSupplyReserveShare = 0.3f;

// ResetFromDesc's mask bits that refill the two ammunition counters of the armament.
constexpr std::uint32_t kUnitResetAmmo1 = 0x80;
constexpr std::uint32_t kUnitResetAmmo2 = 0x100;

constexpr std::uint32_t kUnitCrewOrPassenger = object_flags::kCrew | object_flags::kPassenger;

} // namespace

// Gives the table's value for a terrain type, so type 1 yields 1.5 and type 9 yields 0. A type
// outside 0..9 also yields 0 instead of reading past the table.
float GetTerrainRockFactor(std::int32_t terrainType) {
    if (terrainType < 0 || terrainType >= Unit::kTerrainTypeCount) return 0.0f;
    return kUnitRockingTable[terrainType];
}

// Both constructors add the same flags on top of the caller's, so a derived class passes just its
// own extras and cannot leave these out.
Unit::Unit(std::int32_t category, std::uint32_t objectFlags, std::uint32_t classFlags)
    : GameObject(category, objectFlags | object_flags::kFogged,
                 classFlags | class_flags::kUnitOrMine | class_flags::kSelectable |
                     class_flags::kSpecial) {}

Unit::Unit(const std::wstring& descName, std::int32_t id, std::int32_t category,
           std::uint32_t objectFlags, std::uint32_t classFlags)
    : GameObject(descName, id, category, objectFlags | object_flags::kFogged,
                 classFlags | class_flags::kUnitOrMine | class_flags::kSelectable |
                     class_flags::kSpecial) {}

// The members go in reverse declaration order, then the object's part: only references drop.
Unit::~Unit() = default;

// This and the state accessors below are unchecked static casts. They hold as long as a unit is
// given a UnitDesc and UnitState objects; any other type here would be undefined behaviour with no
// error raised.
const UnitDesc& Unit::GetUnitDesc() const {
    return static_cast<const UnitDesc&>(GetDesc());
}

const UnitState& Unit::CurrentUnitState() const {
    return static_cast<const UnitState&>(CurrentState());
}

const UnitState& Unit::NextUnitState() const {
    return static_cast<const UnitState&>(NextState());
}

UnitState& Unit::CurrentUnitStateRef() {
    return static_cast<UnitState&>(CurrentStateRef());
}

UnitState& Unit::NextUnitStateRef() {
    return static_cast<UnitState&>(NextStateRef());
}

// --- lifecycle ---

void Unit::Initialize() {
    GameObject::Initialize();
    // The dislocation is taken after the base call, from the position the object has by then.
    Dislocation = GetPosition();
    const UnitDesc& desc = GetUnitDesc();
    UnitBattleState = desc.UnitBattleState != 0 ? UBS_Battle : UBS_March;
    // A maximum timeout below 1 draws 0 without advancing the generator.
    math::RandomGenerator& random = math::GetGameRandom();
    // The three draws share one game generator, so their order is part of the game's sequence:
    // swapping them or adding one changes these timers and each later draw.
    CheckMicroAITimeout = random.Next(desc.MicroAIMaxTimeout);
    CheckSupplyTimeout = random.Next(150);
    // Twice the minimum plus a draw limited by the maximum: with a minimum of 20 and a maximum of
    // 50 the wait starts at 40 and the draw is added to that. ExitContainer uses the same formula.
    CheckGroupMAITimeout = random.Next(desc.MicroAIMaxTimeout) + 2 * desc.MicroAIMinTimeout;
    // The crew is created after the armament has been reset with its ammunition.
    Armament.ResetWithAmmo(desc.Armament);
    CreateCrewFromDesc();
}

void Unit::EndTick() {
    GameObject::EndTick();
    // The abilities are not stored: the armament's check gives the fire ability back, the
    // unit's state the move ability.
    OnAmmoChanged();
    RestoreMoveAbility();
    // A unit that stands aims at where it is; a moving one keeps the waypoint and turn target
    // its save record gave it, which this would otherwise lose right after loading.
    if (NextUnitState().MovingState != UMS_Stopped) return;
    SetWaypointEverywhere(CurrentState().Transformation.GetPosition());
}

// Works out again what follows from the desc: damage parts, abilities, seat counts, supply
// reserves, effects and orders. Mistakes in the desc that the unit can't work with throw and leave
// the rest undone, while an exhaust effect that won't load is just logged. Abilities are settled
// before the orders at the end, which are read from them.
void Unit::ReinitializeFromDesc() {
    GameObject::ReinitializeFromDesc();
    InitDamageParts();
    const UnitDesc& desc = GetUnitDesc();

    UnitState& current = CurrentUnitStateRef();
    current.Waypoint = current.Transformation.GetPosition();
    current.TurnTarget = current.Waypoint;
    current.Acceleration = 0.0f;
    current.MovingState = UMS_Stopped;
    CargoLevel = 0;

    using namespace ability_flags;
    // The four bits are cleared first because the lines below only add them; without this a bit
    // from an earlier desc would survive. A positive top speed in either of the two terrain
    // entries is enough to move.
    AbilityFlags &= ~(kCanMove | kCanRotate | kCanTow | kCanBeTowed);
    if (desc.TerrainDescriptors[2].MaxSpeed > 0.0f || desc.TerrainDescriptors[9].MaxSpeed > 0.0f)
        AbilityFlags |= kCanMove;
    if (desc.MaxTurnSpeed > 0.0f) AbilityFlags |= kCanRotate;
    // A connector locator of -1 means no hitch. With a hitch, a cannon is the towed side and any
    // other leaf is the towing side, so these lines give a unit one of the two abilities and not
    // both.
    if (desc.ConnectorLocator != -1)
        AbilityFlags |= GetLeafId() == descs::kCannonLeaf ? kCanBeTowed : kCanTow;

    // Each seat needs its own descriptor, since the members are placed by this list. Widening to
    // 64 bits compares the sizes without mixing signed and unsigned: a Crew of -1 fails here
    // instead of turning into a huge count.
    if (static_cast<std::int64_t>(desc.CrewDescriptors.size()) != desc.Crew)
        throw COMMON_FAILURE(L"Incorrect CrewLocators size in %s") % DescName;
    Crew.Capacity = std::max(desc.Crew, 0);
    if (static_cast<std::int64_t>(desc.PassengersDescriptors.size()) != desc.Passengers)
        throw COMMON_FAILURE(L"Incorrect PassengersLocators size in %s") % DescName;
    Passengers.Capacity = std::max(desc.Passengers, 0);

    if (desc.SupplyType == supply_types::kFuel || desc.SupplyType == supply_types::kAmmo) {
        // The box desc is loaded to learn how much a full box holds. A failure to load is thrown
        // again with the box's name, so that the message points at the faulty entry.
        boost::intrusive_ptr<GameObjectDesc> box;
        try {
            box = objects::GetDesc(desc.AmmoBoxesDesc);
        } catch (const std::exception&) {
            throw COMMON_FAILURE(L"Can't load desc %s") % desc.AmmoBoxesDesc;
        }
        if (box->GetLeafId() != descs::kSupplyLeaf)
            throw COMMON_FAILURE(L"Incorrect AmmoDoxesDesc(%s) in %s") % desc.AmmoBoxesDesc %
                DescName;
        if (desc.SupplyType == supply_types::kFuel) {
            // A box with 1000 fuel leaves a reserve of 300. The ammunition reserve is cut down to
            // a whole number: a box of 25 gives 7.5, stored as 7. UpdateStatusFlags offers
            // unloading only above these reserves.
            FuelReserve = static_cast<float>(box->Fuel) * kUnitSupplyReserveShare;
        } else {
            AmmoReserve =
                static_cast<std::int32_t>(static_cast<float>(box->Ammo) * kUnitSupplyReserveShare);
        }
    }

    const ObjectModel& model = GetModel();
    if (model.HasModel()) {
        if (desc.IsAmphibian) {
            if (!model.IsValidLocator(desc.WaterlineLocator))
                throw COMMON_FAILURE(L"Incorrect WaterlineLocator(%i) in %s") %
                    desc.WaterlineLocator % DescName;
            WaterlineHeight = model.GetLocatorPosition(desc.WaterlineLocator).y;
        }
        for (const UnitDesc::TraceDescriptor& trace : desc.Traces) {
            if (!model.IsValidLocator(trace.Locator))
                throw COMMON_FAILURE(L"Incorrect TraceLocator(%i) in %s") % trace.Locator %
                    DescName;
        }
        // The slots match desc.Traces index by index and may be empty; StartTraces fills them by
        // that index.
        TraceSystems.resize(desc.Traces.size());
        // These two lists run in parallel: entry i of one belongs to entry i of the other. Both
        // are extended only after the effect has been created and stopped, so a failed load leaves
        // no gap, but their indices may then differ from those of desc.Exhausts.
        ExhaustSystems.clear();
        ExhaustLocators.clear();
        for (const UnitDesc::ExhaustDescriptor& exhaust : desc.Exhausts) {
            if (!model.IsValidLocator(exhaust.Locator))
                throw COMMON_FAILURE(L"Incorrect ExhaustLocator(%i) in %s") % exhaust.Locator %
                    DescName;
            try {
                partsys::ParticleSystemPtr system =
                    PartSysManager::Instance().CreateParticleSystem(exhaust.ParticleSystem);
                // Created effects wait stopped until StartEngine restarts them.
                system->Stop();
                ExhaustSystems.push_back(std::move(system));
                ExhaustLocators.push_back(exhaust.Locator);
            } catch (const std::exception&) {
                debug::Log(
                    boost::wformat(L"Unit::ReinitializeFromDesc(%s): Unable to load Exhaust(%s)") %
                    DescName % exhaust.ParticleSystem);
            }
        }
        // The gun bits are taken off before BuildArmament reports which ones the present guns and
        // model give. Otherwise a unit whose new desc has no such gun would keep the old ability.
        const std::uint32_t armed = ability_flags::kCanFire | ability_flags::kDirectFireGun |
                                    ability_flags::kBallisticFireGun |
                                    ability_flags::kZenithFireGun;
        AbilityFlags &= ~armed;
        ArmamentBones bones = BuildArmament(Armament, desc.Armament, GetModel(), DescName);
        TurretBaseBones = std::move(bones.TurretBaseBones);
        BarrelBones = std::move(bones.BarrelBones);
        StockBones = std::move(bones.StockBones);
        AbilityFlags |= bones.AbilityFlags;
        FireFlags |= bones.FireFlags;
        // A supplier with a model starts with the desc's full number of boxes; without a model the
        // level stays at the 0 set above.
        if (desc.SupplyType == supply_types::kFuel || desc.SupplyType == supply_types::kAmmo)
            CargoLevel = desc.AmmoBoxCount;
    }

    // Flying units get their render transform even when aboard something, others only when they
    // are neither crew nor passenger.
    if ((GameObjectFlags & object_flags::kAir) || !(GameObjectFlags & kUnitCrewOrPassenger))
        InterpolateRenderTransform(0.0f);

    using namespace order_bits;
    // The orders follow from the abilities just computed, so this part has to stay last. They
    // state what the kind of unit may be told; UpdateStatusFlags later narrows them to what is
    // possible at the moment.
    if (AbilityFlags & kCanMove) AvailableOrders |= kMove;
    if (AbilityFlags & kCanRotate) AvailableOrders |= kRotate;
    if (AbilityFlags & ability_flags::kCanFire) {
        AvailableOrders |= kFire;
        if (HasDirectFireGun()) AvailableOrders |= kDirectFire;
    }
    if (AbilityFlags & kCanTow) AvailableOrders |= kTow;
    if (desc.Passengers > 0) AvailableOrders |= kUnload;
    switch (desc.SupplyType) {
        case supply_types::kFuel:
            AvailableOrders |= kRefuel | kUnload;
            break;
        case supply_types::kRepair:
            AvailableOrders |= kRepair;
            break;
        case supply_types::kAmmo:
            AvailableOrders |= kResupply | kUnload;
            break;
        case supply_types::kMedical:
            AvailableOrders |= kHeal;
            break;
        default:
            break;
    }
}

void Unit::ApplyChanges() {
    GameObject::ApplyChanges();
    MovingFlags &= ~(moving_flags::kMovedThisTick | moving_flags::kTurnedThisTick);
    // Seats under a turret move with it: the cargo is placed again.
    if (Armament.ApplyTurretAngles(GetModel()) && GetUnitDesc().CrewAtWeapon)
        GameObjectFlags |= object_flags::kMoved;
    PlaceCargo();
    // Members apply their changes after PlaceCargo has run for this tick, so the two steps must
    // not change places.
    Crew.ForEachMember([](GameObject& member) { member.ApplyChanges(); });
    Passengers.ForEachMember([](GameObject& member) { member.ApplyChanges(); });
}

void Unit::Live(std::int32_t tick) {
    // The tower moves first, so that its towed child is dragged along this tick.
    if (Parent && !(Parent->GameObjectFlags & object_flags::kLived)) Parent->Live(tick);
    // The unit's own moving, firing and service come before its members' turn, so crew and
    // passengers act on where the carrier has got to in this tick. A towed object that sits in no
    // seat gets its turn after them.
    GameObject::Live(tick);
    UpdateDamageEffects();
    UpdateMoving();
    UpdateFiring();
    UpdateServiceCargo();
    const UnitDesc& desc = GetUnitDesc();
    Crew.LiveMembers(desc.CrewDescriptors, tick);
    Passengers.LiveMembers(desc.PassengersDescriptors, tick);
    if (IsTowedObjectOutside()) GetTowed()->Live(tick);
    if ((RuntimeFlags & runtime_flags::kSinking) && (GameObjectFlags & object_flags::kDead))
        UpdateSinking();
}

// Passengers in fixed seats are taken off the map before the unit that holds them. Passengers
// without fixed seats are not touched by this method.
void Unit::RemoveFromMap() {
    if (Passengers.HasFixedSeats())
        Passengers.ForEachMember([](GameObject& member) { member.RemoveFromMap(); });
    GameObject::RemoveFromMap();
}

// Cuts the ties to other objects while the unit is still whole, and calls the base last. Crew and
// passengers are not dropped here: that is left to ReleaseHeld.
void Unit::LeavePlay() {
    GiveUpFixedSeat();
    ReleaseUnloadedCrew();
    MarkServedNoMore();
    MicroAITarget.reset();
    if (Group) {
        // The local copy keeps the group alive through RemoveUnit, even if the unit's own pointer
        // is cleared during the call.
        const UnitGroupPtr group = Group;
        group->RemoveUnit(*this);
        Group.reset();
    }
    ClearFollowUnit();
    DetachFromParent();
    DetachChild();
    PathObstacles.clear();
    NearbyUnits.clear();
    NearbyObjects.clear();
    IgnoredUnits.clear();
    CannonCrew.clear();
    Armament.ReleaseTargets();
    Path.reset();
    LastOwner.reset();
    StopExhausts();
    // Retired traces go into the object's own particle list, so this has to come before the base
    // leaves play.
    StopTraces();
    GameObject::LeavePlay();
}

void Unit::ReleaseHeld() {
    // The patient an ambulance carries is not of those aboard: he gets out before they go.
    ReleaseCarriedPatient();
    // Nor is the unit it served held: two trucks serving each other would hold each other for
    // good, past the release of their mission.
    MarkServedNoMore();
    // Only after MarkServedNoMore, which still reads this pointer to find the unit whose flag it
    // clears. In the other order the served unit would stay marked as being supplied.
    SuppliedObject.reset();
    Crew.Clear();
    Passengers.Clear();
    GameObject::ReleaseHeld();
}

void Unit::MarkServedNoMore() const {
    // Whoever it served is served no more: another may take him.
    if (Unit* served = AsUnit(SuppliedObject.get()))
        served->RuntimeFlags &= ~runtime_flags::kSupplying;
}

void Unit::Activate() {
    GameObject::Activate();
    UpdateDamageParts();
    NextObstacleTick = 0;
    PathRetryTick = 0;
    NextSmoothTick = 0;
    NearbyObjectsTick = 0;
    // A towed unit is picked through its tower. ReleaseTowed gives the flag back when the two
    // part.
    if (Parent) GameObjectFlags &= ~object_flags::kSelectable;
    const math::vec3 position = GetPosition();
    const map::Cell* cell = map::GameMap::Instance().GetGridMap().PeekCellAtPoint(position);
    // Off the grid there is no cell, and terrain type 0 is used.
    Rocking.TerrainType = cell ? cell->GetTerrainType() : 0;
    // GetBoundingSphere answers from LastPosition and ObstacleRadius, so both are filled before
    // the map is asked to refresh the unit's place.
    LastPosition = position;
    ObstacleRadius = GetDesc().BoundingRadius;
    map::GameMap::Instance().RefreshObjectPlace(*this);
    // The flag is raised for every activated unit, but a contour is added only for a player in an
    // alliance and a unit that is not aboard something. ChangeOwner and UpdateVisibilityContour
    // test the flag later, when the unit changes sides or gets out.
    RuntimeFlags |= runtime_flags::kInVisibility;
    if (GetPlayer()->AllianceId != 0 &&
        !(GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger)))
        AddViewContour(position);
    Crew.ForEachMember([](GameObject& member) { member.Activate(); });
    Passengers.ForEachMember([](GameObject& member) { member.Activate(); });
}

// Turns the unit into a passenger: in a house it goes on seeing, in anything else it is taken off
// the visibility map. The lines here leave kInVisibility as it is, and ExitContainer relies on
// that flag to put the contour back.
void Unit::EnterContainer(const math::mat4x4& matrix, const GameObjectPtr& container) {
    MicroAIState = MAS_Passenger;
    if (container && container->Category == kViewHouseCategory) {
        UpdateVisibilityPosition(GetPosition(), container);
    } else {
        map::GameMap::Instance().GetVisibilityMap().RemoveObject(*this,
                                                                 map::VisibilityMark::Unmarked);
    }
    GameObject::EnterContainer(matrix, container);
    // The waypoint goes to the boarding place in both states and the speeds drop to zero in the
    // next one, so no earlier movement target or speed is carried into the container.
    const math::vec3 boarded = matrix.GetTranslation();
    CurrentUnitStateRef().Waypoint = boarded;
    UnitState& next = NextUnitStateRef();
    next.Waypoint = boarded;
    next.CurrentTurnSpeed = 0.0f;
    next.RequiredTurnSpeed = 0.0f;
    next.CurrentSpeed = 0.0f;
    next.RequiredSpeed = 0.0f;
}

// Puts the unit outside and, where it can, lets it drive or walk the last stretch itself. The
// matrix is the place it should end up at, which is not the place it appears at when the container
// has an unload locator.
void Unit::ExitContainer(const math::mat4x4& matrix, const GameObjectPtr& container) {
    const UnitDesc& desc = GetUnitDesc();
    const Unit* carrier = AsUnit(container.get());
    // The crew member a carrier has sent out on an errand is left out: he is still its crew, so he
    // doesn't become free to act on his own.
    if (carrier != nullptr && carrier->UnloadedCrew.get() != this) {
        MicroAIState = MAS_Free;
        CheckMicroAITimeout = kUnitExitSearchDelay;
        CheckGroupMAITimeout =
            2 * desc.MicroAIMinTimeout + math::GetGameRandom().Next(desc.MicroAIMaxTimeout);
        CheckSupplyTimeout = kUnitExitSupplyDelay;
    }
    const bool unloadLocator =
        container && container->GetModel().IsValidLocator(
                         container->GetModel().FindLocatorIndex(L"locator_unload"));
    // Units that fly, can't move or leave a container without a valid unload locator are put
    // straight at the given place. They then take that place as their waypoint, or an old waypoint
    // would draw them away.
    if ((GameObjectFlags & object_flags::kAir) || !CanMove() || !unloadLocator) {
        GameObject::ExitContainer(matrix, container);
        SetWaypointEverywhere(GetPosition());
        // Coming off a ship, the unit goes on in the same direction, as far again as it already is
        // from the ship's position. With the ship at x = 100 and the unit put out at 110, the
        // target is 2 * 110 - 100 = 120.
        if (container && (container->GameObjectFlags & object_flags::kNaval))
            OrderMoveTo(2.0f * GetPosition() - container->GetPosition(),
                        desc.DistanceToDestination);
    } else {
        // Out at the carrier's side, then on its own wheels to the place.
        GameObject::ExitContainer(CurrentState().Transformation.GetMatrix(), container);
        OrderMoveTo(matrix.GetTranslation(), desc.DistanceToDestination);
    }
    // The unit now stands on other ground than when it boarded, so terrain type and contour are
    // refreshed after the move out.
    UpdateTerrainType(true);
    UpdateVisibilityContour(CurrentState().Transformation.GetMatrix(), nullptr);
}

// Answers from cached values rather than the model or the current state, so the sphere is as fresh
// as the last update of LastPosition and ObstacleRadius. It reports success in every case.
bool Unit::GetBoundingSphere(math::vec3& centre, float& radius) const {
    centre = LastPosition;
    radius = ObstacleRadius;
    return true;
}

void Unit::AddViewContour(const math::vec3& position) {
    map::GameMap::Instance().GetVisibilityMap().AddContour(*this, kViewContourKind, GetViewRange(),
                                                           0.0f, position, GetTargetHeight());
}

// Both arguments are ignored here: the unit's own position is used, whatever the caller passes.
// The range is renewed too, so a changed view factor reaches the map through this call.
void Unit::UpdateVisibilityPosition(const math::vec3&, const GameObjectPtr&) {
    map::VisibilityMap& visibility = map::GameMap::Instance().GetVisibilityMap();
    visibility.UpdateRange(*this, GetViewRange(), 0.0f, map::VisibilityMark::Unmarked);
    visibility.UpdatePosition(*this, GetPosition(), GetTargetHeight());
}

// Players with alliance 0 get no contour, nor does a unit whose kInVisibility flag is down.
void Unit::UpdateVisibilityContour(const math::mat4x4& transform, const GameObjectPtr&) {
    if (GetPlayer()->AllianceId == 0 || !(RuntimeFlags & runtime_flags::kInVisibility)) return;
    AddViewContour(transform.GetTranslation());
}

void Unit::FixPlacement() {
    if (GameObjectFlags & object_flags::kTransformChanged) PlaceCargo();
    FixPlacementRender();
}

// The pending flag makes this a one-time step: once the render state is in step with the real one,
// further calls do nothing until the flag is raised again.
void Unit::FixPlacementRender() {
    if (!(GameObjectFlags & object_flags::kPlacementRenderPending)) return;
    SyncRenderState();
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
}

// Returns true when the placement is to be left as it is. A dead unit just loses its pending flag
// and keeps the render state it had, while one with a fixed placement is brought in step first.
// False leaves the flag up for PlaceRenderOnGround or FixPlacementRender.
bool Unit::KeepsPlacementHeld() {
    if (GameObjectFlags & object_flags::kDead) {
        GameObjectFlags &= ~object_flags::kPlacementRenderPending;
        return true;
    }
    if (!(GameObjectFlags & object_flags::kFixedPlacement)) return false;
    SyncRenderState();
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
    return true;
}

void Unit::PlaceRenderOnGround(const math::vec3& up) {
    if (!(GameObjectFlags & object_flags::kPlacementRenderPending)) return;
    UnitState& next = NextUnitStateRef();
    const math::vec3 position = next.Transformation.GetPosition();
    float ground = 0.0f;
    // Where the map has no ground height, the render state follows the real one and the pending
    // flag stays up.
    if (!map::GameMap::Instance().GetGroundHeight(position, ground)) {
        SyncRenderState();
        return;
    }
    // Only the drawn height and tilt change: a unit at (10, 7, 4) above ground of height 3 is
    // drawn at (10, 3, 4) with its heading kept, and its real transformation isn't touched.
    next.RenderTransform.SetPlacement({position.x, ground, position.z}, up,
                                      next.Transformation.GetHeading());
    RenderFlags |= render_flags::kApplied;
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
}

void Unit::SetPlayer(boost::intrusive_ptr<Player> player) {
    const boost::intrusive_ptr<Player> owner = player ? player : GetNullPlayer();
    // Nothing is handed on when the owner stays the same, so members who have another owner at
    // that time are not brought over.
    if (!ChangeOwner(owner)) return;
    Crew.ForEachMember([&owner](GameObject& member) { member.SetPlayer(owner); });
    Passengers.ForEachMember([&owner](GameObject& member) { member.SetPlayer(owner); });
    // The crew member away is of the crew: he comes back to his seat on the new side. One
    // killed out there stays his own side's loss.
    if (UnloadedCrew && !UnloadedCrew->IsDyingOrDead()) UnloadedCrew->SetPlayer(owner);
    if (Child) {
        // The selectable bit is saved around the call, so a change of owner can't make a towed
        // unit selectable behind its tower, nor the reverse.
        const std::uint32_t selectable = Child->GameObjectFlags & object_flags::kSelectable;
        Child->SetPlayer(owner);
        Child->GameObjectFlags = (Child->GameObjectFlags & ~object_flags::kSelectable) | selectable;
    }
}

// Goes past SetPlayer on purpose of effect: the unit alone falls to the null player, while crew,
// passengers and towed child keep the owner they have.
void Unit::DropOwner() {
    ChangeOwner(GetNullPlayer());
}

// Moves this one object to another owner and tells whether anything changed. The owner must not be
// null; SetPlayer replaces null beforehand. An object that has no player yet counts as changed.
bool Unit::ChangeOwner(const boost::intrusive_ptr<Player>& owner) {
    if (GetPlayer() && owner->Id == GetPlayer()->Id) return false;
    // A group belongs to one owner, so the unit leaves a group of somebody else. JoinGroup with
    // null takes the crew, passengers and towed child out as well.
    if (Group && Group->GetGroupOwner() != owner) JoinGroup(nullptr);
    map::VisibilityMap& visibility = map::GameMap::Instance().GetVisibilityMap();
    // The contour must go while the unit still has its old owner and is added again under the new
    // one further down. Changing the owner first would leave the old side's view to be removed
    // under the wrong player.
    if (RuntimeFlags & runtime_flags::kInVisibility)
        visibility.RemoveObject(*this, map::VisibilityMark::Unmarked);
    GameObject::SetPlayer(owner);
    if (!(owner->Flags & player_flags::kHealthKept)) SetMovingBehaviour(2);
    const GameObjectPtr container = GetHolder();
    // Those aboard see nothing by themselves, except from a house.
    const bool inHouse = container && container->Category == kViewHouseCategory;
    if (owner->AllianceId != 0 && (RuntimeFlags & runtime_flags::kInVisibility) &&
        (!(GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger)) || inHouse)) {
        visibility.AddContour(*this, kViewContourKind, GetUnitDesc().VisibleRange, 0.0f,
                              GetPosition(), GetTargetHeight());
        if (inHouse) UpdateVisibilityPosition(GetPosition(), container);
    }
    // Settles a loss left open while the unit had no side. If the last owner was in alliance 1 and
    // the new one is in alliance 2, the loss is booked to the last owner. If the new one is in
    // alliance 1 or 0, the memory is dropped with nothing booked.
    if (LastOwner) {
        if (LastOwner->AllianceId != 0 && owner->AllianceId != 0 &&
            owner->AllianceId != LastOwner->AllianceId)
            LastOwner->AddLoss(*this);
        LastOwner.reset();
    }
    return true;
}

void Unit::ReportLoss() {
    GameObject::ReportLoss();
    // A unit that dies while in alliance 0 is also charged to the side that had it last. Clearing
    // LastOwner keeps the same loss from being booked twice.
    if (GetPlayer()->AllianceId == 0 && LastOwner) {
        LastOwner->AddLoss(*this);
        LastOwner.reset();
    }
}

void Unit::ResetFromDesc(std::uint32_t mask) {
    GameObject::ResetFromDesc(mask);
    const UnitDesc& desc = GetUnitDesc();
    if (static_cast<std::int64_t>(desc.CrewDescriptors.size()) != desc.Crew)
        Crew.SetCapacity(desc.Crew);
    Crew.ForEachMember([mask](GameObject& member) { member.ResetFromDesc(mask); });
    // The object's mask bits are translated into the armament's own fill bits. With neither bit
    // set, SetAmmo gets an empty set of kinds to fill.
    std::uint32_t refill = 0;
    if (mask & kUnitResetAmmo1) refill |= Armament::FillAmmo1;
    if (mask & kUnitResetAmmo2) refill |= Armament::FillAmmo2;
    Armament.SetAmmo(desc.Armament, static_cast<Armament::AmmoKinds>(refill));
    OnCrewChanged();
    // Has to follow SetAmmo, since it checks the armament's ammunition to settle the fire ability.
    OnAmmoChanged();
    if (static_cast<std::int64_t>(desc.PassengersDescriptors.size()) != desc.Passengers)
        Passengers.SetCapacity(desc.Passengers);
    if (!Passengers.HasFixedSeats())
        Passengers.ForEachMember([mask](GameObject& member) { member.ResetFromDesc(mask); });
}

// Builds EnabledOrders from scratch, so a bit set elsewhere lasts only until the next call.
// Members go first and each works out its own orders.
void Unit::UpdateStatusFlags() {
    Crew.ForEachMember([](GameObject& member) { member.UpdateStatusFlags(); });
    if (!Passengers.HasFixedSeats())
        Passengers.ForEachMember([](GameObject& member) { member.UpdateStatusFlags(); });
    using namespace order_bits;
    std::uint32_t enabled = kBase;
    if (CanMove()) enabled |= kMove;
    std::uint32_t wanted = 0;
    if (CanRotate()) wanted |= kRotate;
    if (CanFire()) wanted |= kFire;
    if (HasDirectFireGun()) wanted |= kDirectFire;
    if (Child) wanted |= kTow;
    // The conditions are loose on purpose of the mask at the end: a second ammunition count above
    // 0 asks for both healing and repair, and a repair unit keeps only repair because its
    // AvailableOrders lacks the other.
    if (GetAmmo2() > 0) wanted |= kHeal | kRepair;
    if (Fuel > 0.0f) wanted |= kRefuel;
    if (Ammo > 0) wanted |= kResupply;
    const int supply = GetDesc().SupplyType;
    // Suppliers of fuel and ammunition unload goods, and only above the reserve: with a reserve of
    // 300, exactly 300 fuel is not enough. Other units unload people, so they need at least one
    // passenger.
    if ((supply == supply_types::kFuel && Fuel > FuelReserve) ||
        (supply == supply_types::kAmmo && Ammo > AmmoReserve) ||
        (supply != supply_types::kFuel && supply != supply_types::kAmmo &&
         Passengers.GetCount() > 0))
        wanted |= kUnload;
    // The base orders and movement are not filtered by AvailableOrders, unlike the rest.
    EnabledOrders = enabled | (wanted & AvailableOrders);
}

// Checks that a mask holds no order this unit could not have. Base, move and rotate orders pass
// for any unit. An empty mask is accepted only for a unit that is dying, dead or removed, since a
// live one has at least the base orders.
bool Unit::IsPlayableOrderMask(std::uint32_t mask) const {
    using namespace order_bits;
    const bool live = !IsDyingOrDead() && !(GameObjectFlags & object_flags::kRemoved);
    if (mask == 0 && live) return false;
    return (mask & ~(AvailableOrders | kBase | kMove | kRotate)) == 0;
}

void Unit::RecomputeEnabledOrders() {
    // The order matters: UpdateStatusFlags overwrites EnabledOrders, and OnAmmoChanged then
    // corrects the fire orders in it by the armament's present state. Turned round, that
    // correction would be lost.
    UpdateStatusFlags();
    OnAmmoChanged();
}

void Unit::KeepStoredOrders() {
    GameObject::KeepStoredOrders();
    Crew.ForEachMember([](GameObject& member) { member.KeepStoredOrders(); });
    Passengers.ForEachMember([](GameObject& member) { member.KeepStoredOrders(); });
}

void Unit::AssignNewId() {
    GameObject::AssignNewId();
    Crew.ForEachMember([](GameObject& member) { member.AssignNewId(); });
    // Passengers in fixed seats are left out here, though the crew is always included.
    if (!Passengers.HasFixedSeats())
        Passengers.ForEachMember([](GameObject& member) { member.AssignNewId(); });
}

void Unit::AddViewReference() {
    GameObject::AddViewReference();
    Crew.ForEachMember([](GameObject& member) { member.AddViewReference(); });
    Passengers.ForEachMember([](GameObject& member) { member.AddViewReference(); });
}

void Unit::ReleaseViewReference() {
    GameObject::ReleaseViewReference();
    Crew.ForEachMember([](GameObject& member) { member.ReleaseViewReference(); });
    Passengers.ForEachMember([](GameObject& member) { member.ReleaseViewReference(); });
}

void Unit::ResetIdleSoundTimer() {
    // Units wait the desc's delay, drawing nothing from the game generator.
    SetIdleSoundTimer(GetUnitDesc().IdleSoundDelay);
}

// A new command ends supplying and firing first, so neither runs on beside it.
void Unit::OnCommandStarting() {
    StopSupplying();
    StopFiring();
}

void Unit::OnCommandFinished() {
    GameObject::OnCommandFinished();
    // With no command left, the micro AI check is set to its shortest wait of 1, so that the unit
    // doesn't stand idle for the rest of a long timeout.
    if (MicroAICommands.empty()) CheckMicroAITimeout = 1;
    Crew.ForEachMember([](GameObject& member) { member.OnCommandFinished(); });
    Passengers.ForEachMember([](GameObject& member) { member.OnCommandFinished(); });
}

void Unit::PlaySelectionVoice() {
    PlayVoice(GetUnitDesc().Acknowledges.Get(UnitDesc::AcknowledgeSound::UnitSelected));
}

// --- queries ---

float Unit::GetTargetHeight() const {
    // Lies above the box's Size.y by a fixed factor: a size of 2 gives 3.6. The visibility map
    // gets this as the height of the unit.
    return GetBoundingBox().Size.y * 1.8f;
}

bool Unit::HasWaterUnder() const {
    const map::Cell* cell = map::GameMap::Instance().GetGridMap().PeekCellAtPoint(GetPosition());
    // The depth is scaled by 0.01 before the test, so a stored depth of 1 already counts as water.
    // Outside the grid there is no cell and so no water.
    return cell && static_cast<float>(cell->WaterDepth) * 0.01f > 0.0f;
}

bool Unit::CanBoardSoldier(const GameObject&) const {
    // An amphibian takes nobody aboard while it is afloat. CanBoardVehicle follows the same rule.
    return !(GetUnitDesc().IsAmphibian && HasWaterUnder());
}

bool Unit::CanBoardVehicle(const GameObject& object) const {
    return CanBoardSoldier(object);
}

bool Unit::HasAirfieldDeck() const {
    // A deck needs all three locators; with one of them at -1 the unit doesn't count as an
    // airfield.
    const GameObjectDesc& desc = GetDesc();
    return desc.AirfieldSpawnLocator != -1 && desc.AirfieldStartLocator != -1 &&
           desc.AirfieldEndLocator != -1;
}

// Says nothing of damage, in spite of its name: it is true for a ground unit outside any container
// that has no deck and is not an amphibian in water. UpdateMoveAbility asks it whether passengers
// can step out where the unit stands.
bool Unit::IsDisabled() const {
    if (GameObjectFlags & (object_flags::kInContainer | object_flags::kNaval | object_flags::kAir))
        return false;
    if (HasAirfieldDeck()) return false;
    return !(GetUnitDesc().IsAmphibian && HasWaterUnder());
}

bool Unit::IsIdle() const {
    return GameObject::IsIdle() && MicroAIState == MAS_Free;
}

GameObjectPtr Unit::FindContained(std::int32_t id) const {
    // A miss in the crew shows as an object with id 0 and not as null, which is why the id is
    // tested. The result for the passengers is returned as it comes, so callers should look at the
    // id too.
    GameObjectPtr found = Crew.FindById(id);
    if (found->Id != 0) return found;
    return Passengers.FindById(id);
}

std::int32_t Unit::GetDamagePart(std::int32_t index, float& ratio) const {
    return static_cast<std::int32_t>(PartDamage.GetDamagePart(index, ratio));
}

void Unit::InitDamageParts() {
    PartDamage.Initialize(GetUnitDesc(), GetModel(), GameObjectFlags, GetLeafId());
}

void Unit::ReloadModel() {
    GameObject::ReloadModel();
    Crew.ForEachMember([](GameObject& member) { member.ReloadModel(); });
    const ArmamentDesc& armament = GetUnitDesc().Armament;
    // The armament is tied to the newly loaded model before it is reset. Doing the reset alone
    // would leave it set up for the former one.
    Armament.Initialize(armament, GetModel());
    Armament.Reset(armament);
    if (!Passengers.HasFixedSeats())
        Passengers.ForEachMember([](GameObject& member) { member.ReloadModel(); });
}

std::int32_t Unit::GetMaxAmmo1() const {
    return GetUnitDesc().Armament.Ammo1;
}

std::int32_t Unit::GetMaxAmmo2() const {
    return GetUnitDesc().Armament.Ammo2;
}

float Unit::DecreaseHealth(float amount) {
    const float removed = GameObject::DecreaseHealth(amount);
    // Experience comes from what the base says was really removed, not from the amount asked for:
    // 30 removed at 0.5 per wound gives the crew 15 to share.
    AddCrewExperience(removed * GetUnitDesc().ExperiencePerWound);
    return removed;
}

// --- abilities ---

bool Unit::CanMove() const {
    // The ability bit alone is not enough: without a crew the unit can't move, though the bit may
    // still be set. CanRotate and CanFire follow the same rule.
    return (AbilityFlags & ability_flags::kCanMove) && !IsCrewEmpty();
}

bool Unit::CanRotate() const {
    return (AbilityFlags & ability_flags::kCanRotate) && !IsCrewEmpty();
}

bool Unit::CanFire() const {
    return (AbilityFlags & ability_flags::kCanFire) && !IsCrewEmpty();
}

bool Unit::HasDirectFireGun() const {
    return (AbilityFlags & ability_flags::kDirectFireGun) != 0;
}

bool Unit::HasBallisticFireGun() const {
    return (AbilityFlags & ability_flags::kBallisticFireGun) != 0;
}

bool Unit::HasZenithFireGun() const {
    return (AbilityFlags & ability_flags::kZenithFireGun) != 0;
}

// True when the first ammunition count is used up or less than 1 of fuel is left. A unit whose
// desc gives it no such ammunition or no fuel is never in need of it.
bool Unit::NeedsResupply() const {
    return (GetMaxAmmo1() > 0 && GetAmmo1() < 1) || (GetDesc().Fuel > 0 && Fuel < 1.0f);
}

bool Unit::HasFullAmmo() const {
    return GetAmmo1() == GetMaxAmmo1() && GetAmmo2() == GetMaxAmmo2();
}

void Unit::UpdateAbilityBits() {
    // An empty unit keeps its order bits as they are. With a crew, each of the four bits is set or
    // cleared by its own test, regardless of AvailableOrders.
    if (Crew.GetCount() == 0) return;
    using namespace order_bits;
    auto keep = [this](bool on, std::uint32_t bits) {
        if (on) {
            EnabledOrders |= bits;
        } else {
            EnabledOrders &= ~bits;
        }
    };
    keep(CanMove(), kMove);
    keep(CanRotate(), kRotate);
    keep(CanFire(), kFire);
    keep(HasDirectFireGun(), kDirectFire);
}

void Unit::UpdateFireAbility() {
    if (Armament.IsReady()) {
        AbilityFlags |= ability_flags::kCanFire;
        // Giving orders back is limited to those the unit has at all, while taking them away below
        // needs no such limit.
        EnabledOrders |= AvailableOrders & order_bits::kFireOrders;
    } else {
        AbilityFlags &= ~ability_flags::kCanFire;
        EnabledOrders &= ~order_bits::kFireOrders;
    }
}

// Returns whether the armament still has ammunition. The shortage is applied after
// UpdateFireAbility because that call may hand the ability back for a ready armament; lack of
// ammunition must have the last word.
bool Unit::OnAmmoChanged() {
    const bool armed = Armament.CheckAmmo();
    UpdateFireAbility();
    if (!armed) {
        AbilityFlags &= ~ability_flags::kCanFire;
        EnabledOrders &= ~order_bits::kFireOrders;
    }
    return armed;
}

// Any one cause is enough: no crew, an empty tank, immobilisation or a single lost track. A desc
// with no fuel means a unit that needs none, so an empty tank doesn't stop it.
bool Unit::HasLostMobility() const {
    const bool hasFuel = GetDesc().Fuel <= 0 || Fuel > 0.0f;
    using namespace runtime_flags;
    return IsCrewEmpty() || !hasFuel ||
           (RuntimeFlags & (kImmobilized | kLeftTrackDestroyed | kRightTrackDestroyed));
}

// Takes the abilities away and never grants them, in spite of its name. Unlike UpdateMoveAbility
// it leaves the orders alone and unloads nobody, so EndTick can call it without such side effects.
void Unit::RestoreMoveAbility() {
    if (HasLostMobility()) AbilityFlags &= ~(ability_flags::kCanMove | ability_flags::kCanRotate);
}

// Brings movement and service orders in line with the unit's mobility. Losing it removes all of
// them; regaining it gives back those in AvailableOrders, with the service order depending on what
// is left to hand out.
void Unit::UpdateMoveAbility() {
    if (HasLostMobility()) {
        AbilityFlags &= ~(ability_flags::kCanMove | ability_flags::kCanRotate);
        EnabledOrders &= ~order_bits::kMovementAndServices;
        // Stuck where its passengers may get out: they do, unless the unit fights on.
        if (IsDisabled() && Passengers.GetCount() > 0 && MicroAIBehaviour != MAIB_Agressive)
            UnloadAllPassengers();
        return;
    }
    AbilityFlags |= ability_flags::kCanMove | ability_flags::kCanRotate;
    EnabledOrders |= AvailableOrders & (order_bits::kMove | order_bits::kRotate);
    const GameObjectDesc& desc = GetDesc();
    // Fuel and ammunition must exceed one supplying step: at a rate of 5, a load of 5 enables
    // nothing and a load of 6 does. Repair and medical units need just some of their second
    // ammunition.
    const float rate = desc.SupplyingRate;
    std::uint32_t service = 0;
    switch (desc.SupplyType) {
        case supply_types::kFuel:
            if (Fuel > rate) service = order_bits::kRefuel;
            break;
        case supply_types::kRepair:
            if (GetAmmo2() > 0) service = order_bits::kRepair;
            break;
        case supply_types::kAmmo:
            if (static_cast<float>(Ammo) > rate) service = order_bits::kResupply;
            break;
        case supply_types::kMedical:
            if (GetAmmo2() > 0) service = order_bits::kHeal;
            break;
        default:
            break;
    }
    EnabledOrders |= AvailableOrders & service;
}

// --- behaviours ---

void Unit::SetMovingBehaviour(std::int32_t value) {
    MovingBehaviour = value;
    // Handed on to the crew but not to passengers, who keep their own setting.
    // SetMicroAIBehaviour, in contrast, reaches both.
    Crew.ForEachMember([value](GameObject& member) {
        if (Unit* unit = AsUnit(&member)) unit->SetMovingBehaviour(value);
    });
}

void Unit::SetFiringBehaviour(std::int32_t value) {
    FiringBehaviour = value;
    Crew.ForEachMember([value](GameObject& member) {
        if (Unit* unit = AsUnit(&member)) unit->SetFiringBehaviour(value);
    });
}

void Unit::SetMicroAIBehaviour(std::int32_t value) {
    MicroAIBehaviour = value;
    auto pass = [value](GameObject& member) {
        if (Unit* unit = AsUnit(&member)) unit->SetMicroAIBehaviour(value);
    };
    Crew.ForEachMember(pass);
    Passengers.ForEachMember(pass);
}

void Unit::SetSoldierBehaviour(std::int32_t value) {
    SoldierBehaviour = value;
}

void Unit::SetMovingStyle(std::int32_t value) {
    MovingStyle = value;
    const std::uint32_t halted = moving_flags::kSuspending | moving_flags::kSuspended;
    // A unit on its way goes back to pathfinding, so that its route is sought under the new style.
    // One that is suspending or suspended is left as it is, or this would set it moving again.
    if ((MovingFlags & moving_flags::kMoving) && !(MovingFlags & halted))
        SetMovingState(NextUnitStateRef(), UMS_Pathfinding);
}

// --- march and battle ---

void Unit::BeginBattleTransition() {
    if (UnitBattleState != UBS_March) return;
    UnitBattleState = UBS_ToBattle;
    const UnitDesc& desc = GetUnitDesc();
    if (desc.MarchFrameGroupId != -1) GetModel().SetGroupVisible(desc.MarchFrameGroupId, false);
    PlayBattleTransition();
    if (desc.BattleFrameGroupId != -1) GetModel().SetGroupVisible(desc.BattleFrameGroupId, true);
    MicroAIFlags &= ~microai_flags::kNotReadyToFire;
}

void Unit::BeginMarchTransition() {
    if (UnitBattleState != UBS_Battle) return;
    UnitBattleState = UBS_ToMarch;
    const UnitDesc& desc = GetUnitDesc();
    // Firing ends while the battle parts are still in place. The flag at the end then marks the
    // unit as not ready to fire until BeginBattleTransition clears it.
    StopFiring();
    if (desc.BattleFrameGroupId != -1) GetModel().SetGroupVisible(desc.BattleFrameGroupId, false);
    PlayMarchTransition();
    if (desc.MarchFrameGroupId != -1) GetModel().SetGroupVisible(desc.MarchFrameGroupId, true);
    MicroAIFlags |= microai_flags::kNotReadyToFire;
}

bool Unit::IsInBattleState() {
    // Asking has an effect: a transition to battle is completed by the first call, which then
    // returns true. The way back to march is not completed here.
    if (UnitBattleState == UBS_ToBattle) UnitBattleState = UBS_Battle;
    return UnitBattleState == UBS_Battle;
}

// --- experience and view ---

float Unit::GetCrewExperience() const {
    // The mean over the crew: members with 30 and 50 give 40. A member that is not a unit adds
    // nothing but still counts in the divisor, and an empty crew gives 0 instead of dividing by
    // zero.
    const std::int32_t count = Crew.GetCount();
    if (count == 0) return 0.0f;
    float sum = 0.0f;
    Crew.ForEachMember([&sum](GameObject& member) {
        if (const Unit* unit = AsUnit(&member)) sum += unit->GetCrewExperience();
    });
    return sum / static_cast<float>(count);
}

void Unit::AddCrewExperience(float amount) {
    const std::int32_t count = Crew.GetCount();
    if (count > 0) {
        // The amount is split evenly, so 10 among 4 members gives 2.5 each. The view factor is
        // renewed even without a crew, as the experience it rests on may have gone with them.
        const float share = amount / static_cast<float>(count);
        Crew.ForEachMember([share](GameObject& member) {
            if (Unit* unit = AsUnit(&member)) unit->AddCrewExperience(share);
        });
    }
    UpdateViewFactor();
}

void Unit::SetCrewExperienceLevel(float value) {
    Crew.ForEachMember([value](GameObject& member) {
        if (Unit* unit = AsUnit(&member)) unit->SetCrewExperienceLevel(value);
    });
}

float Unit::GetExperienceFactor(float coefficient) const {
    // Rises in a straight line from 1 with no experience to the coefficient at the maximum. Half
    // the maximum with a coefficient of 1.5 gives 1 + 0.5 * 0.5 = 1.25.
    return 1.0f + GetCrewExperience() / GetMaxExperience() * (coefficient - 1.0f);
}

float Unit::GetViewRangeFactor() const {
    return ExperienceViewFactor * ContainerViewFactor;
}

float Unit::GetViewRange() const {
    return GetUnitDesc().VisibleRange * GetViewRangeFactor();
}

math::vec3 Unit::GetEyePosition() const {
    return GetPosition() + GetBoundingBox().Origin;
}

void Unit::SetViewRangeFactor(float factor, bool enabled) {
    // Switching off goes back to 1, which leaves the range unchanged by the container. The
    // visibility map isn't told here; the factor counts from the next use of GetViewRange.
    ContainerViewFactor = enabled ? factor : 1.0f;
}

void Unit::UpdateViewFactor() {
    // The factor has to be stored before the visibility update, which reads it back through
    // GetViewRange.
    ExperienceViewFactor = GetExperienceFactor(GetUnitDesc().VisibilityRangeIncCoef);
    RuntimeFlags |= runtime_flags::kInVisibility;
    UpdateVisibilityPosition(GetPosition(), nullptr);
}

// --- groups ---

void Unit::ForEachMemberUnit(const Cargo& cargo, void (*operation)(Unit&, const UnitGroupPtr&),
                             const UnitGroupPtr& group) {
    // The operation is a plain function pointer, so lambdas passed in can't capture anything; that
    // is why the group travels as an argument. Members that are not units are passed over.
    cargo.ForEachMember([operation, &group](GameObject& member) {
        if (Unit* unit = AsUnit(&member)) operation(*unit, group);
    });
}

// Moves the unit, its crew and a crew member who is away to another group, or to none when null. A
// dying or dead unit leaves its old group without entering the new one, though its crew is still
// handed on.
void Unit::SetGroup(const UnitGroupPtr& group) {
    if (group == Group) return;
    if (Group) {
        const UnitGroupPtr old = Group;
        old->RemoveUnit(*this);
    }
    if (!IsDyingOrDead()) {
        // The unit names its group before the group lists it, so AddUnit already finds the two in
        // agreement.
        Group = group;
        if (group) group->AddUnit(*this);
    }
    ForEachMemberUnit(
        Crew, [](Unit& unit, const UnitGroupPtr& joined) { unit.JoinGroup(joined); }, group);
    if (UnloadedCrew) UnloadedCrew->JoinGroup(group);
}

// The cargo step runs even when SetGroup finds the group unchanged and returns at once, so
// passengers taken on later and a new towed child still follow.
void Unit::JoinGroup(const UnitGroupPtr& group) {
    SetGroup(group);
    SetCargoGroup(group);
}

void Unit::SetCargoGroup(const UnitGroupPtr& group) {
    ForEachMemberUnit(
        Passengers, [](Unit& unit, const UnitGroupPtr& joined) { unit.JoinGroup(joined); }, group);
    if (Child) Child->JoinGroup(group);
}

// The crew and passengers leave their groups too, but a towed child stays in its own, unlike with
// JoinGroup(nullptr). If this unit has no group, nothing is done for those aboard either.
void Unit::LeaveGroup() {
    if (!Group) return;
    // Off the group's list too: a member the group kept would be counted and ordered with it
    // though it names the group no more, and a load (which lists units by the group they
    // name) would leave it out.
    const UnitGroupPtr group = std::move(Group);
    Group.reset();
    group->RemoveUnit(*this);
    auto leave = [](Unit& unit, const UnitGroupPtr&) { unit.LeaveGroup(); };
    ForEachMemberUnit(Crew, leave, nullptr);
    ForEachMemberUnit(Passengers, leave, nullptr);
}

// --- following, towing, engine, traces ---

bool Unit::IsFollowTargetNear() const {
    if (!FollowUnit) return false;
    // Measured from where this unit will be in its next state to the followed unit's position. A
    // distance equal to FollowDistance counts as near.
    const math::vec3 offset = FollowUnit->GetPosition() - NextState().Transformation.GetPosition();
    return offset.Length() <= FollowDistance;
}

void Unit::SetFollowUnit(const UnitPtr& unit, float distance) {
    FollowUnit = unit;
    FollowDistance = distance;
    FollowTimer = 0;
}

// Sets one side of the link: the tower's Child has to be set by the caller through SetChild. An
// existing tower is let go properly first, on both sides. SetChild works the same way from the
// other end.
void Unit::SetParent(const UnitPtr& unit) {
    DetachFromParent();
    Parent = unit;
}

void Unit::SetChild(const UnitPtr& unit) {
    DetachChild();
    Child = unit;
}

void Unit::DetachFromParent() {
    if (!Parent) return;
    const UnitPtr parent = Parent;
    // Cleared before the parent is told, because SetChild comes back here through ReleaseTowed.
    // The second entry finds no parent and returns, which ends the round; DetachChild clears its
    // own pointer first for the same reason.
    Parent.reset();
    parent->SetChild(nullptr);
    UnitState& next = NextUnitStateRef();
    // If either of the two is dying or dead, only the wanted speed drops to zero and the current
    // one is kept. Between two living units the towed one stops at once.
    if (IsDyingOrDead() || parent->IsDyingOrDead()) {
        next.RequiredSpeed = 0.0f;
    } else {
        next.CurrentSpeed = 0.0f;
    }
}

void Unit::DetachChild() {
    if (!Child) return;
    const UnitPtr child = Child;
    Child.reset();
    // However the towed unit goes, the order to drop it goes with it.
    EnabledOrders &= ~order_bits::kTow;
    ReleaseTowed(*child);
}

void Unit::ReleaseConnectTarget(Unit& target) {
    EndHitchWith(target);
    ReleaseTowed(target);
}

void Unit::ReleaseTowed(Unit& unit) {
    const std::uint32_t both = class_flags::kSelectable | class_flags::kOwnedByCurrent;
    // OnCrewChanged stands first so that it runs for every released unit. Selection is given back
    // only if it returns false and the unit's class flags carry both bits.
    if (!unit.OnCrewChanged() && (unit.ClassFlags & both) == both)
        unit.GameObjectFlags |= object_flags::kSelectable;
    unit.SetParent(nullptr);
    unit.MicroAIFlags &= ~microai_flags::kNotReadyToFire;
    unit.UpdateAbilityBits();
    // The two now stand side by side as separate objects, so the released unit enters the nearby
    // list at once. Dying or dead units are kept out of it.
    if (!IsDyingOrDead() && !unit.IsDyingOrDead()) InsertById(NearbyUnits, GameObjectPtr(&unit));
}

void Unit::StartEngine() {
    // The flag makes repeated calls harmless: without it the exhausts and the sound would start
    // over each time. Flying units get no moving sound from here.
    if (MovingFlags & moving_flags::kEngineOn) return;
    MovingFlags |= moving_flags::kEngineOn;
    for (const partsys::ParticleSystemPtr& system : ExhaustSystems)
        if (system) system->Restart();
    if (!(GameObjectFlags & object_flags::kAir)) PlaySound(GetUnitDesc().MovingSound.Moving, 1);
}

void Unit::StopEngine() {
    if (!(MovingFlags & moving_flags::kEngineOn)) return;
    MovingFlags &= ~moving_flags::kEngineOn;
    StopExhausts();
    if (!(GameObjectFlags & object_flags::kAir)) StopSound(GetUnitDesc().MovingSound.Moving);
}

void Unit::StopExhausts() {
    for (const partsys::ParticleSystemPtr& system : ExhaustSystems)
        if (system) system->Stop();
}

bool Unit::AreAttachmentsVisible() const {
    // Effects show when the unit isn't removed, is shown or sits in a container, and is in view.
    // Naval units pass the view test in any case.
    return !(GameObjectFlags & object_flags::kRemoved) &&
           ((RenderFlags & render_flags::kShown) ||
            (GameObjectFlags & object_flags::kInContainer)) &&
           ((RenderFlags & render_flags::kInView) || (GameObjectFlags & object_flags::kNaval));
}

void Unit::KeepParticleSystem(const partsys::ParticleSystemPtr& system) {
    if (!system) return;
    // Visibility is set before the system joins the object's list, so it doesn't show on a hidden
    // unit.
    system->SetVisible(AreAttachmentsVisible());
    GetParticleSystems().push_back(system);
}

void Unit::UpdateParticleSystems() {
    GameObject::UpdateParticleSystems();
    const bool visible = AreAttachmentsVisible();
    for (const auto* systems : {&ExhaustSystems, &TraceSystems}) {
        for (const partsys::ParticleSystemPtr& system : *systems)
            if (system) system->SetVisible(visible);
    }
}

void Unit::Render() {
    if ((GameObjectFlags & object_flags::kRemoved) ||
        !((RenderFlags & render_flags::kShown) || (GameObjectFlags & object_flags::kInContainer)))
        return;
    GameObject::Render();
    const UnitDesc& desc = GetUnitDesc();
    Crew.RenderMembers(desc.CrewDescriptors);
    Passengers.RenderMembers(desc.PassengersDescriptors);
    // A towed object that has a seat is already drawn with the members above. Drawing it here only
    // when it is outside keeps it from being drawn twice; the shadow and editor passes do the
    // same.
    if (IsTowedObjectOutside()) GetTowed()->Render();
}

void Unit::RenderShadow() {
    if ((GameObjectFlags & object_flags::kRemoved) ||
        !((RenderFlags & render_flags::kShown) || (GameObjectFlags & object_flags::kInContainer)))
        return;
    GameObject::RenderShadow();
    const UnitDesc& desc = GetUnitDesc();
    Crew.RenderShadowMembers(desc.CrewDescriptors);
    Passengers.RenderShadowMembers(desc.PassengersDescriptors);
    if (IsTowedObjectOutside()) GetTowed()->RenderShadow();
}

void Unit::RenderEditor() {
    GameObject::RenderEditor();
    const UnitDesc& desc = GetUnitDesc();
    Crew.RenderEditorMembers(desc.CrewDescriptors);
    Passengers.RenderEditorMembers(desc.PassengersDescriptors);
    if (IsTowedObjectOutside()) GetTowed()->RenderEditor();
}

// Hands the effect over to the object's particle list before stopping it and emptying the slot.
// The list holds the stopped effect from then on, so the slot is free for a new one.
void Unit::RetireTrace(partsys::ParticleSystemPtr& system) {
    if (!system) return;
    KeepParticleSystem(system);
    system->Stop();
    system.reset();
}

// Puts the trace effects for a terrain type in place of the present ones. A type outside the
// desc's table just retires the old effects and leaves the slots empty.
void Unit::StartTraces(std::int32_t terrainType) {
    if (TraceState == terrainType) return;
    // Remembered before loading, so an effect that fails to load is logged once and not tried
    // again until the type changes or the traces are stopped.
    TraceState = terrainType;
    const UnitDesc& desc = GetUnitDesc();
    const bool visible = AreAttachmentsVisible();
    TraceSystems.resize(desc.Traces.size());
    for (std::size_t i = 0; i < desc.Traces.size(); ++i) {
        RetireTrace(TraceSystems[i]);
        const UnitDesc::TraceDescriptor& trace = desc.Traces[i];
        if (terrainType < 0 || terrainType >= static_cast<std::int32_t>(UnitDesc::TraceSystemCount))
            continue;
        const std::wstring& name = trace.ParticleSystems[terrainType];
        if (name.empty()) continue;
        partsys::ParticleSystemPtr system;
        try {
            system = PartSysManager::Instance().CreateParticleSystem(name);
        } catch (const std::exception&) {
            debug::Log(boost::wformat(L"Incorrect Trace(%s) for %s") % name % DescName);
            continue;
        }
        // The locator's place in the model comes first and the unit's matrix second, which puts
        // the effect at the locator in the world.
        system->SetTransform(math::Multiply(GetLocatorTransform(trace.Locator),
                                            CurrentState().Transformation.GetMatrix()));
        system->SetVisible(visible);
        TraceSystems[i] = std::move(system);
    }
}

void Unit::StopTraces() {
    // Forgetting the type lets the next StartTraces create effects again even for the same
    // terrain.
    TraceState = -1;
    for (partsys::ParticleSystemPtr& system : TraceSystems)
        RetireTrace(system);
}

void Unit::StopTraceIfActive() {
    if (!(MovingFlags & moving_flags::kTracks)) return;
    MovingFlags &= ~(moving_flags::kAlternativeTraces | moving_flags::kTracks);
    StopTraces();
}

// --- plain operations ---

void Unit::SetPath(boost::intrusive_ptr<map::Path> path) {
    Path = std::move(path);
}

void Unit::SetRockImpulse(std::int32_t locator, float amplitude) {
    Rocking.Tick = CurrentState().Epoch;
    Rocking.Locator = locator;
    Rocking.Amplitude = amplitude;
}

boost::intrusive_ptr<GameObjectCommand> Unit::GetFrontCommand() const {
    return MicroAICommands.empty() ? nullptr : MicroAICommands.front();
}

bool Unit::CountPathRetry() {
    // Counts first and compares after: with a limit of 3, the third call returns true. The counter
    // isn't reset here, so later calls stay true until someone resets it.
    return ++PathRetryCount >= GetUnitDesc().MovementTuningInts[UnitDesc::PathRetryLimit];
}

std::int32_t Unit::GetGunFireLocator(std::int32_t gun) const {
    const std::vector<GunDescriptor>& guns = GetUnitDesc().Armament.GunDescs;
    // An index outside the list and a gun without fire locators both give -1. Otherwise the gun's
    // first locator stands for all of them.
    if (gun < 0 || gun >= static_cast<std::int32_t>(guns.size()) || guns[gun].FireLocators.empty())
        return -1;
    return guns[gun].FireLocators.front();
}

bool Unit::IsEnemyOf(const Unit& unit) const {
    const std::int32_t mine = GetPlayer()->AllianceId;
    const std::int32_t theirs = unit.GetPlayer()->AllianceId;
    // Alliance 0 is nobody's enemy, so alliances 1 and 2 are hostile to each other while 0 and 2
    // are not.
    return mine != 0 && theirs != 0 && mine != theirs;
}

// A negative seat locator in both lists means the towed object sits nowhere aboard. Live and the
// render methods then treat it separately, since the passes over the members don't cover it.
bool Unit::IsTowedObjectOutside() const {
    const GameObjectPtr& towed = GetTowed();
    if (!towed) return false;
    const UnitDesc& desc = GetUnitDesc();
    return Passengers.GetSeatLocator(desc.PassengersDescriptors, towed.get()) < 0 &&
           Crew.GetSeatLocator(desc.CrewDescriptors, towed.get()) < 0;
}

} // namespace objects
