// Two squads of armed vehicles meet over 600 ticks on their own: one side assaults, both find
// their targets and fire unbidden, take hits and die. The trace of targets, shots, health and
// deaths with the game generator's final state must match the golden log line for line.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "MicroAIWorld.h"

namespace {

const char* const kSkirmishGolden = HV3_TEST_DATA_DIR "/microai/skirmish-600.log";

// The visibility grid sized for this map: an earlier test may have left it sized for its own.
class Skirmish : public microai_testing::MicroAIWorld {
protected:
    Skirmish() { map_.GetVisibilityMap().Resize(); }
};

TEST_F(Skirmish, SixHundredTicksMatchTheGoldenTrace) {
    for (objects::GunDescriptor& gun : Guns().GunDescs)
        gun.Damage = 6.0f;
    Guns().Ammo1 = Guns().Ammo2 = 60;
    unit_testing::UnitWorld::TruckDesc().Health = 100.0f;
    std::vector<boost::intrusive_ptr<microai_testing::PwVehicle>> squads[2];
    for (int i = 0; i < 3; ++i) {
        squads[0].push_back(
            Fighter(CellPoint(0, 1 + 2 * (i % 2)) + math::vec3(0, 0, 10.0f * i), 0.0f, true));
        squads[1].push_back(
            Fighter(CellPoint(5, 1 + 2 * (i % 2)) + math::vec3(0, 0, 10.0f * i), math::PI, false));
    }
    for (const auto& unit : squads[0]) {
        const objects::GameObjectCommandPtr order(new objects::AssaultCommand(
            12, {CellPoint(4, 2), 0.0f}, objects::order_types::kScript));
        order->Add(*unit, objects::AddMode::Replace);
    }
    // Each side sees every living unit of the other.
    driver_.SetPlayerListsHook([&](std::int32_t) {
        for (int side = 0; side < 2; ++side) {
            std::vector<objects::GameObjectPtr> seen;
            for (const auto& unit : squads[1 - side]) {
                if (!unit->IsDyingOrDead()) seen.push_back(unit);
            }
            (side == 0 ? own_ : enemy_)->VisibleEnemies = seen;
        }
    });

    struct Seen {
        std::int32_t target = 0;
        std::int32_t ammo = 0;
        long health = 0;
        bool dead = false;
    };
    std::vector<Seen> last(6);
    // Units by side and place in the squad, as ids depend on the tests run before.
    auto NameOf = [&](std::int32_t id) {
        for (int side = 0; side < 2; ++side) {
            for (std::size_t i = 0; i < squads[side].size(); ++i) {
                if (squads[side][i]->Id == id)
                    return std::to_string(side + 1) + "." + std::to_string(i + 1);
            }
        }
        return std::string("none");
    };
    std::ostringstream trace;
    for (std::int32_t tick = 1; tick <= 600; ++tick) {
        driver_.Step();
        for (int side = 0; side < 2; ++side) {
            for (std::size_t i = 0; i < squads[side].size(); ++i) {
                const objects::Unit& unit = *squads[side][i];
                Seen& seen = last[std::size_t(side) * 3 + i];
                const std::string name = std::to_string(side + 1) + "." + std::to_string(i + 1);
                const std::int32_t target = unit.MicroAITarget ? unit.MicroAITarget->Id : 0;
                if (target != seen.target)
                    trace << tick << " " << name << " target " << NameOf(target) << "\n";
                const std::int32_t ammo = unit.Armament.Ammo1 + unit.Armament.Ammo2;
                if (ammo != seen.ammo && tick > 1) trace << tick << " " << name << " shot\n";
                const long health = std::lround(unit.Health);
                if (health != seen.health && tick > 1)
                    trace << tick << " " << name << " health " << health << "\n";
                if (unit.IsDyingOrDead() && !seen.dead) trace << tick << " " << name << " dies\n";
                seen = {target, ammo, health, unit.IsDyingOrDead()};
            }
        }
    }
    trace << "Random " << math::GetGameRandom().GetState() << "\n";
    if (std::getenv("HV3_WRITE_GOLDEN") != nullptr) std::ofstream(kSkirmishGolden) << trace.str();
    std::ifstream golden(kSkirmishGolden);
    ASSERT_TRUE(golden) << kSkirmishGolden;
    const std::string expected((std::istreambuf_iterator<char>(golden)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(trace.str(), expected);
    driver_.SetPlayerListsHook({});
}

} // namespace
