#pragma once
// Missions of many objects for the benchmarks: a data tree in a fresh temporary folder with
// the descs of every unit kind, a trigger desc and one mission folder per population and
// count, each on the hand-made map fixture and saved by the mission itself (once loaded and
// saved again, so its files are in the steady form every later save keeps). The tree is the
// working directory's tree the tool expects: the process's file system is mounted on it.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Support/TempDir.h"
#include "benchmarks/Common/GameComponents/GameObjects/Support/ObjectLists.h"

namespace benchmarks {

struct MissionPopulation {
    std::string name;
    // The listed objects of a count, placed on the map's fixture.
    std::function<ObjectList(int)> make;
};

// Where the missions' objects stand: within the fixture map.
math::vec3 MissionPlace(int index);

// Triggers of the tree's trigger desc, of players 1 and 2 in turn.
ObjectList MakeMissionTriggers(int count);

class BenchmarkMissions {
public:
    BenchmarkMissions(const std::vector<MissionPopulation>& populations,
                      const std::vector<int>& counts);
    // The mission is reset.
    ~BenchmarkMissions();
    BenchmarkMissions(const BenchmarkMissions&) = delete;
    BenchmarkMissions& operator=(const BenchmarkMissions&) = delete;

    // The single-player mission folder's name of a population and count.
    static std::wstring MissionName(const std::string& population, int count);

    const std::filesystem::path& Root() const { return dir_.Path(); }

private:
    void MakeMission(const MissionPopulation& population, int count);

    testing_support::TempDir dir_;
};

} // namespace benchmarks
