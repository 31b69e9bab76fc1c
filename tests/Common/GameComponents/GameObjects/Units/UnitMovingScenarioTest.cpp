// A 300-tick scenario on the path tests' grid, every unit traced: a truck that drives across
// and is paused on the way, a follower behind it, one whose way a standing truck blocks, and a
// tower dragging its gun. The moving states, failures and pauses logged and the game
// generator's final state must match the golden log line for line.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "MovingWorld.h"

namespace {

using moving_testing::MovingWorld;
using path_testing::PwVehicle;

const char* const kScenarioGolden = HV3_TEST_DATA_DIR "/moving/scenario-300.log";

class UnitMovingScenario : public MovingWorld {
protected:
    // The unit traced: its state changes and failures go to the log.
    boost::intrusive_ptr<PwVehicle> Traced(const math::vec3& point, float heading = 0.0f) {
        const auto unit = Truck(point, heading);
        unit->GameObjectFlags |= objects::object_flags::kTrace;
        unit->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
        return unit;
    }
};

// The lines the scenario keeps: its tick-relative state log without the log's own prefixes.
std::string ScenarioLines(const std::vector<std::string>& lines) {
    std::string kept;
    for (const std::string& line : lines) {
        if (line.find("UnitState(") != std::string::npos ||
            line.find("FailMoving") != std::string::npos ||
            line.find("Suspended") != std::string::npos ||
            line.find("Resumed") != std::string::npos)
            kept += line.substr(line.find("Unit")) + "\n";
    }
    return kept;
}

TEST_F(UnitMovingScenario, ThreeHundredTicksMatchTheGoldenLog) {
    testing_support::LogCapture log;
    unit_testing::UnitWorld::TruckDesc().ConnectorLocator = 0;
    const auto crosser = Traced(CellPoint(0, 0));
    const auto follower = Traced(CellPoint(0, 1));
    // A corridor along row 4 with a truck standing in it.
    for (int column = 0; column < kDimension; ++column) {
        for (const int row : {3, 5}) {
            CellAt(column, row).VehiclePassability = 100;
            CellAt(column, row).HumanPassability = 100;
        }
    }
    // A rifleman walks it: he arrives only within 4 however often his way is refused.
    unit_testing::UnitWorld::RiflemanDesc().DistanceToDestination = 4.0f;
    const auto blocked = PlaceSoldier(CellPoint(2, 4));
    blocked->GameObjectFlags |= objects::object_flags::kTrace;
    const auto stander = Truck(CellPoint(3, 4));
    const auto tower = Traced(CellPoint(4, 1), math::PI);
    const auto gun = Traced(CellPoint(4, 1) + math::vec3(5.0f, 0, 0), 0.0f);
    GiveConnector(*tower, {-3.0f, 0, 0});
    GiveConnector(*gun, {-2.0f, 0, 0});
    tower->SetChild(gun);
    gun->SetParent(tower);
    // The ids and ticks in the log are the scenario's own, whatever ran before.
    const std::int32_t firstId = crosser->Id;
    const std::int32_t base = driver_.GetTick();

    crosser->StartMoving(CellPoint(5, 5), 0.0f, true);
    follower->SetFollowUnit(crosser, 30.0f);
    blocked->StartMoving(CellPoint(5, 4), 0.0f, true);
    tower->StartMoving(CellPoint(1, 1), 0.0f, true);
    for (std::int32_t tick = 1; tick <= 300; ++tick) {
        if (tick == 60) crosser->Suspend();
        if (tick == 90) crosser->Resume();
        driver_.Step();
    }
    std::ostringstream text;
    text << ScenarioLines(log.Lines());
    text << "Random " << math::GetGameRandom().GetState() << "\n";
    std::string produced = text.str();
    // Ticks counted from the scenario's start, units numbered from 1 in the order made.
    std::string relative;
    std::istringstream in(produced);
    for (std::string line; std::getline(in, line);) {
        const std::size_t open = line.find('(');
        const std::size_t comma = line.find(',', open);
        const std::size_t close = line.find(')', comma);
        if (close != std::string::npos && line.rfind("Unit", 0) == 0) {
            const int tick = std::stoi(line.substr(open + 1, comma - open - 1)) - base;
            const int id = std::stoi(line.substr(comma + 1, close - comma - 1)) - firstId + 1;
            line = line.substr(0, open + 1) + std::to_string(tick) + "," + std::to_string(id) +
                   line.substr(close);
        }
        relative += line + "\n";
    }
    if (std::getenv("HV3_WRITE_GOLDEN") != nullptr) std::ofstream(kScenarioGolden) << relative;
    std::ifstream golden(kScenarioGolden);
    ASSERT_TRUE(golden) << kScenarioGolden;
    const std::string expected((std::istreambuf_iterator<char>(golden)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(relative, expected);
    gun->DetachFromParent();
}

} // namespace
