/*
 * Tells when a battle is in the middle of a manoeuvre worth saving. A fixed table pairs a phase
 * name with a test of one object; the tests read flags, states and the front order of that object
 * and change nothing. After a tick, Due tries the table against the live objects and hands out the
 * first name that matches and is not yet spent. The spent names are the only state.
 */
#include "SavePhases.h"

#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"

namespace battle_soak {

namespace {

using objects::GameObject;
using objects::Unit;
namespace moving = objects::moving_flags;

const Unit* PhaseUnit(const GameObject& object) {
    return dynamic_cast<const Unit*>(&object);
}

// The gun changing its battle state with a changer: to march when a tractor hitches it, to
// battle when it is unhitched.
bool GunChanging(const GameObject& object, std::int32_t toState) {
    // The target state tells a hitch from an unhitching: a gun has one battle state at a time, so
    // the two rows that call this cannot both match it in the same tick.
    const Unit* gun = PhaseUnit(object);
    return gun && gun->StateChanger && gun->MicroAIState == Unit::MAS_SwitchBattleState &&
           gun->UnitBattleState == toState;
}

// The -1 means no airplane, so it must stay different from the states the rows compare with.
std::int32_t PlaneState(const GameObject& object) {
    const auto* plane = dynamic_cast<const objects::Airplane*>(&object);
    return plane ? plane->LeafNextState().ActionState : -1;
}

// The order at the front of the unit's queue, running.
template <class Order>
const Order* RunningFront(const Unit& unit) {
    // A missing front order casts to null and so fails the test. The result is a raw pointer, to
    // be used at once and not kept beyond the queue's hold on the order.
    const objects::GameObjectCommandPtr front = unit.GetFrontCommand();
    const auto* order = dynamic_cast<const Order*>(front.get());
    return order && order->GetState() == objects::GameObjectCommand::State::Running ? order
                                                                                    : nullptr;
}

// Names are also the keys of the saved set, so they must be unique: of two rows sharing one, only
// one could ever be saved.
const std::vector<SavePhase> kSavePhases = {
    {"hitch: gun changing to march",
     [](const WorldView&, const GameObject& o) { return GunChanging(o, Unit::UBS_ToMarch); }},
    {"hitch: tractor backing onto its gun",
     [](const WorldView&, const GameObject& o) {
         const Unit* unit = PhaseUnit(o);
         return unit && (unit->MovingFlags & moving::kHitchPhase);
     }},
    {"unhitch: tow driven off to be let go",
     [](const WorldView&, const GameObject& o) {
         const Unit* unit = PhaseUnit(o);
         return unit && unit->Child && RunningFront<objects::DisconnectCommand>(*unit);
     }},
    {"unhitch: gun changing to battle",
     [](const WorldView&, const GameObject& o) { return GunChanging(o, Unit::UBS_ToBattle); }},
    {"coupling: wagon closing up",
     [](const WorldView&, const GameObject& o) {
         const auto* car = dynamic_cast<const objects::Train*>(&o);
         return car && car->CouplingPartner && (car->MovingFlags & moving::kSwitching);
     }},
    {"launch: airplane rolling out",
     [](const WorldView&, const GameObject& o) {
         // Either state spends the row, so a save while taxiing leaves none for the take-off run.
         const std::int32_t state = PlaneState(o);
         return state == objects::AAS_Taxiing || state == objects::AAS_TakeOffRun;
     }},
    {"landing: airplane landing",
     [](const WorldView&, const GameObject& o) {
         const std::int32_t state = PlaneState(o);
         return state == objects::AAS_LandingRun || state == objects::AAS_TaxiingToSeat;
     }},
    {"load: soldier being fetched",
     [](const WorldView& view, const GameObject& o) {
         const Unit* carrier = PhaseUnit(o);
         const auto* load = carrier ? RunningFront<objects::LoadCommand>(*carrier) : nullptr;
         return load && load->Object && view.IsLive(load->Object.get());
     }},
    {"service: crew member out with the goods",
     [](const WorldView&, const GameObject& o) {
         const Unit* unit = PhaseUnit(o);
         return unit && unit->GetUnloadedCrewRef();
     }},
    {"service: supplier at its customer",
     [](const WorldView& view, const GameObject& o) {
         const Unit* unit = PhaseUnit(o);
         if (!unit || unit->MicroAIState != Unit::MAS_Service || !unit->SuppliedObject ||
             !view.IsLive(unit->SuppliedObject.get()))
             return false;
         // Only the distance on the ground counts: an offset of (3, 10, 4) gives a length of 5,
         // whatever the height.
         const math::vec3 offset = unit->SuppliedObject->GetPosition() - unit->GetPosition();
         return math::vec2(offset.x, offset.z).Length() <=
                unit->GetSupplyDistance(*unit->SuppliedObject);
     }},
};

} // namespace

const std::vector<SavePhase>& SavePhases() {
    return kSavePhases;
}

// One name at most comes back per call. When two phases hold in the same tick, the later row has
// to wait for another call and is caught only if its phase still holds then.
const char* PhaseSaves::Due(const WorldView& view) {
    for (const SavePhase& phase : kSavePhases) {
        if (saved_.count(phase.name)) continue;
        for (const objects::GameObjectPtr& object : view.Objects()) {
            if (!view.IsLive(object.get()) || !phase.at(view, *object)) continue;
            // The name is spent here, before the caller has saved anything.
            saved_.insert(phase.name);
            return phase.name;
        }
    }
    return nullptr;
}

} // namespace battle_soak
