// Who rides in a rail car, where it gets on and off, and how a chain unloads.
#include <cmath>
#include <cstdint>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// The desc's "CargoType": what the car carries.
constexpr int kTrainCargoInfantry = 0;
constexpr int kTrainCargoUnits = 1;
constexpr int kTrainCargoObjects = 2;
constexpr std::int32_t kTrainUnitCategory = 0;
// Draws of the game generator: [0, 1) and [-1, 1) from Next(32767).
constexpr int kTrainDrawRange = 32767;
constexpr float kTrainUnitDraw = 1.0f / 32767.0f;
// Placement behind the car: so many times its half-length and the unit's half-size, and the
// scatter of a soldier along that way.
constexpr float kTrainUnloadReach = 2.0f;
constexpr float kTrainUnloadScatter = 2.0f;
// A damaged unit keeps half its health and up to half more.
constexpr float kTrainDamagedHealth = 0.5f;

float TrainDraw() {
    return static_cast<float>(math::GetGameRandom().Next(kTrainDrawRange)) * kTrainUnitDraw;
}
float TrainSignedDraw() {
    return TrainDraw() * 2.0f - 1.0f;
}

} // namespace

bool Train::CanBoardSoldier(const GameObject&) const {
    return map::GameMap::Instance().IsInside(GetPosition());
}

bool Train::CanBoardVehicle(const GameObject&) const {
    return InUnloadZone;
}

bool Train::CanBePassenger(const Unit& unit) const {
    if ((unit.GameObjectFlags & (object_flags::kAir | object_flags::kNaval)) ||
        dynamic_cast<const Train*>(&unit))
        return false;
    switch (GetUnitDesc().CargoType) {
        case kTrainCargoInfantry:
            return unit.IsInfantry();
        case kTrainCargoUnits:
            return unit.Category == kTrainUnitCategory && !unit.IsInfantry();
        case kTrainCargoObjects:
            return unit.Category != kTrainUnitCategory;
        default:
            return false;
    }
}

void Train::UnloadUnit(const GameObjectPtr& unit, UnloadHealth health, UnloadSide,
                       const math::vec3&, UnloadTarget) {
    const Transformation& placement = NextState().Transformation;
    const math::box box = GetBoundingBox();
    // The way out: x by the sine, z by the cosine of the angle.
    const float angle = placement.GetHeading() - math::PI;
    const math::vec3 along(std::sin(angle), 0.0f, std::cos(angle));
    const math::vec3 across(std::cos(angle), 0.0f, -std::sin(angle));
    math::vec3 position =
        placement.GetPosition() +
        along * (kTrainUnloadReach * (box.Size.x + unit->GetBoundingBox().Size.Length()));
    float heading = placement.GetHeading();
    if (unit->GameObjectFlags & object_flags::kSoldier) {
        const float side = TrainSignedDraw();
        const float further = TrainDraw();
        position +=
            across * (side * box.Size.z) + along * (further * kTrainUnloadScatter * box.Size.x);
        heading = TrainSignedDraw() * math::PI - math::PI;
    }
    if (health == UnloadHealth::Damaged) {
        unit->Health *= kTrainDamagedHealth + TrainDraw() * kTrainDamagedHealth;
        unit->GameObjectFlags |= object_flags::kValuesChanged;
    }
    Transformation out;
    out.Set(position, math::vec3::UNIT_Y, heading);
    unit->ExitContainer(out.GetMatrix(), this);
    GameObjectFlags |=
        object_flags::kMoved | object_flags::kValuesChanged | object_flags::kContentsChanged;
    // The next one gets out after the desc's delay.
    UnloadTimer = GetDesc().UnloadDelay;
}

void Train::ExecuteUnloadAll(GameObjectCommand& command) {
    using State = GameObjectCommand::State;
    if (command.GetState() == State::New && std::fabs(NextUnitState().CurrentSpeed) > math::EPSILON)
        return;
    if (!IsLocomotive()) {
        Unit::ExecuteUnloadAll(command);
        return;
    }
    if (command.GetState() == State::New) {
        for (const bool towardChild : {true, false}) {
            for (Train* car : GetLinkedCars(towardChild)) {
                GameObjectCommandPtr order(
                    new UnloadAllCommand(command.GetCmdId(), {}, command.GetOrderType()));
                order->Add(*car, AddMode::Append);
            }
        }
        FinishCommandOk(command);
    } else if (command.GetState() == State::Interrupted) {
        FinishCommandOk(command);
    }
}

} // namespace objects
