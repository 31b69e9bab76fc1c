// The house's damage: zones that break one by one, roofs that come down with any break, the
// collapse when too few zones stand, the share of each hit the garrison takes, and death.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/GameObjects/UnitTypes.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// Hits below this only shake the garrison.
constexpr float kHouseZoneHitMin = 100.0f;
// A zone keeps this much above the hit to stay standing.
constexpr float kHouseZoneMargin = 1.0f;
// At this share of its health the garrison leaves.
constexpr float kHouseLeaveShare = 0.1f;
// Crumbling looks: a base around which a random part of the spread is added.
constexpr float kHouseCrumbleFrame = 0.75f;
// The draw u in CrumbleZone runs from -1 to just under 1, so a frame's look lands between 0.5 and
// 1.0.
constexpr float kHouseCrumbleFrameSpread = 0.25f;
constexpr float kHouseCrumbleDebris = 0.6f;
// Around the base of 0.6 this keeps the drawn debris look between 0.5 and 0.7.
constexpr float kHouseCrumbleDebrisSpread = 0.1f;
constexpr const wchar_t* kHouseFirePositionPrefix = L"locator_fireposition_";

// Falls in a straight line from 1 at the blast's centre to 0 at its radius: a point 5 away in a
// radius of 20 gives 0.75. The clamp keeps points beyond the radius at 0 instead of a negative
// share.
float HouseCloseness(const math::vec3& point, const math::vec3& centre, float radius) {
    return std::clamp(1.0f - (centre - point).Length() / radius, 0.0f, 1.0f);
}

// k / 32767 for a draw k below 32767.
float HouseDrawShare() {
    return static_cast<float>(math::GetGameRandom().Next(32767)) / 32767.0f;
}

// The mark of the house's first break. A broken decal desc costs the mark, not the break: it
// is logged, and the cell's place stays counted as for every decal the map could not make.
void HousePlaceDeadDecal(const HouseDesc& desc, const Transformation& place,
                         const std::wstring& owner) {
    try {
        map::GameMap::Instance().AddDecal(desc.DeadDecal, place.GetPosition(),
                                          math::PI * desc.BoundingRadius, place.GetHeading());
    } catch (const std::exception&) {
        debug::Log(boost::wformat(L"Incorrect DecalDesc(%s) in %s!") % desc.DeadDecal % owner);
    }
}

} // namespace

// A hit passes through three stages: the garrison, the named zone, then the house's own health. A
// collapse in the second stage kills the house whatever health it has left, so the third is
// skipped.
void House::OnDirectHit(const GameObjectPtr& attacker, float damage, float, std::int32_t zone,
                        const math::vec3& point, float distance) {
    if (IsDyingOrDead()) return;
    const HouseDesc& desc = GetHouseDesc();
    const float dealt = CalcDirectDamage(damage, 0.0f, distance);
    // The garrison is hit before the threshold test, so weak fire still hurts it. With
    // DamageToInside at 0.2, a dealt 80 passes 16 inside and leaves zones and house health alone.
    HitGarrison(attacker, dealt * desc.DamageToInside);
    if (dealt < kHouseZoneHitMin) return;
    const boost::intrusive_ptr<Player>& owner = GetPlayer();
    if (owner && owner->AllianceId != 0) owner->SetEventPosition(point);
    if (!(GameObjectFlags & object_flags::kNoHealth)) {
        // A hit that names no zone of the house still shakes it as a whole.
        const bool known = zone >= 0 && static_cast<std::size_t>(zone) < Zones.size();
        // DamageZone returns true when the house has to collapse, not when the zone merely broke;
        // a broken zone alone lets the hit go on to the house's health.
        if (known && DamageZone(static_cast<std::size_t>(zone), dealt)) {
            Die(Remains::With);
            return;
        }
        AddDamageLook(desc.AshesPerHit);
    }
    TakeDamage(attacker, dealt);
}

// The zones met by one blast are worked through in turn, and each takes its own share by distance.
// The house's health is lowered once per zone hit, so a blast that touches three zones counts
// three times.
void House::OnSplashHit(const GameObjectPtr& attacker, float damage, float,
                        const std::vector<models::Model::DamageZoneHit>& zones,
                        const math::vec3& centre, float radius) {
    // The threshold is tested on the blast's full damage, before distance reduces it; OnDirectHit
    // tests the damage already dealt. A zone's share may therefore lie below the threshold and
    // still count.
    if (IsDyingOrDead() || (GameObjectFlags & object_flags::kNoHealth) || damage < kHouseZoneHitMin)
        return;
    const math::mat4x4& placement = CurrentState().Transformation.GetMatrix();
    if (zones.empty()) {
        // Without zone hits the origin of the bounding box, moved into the world, stands for the
        // whole house. This path lowers health only: no zone, garrison or ashes are touched.
        const math::vec3 middle = GetBoundingBox().Origin.Transformed(placement);
        TakeDamage(attacker,
                   CalcSplashDamage(damage, 0.0f, HouseCloseness(middle, centre, radius)));
        return;
    }
    const HouseDesc& desc = GetHouseDesc();
    for (const models::Model::DamageZoneHit& hit : zones) {
        // Hit points are in the house's own frame while the blast's centre is in the world, so the
        // point has to be transformed before the distance is taken.
        const float share = CalcSplashDamage(
            damage, 0.0f, HouseCloseness(hit.Point.Transformed(placement), centre, radius));
        const bool known = hit.Zone >= 0 && static_cast<std::size_t>(hit.Zone) < Zones.size();
        if (known && DamageZone(static_cast<std::size_t>(hit.Zone), share)) {
            Die(Remains::With);
            return;
        }
        TakeDamage(attacker, share);
        // A house the blast has killed takes no more of it: it dies once.
        if (IsDyingOrDead()) return;
        HitGarrison(attacker, share * desc.DamageToInside);
    }
    // Ashes are added once per blast, however many zones it met, and only if the house is still
    // standing.
    AddDamageLook(desc.AshesPerHit);
}

// Both hit handlers end here. The outcome depends on what is left: below 1 the house dies, at a
// tenth of the maximum or less the garrison leaves, above that nothing more happens.
void House::TakeDamage(const GameObjectPtr& attacker, float amount) {
    if (IsDyingOrDead()) return;
    DecreaseHealth(amount);
    if (Health < 1.0f) {
        if (attacker) {
            // The killer is handed to the house and its garrison before Die, because Die kills the
            // members first and their deaths need to know whom to credit.
            const boost::intrusive_ptr<Player>& killer = attacker->GetPlayer();
            SetKiller(killer);
            Garrison.ForEachMember([&killer](GameObject& member) { member.SetKiller(killer); });
        }
        Die(Remains::With);
        return;
    }
    // With a maximum of 2000 the soldiers start to leave at 200. Later hits come through here
    // again, so members who entered since are put out too.
    if (Health > kHouseLeaveShare * GetMaxHealth()) return;
    // A copy is walked because PutOutOfGarrison takes members out of the garrison during the loop.
    const std::vector<GameObjectPtr> members = Garrison.Members;
    for (const GameObjectPtr& member : members) {
        if (!member) continue;
        const Unit* unit = AsUnit(member.get());
        const bool aggressive =
            unit != nullptr && unit->MicroAIBehaviour == UnitTypes::MAIB_Agressive;
        // Aggressive units hold out to the end, except those with the repair supply type. Members
        // that are not units count as not aggressive and leave.
        if (aggressive && member->GetDesc().SupplyType != supply_types::kRepair) continue;
        PutOutOfGarrison(member, UnloadHealth::Intact);
    }
    UpdateGarrison();
}

void House::Die(Remains remains) {
    // The members die first: the house's own death deactivates them, which would take their
    // owner and killer before their losses and kills are counted. They stay in its lists.
    ReleasingMembers = true;
    Garrison.ForEachMember([remains](GameObject& member) { member.Die(remains); });
    // The copy holds its own reference to the stormers, so the loop stays valid even if a death
    // takes one out of AssaultGroup, as LetGoOfMember does.
    const std::vector<boost::intrusive_ptr<Unit>> assault = AssaultGroup;
    for (const boost::intrusive_ptr<Unit>& member : assault)
        member->Die(remains);
    ReleasingMembers = false;
    // The leaf's death leaves the remains when they are asked for.
    LeafBase::Die(remains);
}

// Splits the amount evenly, then scales each part by a fresh draw from 0 to just under 1. An
// amount of 90 on three members gives parts of 30, of which each member loses somewhere between
// nothing and almost 30.
void House::HitGarrison(const GameObjectPtr& attacker, float amount) {
    // An empty garrison has to return here, since the count is the divisor below.
    const std::int32_t count = Garrison.GetCount();
    if (count == 0) return;
    const float share = amount / static_cast<float>(count);
    // Fallen members are removed inside the loop, so it runs over a copy, from the last member to
    // the first. The share was fixed beforehand and does not grow for the others when one falls.
    const std::vector<GameObjectPtr> members = Garrison.Members;
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        const GameObjectPtr& member = *it;
        if (!member) continue;
        member->TakeDamage(attacker, share * HouseDrawShare());
        if (!member->IsDyingOrDead()) continue;
        Garrison.Remove(member.get());
        UnloadUnit(member, UnloadHealth::Damaged, UnloadSide::Beside, math::vec3::ZERO,
                   UnloadTarget::WalkAway);
    }
    UpdateGarrison();
}

// Takes the member off the list before he is placed outside. UpdateGarrison is left to the caller,
// so that several soldiers can leave before a single update.
void House::PutOutOfGarrison(const GameObjectPtr& member, UnloadHealth health) {
    Garrison.Remove(member.get());
    StepOutside(member, health);
}

// Serves garrison members and stormers alike, so it touches neither list; the callers take the
// soldier off his list first.
void House::StepOutside(const GameObjectPtr& soldier, UnloadHealth health) {
    if (Unit* unit = AsUnit(soldier.get()))
        unit->SetViewRangeFactor(GetHouseDesc().AdjustVisibilityRange, false);
    UnloadUnit(soldier, health, UnloadSide::Beside, math::vec3::ZERO, UnloadTarget::WalkAway);
}

// Lowers one zone and returns whether the house now collapses. A zone already broken or without a
// frame takes nothing and cannot set off a collapse.
bool House::DamageZone(std::size_t index, float amount) {
    ZoneState& zone = Zones[index];
    if (zone.Broken || zone.FrameGroup == -1) return false;
    // A zone of 150 hit for 100 keeps 50, but a hit of 149.5 leaves less than the margin and sets
    // it to 0. That exact zero is what the comparison below relies on.
    zone.Health = zone.Health > amount + kHouseZoneMargin ? zone.Health - amount : 0.0f;
    GetModel().SetGroupDamage(zone.FrameGroup, zone.DamageLook);
    if (zone.Health == 0.0f) {
        // BreakZone refuses basements and interiors, yet the roofs come down even when such a zone
        // reaches zero.
        BreakZone(index);
        BreakRoofZones();
    }
    return CheckCollapse();
}

// Basements, interiors and zones without a frame cannot break, so they stay in IntactZones and
// count as standing in CheckCollapse.
bool House::IsBreakable(const ZoneState& zone) const {
    return zone.Kind != HouseDesc::ZoneBasement && zone.Kind != HouseDesc::ZoneInterior &&
           zone.FrameGroup != -1;
}

// Can be called again for the same zone: a broken one returns at once, which BreakRoofZones and
// CrumbleZone depend on.
void House::BreakZone(std::size_t index) {
    ZoneState& zone = Zones[index];
    if (zone.Broken || !IsBreakable(zone)) return;
    const HouseDesc& desc = GetHouseDesc();
    const Transformation& current = CurrentState().Transformation;
    // The first break is recognised by the count still being full, so this test has to come before
    // the decrement.
    if (static_cast<std::size_t>(IntactZones) == desc.DamageZones.size() &&
        !desc.DeadDecal.empty()) {
        HousePlaceDeadDecal(desc, current, DescName);
    }
    --IntactZones;
    RemoveZoneFirePositions(index);

    Transformation place;
    place.Set(zone.Centre, math::vec3::UNIT_Y, 0.0f);
    SpawnZoneEffect(zone.Kind == HouseDesc::ZoneRoof ? desc.RoofBreakEffect : desc.WallBreakEffect,
                    place);

    ObjectModel& model = GetModel();
    model.SetDamageZoneState(zone.ModelZone, 0);
    model.SetGroupVisible(zone.FrameGroup, false);
    // The debris takes over the look the frame had gathered from earlier hits, so the rubble
    // matches the wall it replaces.
    if (zone.DebrisGroup != -1) {
        model.SetGroupDamage(zone.DebrisGroup, zone.DamageLook);
        model.SetGroupVisible(zone.DebrisGroup, true);
    }
    if (zone.DebrisLocator != -1 && model.IsValidLocator(zone.DebrisLocator)) {
        Transformation smoke;
        // The locator's transform is relative to the model; multiplying it by the house's
        // placement brings the smoke into the world.
        smoke.SetMatrix(
            math::Multiply(model.GetLocatorTransform(zone.DebrisLocator), current.GetMatrix()));
        SpawnZoneEffect(desc.SmokeHouseEffect, smoke);
    }
    zone.Broken = true;
}

void House::SpawnZoneEffect(const std::wstring& name, const Transformation& place) {
    try {
        const GameObjectPtr effect = CreateGameObject(name, place);
        effect->Activate();
        map::GameMap::Instance().AddObject(effect);
        // The effect starts out shown only if the house itself is shown at that moment.
        if (RenderFlags & render_flags::kShown) effect->RenderFlags |= render_flags::kShown;
    } catch (const std::exception&) {
        // The house breaks all the same.
        debug::Log(boost::wformat(L"Incorrect EffectDesc(%s) in %s!") % name % DescName);
    }
}

void House::CrumbleZone(std::size_t index) {
    const ZoneState& zone = Zones[index];
    // Maps a draw from 0 to 32766 onto -1 to just under 1.
    const float u = static_cast<float>(math::GetGameRandom().Next(32767)) * 2.0f / 32767.0f - 1.0f;
    ObjectModel& model = GetModel();
    if (zone.DebrisGroup != -1) {
        model.SetGroupDamage(zone.DebrisGroup, kHouseCrumbleDebris + kHouseCrumbleDebrisSpread * u);
    } else if (zone.FrameGroup != -1 &&
               (zone.Kind == HouseDesc::ZoneBasement || zone.Kind == HouseDesc::ZoneInterior)) {
        model.SetGroupDamage(zone.FrameGroup, kHouseCrumbleFrame + kHouseCrumbleFrameSpread * u);
    }
    BreakZone(index);
}

void House::BreakRoofZones() {
    for (std::size_t i = 0; i < Zones.size(); ++i) {
        if (Zones[i].Kind == HouseDesc::ZoneRoof) BreakZone(i);
    }
}

// Tells whether too few zones stand, and if so brings down the rest. It is also asked after hits
// that broke nothing.
bool House::CheckCollapse() {
    const auto count = static_cast<std::int32_t>(GetHouseDesc().DamageZones.size());
    // A house of one zone needs its own rule: the limit below would be 2, and it would collapse
    // while still intact.
    if (count == 1) return IntactZones == 0;
    // Integer division sets the limit: 8 zones give 8 / 4 + 2 = 4, so the house stands with four
    // and collapses at three. With 2 zones the limit is 2, and the first break is enough.
    if (IntactZones >= count / 4 + 2) return false;
    for (std::size_t i = 0; i < Zones.size(); ++i)
        CrumbleZone(i);
    return true;
}

void House::AddDamageLook(float amount) {
    ObjectModel& model = GetModel();
    for (ZoneState& zone : Zones) {
        if (zone.FrameGroup == -1) continue;
        // The look adds up over hits and stops at 1: 0.9 plus 0.2 gives 1. It is kept in the zone
        // because BreakZone passes it on to the debris.
        zone.DamageLook = std::min(zone.DamageLook + amount, 1.0f);
        model.SetGroupDamage(zone.FrameGroup, zone.DamageLook);
    }
}

void House::RemoveZoneFirePositions(std::size_t index) {
    const ObjectModel& model = GetModel();
    if (!model.HasModel()) return;
    // Only the start of the locator's name is compared, so one zone can own several positions:
    // zone "a" matches both "locator_fireposition_a1" and "locator_fireposition_a2".
    const std::wstring prefix = kHouseFirePositionPrefix + Zones[index].Name;
    const std::vector<models::Locator>& locators = model.GetModel()->Locators;
    for (std::size_t i = 0; i < locators.size(); ++i) {
        if (locators[i].Name.compare(0, prefix.size(), prefix) != 0) continue;
        // FiringPositions holds indexes into the model's locators. One already removed is simply
        // not found, so a repeated call does no harm.
        const auto found =
            std::find(FiringPositions.begin(), FiringPositions.end(), static_cast<std::int32_t>(i));
        if (found != FiringPositions.end()) FiringPositions.erase(found);
    }
}

// Brings the zone states and the count in line with a restored house. It does the bookkeeping of
// BreakZone without its decal, effects or model changes.
void House::MarkRestoredBreaks() {
    const ObjectModel& model = GetModel();
    for (std::size_t i = 0; i < Zones.size(); ++i) {
        ZoneState& zone = Zones[i];
        // Skipping zones already marked keeps IntactZones from being lowered twice for the same
        // break.
        if (zone.Broken || !IsBreakable(zone)) continue;
        // Roofs come down with their health; their hidden frames tell.
        const bool hidden = model.HasModel() && !model.IsGroupVisible(zone.FrameGroup);
        if (zone.Health != 0.0f && !hidden) continue;
        zone.Broken = true;
        --IntactZones;
        RemoveZoneFirePositions(i);
    }
}

} // namespace objects
