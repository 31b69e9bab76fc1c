// A cannon takes ammunition without moving: one of its crew walks to the supplier, the rounds
// come over step by step, and the crew member walks back. The gun looks for a supplier by
// itself when it is down to a quarter of its rounds.
#include <string>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

using SupplyVoice = UnitDesc::AcknowledgeSound::Voice;
using SupplyState = GameObjectCommand::State;

// A supplier serves a gun within this many of the gun's bounding radii.
constexpr float kCannonSupplyReach = 3.0f;
// The gun looks for rounds at a quarter of its first ammunition.
constexpr float kCannonLowAmmoShare = 0.25f;
constexpr std::int32_t kCannonSupplyCategory = 2;
// Supply callback results: the crew member is at the supplier; the service ended.
constexpr std::int32_t kCannonSupplyThere = 2;
constexpr std::int32_t kCannonSupplyEnded = 5;

// The supplier's countdowns start again with the next step.
void RearmSupplierSteps(GameObject& supplier) {
    supplier.Service.RearmAmmo1 = supplier.Service.RearmAmmo2 = 1;
    supplier.Service.AllowAmmo2 = 0;
}

} // namespace

void Cannon::RecallSupplyCrew() {
    if (IsDyingOrDead())
        MarkUnloadedCrew();
    else
        ReturnUnloadedCrew();
}

bool Cannon::IsSupplyCrewLost() const {
    return UnloadedCrew && UnloadedCrew->IsDyingOrDead();
}

bool Cannon::TakeSupplyStep(GameObject& source) {
    std::wstring voice;
    const bool over = ResupplyStep(*this, source, voice);
    // The supplier's last word, on the player's order.
    if (over && (RuntimeFlags & runtime_flags::kPlayerOrder) && !voice.empty()) PlayVoice(voice);
    return over;
}

void Cannon::FreeAfterFetch() {
    // A change between march and battle order under way is not cut off: the man back on his
    // seat goes along with the others.
    if (MicroAIState != MAS_SwitchBattleState) MicroAIState = MAS_Free;
}

void Cannon::EndSupplySource() {
    FreeAfterFetch();
    RecallSupplyCrew();
    SupplySource.reset();
    Callbacks &= ~callback_kinds::kSupply;
}

void Cannon::ExecuteSupplyFrom(GameObjectCommand& command, const GameObjectPtr& supplier) {
    const float reach = kCannonSupplyReach * GetDesc().BoundingRadius + math::EPSILON;
    if (command.GetState() == SupplyState::New) {
        command.SetState(SupplyState::Running);
        RuntimeFlags &= ~runtime_flags::kPlayerOrder;
        if (command.GetOrderType() == order_types::kInterface)
            RuntimeFlags |= runtime_flags::kPlayerOrder;
        if (!supplier || supplier->GetDesc().SupplyType != supply_types::kAmmo ||
            (supplier->GetPosition() - GetPosition()).Length() > reach) {
            FailCommand(command, SupplyVoice::CommandFailed);
            return;
        }
        if (Ammo == GetMaxAmmo() && GetAmmo1() == GetMaxAmmo1() && GetAmmo2() == GetMaxAmmo2()) {
            PlayOrderVoice(SupplyVoice::EndSupply);
            FinishCommandOk(command);
            return;
        }
        RearmSupplierSteps(*supplier);
        PlayOrderVoice(SupplyVoice::BeginSupply);
        // Without crew to send the order cannot be carried out.
        if (!CheckUnloadSupplyCrew(supplier->GetPosition()))
            FailCommand(command, SupplyVoice::CommandFailed);
        return;
    }
    if (command.GetState() != SupplyState::Running &&
        command.GetState() != SupplyState::Interrupted)
        return;
    // A man killed or removed out there carries no more rounds: the fetch ends without him.
    if (command.GetState() == SupplyState::Interrupted || !supplier || supplier->IsDyingOrDead() ||
        IsSupplyCrewLost() || (MovingFlags & moving_flags::kTracks)) {
        MicroAIState = MAS_Free;
        RecallSupplyCrew();
        FinishCommandOk(command);
        return;
    }
    if (!TakeSupplyStep(*supplier)) return;
    ReturnUnloadedCrew();
    MicroAIState = MAS_Free;
    FinishCommandOk(command);
}

void Cannon::StartSupplyWith(const GameObjectPtr& object) {
    Callbacks |= callback_kinds::kSupply;
    RearmSupplierSteps(*object);
    SupplySource = object;
    // Nobody to send: the service ends before it began.
    if (!CheckUnloadSupplyCrew(object->GetPosition())) {
        EndSupplySource();
        return;
    }
    SetFollowUnit(AsUnitPtr(object), kCannonSupplyReach * GetDesc().BoundingRadius);
}

void Cannon::OnCallback(std::uint32_t kind, std::int32_t result, std::int32_t param) {
    if (kind != callback_kinds::kSupply) {
        LeafBase::OnCallback(kind, result, param);
        return;
    }
    if (result == kCannonSupplyThere) {
        if (!SupplySource) {
            // A fetch loaded from a save, whose source and bearer are not stored: it ends, and
            // the gun looks for rounds again when it needs them.
            Callbacks &= ~callback_kinds::kSupply;
            return;
        }
        if (SupplySource->IsDyingOrDead() || IsSupplyCrewLost()) {
            EndSupplySource();
            return;
        }
        if (!UnloadedCrew) {
            // Nobody carries the rounds any more: the change to march order took him along,
            // or left him where he fell. No more come over, and the change goes on.
            SupplySource.reset();
            Callbacks &= ~callback_kinds::kSupply;
            return;
        }
        if (!TakeSupplyStep(*SupplySource)) return;
        SupplySource.reset();
        Callbacks &= ~callback_kinds::kSupply;
        ReturnUnloadedCrew();
        FreeAfterFetch();
    } else if (result == kCannonSupplyEnded) {
        StopSupplying();
        ReturnUnloadedCrew();
        FreeAfterFetch();
    }
}

bool Cannon::CheckSupplyDistance() {
    // The crew member walks; the gun only waits for the rounds.
    if (RuntimeFlags & runtime_flags::kPlayerOrder) return false;
    NotifySupplyCallback(kCannonSupplyThere);
    return true;
}

void Cannon::UpdateSupplyAI() {
    // A supply already under way, its own or an order's, sends nobody else.
    if (CheckSupplyTimeout != 0 || Child || Parent || UnloadedCrew ||
        (Callbacks & callback_kinds::kSupply) || (MicroAIFlags & microai_flags::kUnloadingBoxes) ||
        (MovingFlags & moving_flags::kTracks) || Crew.GetCount() < 2)
        return;
    if (static_cast<float>(GetAmmo1()) > kCannonLowAmmoShare * static_cast<float>(GetMaxAmmo1()))
        return;
    const float reach = kCannonSupplyReach * GetDesc().BoundingRadius;
    map::GameMap::ObjectList around;
    map::GameMap::Instance().FindObjectsInBox(math::box(Dislocation, {reach, reach, reach}), around,
                                              kCannonSupplyCategory, kCannonSupplyCategory);
    const math::vec3 here = GetPosition();
    GameObjectPtr best;
    float bestDistance = 0.0f;
    for (const map::MapObjectPtr& found : around) {
        const GameObjectPtr supplier = AsGameObject(found);
        if (!supplier || supplier->Ammo <= 0) continue;
        const float distance = (supplier->GetPosition() - here).LengthSquared();
        if (distance > reach * reach + math::EPSILON) continue;
        if (!best || distance < bestDistance) {
            bestDistance = distance;
            best = supplier;
        }
    }
    if (best) StartSupplyWith(best);
}

} // namespace objects
