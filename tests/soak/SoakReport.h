#pragma once
// What the soak tells: a breach of a rule with the units it names and the numbers found, enough
// to replay the one seed; the line describing a unit.
#include <cstdint>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObject.h"

namespace battle_soak {

struct Breach {
    std::string rule;
    std::uint32_t seed = 0;
    std::int32_t tick = 0;
    // Which part of the battle: "battle", "run-on", "loaded n", ...
    std::string phase;
    std::string detail;
    // The units named, described as they were when the breach was found.
    std::vector<std::string> units;
    // The object the breach is kept under, and how many ticks it lasted from the tick it was
    // first seen; -1 while it lasts (to the end of the battle, or to the next load).
    std::int32_t key = 0;
    std::int32_t lasted = -1;
};

// "#12 rifleman (Units/rifleman.dsc) side 2 flags 0x1c09 holder #7 health 40/40 at (1,0,2)"
std::string DescribeObject(const objects::GameObject& object);
// The hex form of a flag word.
std::string Hex(std::uint32_t value);
// The breach with the command line that replays its seed alone.
std::string FormatBreach(const Breach& breach, const std::string& program);

} // namespace battle_soak
