/*
 * Turns hits into lost health and blackening, and moves a bridge between intact, collapsed and
 * repaired. Both kinds of hit end in TakeDamage, which calls Collapse once health falls below 1;
 * Repair leads back to a standing bridge. BridgeDamageState drives the model group shown, the
 * health a repair can reach and the kind the map sees, so each change of it here goes with a
 * change of look and a map update. Ray tests and the kill on collapse work in the model's own
 * space, through the inverse of the current transformation.
 */
#include "Common/GameComponents/GameObjects/World/Bridge.h"

#include <algorithm>

#include <boost/format.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// A detonation placed at the effect locator is told this terrain type.
constexpr std::int32_t kBridgeLocatorTerrain = 14;
// Hits below this do a bridge no harm.
constexpr float kBridgeHitThreshold = 100.0f;
// The map's height sources a bridge stands on.
constexpr std::int32_t kBridgeHeightSources = 7;
// What stands on the broken part is found by a ray down from this far above it.
constexpr float kBridgeProbeHeight = 20.0f;

// Falls off linearly from 1 at the centre to 0 at the radius and beyond: 5 away in a radius of 20
// gives 1 - 5/20 = 0.75.
float BridgeCloseness(const math::vec3& point, const math::vec3& centre, float radius) {
    return std::clamp(1.0f - (point - centre).Length() / radius, 0.0f, 1.0f);
}

} // namespace

Bridge::Bridge() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Bridge::Bridge(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Bridge::~Bridge() = default;

const BridgeDesc& Bridge::GetBridgeDesc() const {
    // The cast is unchecked and relies on a bridge being made with a BridgeDesc.
    return static_cast<const BridgeDesc&>(GetDesc());
}

// An unknown state gives -1, which SwitchLook takes as no group.
std::int32_t Bridge::GroupOf(std::int32_t state) const {
    const BridgeDesc& desc = GetBridgeDesc();
    switch (state) {
        case Intact:
            return desc.BodyGroup;
        case Collapsed:
            return desc.BodyDestroyedGroup;
        case Repaired:
            return desc.RepairedGroup;
        default:
            return -1;
    }
}

void Bridge::SwitchLook(std::int32_t from, std::int32_t to) {
    // Both groups must exist; with either one negative the model keeps the look it has, while the
    // damage state still changes in the caller.
    if (from >= 0 && to >= 0) GetModel().SwitchGroups(from, to);
}

void Bridge::Initialize() {
    LeafBase::Initialize();
    BridgeDamageState = Intact;
    AshesValue = 0.0f;
}

void Bridge::RestoreFromSaveState() {
    LeafBase::RestoreFromSaveState();
    if (GameObjectFlags & object_flags::kNoHealth) return;
    // The switch starts from the group of the whole model, not from another state's group, because
    // the stored state says nothing of what the model shows at this point.
    SwitchLook(GetBridgeDesc().AllGroup, GroupOf(BridgeDamageState));
    map::GameMap::Instance().UpdateBridge(*this);
}

void Bridge::FixPlacement() {
    if (!(GameObjectFlags & object_flags::kFixedPlacement) &&
        (GameObjectFlags & object_flags::kTransformChanged)) {
        const math::vec3 position = NextStateRef().Transformation.GetPosition();
        // Starts at the bridge's own height, and the move is made only when the map reports one.
        float height = position.y;
        if (map::GameMap::Instance().GetHeight(position, height, kBridgeHeightSources))
            MoveNextToHeight(height);
        StandNextUpright();
    }
    // Cleared for fixed and unmoved bridges too, so the pending mark doesn't outlast this call.
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
}

void Bridge::OnDirectHit(const GameObjectPtr& attacker, float damage, float, std::int32_t,
                         const math::vec3&, float distance) {
    if (IsDyingOrDead() || (GameObjectFlags & object_flags::kNoHealth)) return;
    const float amount = CalcDirectDamage(damage, 0.0f, distance);
    // The threshold is held against the computed damage, unlike in OnSplashHit, which tests the
    // raw damage before any falloff.
    if (amount < kBridgeHitThreshold) return;
    TakeDamage(attacker, amount);
}

void Bridge::OnSplashHit(const GameObjectPtr& attacker, float damage, float,
                         const std::vector<models::Model::DamageZoneHit>& zones,
                         const math::vec3& centre, float radius) {
    if (IsDyingOrDead() || (GameObjectFlags & object_flags::kNoHealth) ||
        damage < kBridgeHitThreshold)
        return;
    const math::mat4x4& place = CurrentState().Transformation.GetMatrix();
    float amount = 0.0f;
    // With no damage zones touched, the middle of the bounding box stands in for the whole bridge.
    // Otherwise each zone adds its own share, so a blast that touches three zones counts three
    // times, each by its own distance.
    if (zones.empty()) {
        const math::vec3 middle = GetModel().GetBoundingBox().Origin.Transformed(place);
        amount = CalcSplashDamage(damage, 0.0f, BridgeCloseness(middle, centre, radius));
    } else {
        for (const models::Model::DamageZoneHit& zone : zones)
            amount += CalcSplashDamage(
                damage, 0.0f, BridgeCloseness(zone.Point.Transformed(place), centre, radius));
    }
    TakeDamage(attacker, amount);
}

// The attacker plays no part. A collapsed bridge ignores hits, so health already given back by a
// repair in progress isn't lost again.
void Bridge::TakeDamage(const GameObjectPtr&, float amount) {
    if (BridgeDamageState == Collapsed || amount < 1.0f) return;
    DecreaseHealth(amount);
    // Anything under 1 counts as no health: 100.5 less a hit of 100 leaves 0.5 and the bridge
    // falls.
    if (Health < 1.0f) Collapse();
    // The blackening grows by a fixed step per hit, however strong, and comes after the collapse
    // so that the last hit darkens the model too.
    AshesValue += GetBridgeDesc().AshesPerHit;
    const std::int32_t all = GetBridgeDesc().AllGroup;
    if (all >= 0) GetModel().SetGroupDamage(all, AshesValue);
}

void Bridge::Collapse() {
    // Must come before the state is changed, since GroupOf needs the old state to find the group
    // to hide. That is the repaired look when a mended bridge falls again.
    SwitchLook(GroupOf(BridgeDamageState), GroupOf(Collapsed));
    BridgeDamageState = Collapsed;
    SpawnCollapseEffect();
    KillOnBrokenPart();
    map::GameMap::Instance().UpdateBridge(*this);
}

void Bridge::SpawnCollapseEffect() {
    // The number is drawn even if the desc then yields no effect name.
    const std::wstring name =
        GetDesc().GetEffectDesc(static_cast<unsigned>(math::GetGameRandom().Next(32767)));
    if (name.empty()) return;
    // A broken effect desc must not stop the collapse.
    try {
        Transformation place = CurrentState().Transformation;
        const std::int32_t locator = GetEffectLocator();
        const bool atLocator = GetModel().HasModel() && GetModel().IsValidLocator(locator);
        // The locator's transform is relative to the model, so it is combined with the bridge's
        // own to place the effect in the world. Without a valid locator the effect sits at the
        // bridge's position.
        if (atLocator)
            place.SetMatrix(
                math::Multiply(GetModel().GetLocatorTransform(locator), place.GetMatrix()));
        const GameObjectPtr effect = CreateGameObject(name, place);
        // Only a detonation needs Start, for its particles, sound and attacker. At a locator it
        // gets terrain 14, above Detonation's last terrain entry of 12, so it uses the object
        // particles and sound and leaves no crater.
        if (effect->GetLeafId() == descs::kDetonationLeaf) {
            const std::int32_t terrain =
                atLocator ? kBridgeLocatorTerrain
                          : map::GameMap::Instance().GetTerrainType(place.GetPosition());
            static_cast<Detonation&>(*effect).Start(this, terrain, -1.0f);
        }
        effect->Activate();
        map::GameMap::Instance().AddObject(effect);
    } catch (const std::exception&) {
        // The error is only logged, so Collapse goes on to the kills and the map update.
        debug::Log(boost::wformat(L"Incorrect EffectDesc(%s) in %s!") % name % DescName);
    }
}

void Bridge::KillOnBrokenPart() {
    const ObjectModel& model = GetModel();
    // A model without the broken surface kills nobody.
    if (!model.HasPathSurface(2)) return;
    const geometry::Mesh& broken = model.GetPathSurface(2);
    map::GameMap::ObjectList around;
    map::GameMap::Instance().FindObjects(GetPosition(), GetDesc().BoundingRadius, around, 0, 5);
    for (const map::MapObjectPtr& found : around) {
        // Bridges are passed over, this one included, so the collapse can't kill the bridge
        // itself.
        if (found->GetCategory() == kCategory) continue;
        GameObject& object = AsGameObject(*found);
        // Starting above the object lets the ray meet a surface level with its position or a
        // little higher: an object at height 3 is probed from 23. The ray is then taken into model
        // space, where the mesh lies.
        const math::ray down(object.GetPosition() + math::vec3::UNIT_Y * kBridgeProbeHeight,
                             -math::vec3::UNIT_Y);
        math::ray local;
        math::ray::Transformed(local, down, CurrentState().Transformation.GetInverse());
        math::vec3 hit;
        if (broken.IntersectRay(hit, local)) object.Die(Remains::Without);
    }
}

// Repair and IsWhole share this limit, so a finished repair is also what counts as whole.
float Bridge::GetWholeHealth() const {
    return BridgeDamageState != Intact ? GetBridgeDesc().FixedHealth : GetMaxHealth();
}

bool Bridge::IsWhole() const {
    return BridgeDamageState != Collapsed && Health >= GetWholeHealth();
}

bool Bridge::Repair(float amount) {
    const float maximum = GetWholeHealth();
    // Capped at the limit: with a FixedHealth of 500, 450 plus 100 gives 500 and the repair is
    // done.
    Health = std::min(Health + amount, maximum);
    GameObjectFlags |= object_flags::kValuesChanged;
    if (Health < maximum) return false;
    // The bridge stays collapsed through partial repairs and stands up only at the full amount.
    // The limit read above stays right, as collapsed and repaired bridges share FixedHealth.
    if (BridgeDamageState == Collapsed) {
        SwitchLook(GroupOf(Collapsed), GroupOf(Repaired));
        BridgeDamageState = Repaired;
        map::GameMap::Instance().UpdateBridge(*this);
    }
    return true;
}

// The bounding box rejects most misses before the meshes are tried. Surface 0 wins over surface 1
// even if both are hit, the broken surface is not tried, and the point is written only on a hit.
bool Bridge::HitDeck(const math::ray& ray, math::vec3& point) const {
    const ObjectModel& model = GetModel();
    const Transformation& place = CurrentState().Transformation;
    math::ray local;
    math::ray::Transformed(local, ray, place.GetInverse());
    if (!model.GetBoundingBox().OverlapsRay(local)) return false;
    math::vec3 hit;
    for (int surface : {0, 1}) {
        if (model.HasPathSurface(surface) &&
            model.GetPathSurface(surface).IntersectRay(hit, local)) {
            point = hit.Transformed(place.GetMatrix());
            return true;
        }
    }
    return false;
}

bool Bridge::HitTest(const math::ray& ray, math::vec3& point) const {
    if ((GameObjectFlags & object_flags::kRemoved) || !(RenderFlags & render_flags::kPickable))
        return false;
    return HitDeck(ray, point);
}

// Unlike HitTest, this ignores the removed and pickable flags.
bool Bridge::IntersectRay(const math::ray& ray, math::vec3& point) const {
    return HitDeck(ray, point);
}

int Bridge::GetValue(Lua& lua, std::string_view key) {
    if (key == "IsBroken") return lua.PushBoolean(BridgeDamageState == Collapsed);
    return LeafBase::GetValue(lua, key);
}

bool Bridge::GetBridgeDeck(int surface, map::BridgeDeck& deck) const {
    const BridgeDesc& desc = GetBridgeDesc();
    // The order is the path surface index: 0 passable, 1 impassable, 2 broken. An index outside it
    // returns false and leaves the deck untouched.
    const PathSurfaceDescriptor* const surfaces[] = {&desc.PathSurfaceDescPassable,
                                                     &desc.PathSurfaceDescImpassable,
                                                     &desc.PathSurfaceDescBroken};
    if (surface < 0 || surface > 2) return false;
    const PathSurfaceDescriptor& source = *surfaces[surface];
    deck.VehiclePassability = static_cast<std::uint8_t>(source.VehiclePassability);
    deck.HumanPassability = static_cast<std::uint8_t>(source.HumanPassability);
    deck.TerrainType = source.TerrainType;
    deck.Transparency = source.Transparency;
    return true;
}

template <class Archive>
void BridgeState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "StandingObjectState", boost::serialization::base_object<StandingObjectState>(*this));
}

template <class Archive>
void BridgeSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "StandingSave", boost::serialization::base_object<StandingObjectSaveState>(*this));
}

template <class Archive>
void Bridge::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // One function both saves and loads, so a change to the order or names here changes the format
    // of stored bridges.
    ar& poly::LeafItem<LeafBase>(*this);
    ar& make_nvp("BridgeDamageState", BridgeDamageState);
    ar& make_nvp("AshesValue", AshesValue);
}

} // namespace objects

// The serialize templates are defined in this source file, so they must be instantiated here for
// other files to link against them.
HV3_INSTANTIATE_SERIALIZE(objects::BridgeState)
HV3_INSTANTIATE_SERIALIZE(objects::BridgeSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Bridge::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Bridge)
