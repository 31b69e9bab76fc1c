// Saving and loading a mission's worth of units, each manned by two soldiers, against as many
// plain objects (triggers) through the same steps, in both archive forms. Prints microseconds
// per unit for 5,000, 20,000 and 50,000 units, how each grows from 5,000 (1: linear), and each
// as a ratio to the triggers' cost.
#include <vector>

#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/SaveLoadComparison.h"

namespace {

const std::vector<int> kUnitCounts = {5000, 20000, 50000};

math::vec3 UnitsBenchPlace(int i) {
    return {static_cast<float>(i % 1000), 0.0f, static_cast<float>(i / 1000)};
}

benchmarks::ObjectList MakeTrucks(int count) {
    benchmarks::ObjectList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.push_back(unit_testing::UnitWorld::MakeTruck(UnitsBenchPlace(i)));
    return list;
}

benchmarks::ObjectList MakeTriggers(int count) {
    benchmarks::ObjectList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        objects::Transformation place;
        place.SetPosition(UnitsBenchPlace(i));
        list.push_back(objects::CreateGameObject(object_testing::ObjectWorld::kTrigger, place));
    }
    return list;
}

} // namespace

int main(int argc, char** argv) {
    // Made and taken down inside main, while the singletons it uses exist.
    const unit_testing::UnitWorld world;
    // Two crew seats.
    objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
    truck.Crew = 2;
    truck.CrewDescriptors.resize(2);
    benchmarks::RegisterSaveLoad({"Units", MakeTrucks}, kUnitCounts);
    benchmarks::RegisterSaveLoad({"Triggers", MakeTriggers}, kUnitCounts);
    benchmarks::RatioReporter reporter(benchmarks::RatioReporter::Clock::Processor);
    return benchmarks::RunBenchmarks(argc, argv, reporter, [](const auto& times) {
        benchmarks::PrintSaveLoadComparison(
            times, "microseconds per object (processor time); units carry two crew each", "Units",
            "Triggers", kUnitCounts);
    });
}
