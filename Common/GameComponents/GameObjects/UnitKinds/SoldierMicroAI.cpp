// The soldier's own decisions: its posture by order, behaviour and the fighters around it, its
// reaction to being hit, the fire animations the gun logic asks for, and the orders it
// answers differently from other units.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include "Common/GameComponents/GameObjects/Descs/CargoDescription.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

constexpr std::int32_t kMicroWaterTerrain = 9;

// How a posture rule reads the enemies e and friends f counted around the soldier.
enum class PostureRule {
    Running,
    Sitting,
    Crawling,
    CautiousMove,   // e = 0: Running; e < f: Sitting; else Crawling
    FriendsAround,  // e >= 3 and |e - f| <= 1: Sitting; e > f: Crawling; else Running
    Outnumbered,    // e > f: Sitting; else Running
    CautiousAttack, // e > f: Crawling; e >= 3 and |e - f| <= 1: Sitting; else Running
    RunWhileClear,  // e = 0: Running; else Crawling
    SitWhileClear   // e = 0: Sitting; else Crawling
};

// The posture decision: the rules of an order group by the micro-AI behaviour (Agressive,
// Normal, Cautious, any other), and the order ids of each group.
constexpr PostureRule kPostureGroupRules[][4] = {
    // ids 11-14, 21, 36, 41 (moving and boarding)
    {PostureRule::Running, PostureRule::Running, PostureRule::CautiousMove, PostureRule::Running},
    // ids 15, 22 (storming among them)
    {PostureRule::FriendsAround, PostureRule::FriendsAround, PostureRule::Crawling,
     PostureRule::Running},
    // ids 26-33 (mine work among them)
    {PostureRule::Running, PostureRule::Outnumbered, PostureRule::CautiousAttack,
     PostureRule::Running},
    // order 16, every other order and none
    {PostureRule::RunWhileClear, PostureRule::SitWhileClear, PostureRule::Crawling,
     PostureRule::Running}};
constexpr int kPostureOtherGroup = 3;
struct PostureOrderIds {
    std::int32_t FirstId;
    std::int32_t LastId;
    int Group;
};
constexpr PostureOrderIds kPostureOrderIds[] = {{11, 14, 0}, {21, 21, 0}, {36, 36, 0}, {41, 41, 0},
                                                {15, 15, 1}, {22, 22, 1}, {26, 33, 2}};
constexpr std::int32_t kPostureGuardOrder = 16;

std::int32_t ApplyPostureRule(PostureRule rule, std::int32_t e, std::int32_t f) {
    const bool even = e >= 3 && (e - f <= 1 && f - e <= 1);
    switch (rule) {
        case PostureRule::Running:
            return Soldier::MP_Running;
        case PostureRule::Sitting:
            return Soldier::MP_Sitting;
        case PostureRule::Crawling:
            return Soldier::MP_Crawling;
        case PostureRule::CautiousMove:
            if (e == 0) return Soldier::MP_Running;
            return e < f ? Soldier::MP_Sitting : Soldier::MP_Crawling;
        case PostureRule::FriendsAround:
            if (even) return Soldier::MP_Sitting;
            return e > f ? Soldier::MP_Crawling : Soldier::MP_Running;
        case PostureRule::Outnumbered:
            return e > f ? Soldier::MP_Sitting : Soldier::MP_Running;
        case PostureRule::CautiousAttack:
            if (e > f) return Soldier::MP_Crawling;
            return even ? Soldier::MP_Sitting : Soldier::MP_Running;
        case PostureRule::RunWhileClear:
            return e == 0 ? Soldier::MP_Running : Soldier::MP_Crawling;
        case PostureRule::SitWhileClear:
            return e == 0 ? Soldier::MP_Sitting : Soldier::MP_Crawling;
    }
    return Soldier::MP_Running;
}

} // namespace

std::int32_t Soldier::ChoosePosture(std::int32_t orderId, std::int32_t behaviour,
                                    std::int32_t enemies, std::int32_t friends,
                                    std::int32_t microAIState) {
    const std::int32_t column = behaviour >= 1 && behaviour <= 3 ? behaviour - 1 : 3;
    for (const PostureOrderIds& ids : kPostureOrderIds) {
        if (orderId >= ids.FirstId && orderId <= ids.LastId)
            return ApplyPostureRule(kPostureGroupRules[ids.Group][column], enemies, friends);
    }
    // Without enemies a soldier busy with something of its own runs whatever its behaviour.
    if (orderId != kPostureGuardOrder && enemies == 0 && microAIState != MAS_Free)
        return MP_Running;
    return ApplyPostureRule(kPostureGroupRules[kPostureOtherGroup][column], enemies, friends);
}

bool Soldier::IsInWater() const {
    // Water, where a soldier can only wade upright.
    return map::GameMap::Instance().GetTerrainType(NextState().Transformation.GetPosition()) ==
           kMicroWaterTerrain;
}

void Soldier::ProcessCommands() {
    LeafBase::ProcessCommands();
    // From a building the soldier serves and takes no posture of its own.
    if (IsInBuilding()) {
        ServiceFromBuilding();
        return;
    }
    if (IsContained()) {
        PostureTimer = 0;
        return;
    }
    if (--PostureTimer > 0) return;
    ResetPostureTimer();
    if (IsInTrench() || (MovingFlags & kFleeing)) {
        SetMovementPosture(MP_Running);
        return;
    }
    SetMovementPosture(ChoosePosture(GetCurrentCommandId(), MicroAIBehaviour, HouseEnemies,
                                     HouseFriends, MicroAIState));
}

void Soldier::ReactToAttack(const GameObjectPtr& attacker, const math::vec3& point) {
    LeafBase::ReactToAttack(attacker, point);
    if (IsCrew() || (MovingFlags & kFleeing)) return;
    const float maximum = GetMaxHealth();
    const bool trench = IsInTrench();
    switch (MicroAIBehaviour) {
        case MAIB_Agressive:
            if (Health < 0.3f * maximum && !trench && MovementPosture == MP_Running) {
                SetMovementPosture(MP_Sitting);
                if (MovementPosture == MP_Sitting) ResetPostureTimer();
            }
            break;
        case MAIB_Normal:
            if (Health >= 0.6f * maximum) return;
            if (trench) {
                SetMovementPosture(MP_Sitting);
            } else if (MovementPosture == MP_Sitting || Health < 0.3f * maximum) {
                SetMovementPosture(MP_Crawling);
            } else if (MovementPosture != MP_Crawling) {
                SetMovementPosture(MP_Sitting);
            }
            ResetPostureTimer();
            break;
        case MAIB_Cautious:
            SetMovementPosture(trench ? MP_Sitting : MP_Crawling);
            if (ActionState == SAS_Binocular || ActionState == SAS_AutoBinocular)
                SetActionState(SAS_Idle);
            ResetPostureTimer();
            break;
        default:
            break;
    }
}

void Soldier::SetSoldierBehaviour(std::int32_t value) {
    LeafBase::SetSoldierBehaviour(value);
    if (MovingFlags & kFleeing) return;
    switch (value) {
        case 1:
            if (IsInTrench()) {
                MicroAIFlags |= kKeepLowInTrench;
            } else if (!IsInWater()) {
                SetMovementPosture(MP_Crawling);
            }
            break;
        case 2:
            if (!IsInWater()) SetMovementPosture(MP_Sitting);
            break;
        case 3:
            SetMovementPosture(MP_Running);
            if (IsInTrench()) MicroAIFlags &= ~kKeepLowInTrench;
            break;
        default:
            break;
    }
}

void Soldier::ProcessMovingReachedGoal(float angle, float distance) {
    LeafBase::ProcessMovingReachedGoal(angle, distance);
    if (GetHolder()) return;
    if (IsInWater()) {
        if (MovementPosture != MP_Running) SetMovementPosture(MP_Running);
    } else if (SoldierBehaviour == 1) {
        SetMovementPosture(MP_Crawling);
    } else if (SoldierBehaviour == 2) {
        SetMovementPosture(MP_Sitting);
    }
}

void Soldier::TurnTo(const math::vec3& point, bool notify) {
    if (MovementPosture == MP_Crawling) SetAnimation(GetSoldierDesc().MoveTracks[MP_Crawling]);
    LeafBase::TurnTo(point, notify);
}

void Soldier::SoldierUpdateHook() {
    if (MovementPosture == MP_Crawling) StartIdleAnimation();
}

bool Soldier::SoldierReadyTest() {
    if (!AimPending) return true;
    if (!IsAnimationDone()) return false;
    AimPending = 0;
    return true;
}

// --- fire animations ---

void Soldier::EnterFirePosition(bool personal) {
    if (!personal || FireStance == kStanceEntering || ActionState == SAS_Aim) return;
    SetActionState(SAS_MoveToIdle);
    FireStance = kStanceEntering;
}

void Soldier::LeaveFirePosition(bool personal) {
    if (!personal) return;
    if (MovingFlags & moving_flags::kTracks) {
        if (FireStance == kStanceMoving) return;
        SetActionState(SAS_Move);
        FireStance = kStanceMoving;
        return;
    }
    if (FireStance == kStanceMoving || (FireStance != kStanceNone && IsAnimationDone())) {
        if (ActionState != SAS_Binocular && ActionState != SAS_AutoBinocular) {
            SetActionState(SAS_Idle);
            FireStance = kStanceNone;
        }
    }
    if (IsInTrench() && MovementPosture == MP_Running && SoldierBehaviour == 2 &&
        PostureCooldown < 0)
        SetMovementPosture(MP_Sitting);
}

void Soldier::TakeAimPosture(bool personal) {
    if (!personal || FireStance == kStanceAiming) return;
    const SoldierDesc& desc = GetSoldierDesc();
    if (!IsInTrench() && desc.Position > Standing) {
        SetMovementPosture(desc.Position == Crawling ? MP_Crawling : MP_Sitting);
        PostureCooldown = desc.ChangePositionTime;
    }
    SetActionState(SAS_Aim);
    FireStance = kStanceAiming;
}

void Soldier::PlayFireAnimation(bool personal) {
    if (!personal || FireStance == kStanceFired) return;
    SetActionState(SAS_Fire);
    FireStance = kStanceFired;
}

void Soldier::PlayActionAnimation(std::int32_t kind) {
    if (kind != 1 && kind != 2) return;
    PlayAnimation(GetSoldierDesc().SecondaryFireTracks[MovementPosture][kind - 1]);
}

// --- containers ---

void Soldier::EnterContainer(const math::mat4x4& matrix, const GameObjectPtr& container) {
    LeaveGroundForHolder();
    LeafBase::EnterContainer(matrix, container);
    SetActionState(SAS_Crew);
}

void Soldier::LeaveGroundForHolder() {
    // Taken aboard straight from a trench (fetched, boarding a carrier beside it, or carried by
    // an ambulance): he gives up his place there as he gets in.
    if (IsInTrench()) ClearContainer();
    // From inside he walks nowhere and kneels by no mine: what he was doing there ends.
    GiveUpTrenchWalk();
    GiveUpMineWork();
    GiveUpServiceOrder();
}

void Soldier::ExitContainer(const math::mat4x4& matrix, const GameObjectPtr& container) {
    SetActionState(SAS_Idle);
    UpdateVisibilityContour(matrix, container);
    LeafBase::ExitContainer(matrix, container);
}

void Soldier::EnterAsCrew(const CargoDescription& seat) {
    SeatPose = seat.Animation;
    SetActionState(SAS_Crew);
}

void Soldier::StopSupplying() {
    LeafBase::StopSupplying();
    SetActionState(SAS_Idle);
}

// --- orders ---

bool Soldier::PrepareOwnMove(GameObjectCommand& command) {
    if (command.GetState() != GameObjectCommand::State::New) return false;
    if (IsContained()) {
        command.SetState(GameObjectCommand::State::Failed);
        return true;
    }
    if (command.GetOrderType() == order_types::kInterface) {
        SetActionState(SAS_Idle);
        StopFiring();
    }
    return false;
}

bool Soldier::EndOrderWhereHeSits(GameObjectCommand& command, bool failed) {
    if (!IsContained()) return false;
    if (failed) {
        SetOrderFlag(runtime_flags::kPlayerOrder,
                     command.GetOrderType() == order_types::kInterface);
        FailCommand(command, UnitDesc::AcknowledgeSound::Voice::CommandFailed);
    } else {
        FinishCommandOk(command);
    }
    return true;
}

void Soldier::ExecuteChangeDislocation(GameObjectCommand& command, const math::vec3& point,
                                       float distance) {
    if (!PrepareOwnMove(command)) LeafBase::ExecuteChangeDislocation(command, point, distance);
}

void Soldier::ExecuteRotate(GameObjectCommand& command, const math::vec3& point) {
    if (!PrepareOwnMove(command)) LeafBase::ExecuteRotate(command, point);
}

} // namespace objects
