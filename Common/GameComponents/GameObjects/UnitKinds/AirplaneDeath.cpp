// How an airplane dies: shot down in flight it falls burning until it touches land or sinks to
// the sea bottom (an explosion where it hits the water); parked it dies where it stands, but a
// dying airfield or carrier lets it off its seat first and it falls from there; rolling on an
// airfield that dies under it, or into something on its runway, it dies where it stands, and
// off a carrier's deck it falls; a collision in the air kills it without the fall's start, and
// its die event waits for the ground, even across a save.
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/ObjectCategories.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

namespace {

// Terrain type of the explosion where a falling airplane hits the sea.
constexpr std::int32_t kAirplaneSeaTerrain = 9;
// The wreck touches the ground this far below its position; it rests within the band.
constexpr float kAirplaneContactDepth = 1.0f;
constexpr float kAirplaneGroundBand = 0.03f;
constexpr std::uint32_t kAirplaneCargoFlags = object_flags::kCrew | object_flags::kPassenger;

// An airfield or carrier of the airplane's own side: it lands there rather than crashing.
bool IsAlliedAirBase(const GameObject& airplane, const GameObject& unit) {
    const std::int32_t alliance = airplane.GetPlayer()->AllianceId;
    if (alliance == 0 || unit.GetPlayer()->AllianceId != alliance) return false;
    const GameObjectDesc& desc = unit.GetDesc();
    return desc.AirfieldStartLocator >= 0 && desc.AirfieldEndLocator >= 0 &&
           desc.AirfieldSpawnLocator >= 0;
}

} // namespace

void Airplane::Die(Remains remains) {
    if (LeafNextState().ActionState != AAS_Parked) {
        // A wreck already falling or lying on the ground dies only once.
        if (IsDyingOrDead()) {
            if (GameObjectFlags & object_flags::kTrace)
                debug::Log(boost::wformat(L"Already dead!!!"));
            return;
        }
        StartFalling();
        return;
    }
    HidePropellers();
    LeafBase::Die(remains);
}

void Airplane::DieOnRunway() {
    const bool deck = (GetHolder()->GameObjectFlags & object_flags::kNaval) != 0;
    // This tick's roll left the next state where the airplane stands in the world: it lets go
    // of the holder there, and those aboard get out there too.
    ClearContainer();
    CopyLeafState();
    // On the runway a dead airplane can only have run into something.
    TakeBackCollisionDeath();
    if (deck) {
        // A deck is not carried along: the airplane falls from it, onto the ground or to the
        // sea bottom, where its wreck and its crew come to rest.
        Die(Remains::With);
        return;
    }
    // On the ground: dead at once, as a parked airplane dies, with nothing to fall from.
    HidePropellers();
    LeafBase::Die(Remains::With);
}

void Airplane::TakeBackCollisionDeath() {
    GameObjectFlags &= ~object_flags::kDead;
    CollisionDeathPending = false;
}

void Airplane::StartFalling() {
    AirplaneState& next = NextAirplaneState();
    // Killed rolling on the runway, in its own tick before its roll went back into the world
    // (a script's order): it falls from where it stands in the world, not from its place in
    // the airfield's frame read as a world one.
    if (const Unit* airfield = GetAirfield())
        next.Transformation.SetMatrix(
            math::Multiply(RelativePlacement, airfield->CurrentState().Transformation.GetMatrix()));
    SetActionState(next, AAS_Cruising);
    ResetOrders();
    if (FallSmoke) FallSmoke->Start();
    StopSound(GetUnitDesc().MovingSound.Moving);
    PlaySound(GetDesc().Sounds.DeathSound, 1);
    CompleteDeath();
}

void Airplane::ResumeFalling() {
    SetActionState(NextAirplaneState(), AAS_Cruising);
    if (FallSmoke) FallSmoke->Start();
}

void Airplane::ResumeDeath() {
    LeafBase::ResumeDeath();
    // Shot down, it left its owner as it started to fall; killed by a collision it keeps him
    // until the ground, where its loss and die event come, and it falls without its smoke.
    if (GetPlayer()->Id == 0) return;
    CollisionDeathPending = true;
    if (FallSmoke) FallSmoke->Stop();
}

void Airplane::CheckGroundContact() {
    const math::vec3 position = NextState().Transformation.GetPosition();
    const float cell = map::GameMap::Instance().GetCellHeight(position);
    // The sea's surface is at height 0.
    const float ground = std::max(cell, 0.0f);
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
    if (position.y + kAirplaneContactDepth > ground + kAirplaneGroundBand) return;
    if (FallSmoke) {
        FallSmoke->Stop();
        FallSmoke.reset();
        const std::wstring& explosion = GetAirplaneDesc().ExplosionDescName;
        if (std::fabs(ground) <= math::EPSILON && !explosion.empty()) {
            Transformation place;
            place.Set({position.x, ground, position.z}, math::vec3::UNIT_Y, 0.0f);
            SpawnExplosion(explosion, place, kAirplaneSeaTerrain,
                           L"Incorrect ExplosionDescName(%s) in %s!");
        }
    }
    if (!IsDyingOrDead()) {
        Die(Remains::With);
        return;
    }
    // Into the sea it sinks on to the bottom.
    if (position.y <= cell + kAirplaneGroundBand) ComeToRest(cell);
}

void Airplane::ComeToRest(float height) {
    AirplaneState& next = NextAirplaneState();
    const math::vec3 position = next.Transformation.GetPosition();
    next.Transformation.Set({position.x, height, position.z}, math::vec3::UNIT_Y,
                            next.Transformation.GetHeading());
    const math::mat4x4& matrix = next.Transformation.GetMatrix();
    for (UnitState* state : {&NextUnitStateRef(), &CurrentUnitStateRef()}) {
        state->RenderTransform.MatrixRef() = matrix;
        state->RenderTransform.UpdateFromMatrix();
    }
    // The wreck lies there now, not a tick's fall above: those aboard get out on the ground.
    CopyLeafState();
    UpdateModelGroups(true);
    HidePropellers();
    if (CollisionDeathPending) TakeBackCollisionDeath();
    Unit::Die(Remains::With);
    CreateRemains(false, math::vec3::ZERO);
    StopAllSounds();
}

void Airplane::CheckCollisions() {
    if (IsDyingOrDead()) return;
    if (!QueryNearbyObjects()) return;
    CollectObstacles();
    const math::box box = GetBoundingBox();
    const math::mat4x4& placement = GetCurrentMatrix();
    auto collide = [this](GameObject& other) {
        if (!IsDyingOrDead()) {
            CollisionDeathPending = true;
            // It takes no orders as it falls, as one shot down: saved before it hits the
            // ground, it loads dead.
            AvailableOrders = 0;
            EnabledOrders = 0;
        }
        GameObjectFlags |= object_flags::kDead;
        other.OnCollision(*this);
    };
    // A collision may end the other object: the lists are walked as they were.
    const std::vector<GameObjectPtr> objects = NearbyObjects;
    for (const GameObjectPtr& object : objects) {
        if (object->Category == map::kBridgeCategory) continue;
        if (object->GetWorldBoundingBox().OverlapsTransformed(box, placement)) collide(*object);
    }
    const std::vector<GameObjectPtr> units = NearbyUnits;
    for (const GameObjectPtr& unit : units) {
        if (unit == GetHolder() ||
            (unit->GameObjectFlags &
             (object_flags::kAir | kAirplaneCargoFlags | object_flags::kSoldier)) ||
            IsAlliedAirBase(*this, *unit))
            continue;
        if (math::box::Transform(unit->GetBoundingBox(), unit->GetCurrentMatrix())
                .OverlapsTransformed(box, placement))
            collide(*unit);
    }
}

} // namespace objects
