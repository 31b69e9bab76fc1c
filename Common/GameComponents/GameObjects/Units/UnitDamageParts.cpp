/*
 * Builds the table of a unit's damage parts and ties each part to a damage zone of the model, then
 * answers lookups and converts part damage to and from save records. Initialize clears the old
 * layout, makes one zone record per model zone, and passes each part through AddPart, which links
 * zone, armour, part list and lookup table. The handlers stored in a part are only values here;
 * nothing in this code calls them. Timers belong to kinds rather than parts, so TimerOfKind links
 * the two when saving and restoring. RestoreSaveStates finds parts by kind, so Initialize has to
 * run first.
 */
#include "Common/GameComponents/GameObjects/Units/UnitDamageParts.h"

#include <cmath>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"

namespace objects {

namespace {

// A part as the table of kinds gives it; the groups, the zone and its armour are the unit's.
DamagePart MakeDamagePart(DamagePartKind kind, float limit, int intactGroup, int destroyedGroup,
                          DamageHandler onDestroyed) {
    DamagePart part;
    part.Kind = kind;
    part.Limit = limit;
    // A new part starts out showing its intact group.
    part.IntactGroup = part.ShownGroup = intactGroup;
    part.DestroyedGroup = destroyedGroup;
    part.OnDestroyed = onDestroyed;
    return part;
}

} // namespace

UnitDamageParts::UnitDamageParts() {
    // Table has no default initializer, unlike the other members, so it is filled here before
    // Initialize has run.
    Table.fill(-1);
}

// Adds a part only if its zone exists on the model and the table has room; otherwise nothing
// changes. A desc zone of -1 therefore means the unit lacks that part. If two parts name the same
// zone, both stay in Parts, but the zone keeps the later part and its armour, so the order of
// calls in Initialize matters.
void UnitDamageParts::AddPart(const DamagePart& part, std::int32_t zone, float armour) {
    if (zone < 0 || zone >= static_cast<std::int32_t>(Zones.size()) ||
        Count >= static_cast<std::int32_t>(kMaxParts))
        return;
    const auto index = static_cast<std::int32_t>(Parts.size());
    Parts.push_back(part);
    // Parts and Count are cleared together and grow together, so the first part gets table entry 0
    // with index 0, the second entry 1 with index 1.
    Table[static_cast<std::size_t>(Count++)] = index;
    Zones[static_cast<std::size_t>(zone)].Part = index;
    Zones[static_cast<std::size_t>(zone)].Armour = armour;
    switch (part.Kind) {
        case DamagePartKind::LeftTrack:
            LeftTrackPart = index;
            break;
        case DamagePartKind::RightTrack:
            RightTrackPart = index;
            break;
        case DamagePartKind::Engine:
            EnginePart = index;
            break;
        case DamagePartKind::Chassis:
            ChassisPart = index;
            break;
        default:
            break;
    }
}

void UnitDamageParts::Initialize(const UnitDesc& desc, const ObjectModel& model,
                                 std::uint32_t objectFlags, int leafId) {
    Table.fill(-1);
    Count = 0;
    Parts.clear();
    Zones.clear();
    if (objectFlags & (object_flags::kNoHealth | object_flags::kSoldier)) return;

    // Each record's position equals its zone number, which AddPart relies on when it indexes Zones
    // directly. The records must exist before the first part is added, or every part would be
    // refused.
    for (int zone = 0; zone < model.GetDamageZoneCount(); ++zone)
        Zones.push_back({zone, desc.Armour.Default, -1});

    Timers.fill(0);
    LeftTrackPart = RightTrackPart = EnginePart = ChassisPart = -1;
    AshesValue = 0.0f;

    if (leafId == descs::kAirfieldLeaf) return;
    const float health = desc.Health;
    const UnitDesc::Armor& armour = desc.Armour;
    const UnitDesc::DamageParts& zones = desc.Parts;
    using Kind = DamagePartKind;
    using Handler = DamageHandler;

    if (leafId == descs::kCannonLeaf) {
        DamagePart gun = MakeDamagePart(Kind::Turret, health, zones.GunGroup,
                                        zones.GunDestroyedGroup, Handler::SwitchPartAnimation);
        gun.CrewFactor = 0.1f;
        gun.FirstInside = Handler::DamageCrewShare;
        AddPart(gun, zones.FrontZone, armour.Front);
        // A limit of 0 keeps this part from ever breaking; it exists to pass a share of hits on to
        // the crew.
        DamagePart crew = MakeDamagePart(Kind::CrewCompartment, 0.0f, -1, -1, Handler::None);
        crew.CrewFactor = 0.5f;
        crew.FirstInside = Handler::DamageCrewShare;
        AddPart(crew, zones.BackZone, armour.Front);
        return;
    }

    DamagePart hull = MakeDamagePart(Kind::Hull, health, zones.BodyGroup, zones.BodyDestroyedGroup,
                                     Handler::SwitchPartAnimation);
    hull.CrewFactor = 0.1f;
    hull.FirstInside = Handler::DamageCrew;
    AddPart(hull, zones.FrontZone, armour.Front);

    // The engine breaks at a fiftieth of the unit's health: with 500 health its limit is 10, while
    // the hull's is 500.
    DamagePart engine = MakeDamagePart(Kind::Engine, 0.02f * health, -1, -1, Handler::OnEngineFire);
    engine.SplashFactor = 0.1f;
    engine.ForwardFactor = 0.5f;
    engine.Forward = Handler::ForwardHitToHull;
    // A back zone takes precedence and brings the back armour; the engine zone with default armour
    // is the fallback.
    if (zones.BackZone != -1)
        AddPart(engine, zones.BackZone, armour.Back);
    else
        AddPart(engine, zones.EngineZone, armour.Default);

    auto track = [&](Kind kind, int zone, int group, int destroyed, int secondDestroyed,
                     Handler onDestroyed) {
        // A track needs an intact group and at least one of its two destroyed groups. The second
        // one only counts for this test: the part stores the first, which may be -1.
        if (group == -1 || (destroyed == -1 && secondDestroyed == -1)) return;
        DamagePart part = MakeDamagePart(kind, 0.1f * health, group, destroyed, onDestroyed);
        part.CrewFactor = 0.1f;
        part.SplashFactor = 0.1f;
        part.ForwardFactor = 0.5f;
        part.GeneralFactor = 0.0f;
        part.FirstInside = Handler::DamageCrew;
        part.Forward = Handler::ForwardHitToHull;
        AddPart(part, zone, armour.Side);
    };
    track(Kind::LeftTrack, zones.LeftZone, zones.LeftTrackGroup, zones.LeftTrackDestroyedGroup,
          zones.LeftTrackSecondDestroyedGroup, Handler::OnLeftTrackDestroyed);
    track(Kind::RightTrack, zones.RightZone, zones.RightTrackGroup, zones.RightTrackDestroyedGroup,
          zones.RightTrackSecondDestroyedGroup, Handler::OnRightTrackDestroyed);

    DamagePart turret = MakeDamagePart(Kind::Turret, health, zones.TurretGroup,
                                       zones.TurretDestroyedGroup, Handler::SwitchPartAnimation);
    turret.CrewFactor = 0.2f;
    turret.SplashFactor = 0.5f;
    turret.ForwardFactor = 0.5f;
    turret.GeneralFactor = 1.5f;
    turret.FirstInside = Handler::DamageCrew;
    turret.Forward = Handler::ForwardHitToHull;
    AddPart(turret, zones.TurretZone, armour.Turret);

    // The desc binds no groups of its own for the running gear.
    DamagePart chassis =
        MakeDamagePart(Kind::Chassis, 0.1f * health, -1, -1, Handler::OnImmobilized);
    chassis.CrewFactor = 0.1f;
    chassis.FirstInside = Handler::DamageCrew;
    AddPart(chassis, zones.ChassisZone, armour.Default);

    // Uses the same body groups and full-health limit as the hull, but with a crew factor of 2.0
    // against the hull's 0.1.
    DamagePart crew = MakeDamagePart(Kind::CrewCompartment, health, zones.BodyGroup,
                                     zones.BodyDestroyedGroup, Handler::SwitchPartAnimation);
    crew.CrewFactor = 2.0f;
    crew.FirstInside = Handler::DamageCrew;
    AddPart(crew, zones.CrewZone, armour.Default);

    // Never breaks, as its limit is 0, and acts through the second inside handler, on passengers
    // instead of crew.
    DamagePart cargo = MakeDamagePart(Kind::Cargo, 0.0f, -1, -1, Handler::None);
    cargo.PassengerFactor = 2.0f;
    cargo.SecondInside = Handler::DamagePassengers;
    AddPart(cargo, zones.CargoZone, armour.Default);
}

DamagePartKind UnitDamageParts::GetDamagePart(std::int32_t index, float& ratio) const {
    ratio = 0.0f;
    if (index < 0 || index >= Count) return DamagePartKind::None;
    const DamagePart& part =
        Parts[static_cast<std::size_t>(Table[static_cast<std::size_t>(index)])];
    // The test avoids dividing by 0 for unbreakable parts. The ratio is not clamped: damage 15 on
    // a limit of 10 gives 1.5.
    if (part.Limit > 0.0f) ratio = part.Damage / part.Limit;
    return part.Kind;
}

DamagePart* UnitDamageParts::GetPartAt(std::int32_t index) {
    if (index < 0 || index >= Count) return nullptr;
    // The pointer leads into the Parts vector, so it must not be kept across Initialize, which
    // clears and refills it.
    return &Parts[static_cast<std::size_t>(Table[static_cast<std::size_t>(index)])];
}

DamagePart* UnitDamageParts::FindPart(DamagePartKind kind) {
    for (DamagePart& part : Parts) {
        if (part.Kind == kind) return &part;
    }
    return nullptr;
}

UnitDamageParts::Timer UnitDamageParts::TimerOfKind(DamagePartKind kind) {
    switch (kind) {
        case DamagePartKind::LeftTrack:
            return LeftTrackTimer;
        case DamagePartKind::RightTrack:
            return RightTrackTimer;
        case DamagePartKind::Engine:
            return EngineFireTimer;
        case DamagePartKind::Chassis:
            return ImmobilizedTimer;
        default:
            // TimerCount is one past the last slot of Timers, so callers must check for it before
            // indexing.
            return TimerCount;
    }
}

std::vector<UnitSaveState::UnitDamagePartState> UnitDamageParts::FillSaveStates() const {
    std::vector<UnitSaveState::UnitDamagePartState> saved;
    for (const DamagePart& part : Parts) {
        // The absolute value keeps negative damage in the save as well; only values close to 0 are
        // dropped.
        if (std::fabs(part.Damage) <= math::EPSILON) continue;
        const Timer timer = TimerOfKind(part.Kind);
        saved.push_back({static_cast<std::int32_t>(part.Kind), part.Damage,
                         timer == TimerCount ? 0 : Timers[timer]});
    }
    return saved;
}

void UnitDamageParts::RestoreSaveStates(
    const std::vector<UnitSaveState::UnitDamagePartState>& saved) {
    for (const UnitSaveState::UnitDamagePartState& entry : saved) {
        const auto kind = static_cast<DamagePartKind>(entry.DamagePartId);
        DamagePart* part = FindPart(kind);
        if (part == nullptr) continue;
        part->Damage = entry.Damage;
        const Timer timer = TimerOfKind(kind);
        // A saved 0 leaves the running timer as it is instead of clearing it.
        if (entry.Timeout != 0 && timer != TimerCount) Timers[timer] = entry.Timeout;
    }
}

} // namespace objects
