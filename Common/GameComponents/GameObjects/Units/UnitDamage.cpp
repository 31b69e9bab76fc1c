// What happens to a unit when it is hit: the damage of its zones and parts, the health it loses
// and the experience it gives, the shares of a hit that reach crew, passengers and hull, the
// looks and effects of destroyed parts, their healing with time and repair.
#include "Common/GameComponents/GameObjects/Units/Unit.h"

#include <algorithm>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/DamageFormulas.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

using Voice = UnitDesc::AcknowledgeSound::Voice;

// Hits below this do nothing.
constexpr float kDamageMinHit = 1.0f;
// A hit from this much on burns the unit a little more and makes it speak.
constexpr float kDamageAshesHit = 15.0f;
// Ashes that hits alone leave; a destroyed unit shows at least the second.
constexpr float kDamageMaxHitAshes = 0.6f;
constexpr float kDamageMinDeathAshes = 0.7f;
// Shares of the full health at which a disabled unit's passengers, then its crew, get out.
constexpr float kDamagePassengersLeave = 0.3f;
// Of a full health of 200 the passengers leave at 60 or less and the crew at 20 or less.
constexpr float kDamageCrewLeaves = 0.1f;
// A share of a hit inside, per member: a random part of amount / health × this.
constexpr float kDamageInsideScale = 166.0f;
// The timers of destroyed parts, in ticks; the fire burns the health every so many ticks.
constexpr std::int32_t kDamageTrackTicks = 300;
constexpr std::int32_t kDamageChassisTicks = 100;
constexpr std::int32_t kDamageEngineTicks = 600;
constexpr std::int32_t kDamageFireInterval = 10;
constexpr float kDamageFireLoss = 1.0f;
// The kill bonus of experience: the victim's score over the attacker's, times this.
constexpr float kDamageKillBonus = 1000.0f;
// Passengers sent to assault land within this of the unit's dislocation on both axes.
constexpr float kDamageAssaultSpread = 10.0f;
constexpr std::int32_t kDamageAssaultOrderId = 12;

// With one of these set the unit has already lost its mobility; a further loss does not stop it or
// make it speak again.
constexpr std::uint32_t kDamageMobilityLost = runtime_flags::kLeftTrackDestroyed |
                                              runtime_flags::kRightTrackDestroyed |
                                              runtime_flags::kImmobilized;

// A part back to how it was built.
void ResetDamagePart(DamagePart& part) {
    // The shown group is reset with the damage, so a caller that switches model groups must read
    // ShownGroup first.
    part.ShownGroup = part.IntactGroup;
    part.Destroyed = false;
    part.Damage = 0.0f;
}

// The group's damage value: the ashes, or on destruction at least kDamageMinDeathAshes plus a
// random part of the rest.
float DrawBurntValue(float ashes) {
    // With ashes of 0.7 the random part is drawn from the remaining 0.3, which puts the value
    // between 0.7 and 1.
    return ashes + math::GetGameRandom().NextFloat(1.0f - ashes);
}

} // namespace

float Unit::CalcSplashDamage(float power, float armor, float closeness) const {
    return objects::CalcSplashDamage(UnitTarget, power, armor, closeness);
}

float Unit::CalcDirectDamage(float power, float armor, float distance) const {
    return objects::CalcDirectDamage(UnitTarget, power, armor, distance);
}

// --- hits ---

void Unit::OnDirectHit(const GameObjectPtr& attacker, float damage, float, std::int32_t zone,
                       const math::vec3&, float distance) {
    // This tests the hit before armour; TakeDamage tests again what is left after it, so a hit may
    // harm a part and still cost no health.
    if (IsDyingOrDead() || (GameObjectFlags & object_flags::kNoHealth) || damage < kDamageMinHit)
        return;
    const std::vector<DamageZoneArmour>& zones = PartDamage.Zones;
    // A unit without zone records takes no damage from direct hits.
    if (zones.empty()) return;
    // A hit on no known zone goes against the default armour and costs health only; no part is
    // harmed.
    if (zone < 0 || zone >= static_cast<std::int32_t>(zones.size())) {
        TakeDamage(attacker, CalcDirectDamage(damage, GetUnitDesc().Armour.Default, distance));
        return;
    }
    const DamageZoneArmour& hit = zones[static_cast<std::size_t>(zone)];
    const float amount = CalcDirectDamage(damage, hit.Armour, distance);
    // The part and the unit's health both take the full amount; it is not divided between them.
    // The part goes first, because TakeDamage may end the unit's life.
    if (hit.Part >= 0)
        PartHit(PartDamage.Parts[static_cast<std::size_t>(hit.Part)], attacker, amount, false);
    TakeDamage(attacker, amount);
}

void Unit::OnSplashHit(const GameObjectPtr& attacker, float damage, float,
                       const std::vector<models::Model::DamageZoneHit>& zones,
                       const math::vec3& centre, float radius) {
    if (IsDyingOrDead() || (GameObjectFlags & object_flags::kNoHealth) || damage < kDamageMinHit)
        return;
    const math::mat4x4& place = CurrentState().Transformation.GetMatrix();
    // Falls evenly from 1 at the centre to 0 at the radius and beyond: with radius 10 a point 4
    // away gives 0.6. The point comes in the model's frame and is carried into the world first.
    auto closeness = [&](const math::vec3& local) {
        return std::clamp(1.0f - (local.Transformed(place) - centre).Length() / radius, 0.0f, 1.0f);
    };
    float sum = 0.0f;
    // Without zones the splash counts as one hit at the origin of the bounding box, against the
    // default armour.
    if (zones.empty()) {
        sum = CalcSplashDamage(damage, GetUnitDesc().Armour.Default,
                               closeness(GetModel().GetBoundingBox().Origin));
    } else {
        const std::vector<DamageZoneArmour>& records = PartDamage.Zones;
        if (records.empty()) return;
        for (const models::Model::DamageZoneHit& zone : zones) {
            // A zone without a record is passed over, and the others still count.
            if (zone.Zone < 0 || zone.Zone >= static_cast<std::int32_t>(records.size())) continue;
            const DamageZoneArmour& hit = records[static_cast<std::size_t>(zone.Zone)];
            const float amount = CalcSplashDamage(damage, hit.Armour, closeness(zone.Point));
            if (hit.Part >= 0)
                PartHit(PartDamage.Parts[static_cast<std::size_t>(hit.Part)], attacker, amount,
                        true);
            // The zones are summed and taken as one hit, so that the smallest hit, the ashes and
            // the voice are judged by the whole splash. Three zones of 0.5 each make 1.5, which
            // counts, though each alone would not.
            sum += amount;
        }
    }
    TakeDamage(attacker, sum);
}

void Unit::TakeDamage(const GameObjectPtr& attacker, float amount) {
    // Asked again here because members are hit through this method directly, and because armour or
    // a part's destruction may have changed things since the first test.
    if (IsDyingOrDead() || (GameObjectFlags & object_flags::kNoHealth) || amount < kDamageMinHit)
        return;
    const UnitDesc& desc = GetUnitDesc();
    // An experienced crew softens the hit: with DamageDecCoef 0.2 and half the maximum experience
    // the factor is 0.9, and 50 becomes 45.
    amount *= 1.0f - desc.DamageDecCoef * GetCrewExperience() / GetMaxExperience();
    // The health falls before the experience is shared, since ShareExperience recognises a kill by
    // Health being below 1.
    ShareExperience(attacker, DecreaseHealth(amount));

    ObjectModel& model = GetModel();
    const int burnGroup = desc.AllGroup;
    // Less than one whole point of health is death, so a remainder such as 0.4 does not keep the
    // unit alive.
    if (Health < 1.0f) {
        const float burnt = DrawBurntValue(std::max(PartDamage.AshesValue, kDamageMinDeathAshes));
        if (burnGroup != -1) model.SetGroupDamage(burnGroup, burnt);
        if (attacker) {
            const boost::intrusive_ptr<Player>& killer = attacker->GetPlayer();
            SetKiller(killer);
            // Everyone aboard gets the same killer before Die runs, so that deaths that follow
            // from the unit's own are put down to the right player.
            auto mark = [&killer](GameObject& member) { member.SetKiller(killer); };
            Crew.ForEachMember(mark);
            Passengers.ForEachMember(mark);
        }
        Die(Remains::With);
        return;
    }

    // Worked out once, after the health has fallen and before anyone gets out.
    const bool disabled = IsOutside() && IsDisabled();
    // On an assault with orders still to follow, the passengers of a disabled unit go on to the
    // goal on foot. This comes before the check for small hits, so a light hit is enough to set it
    // off.
    if ((RuntimeFlags & runtime_flags::kAssault) && !MicroAICommands.empty() && disabled &&
        Passengers.GetCount() > 0)
        UnloadPassengersToAssault();
    if (amount < kDamageAshesHit) return;

    if (burnGroup != -1 && !IsInvulnerable()) {
        // With 0.5 so far and 0.2 per hit the value stops at 0.6. It is kept in PartDamage, from
        // which later hits and the final burning go on.
        PartDamage.AshesValue =
            std::min(PartDamage.AshesValue + desc.AshesPerHit, kDamageMaxHitAshes);
        model.SetGroupDamage(burnGroup, PartDamage.AshesValue);
    }
    if (!IsOutside()) return;
    // An aggressive unit keeps its people aboard however low its health is.
    if (disabled && MicroAIBehaviour != MAIB_Agressive) {
        if (Passengers.GetCount() > 0 && Health <= kDamagePassengersLeave * desc.Health)
            UnloadAllPassengers();
        if (Crew.GetCount() > 0 && Health <= kDamageCrewLeaves * desc.Health) {
            PlaySoundOrVoice(desc.Acknowledges.Get(Voice::CriticalDamage), true);
            UnloadAllCrew();
            // Returns so that the ordinary damage voice does not follow the critical one.
            // UnloadAllCrew has already led to OnCrewChanged, which may have abandoned the unit.
            return;
        }
    }
    PlaySoundOrVoice(desc.Acknowledges.Get(Voice::Damage), true);
}

void Unit::ShareExperience(const GameObjectPtr& attacker, float healthLost) {
    Unit* unit = AsUnit(attacker.get());
    if (unit == nullptr) return;
    // The health taken from the victim is earned as experience point for point; an attacker that
    // is not a unit earns nothing.
    unit->AddCrewExperience(healthLost);
    // An attacker of no score earns no bonus rather than an endless one.
    const std::int32_t attackerScore = unit->GetDesc().Score;
    // A victim of score 50 killed by an attacker of score 100 gives 50 × 1000 / 100 = 500, so a
    // weak unit gains more from a strong victim.
    if (Health < 1.0f && attackerScore > 0)
        unit->AddCrewExperience(static_cast<float>(GetDesc().Score) * kDamageKillBonus /
                                static_cast<float>(attackerScore));
}

void Unit::UnloadPassengersToAssault() {
    // A copy, because each member is removed from the list while it is walked.
    const std::vector<GameObjectPtr> members = Passengers.Members;
    math::RandomGenerator& random = math::GetGameRandom();
    const bool group = (MovingFlags & moving_flags::kGroupMove) != 0;
    for (const GameObjectPtr& member : members) {
        if (!member) continue;
        Passengers.Remove(member.get());
        UnloadUnit(member, UnloadHealth::Intact, UnloadSide::Beside, math::vec3::ZERO,
                   UnloadTarget::WalkAway);
        // The two offsets are drawn in separate statements to fix their order; as arguments of one
        // call the order would be up to the compiler, and the same random sequence could give
        // other places.
        const float dz = random.NextSignedFloat(kDamageAssaultSpread);
        const float dx = random.NextSignedFloat(kDamageAssaultSpread);
        const MovePayload payload{Dislocation + math::vec3(dx, 0.0f, dz), 0.0f};
        GameObjectCommandPtr order;
        if (group) {
            order =
                new GroupAssaultCommand(kDamageAssaultOrderId, payload, order_types::kUnitLogic);
        } else {
            order = new AssaultCommand(kDamageAssaultOrderId, payload, order_types::kUnitLogic);
        }
        // Each member gets an order of his own with his own landing point, added behind what he
        // already has to do.
        order->Add(*member, AddMode::Append);
    }
}

// --- parts ---

void Unit::PartHit(DamagePart& part, const GameObjectPtr& attacker, float amount, bool splash) {
    // An invulnerable unit's parts and the people behind them are spared together, since the
    // shares for the inside start from here.
    if (IsInvulnerable()) return;
    if (splash) amount *= part.SplashFactor;
    // A part without a limit cannot be destroyed but still passes its shares inside. Past the
    // limit the handler runs at each further hit, so the handlers themselves check Destroyed.
    if (part.Limit > 0.0f) {
        part.Damage += amount;
        if (part.Damage > part.Limit) RunDestroyedHandler(part);
    }
    const float inside = GetUnitDesc().DamageToInside;
    // The shares use the amount already reduced by SplashFactor. With DamageToInside 0.5 and
    // CrewFactor 0.4 a hit of 20 passes 4 on to the crew's handler.
    if (part.CrewFactor > 0.0f)
        RunInsideHandler(part.FirstInside, attacker, inside * amount * part.CrewFactor);
    if (part.PassengerFactor > 0.0f)
        RunInsideHandler(part.SecondInside, attacker, part.PassengerFactor * inside * amount);
    // Only direct hits are forwarded. ForwardHitToHull calls PartHit as a splash, so the chain
    // ends after one step even if the hull has a ForwardFactor of its own.
    if (!splash && part.ForwardFactor > 0.0f)
        RunInsideHandler(part.Forward, attacker, part.ForwardFactor * amount);
}

void Unit::RunDestroyedHandler(DamagePart& part) {
    switch (part.OnDestroyed) {
        case DamageHandler::SwitchPartAnimation:
            SwitchPartAnimation(part);
            break;
        case DamageHandler::OnLeftTrackDestroyed:
            OnLeftTrackDestroyed(part);
            break;
        case DamageHandler::OnRightTrackDestroyed:
            OnRightTrackDestroyed(part);
            break;
        case DamageHandler::OnEngineFire:
            OnEngineFire(part);
            break;
        case DamageHandler::OnImmobilized:
            OnImmobilized(part);
            break;
        default:
            break;
    }
}

// The handler named in the part decides who suffers, not the field it was read from; one that has
// no case here does nothing.
void Unit::RunInsideHandler(DamageHandler handler, const GameObjectPtr& attacker, float amount) {
    switch (handler) {
        case DamageHandler::DamageCrew:
            DamageCrew(attacker, amount);
            break;
        case DamageHandler::DamageCrewShare:
            DamageCrewShare(attacker, amount);
            break;
        case DamageHandler::DamagePassengers:
            DamagePassengers(attacker, amount);
            break;
        case DamageHandler::ForwardHitToHull:
            ForwardHitToHull(attacker, amount);
            break;
        default:
            break;
    }
}

void Unit::ForwardHitToHull(const GameObjectPtr& attacker, float amount) {
    const std::int32_t front = GetUnitDesc().Parts.FrontZone;
    const std::vector<DamageZoneArmour>& zones = PartDamage.Zones;
    if (front < 0 || front >= static_cast<std::int32_t>(zones.size())) return;
    // The hull is found as the part behind the front zone. A missing zone or part drops the
    // forwarded hit.
    const std::int32_t hull = zones[static_cast<std::size_t>(front)].Part;
    if (hull >= 0)
        PartHit(PartDamage.Parts[static_cast<std::size_t>(hull)], attacker, amount, true);
}

void Unit::DamageParts(float amount) {
    if (IsInvulnerable()) return;
    for (DamagePart& part : PartDamage.Parts) {
        // Parts that cannot be destroyed, or whose destruction has no handler, gather no general
        // wear.
        if (part.Limit <= 0.0f || part.OnDestroyed == DamageHandler::None) continue;
        part.Damage += part.GeneralFactor * amount;
        if (part.Damage > part.Limit) RunDestroyedHandler(part);
    }
}

// Health stops at the desc's full value, while the parts are given the whole amount even if little
// health was missing. The result says whether the unit is whole, which does not mean that its
// parts are.
bool Unit::Repair(float amount) {
    const float full = GetUnitDesc().Health;
    Health = std::min(Health + amount, full);
    GameObjectFlags |= object_flags::kValuesChanged;
    RepairParts(amount);
    return Health >= full;
}

void Unit::RepairParts(float amount) {
    std::vector<DamagePart>& parts = PartDamage.Parts;
    if (parts.empty()) return;
    // Divided by the number of parts, with or without a limit: 30 over 6 parts takes 5 off each.
    // The share of a part without a limit is lost. Destroyed stays set here; UpdateDamageEffects
    // clears it once the damage is within the limit.
    const float share = amount / static_cast<float>(parts.size());
    for (DamagePart& part : parts) {
        if (part.Limit > 0.0f) part.Damage = std::max(part.Damage - share, 0.0f);
    }
}

// --- shares of a hit inside ---

void Unit::DamageMembers(Cargo& cargo, const GameObjectPtr& attacker, float scale,
                         bool passengers) {
    math::RandomGenerator& random = math::GetGameRandom();
    // The copy lets the loop remove the dead from the cargo and keeps them alive until they have
    // been put out.
    const std::vector<GameObjectPtr> members = cargo.Members;
    // Those the hits kill are put out here.
    const bool releasing = ReleasingMembers;
    // The flag is set for the length of the loop and put back to its former value, not simply
    // cleared, so that a nested call does not end it for the outer one.
    ReleasingMembers = true;
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        const GameObjectPtr& member = *it;
        if (!member) continue;
        member->TakeDamage(attacker, random.NextFloat(scale));
        if (!member->IsDyingOrDead()) continue;
        // The dead leave the list before UnloadUnit puts them out, so that counts taken from then
        // on are right.
        cargo.Remove(member.get());
        UnloadUnit(member, UnloadHealth::Intact, UnloadSide::Beside, math::vec3::ZERO,
                   UnloadTarget::WalkAway);
        // A gun's crew riding along: the gun goes when its last man is gone.
        if (passengers && RemoveFromCannonCrew(*member) && CannonCrew.empty()) DetachChild();
    }
    ReleasingMembers = releasing;
}

void Unit::DamageCrew(const GameObjectPtr& attacker, float amount) {
    // Health is the divisor below, so it must be above 0.
    if (Crew.GetCount() == 0 || Health <= 0.0f) return;
    // The weaker the unit, the more gets through: an amount of 5 gives up to 8.3 per member at
    // health 100 and up to 83 at health 10.
    DamageMembers(Crew, attacker, amount / Health * kDamageInsideScale, false);
    // Called once after the loop, when the losses are known, because it may abandon the unit.
    OnCrewChanged();
}

void Unit::DamageCrewShare(const GameObjectPtr& attacker, float amount) {
    const std::int32_t count = Crew.GetCount();
    if (count == 0) return;
    // Depends on the number of men and not on the unit's health: an amount of 0.2 with four aboard
    // gives each a random part of at most 5.
    DamageMembers(Crew, attacker, amount * 100.0f / static_cast<float>(count), false);
    OnCrewChanged();
}

void Unit::DamagePassengers(const GameObjectPtr& attacker, float amount) {
    if (Passengers.GetCount() == 0 || Health <= 0.0f) return;
    DamageMembers(Passengers, attacker, amount / Health * kDamageInsideScale, true);
    // The order to unload goes with the last passenger, as in LetGoOfMember.
    if (Passengers.GetCount() == 0) EnabledOrders &= ~order_bits::kUnload;
}

// --- destroyed parts ---

void Unit::SwitchPartAnimation(DamagePart& part) {
    // The handler runs again at each hit past the limit; without this the groups would be switched
    // once more.
    if (part.Destroyed) return;
    const std::int32_t shown = part.ShownGroup;
    part.ShownGroup = part.DestroyedGroup;
    part.Destroyed = true;
    // The shown group was saved above, before ShownGroup was overwritten. The model is switched
    // only if both groups exist; the part counts as destroyed either way.
    if (shown != -1 && part.DestroyedGroup != -1)
        GetModel().SwitchGroups(shown, part.DestroyedGroup);
}

void Unit::OnLeftTrackDestroyed(DamagePart& part) {
    const UnitDesc::DamageParts& groups = GetUnitDesc().Parts;
    OnTrackDestroyed(part, UnitDamageParts::LeftTrackTimer, groups.LeftTrackDestroyedGroup,
                     groups.LeftTrackSecondDestroyedGroup, runtime_flags::kLeftTrackDestroyed);
}

void Unit::OnRightTrackDestroyed(DamagePart& part) {
    const UnitDesc::DamageParts& groups = GetUnitDesc().Parts;
    OnTrackDestroyed(part, UnitDamageParts::RightTrackTimer, groups.RightTrackDestroyedGroup,
                     groups.RightTrackSecondDestroyedGroup, runtime_flags::kRightTrackDestroyed);
}

void Unit::OnTrackDestroyed(DamagePart& part, std::int32_t timer, std::int32_t destroyed,
                            std::int32_t secondDestroyed, std::uint32_t flag) {
    // Must be read before the flag is set below, or no loss would count as the first.
    const bool first = !(RuntimeFlags & kDamageMobilityLost);
    std::int32_t& ticks = PartDamage.Timers[static_cast<std::size_t>(timer)];
    // A timer that is already running is not started anew, so further hits do not delay the
    // healing.
    if (ticks == 0) ticks = kDamageTrackTicks;
    if (!part.Destroyed) {
        std::int32_t broken = destroyed;
        // If the model has two broken looks, one of them is drawn at random; if it has one, that
        // one is taken, and with none broken stays -1.
        if (destroyed != -1 && secondDestroyed != -1) {
            if (math::GetGameRandom().Next(2) == 1) broken = secondDestroyed;
        } else if (destroyed == -1) {
            broken = secondDestroyed;
        }
        if (part.IntactGroup != -1 && broken != -1)
            GetModel().SwitchGroups(part.IntactGroup, broken);
        // Remembered so that healing switches back from the very look that was drawn.
        part.ShownGroup = broken;
        part.Destroyed = true;
        RuntimeFlags |= flag;
    }
    OnMobilityLost(first);
}

void Unit::OnImmobilized(DamagePart& part) {
    const bool first = !(RuntimeFlags & kDamageMobilityLost);
    std::int32_t& ticks = PartDamage.Timers[UnitDamageParts::ImmobilizedTimer];
    if (ticks == 0) ticks = kDamageChassisTicks;
    if (!part.Destroyed) {
        // A broken chassis has no look of its own, so the body group stays recorded as shown and
        // no group is switched.
        part.ShownGroup = GetDesc().BodyGroup;
        part.Destroyed = true;
        RuntimeFlags |= runtime_flags::kImmobilized;
    }
    OnMobilityLost(first);
}

// The counter only counts: whether the unit stops and says so depends on whether it could
// still move before, so that a unit whose tracks healed stops again when it loses them anew.
void Unit::OnMobilityLost(bool first) {
    // Counted at each hit on a destroyed track or chassis, even when the unit was already
    // standing.
    ++TrackHitCount;
    if (!first) return;
    StopMoving();
    // Comes after the callers have set their flag, so that the ability is worked out from the new
    // damage.
    UpdateMoveAbility();
    PlaySoundOrVoice(GetUnitDesc().Acknowledges.Get(Voice::Immobilized), true);
    if (IsOutside() && IsDisabled() && Passengers.GetCount() > 0 &&
        MicroAIBehaviour != MAIB_Agressive)
        UnloadAllPassengers();
}

void Unit::OnEngineFire(DamagePart& part) {
    // Unlike the track timers this one starts again at each hit, so new hits on the engine prolong
    // the fire.
    PartDamage.Timers[UnitDamageParts::EngineFireTimer] = kDamageEngineTicks;
    if (part.Destroyed) return;
    RuntimeFlags |= runtime_flags::kEngineOnFire;
    part.ShownGroup = part.DestroyedGroup;
    part.Destroyed = true;
    PlaySoundOrVoice(GetUnitDesc().Acknowledges.Get(Voice::EngineHit), true);
}

// --- per tick and on activation ---

void Unit::SpawnEngineFire() {
    const UnitDesc& desc = GetUnitDesc();
    if (desc.EngineEffectDesc.empty()) return;
    try {
        Transformation place = CurrentState().Transformation;
        const int locator = desc.Parts.EngineLocator;
        // With a valid engine locator the effect is placed there, otherwise at the unit's own
        // place.
        if (GetModel().HasModel() && GetModel().IsValidLocator(locator))
            place.MoveTo(GetModel().GetLocatorPosition(locator).Transformed(place.GetMatrix()));
        const GameObjectPtr effect = CreateGameObject(desc.EngineEffectDesc, place);
        effect->Activate();
        map::GameMap::Instance().AddObject(effect);
        // The effect takes over the unit's shown bit, so that a fire on a unit that is not shown
        // stays unseen as well.
        effect->RenderFlags =
            (effect->RenderFlags & ~render_flags::kShown) | (RenderFlags & render_flags::kShown);
    } catch (const std::exception&) {
        // A wrong effect desc costs only the flames: it is logged, and the damage by fire goes on.
        debug::Log(boost::wformat(L"Incorrect EffectDesc(%s) in %s!") % desc.EngineEffectDesc %
                   DescName);
    }
}

void Unit::UpdateDamageEffects() {
    const UnitDesc& desc = GetUnitDesc();
    UnitDamageParts& damage = PartDamage;
    // Gives null for an index out of range, which stands for a unit without that part.
    auto partAt = [&damage](std::int32_t index) -> DamagePart* {
        if (index < 0 || index >= static_cast<std::int32_t>(damage.Parts.size())) return nullptr;
        return &damage.Parts[static_cast<std::size_t>(index)];
    };
    // A missing part does not count as repaired, so without one only the timer ends the damage.
    auto withinLimit = [](const DamagePart* part) {
        return part != nullptr && part->Damage <= part->Limit;
    };

    if (RuntimeFlags & runtime_flags::kEngineOnFire) {
        std::int32_t& ticks = damage.Timers[UnitDamageParts::EngineFireTimer];
        // Tested before the timer goes down. From 600 it hits at 600, 590 and so on to 10, which
        // makes 60 flames and 60 points of health if nothing puts the fire out.
        if (ticks % kDamageFireInterval == 0) {
            SpawnEngineFire();
            if (!IsDyingOrDead() && !(GameObjectFlags & object_flags::kNoHealth)) {
                DecreaseHealth(kDamageFireLoss);
                // The fire can kill by the same threshold as a hit, but it names no killer.
                if (Health < 1.0f) {
                    const int burnGroup = desc.AllGroup;
                    if (burnGroup != -1)
                        GetModel().SetGroupDamage(burnGroup, DrawBurntValue(damage.AshesValue));
                    Die(Remains::With);
                }
            }
        }
        DamagePart* engine = partAt(damage.EnginePart);
        // The decrement stands first so that it happens on each pass. The fire ends when its time
        // is up or when repair has brought the engine within its limit.
        if (--ticks <= 0 || withinLimit(engine)) {
            if (engine != nullptr) ResetDamagePart(*engine);
            RuntimeFlags &= ~runtime_flags::kEngineOnFire;
            ticks = 0;
        }
    }

    // Nobody aboard to mend what broke.
    if (desc.Crew > 0 && Crew.GetCount() == 0 && !UnloadedCrew) return;

    auto heal = [&](std::uint32_t flag, std::int32_t timer, std::int32_t index, std::int32_t intact,
                    std::int32_t destroyed, std::int32_t secondDestroyed) {
        if (!(RuntimeFlags & flag)) return;
        std::int32_t& ticks = damage.Timers[static_cast<std::size_t>(timer)];
        DamagePart* part = partAt(index);
        // The timer runs down on each pass; the part heals when it reaches 0, or sooner if its
        // damage is within the limit.
        if (--ticks > 0 && !withinLimit(part)) return;
        if (part != nullptr) {
            // Of two broken looks the one not shown is hidden here, and the switch below takes
            // care of the other, so that neither remains beside the intact track.
            if (destroyed != -1 && secondDestroyed != -1)
                GetModel().SetGroupVisible(
                    part->ShownGroup == destroyed ? secondDestroyed : destroyed, false);
            if (part->ShownGroup != -1 && intact != -1)
                GetModel().SwitchGroups(part->ShownGroup, intact);
            // Only after the switch, because it overwrites ShownGroup.
            ResetDamagePart(*part);
        }
        RuntimeFlags &= ~flag;
        // The flag is cleared first; otherwise the unit would still be judged unable to move.
        UpdateMoveAbility();
        ticks = 0;
    };
    const UnitDesc::DamageParts& groups = desc.Parts;
    heal(runtime_flags::kLeftTrackDestroyed, UnitDamageParts::LeftTrackTimer, damage.LeftTrackPart,
         groups.LeftTrackGroup, groups.LeftTrackDestroyedGroup,
         groups.LeftTrackSecondDestroyedGroup);
    heal(runtime_flags::kRightTrackDestroyed, UnitDamageParts::RightTrackTimer,
         damage.RightTrackPart, groups.RightTrackGroup, groups.RightTrackDestroyedGroup,
         groups.RightTrackSecondDestroyedGroup);
    // The chassis has no groups to switch, and with -1 for all three only the damage, the flag and
    // the timer are reset.
    heal(runtime_flags::kImmobilized, UnitDamageParts::ImmobilizedTimer, damage.ChassisPart, -1, -1,
         -1);

    // Hull and turret have no timer: they return to their intact look only when repair has brought
    // the damage within the limit.
    for (DamagePart& part : damage.Parts) {
        if (part.Kind != DamagePartKind::Hull && part.Kind != DamagePartKind::Turret) continue;
        if (!part.Destroyed || part.Damage > part.Limit) continue;
        if (part.DestroyedGroup != -1 && part.IntactGroup != -1)
            GetModel().SwitchGroups(part.DestroyedGroup, part.IntactGroup);
        ResetDamagePart(part);
    }
}

void Unit::UpdateDamageParts() {
    // A fire restored from a save record burns on for the ticks it had left.
    std::int32_t& fire = PartDamage.Timers[UnitDamageParts::EngineFireTimer];
    // Saved because the engine's handler run in the loop sets the timer to its full length.
    const std::int32_t restoredFire = fire;
    for (DamagePart& part : PartDamage.Parts) {
        // An intact group that is not visible marks a part as destroyed even if its damage does
        // not say so.
        const bool hidden = part.IntactGroup != -1 && !GetModel().IsGroupVisible(part.IntactGroup);
        if (!hidden && part.Damage <= part.Limit) continue;
        if (part.Limit <= 0.0f) continue;
        // Cleared so that the handler goes through all its steps, which it skips for a part
        // already destroyed.
        part.Destroyed = false;
        // Raised above the limit, or UpdateDamageEffects would take the part for repaired and heal
        // it at once: with limit 40 and damage 12 it becomes 41.
        part.Damage = std::max(part.Damage, part.Limit + 1.0f);
        RunDestroyedHandler(part);
    }
    // A fire with 250 ticks left goes on from 250 and not from 600; where none was saved the full
    // time set by the handler stays.
    if (restoredFire != 0 && (RuntimeFlags & runtime_flags::kEngineOnFire)) fire = restoredFire;
}

} // namespace objects
