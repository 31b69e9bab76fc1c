// A ship's tick: its turrets live on their locators, its wakes follow it while nobody looks,
// and a station keeper sails back to its station when it drifted off.
#include <cstdint>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"

namespace objects {

void Ship::Live(std::int32_t tick) {
    GameObjectFlags &= ~object_flags::kLived;
    LeafBase::Live(tick);
    ResumeRestoredTurretOrders();
    Turrets.LiveMembers(TurretSeats(), tick);
    // In view, the drawing pass carries the attachments along; out of it, the tick does.
    const std::uint32_t inView = render_flags::kInView | render_flags::kPickable;
    if ((RenderFlags & inView) != inView || (GameObjectFlags & object_flags::kRemoved)) {
        UpdateAttachedParticles(CurrentState().Transformation.GetMatrix());
        UpdateParticleSystems();
    }
    KeepBerth();
    KeepStation();
}

void Ship::ResumeRestoredTurretOrders() {
    // A turret's stored form keeps no fire state (it is aboard): one loaded in the middle of an
    // order rests as crew with the order still running, and takes it up afresh.
    ForEachTurret([](GameObject& object) {
        Unit* turret = AsUnit(&object);
        if (turret == nullptr || turret->MicroAICommands.empty()) return;
        GameObjectCommand& order = *turret->MicroAICommands.front();
        if (order.GetState() == GameObjectCommand::State::Running &&
            turret->MicroAIState == turret->GetRestingMicroAIState())
            order.SetState(GameObjectCommand::State::New);
    });
}

void Ship::KeepStation() {
    if (!(GameObjectFlags & object_flags::kStrategic) || !CanMove() ||
        (MovingFlags & moving_flags::kMoving))
        return;
    const float arrival = GetUnitDesc().DistanceToDestination;
    const math::vec3 position = GetPosition();
    const float dx = position.x - Dislocation.x;
    const float dz = position.z - Dislocation.z;
    if (dx * dx + dz * dz > arrival * arrival) StartMoving(Dislocation, arrival, false);
}

void Ship::ExecuteChangeDislocation(GameObjectCommand& command, const math::vec3& point,
                                    float distance) {
    // A station keeper only takes the new station; its tick sails it there.
    if ((GameObjectFlags & object_flags::kStrategic) &&
        command.GetState() == GameObjectCommand::State::New) {
        Dislocation = point;
        command.SetState(GameObjectCommand::State::Done);
        return;
    }
    Unit::ExecuteChangeDislocation(command, point, distance);
}

} // namespace objects
