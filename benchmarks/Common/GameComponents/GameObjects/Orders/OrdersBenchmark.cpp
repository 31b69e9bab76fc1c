// Saving and loading a mission's worth of units that each carry three queued orders, two of
// them aimed at another unit, against the same units without orders, through the same steps in
// both archive forms. Prints microseconds per unit for 5,000, 20,000 and 50,000 units, how each
// grows from 5,000 (1: linear), and the ratio to the units without orders. The targets pair the
// units up: an archive reads a target where it first meets it, so a long chain of units aiming
// at the next would nest that deep on load.
#include <vector>

#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/SaveLoadComparison.h"

namespace {

const std::vector<int> kOrderCounts = {5000, 20000, 50000};

benchmarks::ObjectList MakePlainUnits(int count) {
    benchmarks::ObjectList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        const math::vec3 place{static_cast<float>(i % 1000), 0.0f, static_cast<float>(i / 1000)};
        list.push_back(unit_testing::UnitWorld::MakeTruck(place));
    }
    return list;
}

benchmarks::ObjectList MakeOrderedUnits(int count) {
    using namespace objects;
    benchmarks::ObjectList list = MakePlainUnits(count);
    for (int i = 0; i < count; ++i) {
        GameObject& unit = *list[i];
        const GameObjectPtr& partner = list[(i ^ 1) < count ? (i ^ 1) : i];
        unit.MicroAICommands.push_back(
            new ChangeDislocationCommand(11, {{1.0f, 0.0f, 2.0f}, 0.0f}, order_types::kScript));
        unit.MicroAICommands.push_back(
            new AttackObjectCommand(14, {partner, {0.0f, 1.0f, 0.0f}}, order_types::kScript));
        unit.MicroAICommands.push_back(
            new FollowCommand(41, {partner, 10.0f}, order_types::kScript));
    }
    return list;
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const unit_testing::UnitWorld world;
    benchmarks::RegisterSaveLoad({"Ordered", MakeOrderedUnits}, kOrderCounts);
    benchmarks::RegisterSaveLoad({"Plain", MakePlainUnits}, kOrderCounts);
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        benchmarks::PrintSaveLoadComparison(
            times, "microseconds per unit (processor time); Ordered: three queued orders each",
            "Ordered", "Plain", kOrderCounts);
    });
}
