/*
 * Sets a soldier up from his desc, keeps his posture-dependent values in step and carries him
 * through save records and archives. The posture is the shared key: MovementPosture picks the row
 * of factors, the damage zone, the fire origin and the idle and cure tracks. InitPostureZones
 * therefore has to run before ApplyPostureParameters, and the posture has to be set before either
 * the zones or an idle track are chosen from it. A new soldier takes these values from the desc; a
 * restored one takes them from his record, and falls back to the desc when he has none.
 * RestoreLinks then resolves the trench by its id.
 */
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include <algorithm>

#include <boost/format.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"

namespace objects {

namespace {

// Leaf ids the soldier tells apart.

// Desc supply kinds that give a soldier a service.
constexpr int kSoldierSupplyRepair = 2;
constexpr int kSoldierSupplyMedical = 4;

// A fresh idle animation comes after 300 ticks and up to 299 more.
constexpr int kSoldierIdleBase = 300;
constexpr int kSoldierIdleSpread = 300;
// ReinitializeFromDesc adds 0 to 9 to the desc's minimum timeout, so a minimum of 50 gives a first
// posture timer of 50 to 59.
constexpr int kSoldierPostureSpread = 10;

// The fire origin of a posture turns a quarter of a half turn about the Z axis.
constexpr float kSoldierFireOriginAngle = 3.1415927f / 4.0f;

// The two lowest bits of the model's save marks: a soldier switches its zones itself.
constexpr std::uint32_t kSoldierModelMarks =
    ObjectModel::FramesChanged | ObjectModel::DamageZonesChanged;

// The action state the record holds, with its animation where it stood.
void TakeSavedAction(Soldier& soldier, const SoldierSaveState& record) {
    // The field is written directly, because SetActionState would enter the state with its own
    // animation and lose the saved one.
    soldier.ActionState = record.SoldierActionState;
    ObjectModel& model = soldier.GetModel();
    // A negative track means that nothing was playing at the save, so the model only gets the
    // track played last, with no start time.
    if (record.AnimationTrack < 0) {
        model.SetAnimationTrack(record.LastPlayedTrack);
    } else {
        model.PlayAnimation(record.AnimationTrack, record.AnimationStart);
    }
    soldier.SetAnimationEndTick(record.AnimationEnd);
}

} // namespace

// An archive needs this form: Boost.Serialization default-constructs an object held by pointer
// before its load fills it.
Soldier::Soldier() : LeafBase(kCategory, kObjectFlags, 0) {}

Soldier::Soldier(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, 0) {}

// The trench link, the house and the mine go before the unit.
Soldier::~Soldier() {
    Trench.Clear();
    TargetHouse.reset();
    TargetMine.reset();
}

const SoldierDesc& Soldier::GetSoldierDesc() const {
    return static_cast<const SoldierDesc&>(GetDesc());
}

bool Soldier::CanServeAsCrew() const {
    return GetSoldierDesc().CanBeCrew;
}

// The holder decides, not the Trench link: the link is already set while he walks to a place he
// has reserved. The holder is tested for null first, as a soldier in the open has none.
bool Soldier::IsInTrench() const {
    const GameObjectPtr& holder = GetHolder();
    return holder && holder->GetLeafId() == descs::kTrenchLeaf;
}

// --- set-up ---

void Soldier::Initialize() {
    LeafBase::Initialize();
    InitFromDesc();
}

std::int32_t Soldier::GetRegenerationTime() const {
    return GetMaxAmmo1() > 0 ? GetUnitDesc().RegenerateTimeOut : 0;
}

// The order matters: the posture is set before StartIdleAnimation, which indexes the idle tracks
// by it, and the zones are found before ApplyPostureParameters switches one of them on.
void Soldier::InitFromDesc() {
    SetAnimationEndTick(-1);
    MovementPosture = MP_Running;
    StartIdleAnimation();
    RegenerateTimeOut = GetRegenerationTime();
    Experience = GetSoldierDesc().Experience;
    InitPostureZones();
    ApplyPostureParameters();
}

// The base binding runs first; the code after it only adds order and ability bits and takes none
// away. A desc that lays mines must name a desc of the mine leaf, or the binding throws.
void Soldier::ReinitializeFromDesc() {
    LeafBase::ReinitializeFromDesc();
    const SoldierDesc& desc = GetSoldierDesc();
    AvailableOrders |= SoldierOrderBits::kAlways;
    Type = desc.Type;
    if (CanLayMines()) {
        const std::wstring& mine = desc.SapperDesc.MineDescName;
        if (mine.empty()) throw COMMON_FAILURE(L"Empty MineDesc in %s") % GetDisplayName();
        bool isMine = false;
        // A desc that cannot be found counts as a wrong one, so a failed lookup and a desc of
        // another leaf both end in the same message naming the mine desc.
        try {
            isMine = objects::GetDesc(mine)->GetLeafId() == descs::kMineLeaf;
        } catch (const std::exception&) { isMine = false; }
        if (!isMine) throw COMMON_FAILURE(L"Incorrect MineDesc %s") % mine;
        AvailableOrders |= SoldierOrderBits::kLayMines;
        AbilityFlags |= kAbilityLayMines;
    }
    if (CanSearchMines()) {
        AvailableOrders |= SoldierOrderBits::kSearchMines;
        AbilityFlags |= kAbilitySearchMines;
    }
    if (desc.SupplyType == kSoldierSupplyRepair) AvailableOrders |= SoldierOrderBits::kRepair;
    if (desc.SupplyType == kSoldierSupplyMedical) AvailableOrders |= SoldierOrderBits::kHeal;
    // Stricter than CanSearchMines, which rules out only -1: a scan time of 0 grants the search
    // order but not this one.
    if (desc.SapperDesc.MineScanTime > 0) AvailableOrders |= SoldierOrderBits::kSapperWork;
    if (CanUseBinocular()) AvailableOrders |= SoldierOrderBits::kBinocular;
    PostureTimer = desc.MicroAIMinTimeout + math::GetGameRandom().Next(kSoldierPostureSpread);
    // Only a countdown at zero is started again; one still running keeps its remaining ticks.
    // Without first ammunition the result is 0 once more.
    if (RegenerateTimeOut == 0) RegenerateTimeOut = GetRegenerationTime();
}

void Soldier::ResetFromDesc(std::uint32_t mask) {
    LeafBase::ResetFromDesc(mask);
    constexpr std::uint32_t kResetExperience = 0x20;
    if (mask & kResetExperience) Experience = 0.0f;
    RegenerateTimeOut = GetRegenerationTime();
}

void Soldier::UpdateStatusFlags() {
    LeafBase::UpdateStatusFlags();
    EnabledOrders |= SoldierOrderBits::kAlways;
    // The ability bits are replaced by those in AvailableOrders, so one that is not available goes
    // off here, while all bits outside the mask stay as they were.
    EnabledOrders = (EnabledOrders & ~SoldierOrderBits::kFromAbilities) |
                    (AvailableOrders & SoldierOrderBits::kFromAbilities);
}

// --- abilities ---

bool Soldier::CanFire() const {
    return (AbilityFlags & ability_flags::kCanFire) != 0;
}

void Soldier::UpdateFireAbility() {
    if (Armament.IsReady()) {
        AbilityFlags |= ability_flags::kCanFire;
        // The fire bits are copied from AvailableOrders rather than simply set, so a soldier with
        // only some of the fire orders gets just those.
        EnabledOrders = (EnabledOrders & ~order_bits::kFireOrders) |
                        (AvailableOrders & order_bits::kFireOrders);
    } else {
        AbilityFlags &= ~ability_flags::kCanFire;
        EnabledOrders &= ~order_bits::kFireOrders;
    }
    // Without the mine-laying order the stock of second ammunition says nothing about mines, and
    // the order bit is left alone.
    if (!(AvailableOrders & SoldierOrderBits::kLayMines)) return;
    if (GetAmmo2() > 0)
        EnabledOrders |= SoldierOrderBits::kLayMines;
    else
        EnabledOrders &= ~SoldierOrderBits::kLayMines;
}

bool Soldier::CanLayMines() const {
    return GetSoldierDesc().SapperDesc.SetMineTime != -1;
}

bool Soldier::CanSearchMines() const {
    return GetSoldierDesc().SapperDesc.MineScanTime != -1;
}

bool Soldier::CanUseBinocular() const {
    const SoldierDesc& desc = GetSoldierDesc();
    return desc.BinocularDistance > 0.0f && desc.BinocularSector > 0.0f;
}

// --- postures ---

void Soldier::AddCrewExperience(float amount) {
    const float maximum = GetMaxExperience();
    // The gain is scaled by the share still missing. With a maximum of 100, an experience of 60
    // and an amount of 10 it is 40 * 10 / 100 = 4, giving 64. An amount of 150 would give 60 and
    // reach 120, which the cap brings back to 100.
    Experience = std::min(Experience + (maximum - Experience) * amount / maximum, maximum);
    UpdateViewFactor();
}

void Soldier::SetCrewExperienceLevel(float value) {
    Experience = std::min(value, GetMaxExperience());
}

void Soldier::InitPostureZones() {
    const SoldierDesc& desc = GetSoldierDesc();
    ObjectModel& model = GetModel();
    // Every posture is checked and filled, not just the current one, so a later change of posture
    // can rely on its zone and fire origin. All zones end switched off, and ApplyPostureParameters
    // has to follow to switch the current one on.
    for (int posture = 0; posture < MP_Count; ++posture) {
        const std::int32_t zone = desc.PostureDamageZones[posture];
        if (zone < 0)
            throw COMMON_FAILURE(L"Incorrect DamageZone(\"%s\") in %s") %
                Postures[posture].DamageZone % DescName;
        PostureZones[posture] = zone;
        math::mat4x4& origin = FireOrigins[posture];
        origin.RotationAxis(math::vec3(0.0f, 0.0f, 1.0f), kSoldierFireOriginAngle);
        // A zone number can be non-negative and still be absent from this model; the origin then
        // sits at the bounding centre instead of the zone box.
        origin.SetTranslation(model.IsValidDamageZone(zone) ? model.GetDamageZoneBox(zone).Origin
                                                            : GetBoundingCenter());
        model.SetDamageZoneState(zone, 0);
    }
}

// This switches the new zone on but not the old one off. A caller that changes the posture first
// clears CurrentZone, as ApplyBehaviourPosture does, or two zones would stay on.
void Soldier::ApplyPostureParameters() {
    const PostureRow& row = Postures[MovementPosture];
    CurrentZone = PostureZones[MovementPosture];
    GetModel().SetDamageZoneState(CurrentZone, 1);
    SetSpeedFactors(row.SpeedFactor, MovementPosture == MP_Crawling ? 0.1f : 1.0f);
    SplashFactor = row.SplashFactor;
    ViewFactor = row.ViewFactor;
    // Last, because the view range is multiplied by ViewFactor: called earlier, it would still use
    // the range of the previous posture.
    UpdateVisibilityPosition(GetPosition(), GetHolder());
}

float Soldier::GetViewRangeFactor() const {
    return LeafBase::GetViewRangeFactor() * ViewFactor;
}

void Soldier::StartIdleAnimation() {
    // Both draws come from the game's common generator, so adding or dropping one shifts the
    // numbers later callers get. The second is made only when the posture has idle tracks;
    // otherwise the model keeps its track.
    math::RandomGenerator& random = math::GetGameRandom();
    IdleTimer = kSoldierIdleBase + random.Next(kSoldierIdleSpread);
    const SoldierDesc& desc = GetSoldierDesc();
    const int count = desc.IdleTrackCounts[MovementPosture];
    if (count > 0) GetModel().SetTrack(desc.IdleTracks[MovementPosture][random.Next(count)]);
}

void Soldier::StartSupplyAnimation(std::int32_t kind) {
    const SoldierDesc& desc = GetSoldierDesc();
    // A kind outside the cases leaves the track at -1, yet the soldier still enters the Supply
    // state. The cure track depends on the posture, the other two do not.
    int track = -1;
    switch (kind) {
        case 1:
            track = desc.RefuelTrack;
            break;
        case 3:
            track = desc.SupplyingTrack;
            break;
        case 2:
        case 4:
        case 5:
            track = desc.CureTracks[MovementPosture];
            break;
        default:
            break;
    }
    GetModel().SetTrack(track);
    ActionState = SAS_Supply;
}

// Behaviours 1, 2 and 3 stand for crawling, sitting and running; another value changes nothing. In
// a trench, 2 sets the keep-low flag and 3 clears it, even when the posture itself stays the same.
void Soldier::ApplyBehaviourPosture() {
    std::int32_t posture = MovementPosture;
    switch (SoldierBehaviour) {
        case 1:
            posture = MP_Crawling;
            break;
        case 2:
            posture = MP_Sitting;
            if (IsInTrench()) MicroAIFlags |= kKeepLowInTrench;
            break;
        case 3:
            posture = MP_Running;
            if (IsInTrench()) MicroAIFlags &= ~kKeepLowInTrench;
            break;
        default:
            return;
    }
    if (posture == MovementPosture) return;
    // The old zone goes off while CurrentZone still names it; ApplyPostureParameters overwrites
    // that field.
    GetModel().SetDamageZoneState(CurrentZone, 0);
    MovementPosture = posture;
    ApplyPostureParameters();
}

// --- save records ---

void Soldier::FillSaveState() {
    // The marks are dropped before the base fills the record. The zone states need no storing,
    // since a restore rebuilds them from the saved posture.
    GetModel().SetMarks(GetModel().GetMarks() & ~kSoldierModelMarks);
    LeafBase::FillSaveState();
    auto* record = dynamic_cast<SoldierSaveState*>(GetSaveState());
    if (record == nullptr) return;
    const ObjectModel& model = GetModel();
    record->Experience = Experience;
    record->SoldierMovementState = MovementPosture;
    record->SoldierActionState = ActionState;
    record->AnimationTrack = model.GetAnimationTrack();
    record->AnimationStart = model.GetAnimationStart();
    // Kept only when no track plays, matching the archive, which stores either the start time or
    // this track.
    record->LastPlayedTrack = record->AnimationTrack < 0 ? model.GetLastPlayedTrack() : -1;
    record->AnimationEnd = GetAnimationEndTick();
    record->IdleTimer = IdleTimer;
}

void Soldier::RestoreFromSaveState() {
    LeafBase::RestoreFromSaveState();
    if (const auto* record = dynamic_cast<const SoldierSaveState*>(GetSaveState())) {
        Experience = record->Experience;
        // A posture outside the table is the running one.
        MovementPosture =
            record->SoldierMovementState >= 0 && record->SoldierMovementState < MP_Count
                ? record->SoldierMovementState
                : MP_Running;
        // The action comes back before the crew test below, which reads ActionState.
        TakeSavedAction(*this, *record);
        IdleTimer = record->IdleTimer;
        InitPostureZones();
        ApplyPostureParameters();
        // In the supply action outside any container and saved without his micro-AI part, he
        // was saved crew-marked: the crew member out with the goods. He is crew again, so that
        // a save keeps him as he was; a carrier that stored its link to him marks him fully.
        // One killed out there keeps the mark he died with, his death playing out.
        const bool outWithGoods =
            ActionState == SAS_Supply || (ActionState == SAS_Death && IsDyingOrDead());
        if (outWithGoods && !GetHolder() && !(record->UnitFlags & unit_save_flags::kMicroAI)) {
            GameObjectFlags |= object_flags::kCrew;
            MicroAIState = MAS_Crew;
        }
    } else {
        InitFromDesc();
        ApplyBehaviourPosture();
    }
    // The next state starts as a copy of the current one, so the two agree after either branch.
    static_cast<SoldierState&>(NextStateRef()) = LeafCurrentState();
}

void Soldier::RestoreLinks() {
    // Seated again by his holder's load, a soldier aboard took his seat's crew state; one who
    // was saved in another (an order he took aboard left him idle there) goes on in that one.
    const auto* record = dynamic_cast<const SoldierSaveState*>(GetSaveState());
    if (record != nullptr && GetHolder() && ActionState != record->SoldierActionState)
        TakeSavedAction(*this, *record);
    LeafBase::RestoreLinks();
    // An id of zero or less means no trench, so there is nothing to look up.
    if (Trench.TrenchId <= 0) return;
    const GameObjectPtr trench = managers::ObjectManager::Instance().GetObject(Trench.TrenchId);
    // A missing trench shows up as the null object, not a null pointer. The link is then emptied,
    // so he keeps no id that leads nowhere.
    if (trench == GetNullGameObject()) {
        Trench.Clear();
    } else {
        Trench.SetObject(trench);
    }
}

// --- archives ---

template <class Archive>
void SoldierState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitState",
                                       boost::serialization::base_object<UnitState>(*this));
}

template <class Archive>
void SoldierSaveState::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("UnitSave", boost::serialization::base_object<UnitSaveState>(*this));
    ar& make_nvp("Experience", Experience);
    ar& make_nvp("SoldierMovementState", SoldierMovementState);
    ar& make_nvp("SoldierActionState", SoldierActionState);
    // This has to stay ahead of the branch: on loading, the branch goes by the value just read,
    // and below it the choice would rest on the old one.
    ar& make_nvp("AnimationTrack", AnimationTrack);
    // Exactly one of the two, by the track just written or read.
    if (AnimationTrack >= 0) {
        ar& make_nvp("AnimationStart", AnimationStart);
    } else {
        ar& make_nvp("LastPlayedTrack", LastPlayedTrack);
    }
    ar& make_nvp("AnimationEnd", AnimationEnd);
    ar& make_nvp("IdleTimer", IdleTimer);
}

template <class Archive>
void Soldier::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << poly::LeafItem<LeafBase>(*this);
    ar << make_nvp("Experience", Experience);
    // Ticks in memory, seconds in the archive: save and load must convert in opposite directions
    // and keep the same names and order.
    const float seconds = units::TicksToSeconds(RegenerateTimeOut);
    ar << make_nvp("RegenerateTimeOut", seconds);
}

template <class Archive>
void Soldier::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> poly::LeafItem<LeafBase>(*this);
    ar >> make_nvp("Experience", Experience);
    float seconds = 0.0f;
    ar >> make_nvp("RegenerateTimeOut", seconds);
    RegenerateTimeOut = units::SecondsToTicks(seconds);
}

} // namespace objects

// The templates above are defined in a source file, so they are instantiated here for the
// archives; without this, other translation units would fail to link. Soldier has a save and load
// pair, hence its own macro.
HV3_INSTANTIATE_SERIALIZE(objects::SoldierState)
HV3_INSTANTIATE_SERIALIZE(objects::SoldierSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Soldier::LeafBase)
HV3_INSTANTIATE_SAVE_LOAD(objects::Soldier)
