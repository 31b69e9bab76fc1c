// A cannon's tick and death: the action state that follows its first gun, the death animation
// played to its end before the remains appear.
#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"

namespace objects {

namespace {

// The first gun's states the action state follows, with the action state each one sets.
struct CannonGunStep {
    std::int32_t GunState;
    std::int32_t ActionState;
};
constexpr CannonGunStep kCannonGunSteps[] = {
    {Armament::GS_Idle, CannonState::CAS_Idle},
    {Armament::GS_Aiming, CannonState::CAS_Aiming},
    {Armament::GS_Reverse, CannonState::CAS_Reverse},
    {Armament::GS_Ready, CannonState::CAS_Ready},
};

} // namespace

void Cannon::Live(std::int32_t tick) {
    if (GameObjectFlags & object_flags::kDead) {
        // The death animation runs on; its end brings the remains.
        ClearStateChanged();
        NextStateRef().Epoch = tick;
        if (IsAnimationDone()) LeafBase::Die(Remains::With);
        return;
    }
    if (GameObjectFlags & object_flags::kDying) return;
    GameObjectFlags &= ~object_flags::kLived;
    LeafBase::Live(tick);
    UpdateActionState();
}

void Cannon::UpdateActionState() {
    if (GetActionState() == CannonState::CAS_Dead || Armament.GetGunCount() == 0) return;
    const std::int32_t gunState = Armament.Guns.front().Next.State;
    for (const CannonGunStep& step : kCannonGunSteps) {
        if (step.GunState != gunState) continue;
        std::uint8_t& latch = ActionStateLatches[step.ActionState];
        if (latch) return;
        SetActionState(step.ActionState);
        latch = 1;
        // Turning back closes an aiming cycle; the reverse itself is shown once in a life.
        if (step.ActionState == CannonState::CAS_Reverse) {
            ActionStateLatches[CannonState::CAS_Idle] = 0;
            ActionStateLatches[CannonState::CAS_Aiming] = 0;
            ActionStateLatches[CannonState::CAS_Ready] = 0;
        }
        return;
    }
}

void Cannon::SetActionState(std::int32_t value) {
    if (value < CannonState::CAS_Idle || value > CannonState::CAS_Dead) return;
    if (value == CannonState::CAS_Dead) PlayAnimation(GetCannonDesc().DeadAnimation);
    static_cast<CannonState&>(NextStateRef()).ActionState = value;
    MarkStateChanged();
}

void Cannon::Die(Remains remains) {
    if (GameObjectFlags & object_flags::kTrace)
        debug::Log(boost::wformat(L"Cannon::Die(%i, \"%s\")") % Id % GetDisplayName());
    // The next state holds the death as soon as it begins: a second death in the same tick
    // must not report the loss again.
    if (GetActionState() == CannonState::CAS_Dead ||
        GetNextActionState() == CannonState::CAS_Dead) {
        debug::LogLine(L"Already dead!!!");
        return;
    }
    if (remains == Remains::Without) {
        LeafBase::Die(Remains::Without);
        return;
    }
    ResetOrders();
    const UnitDesc::DamageParts& parts = GetUnitDesc().Parts;
    if (parts.TurretGroup != -1 && parts.TurretDestroyedGroup != -1)
        GetModel().SwitchGroups(parts.TurretGroup, parts.TurretDestroyedGroup);
    SetActionState(CannonState::CAS_Dead);
    CompleteDeath();
}

} // namespace objects
