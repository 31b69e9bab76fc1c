/*
 * Builds a ship with its turrets and keeps the two in step. Turrets are created from the desc in
 * Initialize or attached again from a save, and many of the overrides then do the unit's part and
 * pass the same call to each turret; saving and relinking take the turrets first. Abilities flow
 * the other way, from the turrets up into the ship's own bits. Ammo and gun queries fall back to
 * the unit when there are no turrets. Height on the water is left to the floating-unit helpers.
 */
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <boost/serialization/base_object.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/UnitKinds/SeaLevelPlacement.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// Turrets are marked as passengers inside their ship when made, as crew when restored.
constexpr std::uint32_t kNewTurretMarks = object_flags::kPassenger | object_flags::kInContainer;
// Used both to filter what turrets pass up to the ship and as the test in CanFire, so a gun kind
// missing here counts in neither.
constexpr std::uint32_t kTurretFireBits = ability_flags::kDirectFireGun |
                                          ability_flags::kBallisticFireGun |
                                          ability_flags::kZenithFireGun;

} // namespace

Ship::Ship() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Ship::Ship(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Ship::~Ship() = default;

bool Ship::UnloadsInDockOnly() const {
    constexpr int inDockOnly = 2;
    return GetShipDesc().UnloadType == inDockOnly;
}

const ShipDesc& Ship::GetShipDesc() const {
    return static_cast<const ShipDesc&>(GetDesc());
}

void Ship::Initialize() {
    LeafBase::Initialize();
    const ShipDesc& desc = GetShipDesc();
    if (desc.ShipTurrets.empty()) return;
    // Each turret receives this pointer as its container while the ship's list holds the turret,
    // so the two keep each other alive from here on.
    const GameObjectPtr self(this);
    const math::mat4x4& ship = LeafCurrentState().Transformation.GetMatrix();
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    // Turret i sits on locator i, and the shorter list decides: four turrets with three locators
    // make three turrets.
    const std::size_t count = std::min(desc.ShipTurrets.size(), desc.TurretLocators.size());
    for (std::size_t i = 0; i < count; ++i) {
        Transformation place;
        // The locator's transform is relative to the model, so it is combined with the ship's
        // current matrix to give a place in the world.
        place.SetMatrix(
            math::Multiply(GetModel().GetLocatorTransform(desc.TurretLocators[i]), ship));
        // Raised before use, so each turret takes a fresh number from the manager's shared
        // counter.
        const std::int32_t id = ++manager.ObjectIds;
        GameObjectPtr turret = manager.CreateObject(desc.ShipTurrets[i].DescName, id, place);
        turret->SetFlags(kNewTurretMarks);
        turret->SetContainer(self);
        Turrets.Members.push_back(std::move(turret));
    }
    UpdateTurretAbilities();
}

// A turret without kCanFire adds nothing, even if it has gun bits. One able turret with a direct
// gun and another with a ballistic gun give the ship both kinds. Call it once the turrets are in
// the list, since an empty list changes nothing.
void Ship::UpdateTurretAbilities() {
    if (Turrets.Members.empty()) return;
    bool armed = false;
    std::uint32_t guns = 0;
    ForEachTurret([&](GameObject& object) {
        const Unit* turret = AsUnit(&object);
        if (turret == nullptr || !(turret->AbilityFlags & ability_flags::kCanFire)) return;
        armed = true;
        guns |= turret->AbilityFlags & kTurretFireBits;
    });
    if (armed) AbilityFlags |= ability_flags::kCanFire | guns;
}

void Ship::RestoreFromSaveState() {
    LeafBase::RestoreFromSaveState();
    try {
        Turrets.AttachMembers(GameObjectPtr(this), CargoRole::Crew);
    } catch (...) {
        // Attached turrets hold the ship: a ship that fails goes with its turrets.
        ForEachTurret([](GameObject& turret) { turret.ClearContainer(); });
        throw;
    }
    // A null record or one of another type fails the cast, and the harbor state and the trap then
    // stay as they are.
    if (const auto* record = dynamic_cast<const ShipSaveState*>(GetSaveState())) {
        // Goes into the next state, which is the one IsDocked and FillSaveState read.
        static_cast<ShipState&>(NextStateRef()).ShipHarborState = record->ShipHarborState;
        TrapOpened = record->TrapOpened != 0;
    }
    UpdateTurretAbilities();
}

void Ship::FillSaveState() {
    // The turrets are written inside the ship, so their records come first.
    Turrets.FillMembersSaveState();
    Unit::FillSaveState();
    if (auto* record = dynamic_cast<ShipSaveState*>(GetSaveState())) {
        record->ShipHarborState = LeafNextState().ShipHarborState;
        record->TrapOpened = TrapOpened ? 1 : 0;
    }
}

void Ship::RestoreLinks() {
    ForEachTurret([](GameObject& turret) { turret.RestoreLinks(); });
    Unit::RestoreLinks();
}

void Ship::ReleaseSaveState() {
    Unit::ReleaseSaveState();
    ForEachTurret([](GameObject& turret) { turret.ReleaseSaveState(); });
}

void Ship::Activate() {
    Unit::Activate();
    ForEachTurret([](GameObject& turret) { turret.Activate(); });
    const std::int32_t cellSize = map::GameMap::Instance().GetGridMap().GetGrid().CellSize;
    const float radius = GetDesc().BoundingRadius;
    // The radius in whole cells, rounded down but at least 2: radius 35 on cells of 10 gives 3,
    // radius 15 gives 1 and is raised to 2. A cell size of 0 also gives 2, without the division.
    PathStep =
        cellSize > 0 ? std::max(static_cast<std::int32_t>(std::floor(radius / cellSize)), 2) : 2;
    // Comes after the turrets are activated because it publishes their changes along with the
    // ship's.
    ApplyChanges();
}

void Ship::ApplyChanges() {
    // Read before the base call, because publishing may clear the flag and the move would then go
    // unnoticed.
    const bool moved = (GameObjectFlags & object_flags::kTransformChanged) != 0;
    LeafBase::ApplyChanges();
    if (moved) PlaceTurrets();
    // Runs even when the ship lay still, since turrets can have changes of their own; after a move
    // it follows the placing, so their new transforms go out in the same pass.
    ForEachTurret([](GameObject& turret) { turret.ApplyChanges(); });
}

void Ship::PlaceTurrets() {
    Turrets.PlaceMembers(GetModel(), TurretSeats(), NextState().Transformation.GetMatrix());
}

void Ship::LeavePlay() {
    Unit::LeavePlay();
    Turrets.Clear();
}

void Ship::FixPlacement() {
    FixFloatingUnitPlacement(*this);
}

// Copies the transform as it is, without a sea level check. FixPlacement clears the same flag, so
// this does nothing after it until the flag is set again.
void Ship::FixPlacementRender() {
    if (!(GameObjectFlags & object_flags::kPlacementRenderPending)) return;
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
    SyncFloatingRenderState(*this);
}

void Ship::SetPlayer(boost::intrusive_ptr<Player> player) {
    Unit::SetPlayer(player);
    // Read back from the unit instead of using the argument, so the turrets get the owner the ship
    // really ended up with.
    const boost::intrusive_ptr<Player> owner = GetPlayer();
    ForEachTurret([&owner](GameObject& turret) { turret.SetPlayer(owner); });
}

template <class Getter>
std::int32_t Ship::SumOverTurrets(Getter getter) const {
    // Summed wide: a turret count times a capacity can pass the 32-bit range.
    std::int64_t sum = 0;
    // A plain walk: the getters only read, so the list cannot change under it, and scripts read
    // these sums of every ship in turn.
    for (const GameObjectPtr& turret : Turrets.Members) {
        if (turret && turret->IsUnit()) sum += getter(*turret);
    }
    // Two turrets of 2,000,000,000 sum to 4,000,000,000 and are reported as 2,147,483,647 instead
    // of wrapping to a negative number.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

std::int32_t Ship::GetAmmo1() const {
    if (Turrets.Members.empty()) return Unit::GetAmmo1();
    return SumOverTurrets([](const GameObject& turret) { return turret.GetAmmo1(); });
}

std::int32_t Ship::GetMaxAmmo1() const {
    if (Turrets.Members.empty()) return Unit::GetMaxAmmo1();
    return SumOverTurrets([](const GameObject& turret) { return turret.GetMaxAmmo1(); });
}

std::int32_t Ship::GetAmmo2() const {
    if (Turrets.Members.empty()) return Unit::GetAmmo2();
    return SumOverTurrets([](const GameObject& turret) { return turret.GetAmmo2(); });
}

std::int32_t Ship::GetMaxAmmo2() const {
    if (Turrets.Members.empty()) return Unit::GetMaxAmmo2();
    return SumOverTurrets([](const GameObject& turret) { return turret.GetMaxAmmo2(); });
}

void Ship::AddViewReference() {
    Unit::AddViewReference();
    ForEachTurret([](GameObject& turret) { turret.AddViewReference(); });
}

void Ship::ReleaseViewReference() {
    Unit::ReleaseViewReference();
    ForEachTurret([](GameObject& turret) { turret.ReleaseViewReference(); });
}

void Ship::AssignNewId() {
    Unit::AssignNewId();
    // Turrets are objects with ids of their own, so renewing only the ship's would leave them on
    // their old ones.
    ForEachTurret([](GameObject& turret) { turret.AssignNewId(); });
}

void Ship::ResetFromDesc(std::uint32_t mask) {
    Unit::ResetFromDesc(mask);
    ForEachTurret([mask](GameObject& turret) { turret.ResetFromDesc(mask); });
}

void Ship::ReloadModel() {
    Unit::ReloadModel();
    ForEachTurret([](GameObject& turret) { turret.ReloadModel(); });
}

void Ship::UpdateStatusFlags() {
    Unit::UpdateStatusFlags();
    ForEachTurret([](GameObject& turret) { turret.UpdateStatusFlags(); });
}

void Ship::KeepStoredOrders() {
    Unit::KeepStoredOrders();
    ForEachTurret([](GameObject& turret) { turret.KeepStoredOrders(); });
}

void Ship::ReinitializeFromDesc() {
    Unit::ReinitializeFromDesc();
    const ShipDesc& desc = GetShipDesc();
    // Initialize makes no more turrets than there are locators, so this capacity covers all it
    // creates.
    Turrets.SetCapacity(static_cast<std::int32_t>(desc.TurretLocators.size()));
    TrapOpened = false;
    // Cleared after the unit's binding, so a bit set there is dropped and CanRotate answers false
    // until something sets it again.
    AbilityFlags &= ~ability_flags::kCanRotate;
    if (desc.IsCarrier()) {
        AbilityFlags |= ability_flags::kDeckSeats;
        Passengers.UseFixedSeats();
    }
}

bool Ship::CanMove() const {
    return (AbilityFlags & ability_flags::kCanMove) != 0;
}

// Judged from the desc, not the ability bits: a ship whose CanMove is false at the moment can
// still be one that moves. A single terrain with a speed above 0 is enough.
bool Ship::CanNeverMove() const {
    const auto& terrains = GetUnitDesc().TerrainDescriptors;
    return std::none_of(std::begin(terrains), std::end(terrains),
                        [](const UnitDesc::TerrainDescriptor& t) { return t.MaxSpeed > 0.0f; });
}

bool Ship::CanRotate() const {
    return (AbilityFlags & ability_flags::kCanRotate) != 0;
}

// Looks only at the ship's own bits, so turret guns count here only after UpdateTurretAbilities
// has merged them; the two gun queries below ask the turrets directly.
bool Ship::CanFire() const {
    return (AbilityFlags & kTurretFireBits) != 0;
}

bool Ship::HasDirectFireGun() const {
    if (Turrets.Members.empty()) return Unit::HasDirectFireGun();
    bool any = false;
    // The walk has no early exit, so after the first hit the remaining turrets are still visited
    // but no longer asked.
    ForEachTurret([&any](GameObject& object) {
        if (const Unit* turret = AsUnit(&object)) any = any || turret->HasDirectFireGun();
    });
    return any;
}

bool Ship::HasBallisticFireGun() const {
    if (Turrets.Members.empty()) return Unit::HasBallisticFireGun();
    bool any = false;
    ForEachTurret([&any](GameObject& object) {
        if (const Unit* turret = AsUnit(&object)) any = any || turret->HasBallisticFireGun();
    });
    return any;
}

template <class Archive>
void ShipState::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("UnitState", boost::serialization::base_object<UnitState>(*this));
    ar& make_nvp("ShipHarborState", ShipHarborState);
}

template <class Archive>
void ShipSaveState::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // One function both writes and reads, and values come back in the order they were written, so
    // reordering these lines breaks existing saves.
    ar& make_nvp("UnitSave", boost::serialization::base_object<UnitSaveState>(*this));
    ar& make_nvp("ShipHarborState", ShipHarborState);
    ar& make_nvp("TrapOpened", TrapOpened);
}

template <class Archive>
void Ship::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
    // The turrets are stored as part of the ship, which lets a restore attach them without
    // creating new ones.
    ar& boost::serialization::make_nvp("Turrets", Turrets);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::ShipState)
HV3_INSTANTIATE_SERIALIZE(objects::ShipSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Ship::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Ship)
