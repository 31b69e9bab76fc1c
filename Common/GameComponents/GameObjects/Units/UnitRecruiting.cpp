// Crew recruiting: a gun or vehicle with free crew seats calls idle infantry around to man them.
#include <cstdint>
#include <limits>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

constexpr float kRecruitRadius = 30.0f;
// A share of the maximum, not points: with a maximum of 200, a unit at health 20 or less calls
// nobody.
constexpr float kRecruitMinHealthShare = 0.1f;
constexpr std::int32_t kRecruitIdleTicks = 50;
// Soldiers a cannon does not take: sappers and observers.
constexpr std::uint32_t kRecruitRefusedByCannon = 0x200 | 0x8000;
// Values of a two-bit rule cut from the group's AI flags; 0 and 3 leave the decision to the idle
// check. Flags 0x90 give a cannon (0x90 >> 4) & 3 = 1, a refusal, and a vehicle (0x90 >> 6) & 3 =
// 2, an acceptance.
constexpr std::uint32_t kGroupRefuses = 1;
constexpr std::uint32_t kGroupAccepts = 2;
constexpr std::uint32_t kCannonGroupShift = 4;
constexpr std::uint32_t kVehicleGroupShift = 6;

} // namespace

bool Unit::AcceptsRecruit(const Unit& soldier) const {
    if (!soldier.IsInfantry() || soldier.IsWatchingThroughBinoculars() ||
        !soldier.MicroAICommands.empty() || soldier.GetDesc().SupplyType != 0 ||
        soldier.MovingBehaviour != 2 || soldier.MicroAIState != MAS_Free)
        return false;
    // With alliance 0 a soldier of any player passes here; otherwise only the unit's own player's
    // soldiers do.
    if (GetPlayer()->AllianceId != 0 && soldier.GetPlayer() != GetPlayer()) return false;
    const int leaf = GetLeafId();
    std::uint32_t shift = 0;
    if (IsCannon()) {
        // The crew test is the reverse of the vehicle one below: a soldier who can serve as crew
        // is kept for vehicles.
        if (soldier.CanServeAsCrew() || (soldier.AvailableOrders & kRecruitRefusedByCannon))
            return false;
        shift = kCannonGroupShift;
    } else if (leaf == descs::kTankLeaf || leaf == descs::kVehicleLeaf) {
        if (!soldier.CanServeAsCrew()) return false;
        shift = kVehicleGroupShift;
    }
    // A unit of neither kind keeps shift 0, so group rules do not touch it and only the idle check
    // remains.
    if (shift != 0 && soldier.Group) {
        const std::uint32_t rule = (soldier.Group->GetAIFlags() >> shift) & 3u;
        if (rule == kGroupRefuses) return false;
        // An accepting group spares its soldier the idle wait, but not the checks above.
        if (rule == kGroupAccepts) return true;
    }
    // At Epoch 1000 the last command must date from tick 950 or earlier.
    return soldier.GetLastCommandTick() <= CurrentState().Epoch - kRecruitIdleTicks;
}

void Unit::RecruitCrew() {
    // The gun count is tested before front(), which must not be called on an empty list.
    if (CheckGroupMAITimeout != 0 || Armament.GetGunCount() == 0 ||
        (Armament.Guns.front().GunFlags & Armament::GunOutOfAmmo) || Parent)
        return;
    // With alliance 0 a single crew member ends the calling, even if seats are still free.
    if (GetPlayer()->AllianceId == 0 && GetCrewCount() > 0) return;
    if (Health <= kRecruitMinHealthShare * GetMaxHealth()) return;
    std::int32_t seats = Crew.GetFreeCount();
    if (seats <= 0) return;

    const math::vec3 position = GetPosition();
    map::GameMap::ObjectList found;
    map::GameMap::Instance().CollectUnits(
        position, kRecruitRadius, found, [this](const map::MapObject& object) {
            const auto* soldier = dynamic_cast<const Unit*>(&object);
            return soldier != nullptr && AcceptsRecruit(*soldier);
        });
    std::vector<UnitPtr> candidates;
    candidates.reserve(found.size());
    for (const map::MapObjectPtr& object : found)
        candidates.push_back(AsUnitPtr(AsGameObject(object)));

    // Nearest first; once a soldier of a group is taken, only its group may follow.
    UnitGroupPtr group;
    std::vector<UnitPtr> chosen;
    // Each seat needs a fresh scan, since the pick before it may have fixed the group.
    for (; seats > 0; --seats) {
        std::size_t best = candidates.size();
        float bestDistance = std::numeric_limits<float>::max();
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Unit& soldier = *candidates[i];
            // Once the group is fixed, soldiers without a group are passed over too; until then a
            // groupless pick leaves the choice open.
            if (group && soldier.Group != group) continue;
            const float distance = (soldier.GetRecruitPosition() - position).LengthSquared();
            // Distances are squared, which keeps their order. A later candidate must be nearer by
            // more than EPSILON, so near ties keep the one found first.
            if (distance + math::EPSILON < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        if (best == candidates.size()) break;
        chosen.push_back(candidates[best]);
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(best));
        if (!group) group = chosen.back()->Group;
    }
    // Nobody is seated here: each chosen soldier gets a board order of its own.
    for (const UnitPtr& soldier : chosen) {
        const GameObjectCommandPtr board(new BoardCommand(script_order_ids::kBoard,
                                                          ObjectPayload{GameObjectPtr(this)},
                                                          order_types::kKindRoutine));
        board->Add(*soldier, AddMode::Replace);
    }
}

} // namespace objects
