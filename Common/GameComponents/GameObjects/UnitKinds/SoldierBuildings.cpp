// A soldier and buildings: storming an enemy-held one, firing from a window, and choosing
// the target a garrisoned soldier fires at while counting the fighters around.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/GameRandom.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/World/House.h"

namespace objects {

namespace {

using BuildingVoice = UnitDesc::AcknowledgeSound::Voice;
using BuildingOrderState = GameObjectCommand::State;

// RuntimeFlags of a storm order: the soldier has joined the assault (the bit the supply start
// uses elsewhere; one order runs at a time).
constexpr std::uint32_t kBuildingStormJoined = runtime_flags::kSupplyBegun;
constexpr std::int32_t kBuildingStormOrderId = 22;
// A storming soldier fights a defender every 30 to 39 calls.
constexpr std::int32_t kBuildingStormPause = 30;
constexpr std::int32_t kBuildingStormSpread = 10;
// The storm strength varies by up to a quarter of the maximum health either way.
constexpr float kBuildingStormLuck = 0.25f;

} // namespace

bool Soldier::IsFriendlyTarget(const GameObject& target) const {
    return target.GetPlayer()->AllianceId == 0 || target.PlayerId == PlayerId;
}

Soldier::BuildingEntrance Soldier::FindEntrance(const House& house, bool storming) const {
    const HouseDesc& desc = house.GetHouseDesc();
    if (desc.EntranceLocator >= 0)
        return {house.GetLocatorPosition(desc.EntranceLocator)
                    .Transformed(house.CurrentState().Transformation.GetMatrix()),
                GetUnitDesc().DistanceToDestination};
    // Without an entrance the soldier walks to the building itself.
    return {house.GetPosition(), storming ? GetDesc().BoundingRadius + desc.BoundingRadius : 0.0f};
}

void Soldier::EndBuildingOrder(GameObjectCommand& command) {
    if (command.GetOrderType() == order_types::kInterface)
        RuntimeFlags &= ~runtime_flags::kConnecting;
    RuntimeFlags &= ~kBuildingStormJoined;
    ClearFollowUnit();
    FinishCommandOk(command);
}

void Soldier::ExecuteStormHouse(GameObjectCommand& command, const GameObjectPtr& building) {
    House* house = AsHouse(building.get());
    if (house == nullptr) {
        command.SetState(BuildingOrderState::Failed);
        return;
    }
    const bool friendly = IsFriendlyTarget(*house);
    const bool full = house->GetFreePlaces() == 0;
    const BuildingEntrance entrance = FindEntrance(*house, true);
    if (command.GetState() == BuildingOrderState::New) {
        RuntimeFlags &= ~(runtime_flags::kPlayerOrder | kBuildingStormJoined);
        if (command.GetOrderType() == order_types::kInterface)
            RuntimeFlags |= runtime_flags::kPlayerOrder;
        // Inside the house he holds or storms already, it is his: anywhere else he stays put.
        const bool holds = house->Garrison.Contains(this) || house->IsInAssaultGroup(*this);
        if (EndOrderWhereHeSits(command, !holds)) return;
        if (friendly && full) {
            FailCommand(command, BuildingVoice::OutOfSpace);
            return;
        }
        command.SetState(BuildingOrderState::Running);
        ForgetHemmedInWait();
        StartMoving(entrance.Point, entrance.Distance, false);
        if (command.GetOrderType() == order_types::kInterface)
            PlayVoice(GetUnitDesc().Acknowledges.Get(BuildingVoice::FireObjectAccepted));
        MicroAIState = MAS_Board;
        return;
    }
    const GameObjectPtr self(this);
    // Broken in means one of the assault group: the group is stored with the house, the
    // order's own mark is not.
    const bool brokenIn = house->IsInAssaultGroup(*this);
    if (command.GetState() == BuildingOrderState::Interrupted || house->IsDyingOrDead()) {
        // Called off, he gives up the storm and comes out; a falling house keeps its people.
        if (brokenIn && !house->IsDyingOrDead()) house->LeaveAssaultGroup(self);
        EndBuildingOrder(command);
        return;
    }
    if (!brokenIn) {
        // Taken into the garrison with the house, or into a holder on his way: the storm is
        // over.
        if (house->Garrison.Contains(this) || (friendly && full) || IsContained()) {
            EndBuildingOrder(command);
            return;
        }
        const math::vec3 position = GetPosition();
        if ((position - entrance.Point).Length() > entrance.Distance + math::EPSILON) {
            GoOnToEntrance(command, entrance);
            return;
        }
        StopMovingAndNotify();
        if (friendly) {
            // A friendly building with room is simply entered.
            EnterFriendlyBuilding(*house);
            EndBuildingOrder(command);
            return;
        }
        house->AddToAssaultGroup(self);
        EnterContainer(house->CurrentState().Transformation.GetMatrix(), building);
        RuntimeFlags &= ~kBuildingStormJoined;
    }
    // Once per order; a soldier loaded in the middle of a storm draws his strength again.
    if (!(RuntimeFlags & kBuildingStormJoined)) {
        RuntimeFlags |= kBuildingStormJoined;
        const float veteran = 1.0f + Experience / GetMaxExperience();
        StormStrength = GetMaxHealth() * RandomSignedFloat(kBuildingStormLuck) +
                        0.5f * Health * veteran * veteran;
    }
    if (house->Garrison.GetCount() == 0) {
        // The garrison is gone, by the fights or otherwise (shelled, out by the door, dead):
        // the storm is won, and the assault group takes the house at the end of its tick.
        MarkStateChanged();
        EndBuildingOrder(command);
        return;
    }
    if (friendly) {
        // The house has become his own side's: there is nobody to fight.
        house->LeaveAssaultGroup(self);
        EndBuildingOrder(command);
        return;
    }
    if (StormTimer-- > 1) return;
    StormTimer = kBuildingStormPause + math::GetGameRandom().Next(kBuildingStormSpread);
    if (!house->FightDefender(*this, StormStrength)) {
        EndBuildingOrder(command);
        Die(Remains::Without);
        return;
    }
    if (house->Garrison.GetCount() == 0) {
        MarkStateChanged();
        EndBuildingOrder(command);
    }
}

void Soldier::GoOnToEntrance(GameObjectCommand& command, const BuildingEntrance& entrance) {
    auto giveUp = [&] {
        if (command.GetOrderType() == order_types::kInterface)
            RuntimeFlags &= ~runtime_flags::kConnecting;
        RuntimeFlags &= ~kBuildingStormJoined;
        ClearFollowUnit();
        StopMovingAndNotify();
        FailCommand(command, BuildingVoice::CommandFailed);
    };
    // Held in one place for the bound, on his way or not: a walk that the units round him block
    // and halt, and that sets out again from where he stands, gets him no nearer.
    if (GetMoveAbility() == kMoveAbilityFree && HasWaitedTooLongHere()) {
        giveUp();
        return;
    }
    // Still under way, or halted or held on it.
    if ((MovingFlags & moving_flags::kMoving) || NextUnitState().MovingState != UMS_Stopped) return;
    // Walled in by the ground, or by what never moves again: started again from where it ended,
    // the walk would stop short again, for good. Units that may yet drive off he waits for.
    if (CanNeverReach(entrance.Point) ||
        (FindsNoWayOn(entrance.Point) && !FindsWayOnOnceUnitsDriveOff(entrance.Point))) {
        giveUp();
        return;
    }
    StartMoving(entrance.Point, entrance.Distance, false);
}

void Soldier::ExecuteAttackFromHouse(GameObjectCommand& command, const math::mat4x4& window,
                                     const math::vec3& point, std::int32_t burst) {
    if (command.GetState() == BuildingOrderState::Interrupted) {
        FinishCommandOk(command);
        return;
    }
    if (command.GetState() != BuildingOrderState::New) return;
    // The garrison staggers its fire: an order of its own waits for the soldier's delay.
    if (command.GetOrderType() != order_types::kInterface && HouseFireDelay-- > 1) return;
    command.SetState(BuildingOrderState::Running);
    if (Armament.GetGunCount() > 0) {
        Armament::Gun& gun = Armament.Guns[0];
        gun.SetPosition(point);
        gun.Next.State = Armament::GS_Aimed;
        gun.BurstCount = burst;
        gun.BurstShots = burst;
        gun.GunFlags |= Armament::GunFromWindow | Armament::GunArmed;
        gun.GunFlags &= ~(Armament::GunFirstShotChecked | Armament::GunSequenceEnded |
                          Armament::GunReleased | Armament::GunBurstDone);
    }
    HouseFireTransform = window;
    FinishCommandOk(command);
}

void Soldier::BoardBuilding(GameObjectCommand& command, const GameObjectPtr& target, House* house) {
    const bool fromPlayer = command.GetOrderType() == order_types::kInterface;
    const bool friendly = IsFriendlyTarget(*house);
    if (command.GetState() == BuildingOrderState::New) {
        RuntimeFlags &= ~runtime_flags::kPlayerOrder;
        if (fromPlayer) RuntimeFlags |= runtime_flags::kPlayerOrder;
        if (house->GetFreePlaces() == 0) {
            FailCommand(command, BuildingVoice::OutOfSpace);
            return;
        }
        if (house->IsEnemyOf(*GetPlayer())) {
            // An enemy building is stormed first.
            command.SetState(BuildingOrderState::Interrupted);
            const GameObjectCommandPtr storm(
                new StormHouseCommand(kBuildingStormOrderId, {target}, order_types::kKindRoutine));
            storm->Add(*this, AddMode::PushFront);
            return;
        }
        TargetHouse = target;
        command.SetState(BuildingOrderState::Running);
        const BuildingEntrance entrance = FindEntrance(*house, false);
        StartMoving(entrance.Point, entrance.Distance, false);
        if (fromPlayer) RuntimeFlags |= runtime_flags::kConnecting;
        MicroAIState = MAS_Board;
        return;
    }
    if (command.GetState() != BuildingOrderState::Running &&
        command.GetState() != BuildingOrderState::Interrupted)
        return;
    if (command.GetState() == BuildingOrderState::Interrupted || house->IsDyingOrDead() ||
        house->IsEnemyOf(*GetPlayer()) || house->GetFreePlaces() == 0 || !friendly) {
        TargetHouse.reset();
        StopMovingAndNotify();
        EndBuildingOrder(command);
        return;
    }
    math::vec3 centre;
    float radius = 0.0f;
    if (!GetBoundingSphere(centre, radius) ||
        !house->GetWorldBoundingBox().OverlapsSphere(centre, radius))
        return;
    TargetHouse.reset();
    ClearFollowUnit();
    StopMovingAndNotify();
    SuppliedObject.reset();
    EnterFriendlyBuilding(*house);
    MarkStateChanged();
    EndBuildingOrder(command);
}

void Soldier::EnterFriendlyBuilding(House& house) {
    if (house.GetPlayer()->AllianceId == 0) {
        // An ownerless building is taken and fights as the soldier does.
        house.SetPlayer(GetPlayer());
        house.SetMicroAIBehaviour(MicroAIBehaviour);
        house.SetFiringBehaviour(FiringBehaviour);
    } else {
        SetMicroAIBehaviour(house.MicroAIBehaviour);
        SetFiringBehaviour(house.FiringBehaviour);
    }
    const GameObjectPtr building(&house);
    house.AddToGarrison(GameObjectPtr(this));
    // Inside as a stormer is: at the building's placement, off the map until he is put out.
    EnterContainer(house.CurrentState().Transformation.GetMatrix(), building);
}

GameObjectPtr Soldier::SelectHouseTarget() {
    const UnitDesc& desc = GetUnitDesc();
    const float alarm = desc.AlarmRange * desc.AlarmRange;
    const math::vec3 position = GetPosition();
    const Player& owner = *GetPlayer();
    HouseFriends = 0;
    constexpr std::uint32_t kInside = object_flags::kCrew | object_flags::kPassenger;
    owner.ForEachObjectNear(position, desc.AlarmRange, [&](const GameObjectPtr& object) {
        if (object->GameObjectFlags & kInside) return;
        if ((object->GetPosition() - position).LengthSquared() <= alarm) ++HouseFriends;
    });
    const ArmamentDesc* armament = Armament.GetDesc();
    const bool choosing = CanFire() && !(MicroAIFlags & microai_flags::kAutoFireOff) &&
                          armament != nullptr && !armament->GunDescs.empty();
    float nearest = 0.0f;
    float farthest = 0.0f;
    if (choosing) {
        const GunDescriptor& gun = armament->GunDescs.front();
        const float reach = GetExperienceFactor(desc.FiringRangeIncCoef) * gun.DirectMaxRadius;
        nearest = gun.DirectDeadZone * gun.DirectDeadZone;
        farthest = reach * reach;
    }
    HouseEnemies = 0;
    GameObjectPtr best = GetNullGameObject();
    float bestScore = 0.0f;
    bool found = false;
    owner.ForEachVisibleEnemyNear(
        position, desc.AlarmRange, false, [&](const GameObjectPtr& object) {
            if (object->IsDyingOrDead() || (object->GameObjectFlags & kInside)) return;
            const std::int32_t alliance = object->GetPlayer()->AllianceId;
            if (alliance == 0 || owner.AllianceId == 0 || alliance == owner.AllianceId) return;
            const float distance = (object->GetPosition() - position).LengthSquared();
            if (distance > alarm) return;
            ++HouseEnemies;
            if (!choosing || distance < nearest || distance > farthest) return;
            const float value = static_cast<float>(object->TargetCost) *
                                armament->GetTargetPriority(object->GetDesc().TargetType);
            const float score = value * value / distance;
            // Of equal scores the first stays.
            if (!found || score > bestScore) {
                found = true;
                bestScore = score;
                best = object;
            }
        });
    return best;
}

void Soldier::OrderStormHouse(const GameObjectPtr& building) {
    const GameObjectCommandPtr order(
        new StormHouseCommand(kBuildingStormOrderId, {building}, order_types::kKindRoutine));
    order->Add(*this, AddMode::Replace);
}

void Soldier::OrderBoardHouse(const GameObjectPtr& building) {
    const GameObjectCommandPtr order(
        new BoardCommand(script_order_ids::kBoard, {building}, order_types::kKindRoutine));
    order->Add(*this, AddMode::Replace);
}

} // namespace objects
