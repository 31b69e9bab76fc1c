// Saving and loading houses manned by four soldiers each against as many trees, through the same
// steps in both archive forms (links restored, so each house finds its garrison again).
// Prints microseconds per house for 1,000, 5,000 and 20,000 houses, how each grows from 1,000
// (1: linear), and the ratio to the trees.
#include <vector>

#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/SaveLoadComparison.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/UnitKinds.h"

namespace {

const std::vector<int> kHouseCounts = {1000, 5000, 20000};
constexpr int kHouseGarrison = 4;

math::vec3 HousePlace(int i) {
    return {static_cast<float>(i % 200) * 30.0f, 0.0f, static_cast<float>(i / 200) * 30.0f};
}

benchmarks::ObjectList MakeHouses(int count) {
    benchmarks::AddRivalPlayers();
    return benchmarks::MakeGarrisonedHouses(count, kHouseGarrison, HousePlace);
}

benchmarks::ObjectList MakeHouseTrees(int count) {
    return benchmarks::MakeTrees(count, HousePlace);
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const object_testing::ObjectWorld world;
    objects::RegisterArchiveTypes();
    benchmarks::WriteUnitKindDescs();
    benchmarks::RegisterSaveLoad({"Houses", MakeHouses}, kHouseCounts);
    benchmarks::RegisterSaveLoad({"Trees", MakeHouseTrees}, kHouseCounts);
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        benchmarks::PrintSaveLoadComparison(
            times, "microseconds per object (processor time); houses hold four soldiers each",
            "Houses", "Trees", kHouseCounts);
    });
}
