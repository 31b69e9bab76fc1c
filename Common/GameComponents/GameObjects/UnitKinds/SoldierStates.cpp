// What a soldier shows and how it holds itself: the action states with their animations, the
// postures with their rows, the per-tick life and the death sequence.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

namespace {

// The state names of the trace lines; state 4 has none and is never traced.
constexpr const wchar_t* kSoldierStateNames[] = {
    L"Move", L"MoveToIdle", L"Aim",  L"Fire",   L"",          L"Death",    L"FireSecondary",
    L"Mine", L"Crew",       L"Idle", L"Supply", L"Binocular", L"Binocular"};
// Must match the length of the name table above: SetActionState lets only states 0 to 12 through
// and indexes the table with them.
constexpr std::int32_t kSoldierStateCount = 13;
constexpr std::int32_t kSoldierSilentState = 4;

// Desc supply kinds whose soldiers show the supplying track.
constexpr std::int32_t kSoldierSupplyFuel = 1;
constexpr std::int32_t kSoldierSupplyAmmo = 3;
// A dead soldier plays its death after up to this many ticks less one.
constexpr std::int32_t kSoldierDeathDelaySpread = 10;

bool IsBinocularState(std::int32_t state) {
    return state == Soldier::SAS_Binocular || state == Soldier::SAS_AutoBinocular;
}

} // namespace

// Narrower than IsContained: it asks what kind of holder the soldier has, and is false without a
// holder.
bool Soldier::IsInBuilding() const {
    constexpr std::int32_t kBuildingCategory = 4;
    const GameObjectPtr& holder = GetHolder();
    return holder && holder->GetCategory() == kBuildingCategory;
}

bool Soldier::IsContained() const {
    return (GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger)) != 0;
}

// Only picks the track, mostly from the row of the present posture; SetActionState records the
// state. A posture change therefore shows only once the state is started again.
void Soldier::StartStateAnimation(std::int32_t state) {
    const SoldierDesc& desc = GetSoldierDesc();
    const std::int32_t posture = MovementPosture;
    switch (state) {
        case SAS_Move: {
            const int track = desc.MoveTracks[posture];
            SetAnimation(track);
            // Soldiers that start together do not step in time.
            GetModel().GetStateRef().StartTime -=
                math::RandomFloat() * GetModel().GetTrackTime(track);
            break;
        }
        case SAS_MoveToIdle:
            PlayAnimation(desc.MoveToIdleTracks[posture]);
            break;
        case SAS_Aim:
            PlayAnimation(desc.AimTracks[posture]);
            AimPending = 1;
            break;
        case SAS_Fire:
            PlayAnimation(desc.FireTracks[posture]);
            break;
        case SAS_Death:
            PlayAnimation(desc.DeathTracks[posture]);
            break;
        case SAS_FireSecondary:
            PlayAnimation(desc.SecondaryFireTracks[posture][0]);
            break;
        case SAS_Mine:
            // The mine tracks have two entries, not one per posture: 0 for walking and running, 1
            // for the others.
            PlayAnimation(desc.MineTracks[posture == MP_Walking || posture == MP_Running ? 0 : 1]);
            break;
        case SAS_Crew:
            // A pose outside the seat tracks leaves the present animation running, though the
            // state still becomes SAS_Crew.
            if (SeatPose >= 0 && SeatPose < SoldierDesc::kSeatTrackCount)
                SetAnimation(desc.SeatTracks[SeatPose]);
            break;
        case SAS_Idle:
            StartIdleAnimation();
            break;
        case SAS_Supply:
            if (desc.SupplyType == kSoldierSupplyFuel || desc.SupplyType == kSoldierSupplyAmmo)
                SetAnimation(desc.SupplyingTrack);
            break;
        case SAS_Binocular:
        case SAS_AutoBinocular:
            SetAnimation(desc.BinocularTracks[posture]);
            break;
        default:
            break;
    }
}

// Asking for the present state again does nothing, so callers may repeat it every tick without
// restarting the track. ForceActionState lifts that, and an unknown state is logged and changes
// nothing.
void Soldier::SetActionState(std::int32_t state) {
    if (!ForceActionState && state == ActionState) return;
    if (state < 0 || state >= kSoldierStateCount) {
        debug::Log(boost::wformat(L"Soldier::State(%i, \"%s\") : Unknown(%i)") % Id %
                   GetDisplayName() % state);
        return;
    }
    if (state != kSoldierSilentState && (GameObjectFlags & object_flags::kTrace))
        debug::Log(boost::wformat(L"Soldier::State(%i, \"%s\") : %s") % Id % GetDisplayName() %
                   kSoldierStateNames[state]);
    const std::int32_t old = ActionState;
    StartStateAnimation(state);
    ActionState = state;
    MarkStateChanged();
    // Only leaving the binoculars altogether recomputes the visibility position; going from one
    // binocular state to the other does not.
    if (IsBinocularState(old) && !IsBinocularState(state))
        UpdateVisibilityPosition(GetPosition(), GetHolder());
}

void Soldier::SetMovementPosture(std::int32_t posture) {
    if (posture == MovementPosture) return;
    if (posture < 0 || posture >= MP_Count) {
        debug::Log(boost::wformat(L"Soldier::MovementState(%i, \"%s\"): Unknown(%i)") % Id %
                   GetDisplayName() % posture);
        return;
    }
    // In water any valid request becomes running, so the comparison is repeated: a soldier already
    // running there must not go through the change again.
    if (IsInWater()) {
        posture = MP_Running;
        if (posture == MovementPosture) return;
    }
    if (GameObjectFlags & object_flags::kTrace)
        debug::Log(boost::wformat(L"Soldier::MovementState(%i, \"%s\"): %s") % Id %
                   GetDisplayName() % Postures[posture].Name);
    GetModel().SetDamageZoneState(CurrentZone, 0);
    const std::int32_t old = MovementPosture;
    MovementPosture = posture;
    ApplyPostureParameters();
    // The action stays the same but its track depends on the posture, so the next Live restarts it
    // from the new row.
    ForceActionState = 1;
    // FixPlacement lays only a crawling soldier along the slope, so the ground fit changes only on
    // going into or out of crawling.
    if (old == MP_Crawling || posture == MP_Crawling) {
        MarkTransformChanged();
        FixPlacementWithRender();
    } else {
        MarkStateChanged();
    }
}

void Soldier::ResetPostureTimer() {
    PostureTimer = GetSoldierDesc().MicroAIMinTimeout + math::GetGameRandom().Next(10);
}

// Movement overrides every action but supplying, so a soldier who turns towards what he repairs
// keeps his working track. On stopping, only SAS_Move falls back to idle; other actions stay.
void Soldier::UpdateActionAnimation() {
    if (!IsContained()) {
        const UnitState& next = NextUnitState();
        if ((next.CurrentSpeed != 0.0f || next.CurrentTurnSpeed != 0.0f) &&
            ActionState != SAS_Supply) {
            SetActionState(SAS_Move);
        } else if (ActionState == SAS_Move) {
            SetActionState(SAS_Idle);
        }
    }
    // The timer runs only while idle, also for contained soldiers. From 3 it is tested as 3, 2 and
    // 1, so the third tick starts the next idle animation.
    if (ActionState == SAS_Idle && IdleTimer-- <= 1) StartIdleAnimation();
}

void Soldier::Live(std::int32_t tick) {
    if (GameObjectFlags & object_flags::kDead) {
        ClearStateChanged();
        NextStateRef().Epoch = tick;
        if (ActionState != SAS_Death) {
            // Tested before it is lowered: a delay of 0 starts the death track on the first dead
            // tick, 9 on the tenth.
            if (DeathDelay-- <= 0) SetActionState(SAS_Death);
        } else if (IsAnimationDone()) {
            // The unit's death; the leaf adds the standing remains.
            LeafBase::Die(Remains::With);
        }
        return;
    }
    if (GameObjectFlags & object_flags::kDying) return;
    LeafBase::Live(tick);
    UpdateActionAnimation();
    // The flag is cleared only after the call, since SetActionState would otherwise return early
    // on the unchanged state.
    if (ForceActionState) {
        const std::int32_t state = ActionState;
        SetActionState(state);
        ForceActionState = 0;
    }
    CheckGrenadeAim();
    --PostureCooldown;
    // A timeout of 0 turns regeneration off. From 3, the third tick reloads the timer and adds one
    // round if there is room; the timer is reloaded even at full ammunition.
    if (RegenerateTimeOut > 0 && --RegenerateTimeOut == 0) {
        RegenerateTimeOut = GetUnitDesc().RegenerateTimeOut;
        if (GetAmmo1() < GetMaxAmmo1()) AddAmmo1(1);
    }
}

// With remains, this only prepares the death: Live then waits out the delay, plays the track and
// calls the unit's Die. Without remains, the unit's Die runs at once, even for a soldier already
// dead.
void Soldier::Die(Remains remains) {
    if (GameObjectFlags & object_flags::kTrace)
        debug::Log(boost::wformat(L"Soldier::Die(%i, \"%s\")") % Id % GetDisplayName());
    // The dead run no orders: the laying under way ends here.
    ReleaseMineLayingCell();
    if (remains == Remains::Without) {
        LeafBase::Die(remains);
        return;
    }
    // A second call must not draw a new delay or repeat the death sound while the sequence is
    // running.
    if (GameObjectFlags & object_flags::kDead) return;
    GetModel().SetDamageZoneState(CurrentZone, 0);
    DeathDelay = math::GetGameRandom().Next(kSoldierDeathDelaySpread);
    ResetOrders();
    CompleteDeath();
    PlaySound(GetDesc().Sounds.DeathSound, 1);
}

} // namespace objects
