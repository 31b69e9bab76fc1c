// An airfield receiving a landed airplane: the Load order puts it on the first empty seat.
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/CargoDescription.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

// A new order is settled within one call, ending as Done or Failed. Any later call changes nothing
// unless the order was interrupted or its object is dying or dead, which makes it Done.
void Airfield::ExecuteLoad(GameObjectCommand& command, const GameObjectPtr& object) {
    using State = GameObjectCommand::State;
    if (command.GetState() != State::New) {
        if (command.GetState() == State::Interrupted || (object && object->IsDyingOrDead()))
            command.SetState(State::Done);
        return;
    }
    command.SetState(State::Running);
    const UnitPtr airplane = AsUnitPtr(object);
    // Tested before the object's death, so a dead airplane sent to a full airfield gives Failed
    // and the voice, not Done.
    if (Passengers.IsFull()) {
        PlayVoice(GetUnitDesc().Acknowledges.Get(UnitDesc::AcknowledgeSound::OutOfSpace));
        command.SetState(State::Failed);
        return;
    }
    if (object && object->IsDyingOrDead()) {
        command.SetState(State::Done);
        return;
    }
    if (!airplane || !(airplane->GameObjectFlags & object_flags::kAir)) {
        command.SetState(State::Failed);
        return;
    }
    // Read before InsertPassenger, which takes the seat. The count of leading occupied seats is
    // also the index of the first empty one: with seats 0 and 1 taken, it is 2.
    const std::int32_t seat = Passengers.GetLeadingCount();
    const std::vector<CargoDescription>& seats = GetUnitDesc().PassengersDescriptors;
    // An index outside the desc's list gives -1 and is treated like a seat without a locator.
    const int locator =
        seat >= 0 && static_cast<std::size_t>(seat) < seats.size() ? seats[seat].Locator : -1;
    const math::mat4x4 place = GetPassengerSeatTransform(seat);
    InsertPassenger(airplane);
    airplane->EnterContainer(place, this);
    if (locator < 0) map::GameMap::Instance().RemoveObject(airplane.get());
    command.SetState(State::Done);
}

} // namespace objects
