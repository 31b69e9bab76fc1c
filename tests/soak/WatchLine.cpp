/*
 * Extends DescribeObject's line with the state that matters when following a unit from tick to
 * tick: movement, battle state, queued orders and links to other objects. Anything that is not a
 * unit gets the plain description alone.
 */
#include "WatchLine.h"

#include <sstream>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "OrderWatch.h"
#include "SoakReport.h"

namespace battle_soak {

std::string WatchLine(const objects::GameObject& object) {
    std::ostringstream out;
    out << DescribeObject(object);
    const auto* unit = dynamic_cast<const objects::Unit*>(&object);
    if (unit == nullptr) return out.str();
    const objects::UnitState& next = unit->NextUnitState();
    // The destination is given as x and z, the ground plane; height is left out.
    out << " | moving state " << next.MovingState << " to (" << next.RouteDestination.x << ", "
        << next.RouteDestination.z << ") speed " << next.CurrentSpeed << " battle state "
        << unit->UnitBattleState << " micro-AI flags " << Hex(unit->MicroAIFlags);
    if (const auto* plane = dynamic_cast<const objects::Airplane*>(unit))
        out << " flight " << plane->LeafNextState().ActionState;
    // Orders appear in queue order, the front one first, each with its state as a number. An empty
    // queue adds nothing.
    for (const objects::GameObjectCommandPtr& order : unit->MicroAICommands)
        out << " [" << OrderName(*order) << " " << static_cast<int>(order->GetState()) << "]";
    // Unset links are left out. Set ones give only the id, which can itself be passed to --watch.
    auto link = [&out](const char* name, const objects::GameObject* other) {
        if (other) out << " " << name << " #" << other->Id;
    };
    link("served", unit->SuppliedObject.get());
    link("out", unit->GetUnloadedCrewRef().get());
    link("changer", unit->StateChanger.get());
    link("parent", unit->GetParentRef().get());
    link("child", unit->Child.get());
    link("follows", unit->GetFollowUnitRef().get());
    return out.str();
}

} // namespace battle_soak
