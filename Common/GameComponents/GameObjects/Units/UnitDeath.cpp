// How a unit dies: what happens to its orders, its tow, its crew and passengers and its stock,
// the explosion it leaves, and how a floating unit sinks to the bottom.
#include "Common/GameComponents/GameObjects/Units/Unit.h"

#include <vector>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/GroundHull.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/ObjectSet.h"

namespace objects {

namespace {

// Terrain type of an explosion of the unit itself: no terrain entry, no crater.
constexpr std::int32_t kDeathUnitTerrain = 14;
// The share of the health the parts take when the unit dies: a third, up to all of it.
constexpr float kDeathPartsBase = 0.33333334f;
constexpr float kDeathPartsDraw = 0.000020345673f;
// Fuel above this share of a full tank still explodes.
constexpr float kDeathFuelShare = 0.1f;
// A sinking unit heels over no further than this up vector's height.
constexpr float kSinkingMaxHeel = -0.9f;
// Extra sinking per tick beyond the desc's depth, at most.
constexpr float kSinkingDraw = 0.02f;
constexpr float kSinkingWaterDepthScale = 0.01f;

} // namespace

void Unit::Die(Remains remains) {
    // A death that no earlier step completed (sinking, a kind's own death) still tells the
    // script: without it a unit destroyed by hits or by a die order would never raise its event.
    const bool completed = (GameObjectFlags & object_flags::kDead) != 0;
    StopMoving();
    StopTraceIfActive();
    ResetOrders();
    LetGoOfHitchTarget();

    const UnitDesc& desc = GetUnitDesc();
    // Nobody gets off a ship, a burning deck or anything that sank to the bottom.
    if ((GameObjectFlags & object_flags::kNaval) || (RuntimeFlags & runtime_flags::kSinking) ||
        HasAirfieldDeck()) {
        KillPassengersAtSeats();
    } else {
        UnloadAllPassengers();
    }
    const float health = desc.Health;
    DamageParts(health * kDeathPartsBase +
                static_cast<float>(math::GetGameRandom().Next(32767)) * health * kDeathPartsDraw);
    Crew.KillMembersAtSeats(GameObjectPtr(this), desc.CrewDescriptors);

    if (!desc.CargoExplosionDesc.empty() &&
        (Ammo > 0 || Fuel > static_cast<float>(desc.Fuel) * kDeathFuelShare)) {
        SetAmmo(0);
        SetFuel(0.0f);
        UpdateCargoLevelVisual();
        DamageParts(health);
        SpawnExplosion(desc.CargoExplosionDesc, CurrentState().Transformation, kDeathUnitTerrain,
                       L"Incorrect CargoExplosionDesc(%s) in %s!");
    }

    // The object's death: dying, the loss, off the map, the death sound.
    GameObject::Die(remains);
    if (!completed) RaiseDieEvent();
    EmptyRunway();
}

void Unit::Disappear() {
    // Taken out of the game mid-hitch, as destroyed: the gun it was turning to or backing onto
    // must not wait for good in a manoeuvre with nobody.
    LetGoOfHitchTarget();
    GameObject::Disappear();
    EmptyRunway();
}

void Unit::LetGoOfHitchTarget() {
    // What the hitching order in progress was bringing in is let go.
    const GameObjectCommandPtr front = GetFrontCommand();
    if (const auto* connect = dynamic_cast<const ConnectCommand*>(front.get())) {
        if (const UnitPtr target = AsUnitPtr(connect->Object)) ReleaseConnectTarget(*target);
    }
}

void Unit::EmptyRunway() {
    // Those parked are gone with the seats by now; whatever still names this unit as its holder
    // rolls on the runway. In id order, as the tick takes them; gathered first, as what they
    // leave behind goes onto the map.
    for (const UnitPtr& airplane : GetUnitsOnRunway())
        airplane->LeaveRunwayWithHolder();
}

std::vector<UnitPtr> Unit::GetUnitsOnRunway() const {
    std::vector<UnitPtr> rolling;
    if (!(AbilityFlags & ability_flags::kDeckSeats)) return rolling;
    for (const map::MapObjectPtr& object :
         map::GameMap::Instance().GetAllObjects().GetObjectsById()) {
        Unit* unit = AsUnit(&AsGameObject(*object));
        if (unit != nullptr && unit->GetHolder().get() == this) rolling.emplace_back(unit);
    }
    return rolling;
}

void Unit::KillAllAboardAtSeats() {
    KillPassengersAtSeats();
    Crew.KillMembersAtSeats(GameObjectPtr(this), GetUnitDesc().CrewDescriptors);
}

void Unit::KillPassengersAtSeats() {
    Passengers.KillMembersAtSeats(GameObjectPtr(this), GetUnitDesc().PassengersDescriptors);
    UpdateSeatEffects();
}

GameObjectPtr Unit::SpawnExplosion(const std::wstring& descName, const Transformation& place,
                                   std::int32_t terrainType, const wchar_t* failure) {
    try {
        const GameObjectPtr explosion = CreateGameObject(descName, place);
        if (explosion->GetLeafId() == descs::kDetonationLeaf)
            static_cast<Detonation&>(*explosion).Start(this, terrainType, -1.0f);
        explosion->Activate();
        map::GameMap::Instance().AddObject(explosion);
        return explosion;
    } catch (const std::exception&) {
        debug::Log(boost::wformat(failure) % descName % DescName);
        return nullptr;
    }
}

void Unit::SpawnEffect(bool falling, const math::vec3& direction) {
    const bool stocked = Ammo > 0 || GetAmmo1() > 0 || GetAmmo2() > 0 || Fuel > 0.0f;
    if (!stocked) {
        GameObject::SpawnEffect(falling, direction);
        return;
    }
    const std::wstring& name = GetUnitDesc().DieExplosionDesc;
    if (name.empty()) return;
    Transformation place = CurrentState().Transformation;
    const std::int32_t locator = GetEffectLocator();
    const bool atLocator = GetModel().HasModel() && GetModel().IsValidLocator(locator);
    std::int32_t terrain = kDeathUnitTerrain;
    if (atLocator) {
        place.SetMatrix(math::Multiply(GetModel().GetLocatorTransform(locator), place.GetMatrix()));
        place.Update();
    } else {
        terrain = map::GameMap::Instance().GetTerrainType(place.GetPosition());
    }
    const GameObjectPtr explosion =
        SpawnExplosion(name, place, terrain, L"Incorrect EffectDesc(%s) in %s!");
    if (explosion) {
        const std::uint32_t look = render_flags::kShown | render_flags::kPickable;
        explosion->RenderFlags = (explosion->RenderFlags & ~look) | (RenderFlags & look);
    }
}

void Unit::StartFlooding() {
    ResetOrders();
    const UnitDesc& desc = GetUnitDesc();
    math::RandomGenerator& random = math::GetGameRandom();
    FloodTurnAngle = random.NextSignedFloat(desc.FloodTurnAngle);
    SinkingStep = desc.FloodDepth + random.NextFloat(kSinkingDraw);
    // What stands on a deck is not carried down: an airplane parked there is let off its seat
    // and dies now, falling from the deck. Those inside ride the unit down and die on the
    // bottom.
    if (Passengers.HasFixedSeats()) KillPassengersAtSeats();
    // Dead for the game from now on: the die event, the loss, out of play.
    CompleteDeath();
    EmptyRunway();
    RuntimeFlags |= runtime_flags::kSinking;
}

void Unit::UpdateSinking() {
    MarkTransformChanged();
    UnitState& next = NextUnitStateRef();
    Transformation& place = next.Transformation;
    math::vec3 position = place.GetPosition();
    position.y -= SinkingStep;
    place.MoveTo(position);
    math::mat4x4 heel;
    heel.RotationAxis(GetForwardDirection(next), FloodTurnAngle);
    const math::vec3 up = math::TransformNormal(place.GetUp(), heel);
    if (math::Dot(up, math::vec3::UNIT_Y) > kSinkingMaxHeel) {
        place.SetUpVector(up);
    } else {
        place.Update();
    }
    SyncRenderState();
    CopyLeafState();
    InterpolateRenderTransform(0.0f);

    const map::Cell* cell = map::GameMap::Instance().GetGridMap().PeekCellAtPoint(position);
    const float depth =
        cell ? static_cast<float>(cell->WaterDepth) * kSinkingWaterDepthScale : 0.0f;
    if (position.y > -depth + math::EPSILON) return;
    SettleOnBottom();
    RuntimeFlags &= ~runtime_flags::kSinking;
}

void Unit::ResumeDeath() {
    if (!(GameObjectFlags & object_flags::kNaval) && !FloodsOnDeath(*this)) return;
    const math::vec3 position = NextState().Transformation.GetPosition();
    const map::Cell* cell = map::GameMap::Instance().GetGridMap().PeekCellAtPoint(position);
    const float depth =
        cell ? static_cast<float>(cell->WaterDepth) * kSinkingWaterDepthScale : 0.0f;
    if (position.y <= -depth + math::EPSILON) return;
    // What its flooding drew is not stored: it sinks at the most the draw could give, which
    // goes down even where the desc's depth is 0, heeling no further.
    SinkingStep = GetUnitDesc().FloodDepth + kSinkingDraw;
    FloodTurnAngle = 0.0f;
    RuntimeFlags |= runtime_flags::kSinking;
}

void Unit::SettleOnBottom() {
    Unit::Die(Remains::With);
    CreateRemains(false, math::vec3::ZERO);
}

} // namespace objects
