// A cannon hitched at once to a tractor, as a mission script places it: behind the tractor's
// connector, facing away from it, in march pose, its crew riding on the tractor's free seats.
#include <cstddef>
#include <vector>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

void Cannon::ConnectTo(Unit& tractor) {
    const Transformation& towing = tractor.CurrentState().Transformation;
    const float heading = towing.GetHeading();
    const float turned = heading > 0.0f ? heading - math::PI : heading + math::PI;

    // The two connectors meet: the gun's offset is added to the tractor's hitch.
    const math::vec3 gunHitch = GetModel().GetLocatorPosition(GetUnitDesc().ConnectorLocator);
    const math::vec3 towHitch =
        tractor.GetModel().GetLocatorPosition(tractor.GetUnitDesc().ConnectorLocator);
    const math::vec3 hitch = math::TransformCoord(
        {towHitch.x + gunHitch.x, 0.0f, towHitch.z + gunHitch.z}, towing.GetMatrix());
    NextStateRef().Transformation.Set(hitch, towing.GetUp(), turned);
    SyncRenderState();
    SetRenderPlacement(NextState().Transformation.GetMatrix());

    // The crew rides on the tractor's free passenger seats; those without one stay behind.
    const std::vector<CargoDescription>& seats = tractor.GetUnitDesc().PassengersDescriptors;
    std::size_t seat = static_cast<std::size_t>(tractor.Passengers.GetCount());
    std::int32_t left = 0;
    for (const GameObjectPtr& member : std::vector<GameObjectPtr>(Crew.Members)) {
        if (!member) continue;
        if (seat >= seats.size()) {
            member->Deactivate();
            ++left;
            continue;
        }
        tractor.CannonCrew.push_back(member);
        tractor.Passengers.Add(member, -1);
        member->SetContainer(&tractor);
        // Marked as the tractor's passengers, as a load marks them: a group counts them so.
        member->ClearFlags(object_flags::kCrew);
        member->SetFlags(object_flags::kInContainer | object_flags::kPassenger);
        member->EnterAsCrew(seats[seat++]);
    }
    if (left > 0) debug::Log(boost::wformat(L"%d crew man left (%s)!") % left % Name);
    Crew.Members.clear();

    MarkStateChanged();
    GameObjectFlags |=
        object_flags::kContentsChanged | object_flags::kValuesChanged | object_flags::kMoved;
    tractor.PlaceCargo();
    GameObjectFlags &= ~object_flags::kSelectable;
    tractor.SetChild(this);
    SetParent(&tractor);

    // March pose at once.
    const CannonDesc& desc = GetCannonDesc();
    ObjectModel& model = GetModel();
    if (desc.BattleFrameGroupId != -1) model.SetGroupVisible(desc.BattleFrameGroupId, false);
    if (desc.MarchFrameGroupId != -1) model.SetGroupVisible(desc.MarchFrameGroupId, true);
    UnitBattleState = UBS_March;
    model.SetAnimationTrack(desc.BattleToMarchTrack);
    ApplyChanges();
    tractor.GameObjectFlags |= object_flags::kTransformChanged;
}

} // namespace objects
