// An observer's binoculars: watching where it was told to look, and taking them up on its own
// while its friends are around and no enemy is.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameRandom.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"

namespace objects {

namespace {

using BinocularVoice = UnitDesc::AcknowledgeSound::Voice;
using BinocularOrderState = GameObjectCommand::State;

} // namespace

void Soldier::StartWatching(std::int32_t state, const math::vec3& point) {
    SetActionState(state);
    UpdateVisibilityPosition(point, GetHolder());
}

void Soldier::ExecuteBinocularView(GameObjectCommand& command, const math::vec3& point) {
    if (command.GetState() == BinocularOrderState::New) {
        if (!StartSapperOrder(command, SoldierOrderBits::kBinocular)) return;
        if (command.GetOrderType() == order_types::kInterface)
            PlayVoice(GetUnitDesc().Acknowledges.Get(BinocularVoice::CommandAccepted));
        if (IsInBuilding()) {
            // From a window the soldier looks out at once.
            StartWatching(SAS_Binocular, GetPosition());
            FinishCommandOk(command);
            return;
        }
        // From a seat aboard he cannot turn to look out.
        if (EndOrderWhereHeSits(command, true)) return;
        MicroAIFlags &= ~microai_flags::kTurnResults;
        TurnTo(point, true);
        return;
    }
    if (!IsOrderActive(command)) return;
    if (command.GetState() == BinocularOrderState::Interrupted ||
        (MicroAIFlags & microai_flags::kTurnFailed) || IsContained()) {
        NotifyMovingCallback();
        MicroAIFlags &= ~microai_flags::kTurnResults;
        FinishCommandOk(command);
        return;
    }
    if (!(MicroAIFlags & microai_flags::kTurnDone)) return;
    MicroAIFlags &= ~microai_flags::kTurnResults;
    StartWatching(SAS_Binocular, GetPosition());
    FinishCommandOk(command);
}

void Soldier::RecruitCrew() {
    if (CheckGroupMAITimeout != 0 || !CanUseBinocular()) return;
    if (ActionState == SAS_Binocular) {
        if (MicroAIBehaviour != MAIB_Agressive && HouseFriends == 0) SetActionState(SAS_Idle);
        return;
    }
    if (ActionState == SAS_AutoBinocular) {
        SetActionState(SAS_Idle);
        return;
    }
    const bool noTarget = !MicroAITarget || MicroAITarget->Id == 0;
    if (!noTarget || HouseFriends == 0 || HouseEnemies != 0 || !MicroAICommands.empty() ||
        (MicroAIState != MAS_Free && !IsInBuilding()))
        return;
    if (IsInBuilding()) {
        // At a window the soldier looks out any way.
        Transformation& next = NextStateRef().Transformation;
        next.SetAngle(RandomSignedFloat(math::PI));
        MarkTransformChanged();
    }
    StartWatching(SAS_AutoBinocular, NextState().Transformation.GetPosition());
}

} // namespace objects
