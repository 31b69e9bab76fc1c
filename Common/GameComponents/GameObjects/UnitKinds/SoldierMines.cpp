// A sapper's mine work: searching the ground around it, laying a mine beside those already
// there, and clearing the mines its side knows one after the other.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include <algorithm>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameRandom.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/World/Mine.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

using MineVoice = UnitDesc::AcknowledgeSound::Voice;
using MineOrderState = GameObjectCommand::State;

constexpr std::int32_t kMineDemineOrderId = 28;
// A mine cell already taken: at most this many cells are tried for a new mine.
constexpr int kMineCellTries = 9;
// The point moves by up to 4 at random and 4 more to a random side on each axis.
constexpr float kMineSpread = 4.0f;

map::GameMap::ObjectList MinesAround(const math::vec3& centre, float radius) {
    map::GameMap::ObjectList found;
    map::GameMap::Instance().FindObjects(centre, radius, found, Mine::kCategory, Mine::kCategory);
    return found;
}

Mine* MineOf(const map::MapObjectPtr& object) {
    return dynamic_cast<Mine*>(object.get());
}

// One axis of a move off a marked cell: u in [-4, 4), then the side.
float MineStep(math::RandomGenerator& random) {
    const float u = (static_cast<float>(random.Next(32767)) * 2.0f / 32767.0f - 1.0f) * kMineSpread;
    const float side = random.Next(2) == 1 ? 1.0f : -1.0f;
    return u + kMineSpread * side;
}

void MarkMinePointCell(const math::vec3& point, bool mark) {
    const map::CellPtr cell = map::GameMap::Instance().GetGridMap().GetCellAtPoint(point);
    if (!cell) return;
    if (mark)
        cell->Flags |= Mine::kCellMark;
    else
        cell->Flags &= static_cast<std::uint8_t>(~Mine::kCellMark);
}

bool IsMinePointMarked(const math::vec3& point) {
    const map::Cell* cell = map::GameMap::Instance().GetGridMap().PeekCellAtPoint(point);
    return cell && (cell->Flags & Mine::kCellMark) != 0;
}

// A laying that ends without its mine, or a mine cleared, lets go of its cell's mark; a mine
// lying there keeps it.
void ReleaseMinePointCell(const math::vec3& point) {
    if (!Mine::LiesInCellOf(point)) MarkMinePointCell(point, false);
}

// The live mine nearest the point within the reach, or null.
Mine* FindMineWithin(const math::vec3& point, float reach) {
    Mine* nearest = nullptr;
    float best = 0.0f;
    for (const map::MapObjectPtr& found : MinesAround(point, reach)) {
        Mine* mine = MineOf(found);
        if (mine == nullptr || mine->IsDyingOrDead()) continue;
        const float distance = (mine->GetPosition() - point).Length();
        if (distance <= reach && (nearest == nullptr || distance < best)) {
            nearest = mine;
            best = distance;
        }
    }
    return nearest;
}

} // namespace

bool Soldier::IsMineInScanRadius(const math::vec3& point) const {
    const float radius = GetSoldierDesc().SapperDesc.MineScanRadius - math::EPSILON;
    for (const GameObjectPtr& mine : GetPlayer()->GetKnownMines()) {
        if ((mine->GetPosition() - point).Length() < radius) return true;
    }
    return false;
}

std::int32_t Soldier::GetMineStock() const {
    return GetSoldierDesc().SapperDesc.MineAmmoIndex == 0 ? GetAmmo1() : GetAmmo2();
}

std::int32_t Soldier::GetMineStockRoom() const {
    return GetSoldierDesc().SapperDesc.MineAmmoIndex == 0 ? GetMaxAmmo1() - GetAmmo1()
                                                          : GetMaxAmmo2() - GetAmmo2();
}

bool Soldier::StartSapperOrder(GameObjectCommand& command, std::uint32_t ability) {
    if (!(AvailableOrders & ability)) {
        FinishCommandOk(command);
        return false;
    }
    if (!(EnabledOrders & ability)) {
        FailCommand(command, MineVoice::CommandFailed);
        return false;
    }
    RunVoiced(command);
    return true;
}

void Soldier::RunVoiced(GameObjectCommand& command) {
    command.SetState(MineOrderState::Running);
    SetOrderFlag(runtime_flags::kPlayerOrder, command.GetOrderType() == order_types::kInterface);
}

bool Soldier::IsOrderActive(const GameObjectCommand& command) {
    return command.GetState() == MineOrderState::Running ||
           command.GetState() == MineOrderState::Interrupted;
}

bool Soldier::IsStandingWithin(const math::vec3& point) const {
    return (point - GetPosition()).Length() + math::EPSILON < GetUnitDesc().DistanceToDestination &&
           NextUnitState().MovingState == UMS_Stopped;
}

bool Soldier::HasStoppedShortOf(const math::vec3& point) const {
    // A walk ends only through its stop, which clears the moving bit: a halted or held walk
    // is still under way.
    return !(MovingFlags & moving_flags::kMoving) && NextUnitState().MovingState == UMS_Stopped &&
           !IsStandingWithin(point);
}

void Soldier::ExecuteMineSearch(GameObjectCommand& command) {
    const SoldierDesc::SapperDescription& sapper = GetSoldierDesc().SapperDesc;
    Player& owner = *GetPlayer();
    if (command.GetState() == MineOrderState::New) {
        if (!StartSapperOrder(command, SoldierOrderBits::kSearchMines)) return;
        bool ownFound = false;
        for (const map::MapObjectPtr& found : MinesAround(GetPosition(), sapper.MineScanRadius)) {
            Mine* mine = MineOf(found);
            if (mine == nullptr || mine->PlayerId != owner.Id) continue;
            owner.AddKnownMine(mine);
            ownFound = true;
        }
        if (ownFound) {
            // The side's own mines are known at once: the sapper goes to clear them.
            MineSearchDone = 1;
            const GameObjectCommandPtr demine(
                new DemineCommand(kMineDemineOrderId, {}, order_types::kInterface));
            demine->Add(*this, AddMode::Replace);
            FinishCommandOk(command);
            return;
        }
        ScanCountdown = sapper.MineScanTime;
        MineSearchDone = 0;
        return;
    }
    if (command.GetState() == MineOrderState::Interrupted) {
        MineSearchDone = 1;
        FinishCommandOk(command);
        return;
    }
    if (command.GetState() != MineOrderState::Running) return;
    if (MineSearchDone) {
        // A search loaded from a mission: its countdown was not saved and it reads as done.
        // It scans again from the start.
        ScanCountdown = sapper.MineScanTime;
        MineSearchDone = 0;
        return;
    }
    if (ScanCountdown-- >= 2) return;
    for (const map::MapObjectPtr& found : MinesAround(GetPosition(), sapper.MineScanRadius)) {
        if (Mine* mine = MineOf(found)) owner.AddKnownMine(mine);
    }
    MineSearchDone = 1;
    FinishCommandOk(command);
}

math::vec3 Soldier::ChooseMinePoint(math::vec3 point) {
    map::GameMap& gameMap = map::GameMap::Instance();
    math::RandomGenerator& random = math::GetGameRandom();
    for (int tries = 0; tries < kMineCellTries; ++tries) {
        if (!IsMinePointMarked(point)) {
            MarkMinePointCell(point, true);
            MinePointMarked = 1;
            return point;
        }
        point.x += MineStep(random);
        point.z += MineStep(random);
        gameMap.GetGroundHeight(point, point.y);
    }
    // Nine taken cells: the last point serves, unmarked.
    return point;
}

void Soldier::BeginMineLaying(GameObjectCommand& command, const math::vec3& point) {
    const SoldierDesc::SapperDescription& sapper = GetSoldierDesc().SapperDesc;
    MineLayingStarted = 0;
    MinePointMarked = 0;
    if (GetMineStock() < sapper.MineAmmoAmount) {
        FailCommand(command, MineVoice::OutOfAmmo);
        return;
    }
    MinePoint = ChooseMinePoint(point);
    StartMoving(MinePoint, GetUnitDesc().DistanceToDestination, false);
}

void Soldier::ExecuteMine(GameObjectCommand& command, const math::vec3& point) {
    const SoldierDesc::SapperDescription& sapper = GetSoldierDesc().SapperDesc;
    if (command.GetState() == MineOrderState::New) {
        if (!StartSapperOrder(command, SoldierOrderBits::kLayMines)) return;
        if (EndOrderWhereHeSits(command, true)) return;
        BeginMineLaying(command, point);
        return;
    }
    if (command.GetState() == MineOrderState::Interrupted) {
        // Called off, on the way or on his knees: no mine comes to the cell, and he gets up.
        ReleaseMinePointMark();
        if (ActionState == SAS_Mine) SetActionState(SAS_Idle);
        FinishCommandOk(command);
        return;
    }
    if (command.GetState() != MineOrderState::Running) return;
    if (IsContained()) {
        // Loaded inside: no mine comes to the cell.
        EndMineWork(command);
        return;
    }
    if (MineLayingStarted == kMineLayingUnknown) {
        // Loaded from a mission: the laying begins again, the sapper up from his knees. The
        // mark it set before the save is let go, so that a cell is chosen afresh from the
        // order's point.
        if (ActionState == SAS_Mine) SetActionState(SAS_Idle);
        RecallLoadedMinePoint(point);
        ReleaseMinePointMark();
        BeginMineLaying(command, point);
        return;
    }
    if (!MineLayingStarted && IsStandingWithin(MinePoint)) {
        SetActionState(SAS_Mine);
        MineLayingStarted = 1;
        MineCountdown = sapper.SetMineTime;
        return;
    }
    if (!MineLayingStarted && HasStoppedShortOf(MinePoint)) {
        // The point cannot be reached: no mine comes to the cell this order marked.
        ReleaseMinePointMark();
        FailCommand(command, MineVoice::CommandFailed);
        return;
    }
    if (MineCountdown-- > 1 || !MineLayingStarted) return;
    Transformation place;
    place.Set(MinePoint, math::vec3::UNIT_Y, 0.0f);
    const GameObjectPtr mine = CreateGameObject(sapper.MineDescName, place);
    mine->SetPlayer(GetPlayer());
    if (auto* laid = dynamic_cast<Mine*>(mine.get())) laid->Claimed = 0;
    map::GameMap::Instance().AddObject(mine);
    // The cell's mark is the mine's from now on.
    MinePointMarked = 0;
    // The stock the order checked may be the first; what a mine costs is the second.
    ConsumeAmmo2(sapper.MineAmmoAmount);
    SetActionState(SAS_Idle);
    FinishCommandOk(command);
}

void Soldier::ReleaseMinePointMark() {
    if (!MinePointMarked) return;
    MinePointMarked = 0;
    ReleaseMinePointCell(MinePoint);
}

void Soldier::RecallLoadedMinePoint(const math::vec3& point) {
    const UnitState& next = NextUnitState();
    if (next.MovingState != UMS_Stopped)
        MinePoint = next.RouteDestination;
    else if (IsStandingWithin(point))
        MinePoint = point;
    else
        MinePoint = GetPosition();
    MinePointMarked = IsMinePointMarked(MinePoint) ? 1 : 0;
    MineLayingStarted = 0;
}

void Soldier::ReleaseMineLayingCell() {
    const GameObjectCommandPtr front = GetFrontCommand();
    const auto* laying = dynamic_cast<const MineCommand*>(front.get());
    if (laying == nullptr || laying->GetState() != MineOrderState::Running) return;
    if (MineLayingStarted == kMineLayingUnknown) RecallLoadedMinePoint(laying->Position);
    ReleaseMinePointMark();
}

void Soldier::ReleaseHeld() {
    ReleaseMineLayingCell();
    LeafBase::ReleaseHeld();
}

GameObjectPtr Soldier::ChooseMineToClear() const {
    const float radius = GetSoldierDesc().SapperDesc.MineScanRadius;
    const float reach = radius * radius + math::EPSILON;
    const math::vec3 position = GetPosition();
    GameObjectPtr nearest;
    float best = 0.0f;
    GetPlayer()->ForEachKnownMineNear(position, radius, [&](const GameObjectPtr& object) {
        const auto* mine = dynamic_cast<const Mine*>(object.get());
        // A mine that went off meanwhile would be chosen again and again, and so would one
        // the sapper could not walk to.
        if (mine == nullptr || mine->Claimed || mine->IsDyingOrDead() ||
            std::find(MinesOutOfReach.begin(), MinesOutOfReach.end(), mine->Id) !=
                MinesOutOfReach.end())
            return;
        const float distance = (mine->GetPosition() - position).LengthSquared();
        // Of equal distances the later mine of the list wins.
        if (distance <= reach && (!nearest || distance <= best)) {
            nearest = object;
            best = distance;
        }
    });
    return nearest;
}

void Soldier::ExecuteDemine(GameObjectCommand& command) {
    const SoldierDesc::SapperDescription& sapper = GetSoldierDesc().SapperDesc;
    if (command.GetState() == MineOrderState::New) {
        if (EndOrderWhereHeSits(command, true)) return;
        MinesOutOfReach.clear();
        ClearingBegun = 1;
        command.SetState(MineOrderState::Running);
        return;
    }
    if (command.GetState() == MineOrderState::Interrupted) {
        // A claimed mine is let go for other sappers, and one kneeling gets up.
        ReleaseTargetMine();
        if (ActionState == SAS_Mine) SetActionState(SAS_Idle);
        DisarmingStarted = 0;
        FinishCommandOk(command);
        return;
    }
    if (command.GetState() != MineOrderState::Running) return;
    if (IsContained()) {
        // Loaded inside: the mine is let go for other sappers.
        EndMineWork(command);
        return;
    }
    if (!ClearingBegun && !RecallLoadedClearing(command)) return;
    auto* mine = dynamic_cast<Mine*>(TargetMine.get());
    bool live = mine != nullptr && mine->Id != 0 && !mine->IsDyingOrDead();
    if (live && !DisarmingStarted && HasStoppedShortOf(mine->GetPosition())) {
        // The mine cannot be reached: left to sappers who can get to it, and passed over.
        MinesOutOfReach.push_back(mine->Id);
        ReleaseTargetMine();
        live = false;
    }
    if (!live) {
        if (DisarmingStarted) {
            // The mine he knelt over went off or was removed, or his clearing was called off
            // half-way: he gets up, and the next mine is disarmed from the start once he
            // stands by it.
            SetActionState(SAS_Idle);
            DisarmingStarted = 0;
        }
        TargetMine = ChooseMineToClear();
        if (!TargetMine) {
            TargetMine = GetNullGameObject();
            if (MinesOutOfReach.empty()) {
                FinishCommandOk(command);
            } else {
                FailCommand(command, MineVoice::CommandFailed);
            }
            return;
        }
        static_cast<Mine&>(*TargetMine).Claimed = 1;
        StartMoving(TargetMine->GetPosition(), GetUnitDesc().DistanceToDestination, false);
        return;
    }
    if (!DisarmingStarted && IsStandingWithin(mine->GetPosition())) {
        SetActionState(SAS_MoveToIdle);
        SetActionState(SAS_Mine);
        ScanCountdown = sapper.MineScanTime;
        DisarmingStarted = 1;
        return;
    }
    if (ScanCountdown-- >= 2 || !DisarmingStarted) return;
    SetActionState(SAS_Idle);
    DisarmingStarted = 0;
    const float chance = mine->GetMineType() != 0 ? sapper.DisarmChance.PersonnelDisarmChance
                                                  : sapper.DisarmChance.TankDisarmChance;
    const math::vec3 where = mine->GetPosition();
    const GameObjectPtr keep = TargetMine;
    if (chance > RandomFloat(1.0f) + math::EPSILON)
        mine->Die(Remains::With);
    else
        mine->Explode();
    TargetMine = GetNullGameObject();
    GetPlayer()->RemoveKnownMine(keep.get());
    if (GetMineStockRoom() >= sapper.MineAmmoAmount) AddAmmo2(sapper.MineAmmoAmount);
    ReleaseMinePointCell(where);
}

void Soldier::GiveUpMineWork() {
    const GameObjectCommandPtr front = GetFrontCommand();
    const bool mineWork = dynamic_cast<const MineCommand*>(front.get()) != nullptr ||
                          dynamic_cast<const DemineCommand*>(front.get()) != nullptr;
    if (mineWork && IsOrderActive(*front)) EndMineWork(*front);
}

void Soldier::EndMineWork(GameObjectCommand& command) {
    if (const auto* laying = dynamic_cast<const MineCommand*>(&command)) {
        if (MineLayingStarted == kMineLayingUnknown) RecallLoadedMinePoint(laying->Position);
        ReleaseMinePointMark();
    } else {
        ReleaseTargetMine();
        DisarmingStarted = 0;
    }
    if (ActionState == SAS_Mine) SetActionState(SAS_Idle);
    StopGivenUpWalk();
    FinishCommandOk(command);
}

bool Soldier::RecallLoadedClearing(GameObjectCommand& command) {
    ClearingBegun = 1;
    MinesOutOfReach.clear();
    const UnitState& next = NextUnitState();
    const math::vec3 at = next.MovingState != UMS_Stopped ? next.RouteDestination : GetPosition();
    Mine* mine = FindMineWithin(at, GetUnitDesc().DistanceToDestination + math::EPSILON);
    // Up from his knees: the mine is disarmed from the start once he stands by it again.
    if (ActionState == SAS_Mine) SetActionState(SAS_Idle);
    DisarmingStarted = 0;
    if (mine == nullptr || mine->Claimed) {
        TargetMine = GetNullGameObject();
        FailCommand(command, MineVoice::CommandFailed);
        return false;
    }
    GetPlayer()->AddKnownMine(mine);
    mine->Claimed = 1;
    TargetMine = GameObjectPtr(mine);
    if (!IsStandingWithin(mine->GetPosition()))
        StartMoving(mine->GetPosition(), GetUnitDesc().DistanceToDestination, false);
    return true;
}

} // namespace objects
