// The house thinking on its own at a slow pace: the decision step (its own guns' target, the
// medics' patients, window fire for the garrison) and the occupation step (soldiers called in
// or sent to storm it, members sent out).
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitGroup.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// The micro-AI handlers by micro-AI state: an attack order running leaves the decisions alone.
using HouseMicroAIHandler = void (House::*)();
// Indexed by MicroAIState, and ProcessCommands checks the range and skips null entries, so the
// decision step runs in state 0 alone. A state added without an entry here makes no decisions.
constexpr HouseMicroAIHandler kHouseMicroAIHandlers[] = {&House::UpdateMicroAI, nullptr, nullptr};

// Soldiers this far beyond the house's radius are called in.
constexpr float kHouseCallReach = 20.0f;
// Below this share of its health a house calls nobody.
constexpr float kHouseCallHealthShare = 0.1f;
// The current target keeps the guns unless another is this much better.
constexpr float kHouseTargetBonus = 1.5f;
// How much the facing of the chosen gun weighs in a target's value.
constexpr float kHouseFacingWeight = 0.4f;
// Soldiers who can be crew, and soldiers in trenches, are called as if that much farther.
constexpr float kHouseCrewWeight = 4.0f;
constexpr float kHouseTrenchWeight = 2.0f;
// The house mode of a script group: the low two bits of its AI word.
constexpr std::uint32_t kHouseModeMask = 0x3;
constexpr std::uint32_t kHouseModeLeave = 1;
constexpr std::uint32_t kHouseModeEnter = 2;
constexpr std::int32_t kHouseWindowFireOrderId = 15;
constexpr std::int32_t kHouseMovingNormal = 2;
constexpr std::int32_t kHouseUnitFree = 0;
// An object with either mark is no target for the house's guns and is not called in or sent to
// storm.
constexpr std::uint32_t kHouseOutsideMarks = object_flags::kCrew | object_flags::kPassenger;

// Alliance 0 is nobody's enemy, so 0 against 3 is false, as is 3 against 3, while 2 against 3 is
// true.
bool AreHouseEnemies(std::int32_t a, std::int32_t b) {
    return a != 0 && b != 0 && a != b;
}

// A soldier without a group gets 0, which FollowsHouseGroupRule treats like any value other than
// leave or enter: the waiting time decides.
std::uint32_t HouseModeOf(const Unit& soldier) {
    const UnitGroupPtr& group = soldier.GetGroupRef();
    return group ? group->GetAIFlags() & kHouseModeMask : 0;
}

// Its group sends it or keeps it out; otherwise it comes when it has had no order for a while.
bool FollowsHouseGroupRule(const Unit& soldier, std::int32_t tick) {
    const std::uint32_t mode = HouseModeOf(soldier);
    if (mode == kHouseModeLeave) return false;
    if (mode == kHouseModeEnter) return true;
    // The comparison is strict: with a last command at tick 100 and a coefficient of 50 the
    // soldier follows from tick 151, not 150.
    return soldier.GetLastCommandTick() + soldier.GetMicroAIBehaviourCoef() < tick;
}

math::vec3 WorldBoundingCentre(const GameObject& object) {
    return object.GetBoundingBox().Origin.Transformed(
        object.CurrentState().Transformation.GetMatrix());
}

} // namespace

// Both countdowns drop first, the steps act only at 0, and the reload comes last. Reloading before
// the steps would hide the 0 from them, and they would not run.
void House::ProcessCommands() {
    LeafBase::ProcessCommands();
    if (DecisionCountdown > 0) --DecisionCountdown;
    if (OccupationCountdown > 0) --OccupationCountdown;
    if (CurrentTarget && CurrentTarget->IsDyingOrDead()) CurrentTarget.reset();
    if (MicroAIState >= 0 &&
        MicroAIState < static_cast<std::int32_t>(std::size(kHouseMicroAIHandlers))) {
        if (const HouseMicroAIHandler handler = kHouseMicroAIHandlers[MicroAIState])
            (this->*handler)();
    }
    // Runs whatever MicroAIState is, so a house busy with an attack order still calls soldiers in
    // and sends members out.
    UpdateOccupation();
    const HouseDesc& desc = GetHouseDesc();
    // Uses the AlarmCount that the decision just made has left, so enemies in range bring the
    // shorter timeout. The reload also happens in a state without a handler, where that decision
    // is dropped, not postponed.
    if (DecisionCountdown == 0)
        DecisionCountdown = AlarmCount > 0 ? desc.MicroAIMinTimeout : desc.MicroAIMaxTimeout;
    // The random part is drawn anew each time, so houses with the same desc do not stay in step.
    if (OccupationCountdown == 0)
        OccupationCountdown =
            desc.MicroAIMinTimeout + math::GetGameRandom().Next(desc.MicroAIMaxTimeout);
}

// --- the decision step ---

void House::UpdateMicroAI() {
    if (DecisionCountdown != 0) return;
    // Cleared ahead of the garrison check, so that an emptied house does not keep the short
    // timeout because of enemies counted earlier.
    AlarmCount = 0;
    if (Garrison.GetCount() == 0) return;
    if (FiringBehaviour == kDefaultBehaviour && Armament.IsReady() && MicroAIState == HouseFree)
        ChooseGunTarget();
    const bool windowsBlocked = FiringBehaviour != kDefaultBehaviour || FiringPositions.empty();
    // A copy, so that the loop stays valid even if a call made for one member changes the
    // garrison.
    const std::vector<GameObjectPtr> members = Garrison.Members;
    for (const GameObjectPtr& member : members) {
        auto* soldier = dynamic_cast<Soldier*>(member.get());
        if (soldier == nullptr) continue;
        if (soldier->GetDesc().SupplyType == supply_types::kMedical && !soldier->SuppliedObject) {
            FindPatient(*soldier);
        } else if (windowsBlocked ||
                   !(soldier->EnabledOrders & (order_bits::kDirectFire | order_bits::kFire))) {
            continue;
        }
        const GameObjectPtr target = soldier->SelectHouseTarget();
        if (target && target->GetId() != 0) AssignWindowFire(member, target);
    }
}

// Rates each visible enemy in alarm range by worth over squared distance, then by how well the gun
// that can take it faces it, and fires that gun at the best. It also counts the enemies for the
// next timeout.
void House::ChooseGunTarget() {
    const HouseDesc& desc = GetHouseDesc();
    const ArmamentDesc& armament = desc.Armament;
    const Player& owner = *GetPlayer();
    const math::mat4x4& placement = CurrentState().Transformation.GetMatrix();
    const math::vec3 position = GetPosition();
    const float alarm = desc.AlarmRange * desc.AlarmRange;
    GameObjectPtr best;
    std::int32_t bestGun = -1;
    float bestValue = 0.0f;
    owner.ForEachVisibleEnemyNear(
        position, desc.AlarmRange, false, [&](const GameObjectPtr& object) {
            if (!object || object->IsDyingOrDead() ||
                (object->GameObjectFlags & kHouseOutsideMarks) || !object->IsEnemyOf(owner))
                return;
            const float d2 = (object->GetPosition() - position).LengthSquared();
            // The count comes before the gun is chosen, so an enemy that no gun can take still
            // shortens the time to the next decision.
            if (d2 > alarm) return;
            ++AlarmCount;
            const float k = static_cast<float>(object->TargetCost) *
                            armament.GetTargetPriority(object->GetDesc().TargetType);
            // With a cost of 10 and a priority of 2, k is 20: at distance 20 the score is 400 /
            // 400 = 1, at distance 40 it is 0.25. The test for zero avoids a division by zero.
            float score = d2 > 0.0f ? k * k / d2 : 0.0f;
            if (object == CurrentTarget) score *= kHouseTargetBonus;
            const math::vec3 local = ToOwnerFrame(WorldBoundingCentre(*object), placement);
            Armament::FireRangeTest test;
            float required = 0.0f;
            const std::int32_t gun = Armament.ChooseGun(*object, local, required, false, test);
            if (gun < 0) return;
            math::vec2 v(local.x, local.z);
            const float length = std::sqrt(v.x * v.x + v.y * v.y);
            // A target straight above or below has no horizontal direction, and the zero vector
            // then leaves only the constant part of the facing factor.
            v = length > math::EPSILON ? math::vec2(v.x / length, v.y / length) : math::vec2();
            const math::vec3 muzzle = GetGunMuzzle(gun);
            // The facing factor is 0.4 times the dot product plus 0.6: a product of 1 gives 1.0, 0
            // gives 0.6 and -1 gives 0.2. Facing thus lowers a target's value but does not rule it
            // out.
            const float value = ((v.x * muzzle.x + v.y * muzzle.z) * kHouseFacingWeight +
                                 (1.0f - kHouseFacingWeight)) *
                                score;
            // Strictly greater than a start of 0, so a score of 0 is not chosen and the first of
            // two equal targets wins.
            if (value > bestValue) {
                bestValue = value;
                best = object;
                bestGun = gun;
            }
        });
    // CurrentTarget is left as it was when nothing qualifies; ProcessCommands drops it once it is
    // dying or dead.
    if (!best) return;
    CurrentTarget = best;
    FireAt(best, best->GetBoundingBox().Origin, bestGun);
}

// Gives the medic the garrison member with the least health who is hurt and not yet being
// supplied. Health is compared in points, not as a share: 40 of 50 goes before 50 of 200.
void House::FindPatient(Unit& medic) {
    std::vector<GameObjectPtr> others = Garrison.Members;
    // Sorting by id makes the choice independent of the order in the garrison: of two members with
    // equal health the lower id wins, since the comparison below is strict.
    std::sort(others.begin(), others.end(), [](const GameObjectPtr& a, const GameObjectPtr& b) {
        return a->GetId() < b->GetId();
    });
    Unit* patient = nullptr;
    for (const GameObjectPtr& other : others) {
        Unit* unit = AsUnit(other.get());
        if (unit == nullptr || unit == &medic || unit->Health >= unit->GetMaxHealth() ||
            (unit->RuntimeFlags & runtime_flags::kSupplying))
            continue;
        if (patient == nullptr || unit->Health < patient->Health) patient = unit;
    }
    if (patient == nullptr) return;
    medic.SuppliedObject = patient;
    // The flag reserves the patient, so the next medic in the same decision step passes it over
    // and looks for another.
    patient->RuntimeFlags |= runtime_flags::kSupplying;
}

// Picks a random window that looks towards the target, draws a burst and orders the soldier to
// fire it from there. No order is given if no window faces the target, or if the soldier has no
// gun or too little ammunition for the burst.
void House::AssignWindowFire(const GameObjectPtr& soldier, const GameObjectPtr& target) {
    auto* shooter = dynamic_cast<Soldier*>(soldier.get());
    if (shooter == nullptr || !target) return;
    const HouseDesc& desc = GetHouseDesc();
    math::RandomGenerator& random = math::GetGameRandom();
    shooter->SetHouseFireDelay(random.Next(desc.MicroAIMinTimeout));
    const math::mat4x4& placement = CurrentState().Transformation.GetMatrix();
    const math::vec3 aim = target->GetPosition();
    struct Window {
        std::int32_t Locator;
        math::vec3 Position;
        math::vec3 Facing;
    };
    std::vector<Window> windows;
    for (const std::int32_t locator : FiringPositions) {
        if (!GetModel().IsValidLocator(locator)) continue;
        // The locator's transform is relative to the house, so the house's placement is applied
        // after it to reach world space.
        const math::mat4x4 world = math::Multiply(GetLocatorTransform(locator), placement);
        const math::vec3 position = world.GetTranslation();
        const math::vec3 facing = math::TransformNormal(math::vec3::UNIT_X, world);
        const float angle =
            math::AngleBetween2D({facing.x, facing.z}, {aim.x - position.x, aim.z - position.z});
        // Keeps the half plane in front of the window, 90 degrees to either side; the epsilon lets
        // in a target exactly at the edge.
        if (std::fabs(angle) <= math::PI * 0.5f + math::EPSILON)
            windows.push_back({locator, position, facing});
    }
    if (windows.empty()) return;
    const Window& window =
        windows[static_cast<std::size_t>(random.Next(static_cast<std::int32_t>(windows.size())))];
    const ArmamentDesc* guns = shooter->Armament.GetDesc();
    if (guns == nullptr || guns->GunDescs.empty()) return;
    const GunDescriptor& gun = guns->GunDescs.front();
    const std::int32_t shots = Armament::DrawBurstShots(gun);
    // The burst is drawn first and must be covered in full; it is not shortened to the ammunition
    // left.
    if (!shooter->Armament.HasAmmoForShots(gun, shots)) return;
    math::vec3 direction = aim - window.Position;
    const float length = direction.Length();
    // A target at the window's own position gives no direction to normalise, so the shot goes
    // straight out along the facing.
    direction = length > math::EPSILON ? direction * (1.0f / length) : window.Facing;
    math::mat4x4 turn;
    turn.RotationBetween(window.Facing, direction);
    // The window's own placement turned onto the target about the window itself, so that the
    // shot leaves the window whatever the house's heading and wherever the window sits.
    math::mat4x4 fire = math::Multiply(GetLocatorTransform(window.Locator), placement);
    // The translation is taken out before the turn and put back after it. Left in, a quarter turn
    // about the vertical would swing a window at x = 10 round the world's origin to z = 10 or -10.
    fire.SetTranslation(math::vec3::ZERO);
    fire = math::Multiply(fire, turn);
    fire.SetTranslation(window.Position);
    const GameObjectCommandPtr order(new AttackFromHouseCommand(
        kHouseWindowFireOrderId, {fire, aim, shots}, order_types::kUnitLogic));
    order->Add(*shooter, AddMode::Replace);
}

// --- the occupation step ---

void House::UpdateOccupation() {
    if (OccupationCountdown != 0) return;
    const HouseDesc& desc = GetHouseDesc();
    // Strictly above the share: with a maximum of 200 the house needs more than 20. Below that,
    // members are still sent out further down.
    if (Health > kHouseCallHealthShare * GetMaxHealth()) {
        const Player& owner = *GetPlayer();
        OccupationContext context;
        context.OwnerId = owner.Id;
        context.OwnerAlliance = owner.AllianceId;
        context.Full = Garrison.IsFull();
        context.Empty = Garrison.GetCount() == 0;
        context.Tick = GameTimer::Instance().GetTick();
        const math::vec3 position = GetPosition();
        map::GameMap::ObjectList found;
        map::GameMap::Instance().CollectUnits(
            position, desc.BoundingRadius + kHouseCallReach, found,
            [this, &context](const map::MapObject& object) {
                const auto* unit = dynamic_cast<const Unit*>(&object);
                return unit != nullptr && IsOccupationCandidate(*unit, context);
            });
        Soldier* chosen = nullptr;
        float bestWeight = std::numeric_limits<float>::max();
        for (const map::MapObjectPtr& object : found) {
            auto* soldier = dynamic_cast<Soldier*>(object.get());
            if (soldier == nullptr) continue;
            // Every enemy soldier found is sent to storm, while of the others only the nearest by
            // weight is called in per step.
            if (context.OwnerAlliance != 0 &&
                soldier->GetPlayer()->AllianceId != context.OwnerAlliance) {
                soldier->OrderStormHouse(GameObjectPtr(this));
                continue;
            }
            // The weights multiply a squared distance, so 4 counts as twice as far: a possible
            // crewman 10 away weighs 400, the same as another soldier 20 away.
            float weight = (soldier->GetPosition() - position).LengthSquared();
            if (soldier->GetSoldierDesc().CanBeCrew) weight *= kHouseCrewWeight;
            if (soldier->IsInTrench()) weight *= kHouseTrenchWeight;
            if (weight < bestWeight - math::EPSILON) {
                bestWeight = weight;
                chosen = soldier;
            }
        }
        if (chosen != nullptr) chosen->OrderBoardHouse(GameObjectPtr(this));
    }
    // Collected first and put out afterwards, so that the loop does not walk Garrison.Members
    // while members are being removed.
    std::vector<GameObjectPtr> leaving;
    const std::int32_t tick = GameTimer::Instance().GetTick();
    for (const GameObjectPtr& member : Garrison.Members) {
        const Unit* unit = AsUnit(member.get());
        if (unit == nullptr) continue;
        // The same mode makes FollowsHouseGroupRule refuse the soldier, so one sent out for this
        // reason is not called back while the mode lasts.
        const bool groupSendsOut = HouseModeOf(*unit) == kHouseModeLeave;
        const bool idleRepairer =
            unit->GetDesc().SupplyType == supply_types::kRepair && unit->VisibleEnemyCount == 0 &&
            unit->GetLastCommandTick() + unit->GetMicroAIBehaviourCoef() < tick;
        if (groupSendsOut || idleRepairer) leaving.push_back(member);
    }
    for (const GameObjectPtr& member : leaving)
        PutOutOfGarrison(member, UnloadHealth::Intact);
    UpdateGarrison();
}

// Filters the soldiers UpdateOccupation collects. Only free soldiers with no micro-AI commands
// pending pass; then the owner decides: any may come to an ownerless house, enemies may storm, and
// the owner's own may board if there is room.
bool House::IsOccupationCandidate(const Unit& soldier, const OccupationContext& context) const {
    if (!(soldier.GameObjectFlags & object_flags::kSoldier) ||
        (soldier.GameObjectFlags & kHouseOutsideMarks) ||
        soldier.MovingBehaviour != kHouseMovingNormal || !soldier.MicroAICommands.empty() ||
        soldier.IsWatchingThroughBinoculars() || soldier.MicroAIState != kHouseUnitFree)
        return false;
    if (context.OwnerId == 0) return FollowsHouseGroupRule(soldier, context.Tick);
    if (AreHouseEnemies(soldier.GetPlayer()->AllianceId, context.OwnerAlliance)) {
        if (soldier.MicroAIBehaviour == UnitTypes::MAIB_Cautious) return false;
        return FollowsHouseGroupRule(soldier, context.Tick);
    }
    if (context.Full || soldier.PlayerId != context.OwnerId) return false;
    // An empty house takes any of its owner's soldiers that the group rule lets go; the behaviour
    // counts only once somebody is inside.
    if (context.Empty) return FollowsHouseGroupRule(soldier, context.Tick);
    const std::int32_t enemies = soldier.VisibleEnemyCount;
    const std::int32_t allies = soldier.NearbyAllyCount;
    // Under attack with no enemy in sight. Normal and cautious soldiers then seek cover,
    // aggressive ones do not.
    const bool attacked = enemies == 0 && soldier.IsRecentlyAttacked();
    bool wanted = false;
    switch (soldier.MicroAIBehaviour) {
        case UnitTypes::MAIB_Agressive:
            // An aggressive soldier comes only when outnumbered: 3 enemies against 3 allies leave
            // him outside, though they are enough for a normal one, and a cautious one comes at
            // the first enemy.
            wanted = enemies > 0 && enemies > allies;
            break;
        case UnitTypes::MAIB_Normal:
            wanted = attacked || (enemies > 0 && enemies >= allies);
            break;
        case UnitTypes::MAIB_Cautious:
            wanted = attacked || enemies > 0;
            break;
        default:
            break;
    }
    // Even a group set to enter does not bring a soldier into an occupied house unless his
    // behaviour wants it.
    return wanted && FollowsHouseGroupRule(soldier, context.Tick);
}

} // namespace objects
