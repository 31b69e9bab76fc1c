// The unit's own small behaviour beside its orders: the tick of the micro-AI with its timers and
// handlers, the target search, the reaction to attacks and the behaviour's factors.
#include <cmath>
#include <cstdint>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/FireChoice.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/VisibilityMap.h"

namespace objects {

namespace {

constexpr std::int32_t kSupplyTimeout = 70;
constexpr std::int32_t kRecentAttackTicks = 20;
// Kept squared so that it can be compared with a squared length, which saves the square root: 155
// becomes 24025.
constexpr float kReactionRangeSquared = 155.0f * 155.0f;
// Makes the unit hold on to its target: with a plain score of 100 the present one counts as 150,
// so a rival needs more than 150 to take its place.
constexpr float kCurrentTargetBonus = 1.5f;
constexpr float kLineOfFireRise = 0.07f;
constexpr std::int32_t kSupplyCallbackEnded = 5;

struct BehaviourFactors {
    float Range;
    std::int32_t Coefficient;
};
// Indexed by MicroAIBehaviour: invalid, aggressive, normal, cautious.
constexpr BehaviourFactors kBehaviourFactors[] = {{0.0f, 0}, {0.5f, 300}, {1.0f, 200}, {1.0f, 150}};

// A behaviour outside the table falls back to entry 0, whose factors are both 0, so a bad stored
// value never reads past the end of the array.
const BehaviourFactors& FactorsOf(std::int32_t behaviour) {
    constexpr std::int32_t count = sizeof(kBehaviourFactors) / sizeof(kBehaviourFactors[0]);
    return kBehaviourFactors[behaviour >= 0 && behaviour < count ? behaviour : 0];
}

// Either bit alone marks an object as being inside another one. The search uses the mask twice: to
// pass over such targets, and to keep a contained unit from searching.
constexpr std::uint32_t kContained = object_flags::kCrew | object_flags::kPassenger;

// The objects the search looks at: alive, outside any container, enemies of the owner.
bool IsSearchCandidate(const GameObject& object, const Player& owner) {
    return !object.IsDyingOrDead() && !(object.GameObjectFlags & kContained) &&
           object.IsEnemyOf(owner);
}

// The box's origin is in the object's own frame, so the object's current matrix has to be applied
// before the point can be compared with world positions.
math::vec3 BoundingCentreInWorld(const GameObject& object) {
    return math::TransformCoord(object.GetBoundingBox().Origin,
                                object.CurrentState().Transformation.GetMatrix());
}

using MicroAIHandler = void (Unit::*)();

// A candidate of the ground target search whose score may win: it is chosen when its line of
// fire is clear and no higher score's is.
struct GroundCandidate {
    GameObject* Object = nullptr; // held by the owner's list of visible enemies
    std::int32_t Gun = -1;
    math::vec3 Aim;
};
// Working storage that SearchGroundTargets lends to its FireChoice. Each thread has its own, but
// two searches nested on one thread would share it, so nothing called during a search may start
// another.
thread_local FireChoice<GroundCandidate>::Entries gGroundCandidates;

} // namespace

// --- the tick ---

void Unit::ProcessCommands() {
    // Indexed by MicroAIState; a state no table entry has (a stored value out of range) runs
    // nothing.
    static const MicroAIHandler kHandlers[MAS_Count] = {&Unit::RunFreeMicroAI,
                                                        &Unit::RunCrewMicroAI,
                                                        &Unit::RunPassengerMicroAI,
                                                        &Unit::RunNoMicroAI,
                                                        &Unit::RunNoMicroAI,
                                                        &Unit::RunMoveOrderMicroAI,
                                                        &Unit::SearchAndAttack,
                                                        &Unit::RunNoMicroAI,
                                                        &Unit::RunNoMicroAI,
                                                        &Unit::RunNoMicroAI,
                                                        &Unit::RunNoMicroAI,
                                                        &Unit::RunNoMicroAI,
                                                        &Unit::ProcessBattleStateChange};
    // The base class runs first, as the commands may change MicroAIState. The handler below is
    // then picked from the state they leave.
    GameObject::ProcessCommands();
    // A battle-state change whose handler an order has replaced is cut off.
    if (StateChanger && MicroAIState != MAS_SwitchBattleState) EndBattleStateChange();
    // The timers count down before the handler and are rearmed after it, so the handler sees a 0
    // on the tick a timer runs out. A timer set to 3 reaches 0 on the third tick after. They stop
    // at 0 because the later tests ask for exactly that value.
    if (CheckMicroAITimeout > 0) --CheckMicroAITimeout;
    if (CheckGroupMAITimeout > 0) --CheckGroupMAITimeout;
    if (CheckSupplyTimeout > 0) --CheckSupplyTimeout;
    // Searches run only when their timer is out, so a target can die between two of them. It is
    // let go here, before any handler can use it.
    if (MicroAITarget && MicroAITarget->IsDyingOrDead()) MicroAITarget.reset();
    if (MicroAIState >= 0 && MicroAIState < MAS_Count) (this->*kHandlers[MicroAIState])();
    RearmMicroAITimers();
}

// The steps do not depend on each other's outcome: a search that returns early, as it does on most
// ticks with a long timeout, still leaves supply and recruiting to run.
void Unit::RunFreeMicroAI() {
    SearchAndAttack();
    UpdateSupplyAI();
    RecruitCrew();
}

void Unit::RunCrewMicroAI() {
    // Out of any seat, a crew member is the one out with the goods, whom his carrier marks so
    // (again at a load, from its stored link). One left unmarked was loaded without a link: a
    // gun stores none to its man fetching rounds. Nobody calls him back, so he goes free.
    if (!GetHolder() && (GameObjectFlags & object_flags::kCrew) &&
        !(MicroAIFlags & microai_flags::kUnloadingBoxes) && !IsDyingOrDead())
        LeaveCrewAsFreeSoldier();
}

void Unit::RunPassengerMicroAI() {
    if (IsInfantry()) RecruitCrew();
}

// Under a move order the unit keeps looking for targets but does no supply or recruiting work of
// its own. A supply callback still pending is therefore ended first.
void Unit::RunMoveOrderMicroAI() {
    if (Callbacks & callback_kinds::kSupply)
        OnCallback(callback_kinds::kSupply, kSupplyCallbackEnded, 0);
    SearchAndAttack();
}

void Unit::RearmMicroAITimers() {
    const UnitDesc& desc = GetUnitDesc();
    // Only a timer that has run out is set again. A move order from the interface has its own
    // interval. Otherwise the count left by the last search decides: with enemies counted the unit
    // searches again after the minimum timeout, with none after the maximum.
    if (CheckMicroAITimeout == 0) {
        const GameObjectCommandPtr front = GetFrontCommand();
        if (front && front->GetOrderType() == order_types::kInterface &&
            GetCurrentCommandId() == script_order_ids::kMove)
            CheckMicroAITimeout = desc.MicroAIMoveTimeout;
        else
            CheckMicroAITimeout =
                VisibleEnemyCount > 0 ? desc.MicroAIMinTimeout : desc.MicroAIMaxTimeout;
    }
    // A maximum of 0 or less draws nothing: the generator answers 0 without a draw.
    if (CheckGroupMAITimeout == 0)
        CheckGroupMAITimeout =
            2 * desc.MicroAIMinTimeout + math::GetGameRandom().Next(desc.MicroAIMaxTimeout);
    if (CheckSupplyTimeout == 0) CheckSupplyTimeout = kSupplyTimeout;
}

// --- factors ---

bool Unit::IsRecentlyAttacked() const {
    // The window is open at its far end: for an attack on tick 100 the answer is true up to tick
    // 119 and false from tick 120.
    return GameTimer::Instance().GetTick() < LastAttackedTick + kRecentAttackTicks;
}

// Experience and behaviour multiply: an experience factor of 1.2 gives 0.6 for an aggressive unit
// and 1.2 for a normal or cautious one.
float Unit::GetFireRangeFactor() const {
    return GetExperienceFactor(GetUnitDesc().FiringRangeIncCoef) *
           FactorsOf(MicroAIBehaviour).Range;
}

std::int32_t Unit::GetMicroAIBehaviourCoef() const {
    return FactorsOf(MicroAIBehaviour).Coefficient;
}

// --- the reaction to an attack ---

void Unit::ReactToAttack(const GameObjectPtr& attacker, const math::vec3&) {
    // Stamped before any of the returns below, so IsRecentlyAttacked also knows of attacks that
    // the unit does not react to, even those without an attacker.
    LastAttackedTick = GameTimer::Instance().GetTick();
    // The owner's flag alone holds the unit, whatever the script events say.
    if (!attacker || (GetPlayer()->Flags & player_flags::kHealthKept) || IsCrew() ||
        MovingBehaviour != 2 || MicroAIState != MAS_Free || !MicroAICommands.empty() ||
        attacker->Category == 1 || !attacker->IsEnemyOf(*GetPlayer()) || VisibleEnemyCount != 0 ||
        GetMoveAbility() != kMoveAbilityFree || IsCannon() ||
        (GameObjectFlags & object_flags::kAir))
        return;
    // Infantry in a trench keeps its cover; only the aggressive behaviour makes it leave.
    if (IsInfantry() && IsInTrench() && MicroAIBehaviour != MAIB_Agressive) return;
    const math::vec3 position = GetPosition();
    const math::vec3 offset = attacker->GetPosition() - position;
    if (offset.LengthSquared() > kReactionRangeSquared) return;
    const math::vec3 n = math::Normalized(offset);
    const bool outside = IsOutside();
    math::vec3 goal;
    // The step is short and runs along the line to the attacker. With the unit at x = 0 and the
    // attacker at x = 100, an aggressive unit goes to 16, a normal one to 8 and a cautious one
    // back to -8. The first two need FiringBehaviour 2; the retreat does not. Only the aggressive
    // one may start while not outside.
    switch (MicroAIBehaviour) {
        case MAIB_Agressive:
            if (FiringBehaviour != 2) return;
            goal = position + n * 16.0f;
            break;
        case MAIB_Normal:
            if (!outside || FiringBehaviour != 2) return;
            goal = position + n * 8.0f;
            break;
        case MAIB_Cautious:
            if (!outside) return;
            goal = position - n * 8.0f;
            break;
        default:
            return;
    }
    StartMoving(goal, 0.0f, false);
}

// --- the target search ---

float Unit::ScoreTarget(const GameObject& target, float distanceSquared) const {
    // Without an armament description there is no priority table, so the target's cost alone gives
    // the weight.
    float priority = 1.0f;
    if (const ArmamentDesc* desc = Armament.GetDesc())
        priority = desc->GetTargetPriority(target.GetDesc().TargetType);
    // The weight is squared to match the squared distance, so the score follows weight over
    // distance. Cost 10 with priority 2 gives 20, and at distance 100 a score of 400 / 10000 =
    // 0.04. A target of twice the weight scores the same at twice the distance.
    const float weight = static_cast<float>(target.TargetCost) * priority;
    float score = weight * weight / distanceSquared;
    if (MicroAITarget.get() == &target) score *= kCurrentTargetBonus;
    return score;
}

// The line is traced as two legs over a raised middle point, so that low ground between the two
// ends does not block it. On a level line of 100 each leg starts as 50 and the middle rises by 50
// * 0.07 = 3.5; on a vertical line it does not rise.
bool Unit::HasLineOfFire(const math::vec3& eye, const math::vec3& point) const {
    math::vec3 middle = (eye + point) * 0.5f;
    const math::vec3 leg = middle - eye;
    // When eye and point coincide the length is near 0. The cosine is then taken as 1, which
    // avoids the division and gives no rise.
    const float length = leg.Length();
    // The cosine with the vertical: a steep line needs no rise over the ground between.
    const float cosine = length > math::EPSILON ? leg.y / length : 1.0f;
    middle.y += (1.0f - std::fabs(cosine)) * length * kLineOfFireRise;
    const map::VisibilityMap& visibility = map::GameMap::Instance().GetVisibilityMap();
    math::vec3 reached;
    // Both legs must be clear; a blocked first leg spares the second trace.
    return visibility.TraceLine(eye, middle, reached) == map::VisibilityMap::TraceClear &&
           visibility.TraceLine(middle, point, reached) == map::VisibilityMap::TraceClear;
}

// The three references carry the best choice in and out, and they change together or not at all.
// Enemies are counted in VisibleEnemyCount even when the unit may not fire.
void Unit::SearchZenithTargets(bool mayFire, GameObjectPtr& best, std::int32_t& bestGun,
                               float& bestScore) {
    const ArmamentDesc* desc = Armament.GetDesc();
    if (desc == nullptr || desc->GunDescs.empty()) return;
    // The first gun's radius bounds the search for the whole unit, though ChooseZenithGun may then
    // pick another gun.
    const float radius = desc->GunDescs.front().ZenithMaxRadius;
    const math::vec3 position = NextState().Transformation.GetPosition();
    const Player& owner = *GetPlayer();
    owner.ForEachZenithTargetNear(position, radius, [&](const GameObjectPtr& object) {
        if (!object || !IsSearchCandidate(*object, owner)) return;
        const float distanceSquared = (object->GetPosition() - position).LengthSquared();
        if (distanceSquared > radius * radius) return;
        // Counted before the fire test, since SearchAndAttack needs the number to unload
        // passengers even from a unit that cannot shoot.
        ++VisibleEnemyCount;
        if (!mayFire) return;
        const float score = ScoreTarget(*object, distanceSquared);
        // The negated form also turns away a score that is not a number, which a weight of 0 at
        // distance 0 would give. As the best score starts at 0, a target of no value cannot win.
        if (!(score > bestScore)) return;
        // A gun is sought only for a target that would take the lead. If none fits, the earlier
        // best stays.
        const std::int32_t gun = ChooseZenithGun(*object, BoundingCentreInWorld(*object), false);
        if (gun < 0) return;
        best = object;
        bestGun = gun;
        bestScore = score;
    });
}

void Unit::SearchGroundTargets(bool mayFire, GameObjectPtr& best, std::int32_t& bestGun,
                               float& bestScore) {
    const UnitDesc& desc = GetUnitDesc();
    const float experience = GetExperienceFactor(desc.FiringRangeIncCoef);
    // A free unit searches its full range; in any other state the behaviour narrows it. With an
    // alarm range of 100 and an experience factor of 1.2, an aggressive unit searches 120 when
    // free and 60 otherwise.
    const float busyFactor = MicroAIState == MAS_Free ? 1.0f : FactorsOf(MicroAIBehaviour).Range;
    const float range = desc.AlarmRange * experience * busyFactor;
    const math::vec3 position = NextState().Transformation.GetPosition();
    const math::vec3 eye = GetEyePosition();
    const math::mat4x4& transform = CurrentState().Transformation.GetMatrix();
    // Inverted once for all candidates: each one's aim is taken into the unit's frame.
    math::mat4x4 toOwner;
    math::mat4x4::FastInverse(toOwner, transform);
    const Player& owner = *GetPlayer();
    Armament::FireRangeTest test;
    // The guns are tested with the experience alone; the narrowing by behaviour applies only to
    // the search radius.
    test.RangeFactor = experience;
    // A unit that can turn may bring its gun to bear, so a target outside the gun's sector is
    // still allowed.
    test.SkipSectorTest = CanRotate();
    test.ReportRequiredRange = GetMoveAbility() == kMoveAbilityFree;
    // The lines of fire are traced once every candidate is scored, only as far as the choice
    // needs them.
    FireChoice<GroundCandidate> choice(gGroundCandidates, bestScore);
    // Only the enemies whose aims lie within the range pass the range test.
    owner.ForEachVisibleEnemyNear(position, range, true, [&](const GameObjectPtr& object) {
        if (!object || !IsSearchCandidate(*object, owner)) return;
        const math::vec3 aim = BoundingCentreInWorld(*object);
        // Both tests only skip; the cheap one runs first.
        const float distanceSquared = (aim - position).LengthSquared();
        if (distanceSquared > range * range) return;
        int zone = -1;
        math::vec3 hit;
        // The line from the eye to the aim must hit one of the object's parts; the zone and the
        // point of the hit are not used further.
        if (!object->HitTestParts(eye, aim, zone, hit)) return;
        // Counted before a gun is chosen or a line of fire traced, so the number includes enemies
        // the unit cannot shoot at now.
        ++VisibleEnemyCount;
        if (!mayFire) return;
        float score = ScoreTarget(*object, distanceSquared);
        const std::int32_t gun = Armament.ChooseGun(*object, math::TransformCoord(aim, toOwner),
                                                    ApproachRange, false, test);
        if (gun < 0) return;
        // Facing: a turret gun by where its muzzle points now, a hull gun by the unit's front.
        const math::vec2 toward = Normalize2D(math::vec2(aim.x - position.x, aim.z - position.z));
        math::vec3 facing;
        if (Armament.Guns[gun].AimingMode == 1)
            facing = math::TransformNormal(GetModel().GetLocatorPosition(GetGunFireLocator(gun)),
                                           transform);
        else
            facing = GetForwardDirection(CurrentUnitState());
        // Turning costs time, so the angle scales the score. With a level facing of length 1, a
        // target straight ahead keeps the full score, one at the side 0.6 of it and one behind
        // 0.2.
        score *= 0.4f * (toward.x * facing.x + toward.y * facing.z) + 0.6f;
        choice.Offer(score, GroundCandidate{object.get(), gun, aim});
    });
    const auto* chosen =
        choice.Choose([&](const GroundCandidate& c) { return HasLineOfFire(eye, c.Aim); });
    // With no clear line of fire the caller's values stay untouched, so its empty best still means
    // that nothing was found.
    if (chosen == nullptr) return;
    best = chosen->Value.Object;
    bestGun = chosen->Value.Gun;
    bestScore = chosen->Score;
}

void Unit::SearchAndAttack() {
    // Between searches the target and VisibleEnemyCount keep their last values, which
    // RearmMicroAITimers and ReactToAttack rely on.
    if ((GameObjectFlags & object_flags::kNaval) || CheckMicroAITimeout != 0) return;
    VisibleEnemyCount = 0;
    if ((GameObjectFlags & kContained) || (MovingFlags & moving_flags::kSwitching) ||
        (MicroAIFlags & (microai_flags::kNotReadyToFire | microai_flags::kUnloadingBoxes)))
        return;
    // A disabled assault carrier with passengers and waiting commands searches even when it may
    // not fire: it only needs to know whether an enemy is near.
    const bool unloadOnContact = (RuntimeFlags & runtime_flags::kAssault) &&
                                 !MicroAICommands.empty() && Passengers.GetCount() > 0 &&
                                 IsDisabled();
    const bool mayFire =
        CanFire() && FiringBehaviour == 2 && !(MicroAIFlags & microai_flags::kAutoFireOff);
    if (!unloadOnContact && !mayFire) return;
    NearbyAllyCount = map::GameMap::Instance().CountAlliedUnits(
        NextState().Transformation.GetPosition(), GetViewRange(), *this);
    GameObjectPtr best;
    std::int32_t bestGun = -1;
    float bestScore = 0.0f;
    if (AbilityFlags & ability_flags::kZenithFireGun)
        SearchZenithTargets(mayFire, best, bestGun, bestScore);
    // A zenith target takes precedence whatever the ground targets would score. When the unit may
    // not fire, best stays empty, so both searches run and both add to the count.
    if (!best) SearchGroundTargets(mayFire, best, bestGun, bestScore);
    // The test of best comes first, so the ammunition check never gets the gun index -1.
    if (best && HasAmmoForBurst(bestGun)) {
        MicroAITarget = best;
        StopGun(bestGun);
        // The point handed over is the box's origin in the target's own frame, not the world
        // position that the searches worked with.
        AimGunAt(best, best->GetBoundingBox().Origin, bestGun);
    } else {
        MicroAITarget.reset();
    }
    if (unloadOnContact && VisibleEnemyCount > 0) UnloadPassengersToAssault();
}

// Returns the index of the usable gun with the highest priority against the target, or -1. With
// anyPriority set, guns that are busy also qualify and a lower priority is enough.
std::int32_t Unit::ChooseZenithGun(const GameObject& target, const math::vec3& point,
                                   bool anyPriority) const {
    const ArmamentDesc* desc = Armament.GetDesc();
    if (desc == nullptr) return -1;
    const float distance = ToOwnerFrame(point, CurrentState().Transformation.GetMatrix()).Length();
    const int targetType = target.GetDesc().TargetType;
    std::int32_t best = -1;
    float bestScore = 0.0f;
    // The index is used in both lists, so the loop stops at the end of the shorter one.
    const std::int32_t count =
        std::min(Armament.GetGunCount(), static_cast<std::int32_t>(desc->GunDescs.size()));
    for (std::int32_t i = 0; i < count; ++i) {
        const Armament::Gun& gun = Armament.Guns[i];
        const GunDescriptor& gunDesc = desc->GunDescs[i];
        bool keeps = (gunDesc.CanFireDirect || gunDesc.CanFireBallistic) &&
                     !(gun.GunFlags & (Armament::GunOutOfAmmo | Armament::GunShortOfCrew));
        if (keeps && !anyPriority)
            keeps =
                gun.Current.State == Armament::GS_Idle || gun.Current.State == Armament::GS_Reverse;
        if (keeps) {
            const Armament::Turret* turret =
                gunDesc.TurretNumber >= 0 &&
                        gunDesc.TurretNumber < static_cast<std::int32_t>(Armament.Turrets.size())
                    ? &Armament.Turrets[gunDesc.TurretNumber]
                    : nullptr;
            // A gun with no turret, or with a locked one, can be aimed only by turning the whole
            // unit. Without anyPriority this is refused while another gun aim is under way.
            if (turret == nullptr || turret->Locked)
                keeps = CanRotate() && (anyPriority || !(FireFlags & fire_flags::kGunAiming));
        }
        keeps = keeps && CanGunReach(i, distance);
        const float score = keeps ? desc->GetGunPriority(targetType, i) : 0.0f;
        // The first gun takes the place even with a score of 0, and the limit below sorts it out.
        // On equal scores the lower index stays.
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    // The limit is strict: without anyPriority a best priority of 1.0 still gives -1, while 1.5
    // gives the gun. With anyPriority anything above 0 will do.
    return best >= 0 && bestScore > (anyPriority ? 0.0f : 1.0f) ? best : -1;
}

bool Unit::CanGunReach(std::int32_t gunIndex, float distance) const {
    const ArmamentDesc* desc = Armament.GetDesc();
    if (desc == nullptr || !desc->IsValidGunIndex(gunIndex)) return false;
    const GunDescriptor& gun = desc->GunDescs[gunIndex];
    const float factor = GetExperienceFactor(GetUnitDesc().FiringRangeIncCoef);
    // Experience stretches the maximum radii but not the dead zones: with a factor of 1.2 a radius
    // of 100 reaches 120, while a dead zone of 20 stays 20.
    if (gun.DirectDeadZone > distance + math::EPSILON) return false;
    if (gun.CanFireDirect && gun.DirectMaxRadius * factor > distance + math::EPSILON) return true;
    // For a ballistic gun this answer is final, so the exceptions below do not apply to it.
    if (gun.CanFireBallistic)
        return distance > gun.BallisticDeadZone + math::EPSILON &&
               gun.BallisticMaxRadius * factor > distance + math::EPSILON;
    // Reached by guns without ballistic fire whose direct fire is missing or falls short. Under
    // kPlayerFire a unit that can move passes at any distance beyond the dead zone, as do zenith
    // guns and those with DefaultFireType 3.
    return ((RuntimeFlags & runtime_flags::kPlayerFire) && CanMove()) || gun.CanFireZenith ||
           gun.DefaultFireType == 3;
}

} // namespace objects
