// An airplane's tick on and off its airfield: parked it is refuelled, repaired and rearmed and
// moves with the airfield; rolling on the runway it moves in the airfield's frame; free it
// watches for the ground. Parking on a seat ends every landing.
#include <algorithm>
#include <cmath>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

namespace {

// What a parked airplane gets back each tick.
constexpr float kParkedRepair = 1.0f;
constexpr float kParkedFuel = 1.0f;
constexpr std::int32_t kParkedAmmo1 = 10;
constexpr std::int32_t kParkedAmmo2 = 1;
// The airplane's underside lies this far below its position; the ground counts within the
// margin.
constexpr float kGroundClearance = 1.0f;
constexpr float kGroundMargin = 0.03f;
constexpr std::int32_t kSeaDetonationLeaf = 5;
constexpr std::int32_t kSeaTerrain = 9;

} // namespace

void Airplane::Live(std::int32_t tick) {
    if (GameObjectFlags & object_flags::kDead) ResetOrders();
    Unit* airfield = GetAirfield();
    if (airfield && CurrentAirplaneState().ActionState != AAS_Parked) {
        // On the runway the tick moves the airplane in the airfield's frame.
        NextStateRef().Transformation.SetMatrix(RelativePlacement);
        RenderFlags |= render_flags::kApplied;
    } else {
        MarkTransformChanged();
    }
    GameObjectFlags &= ~object_flags::kLived;
    Unit::Live(tick);

    airfield = GetAirfield();
    if (airfield && CurrentAirplaneState().ActionState == AAS_Parked) {
        if (Health < GetMaxHealth()) Repair(kParkedRepair);
        if (Fuel < GetMaxFuel()) AddFuel(kParkedFuel);
        if (GetAmmo1() < GetMaxAmmo1()) AddAmmo1(kParkedAmmo1);
        if (GetAmmo2() < GetMaxAmmo2()) AddAmmo2(kParkedAmmo2);
    }
    if (!airfield) {
        CheckGroundContact();
        return;
    }
    if (airfield->IsDyingOrDead()) {
        Disappear();
        return;
    }
    AirplaneState& next = NextAirplaneState();
    if (next.ActionState == AAS_Parked &&
        (airfield->GameObjectFlags & object_flags::kTransformChanged)) {
        // The airfield moved: the parked airplane keeps its place on it.
        math::mat4x4& render = next.RenderTransform.MatrixRef();
        render =
            math::Multiply(math::Multiply(CurrentState().Transformation.GetMatrix(),
                                          airfield->CurrentState().Transformation.GetInverse()),
                           airfield->NextState().Transformation.GetMatrix());
        next.RenderTransform.UpdateFromMatrix();
    }
}

void Airplane::EnterContainer(const math::mat4x4& matrix, const GameObjectPtr& container) {
    Unit::EnterContainer(matrix, container);
    AirplaneState& next = NextAirplaneState();
    SetMovingState(next, UMS_Stopped);
    SetActionState(next, AAS_Parked);
    next.RequiredSpeed = 0.0f;
    MovingFlags |= moving_flags::kSpeedStop;
    next.CurrentTurnSpeed = 0.0f;
    MovingFlags |= moving_flags::kTurnStop;
    StopTraces();
}

void Airplane::CheckGroundContact() {
    AirplaneState& next = NextAirplaneState();
    const math::vec3 position = next.Transformation.GetPosition();
    map::GameMap& gameMap = map::GameMap::Instance();
    const float height = gameMap.GetCellHeight(position);
    // The sea's surface is at 0.
    const float ground = std::max(height, 0.0f);
    GameObjectFlags &= ~object_flags::kPlacementRenderPending;
    if (position.y + kGroundClearance > ground + kGroundMargin) return;

    if (FallSmoke) {
        FallSmoke->Stop();
        FallSmoke.reset();
        const std::wstring& explosion = GetAirplaneDesc().ExplosionDescName;
        if (std::fabs(ground) <= math::EPSILON && !explosion.empty()) {
            try {
                Transformation place;
                place.Set(math::vec3(position.x, ground, position.z), math::vec3::UNIT_Y, 0.0f);
                const GameObjectPtr splash = CreateGameObject(explosion, place);
                if (splash->GetLeafId() == kSeaDetonationLeaf)
                    static_cast<Detonation&>(*splash).Start(this, kSeaTerrain, -1.0f);
                splash->Activate();
                gameMap.AddObject(splash);
            } catch (const common::exception&) {
                debug::Log(boost::wformat(L"Incorrect ExplosionDescName(%s) in %s!") % explosion %
                           Name);
            }
        }
    }
    if (!IsDyingOrDead()) {
        Die(Remains::With);
        return;
    }
    if (position.y > height + kGroundMargin) return;
    // Down: the wreck rests on the ground (or the sea bottom).
    next.Transformation.Set(math::vec3(position.x, height, position.z), math::vec3::UNIT_Y,
                            next.Transformation.GetHeading());
    SyncRenderState();
    UpdateModelGroups(true);
    HidePropellers();
    Unit::Die(Remains::With);
    CreateStandingRemains();
    StopAllSounds();
}

} // namespace objects
