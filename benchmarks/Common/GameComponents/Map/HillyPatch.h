#pragma once
// The rolling hills the terrain benchmarks measure on: the same heights in every run.
#include <cmath>
#include <random>

#include "Common/GameComponents/Map/HeightMap.h"

namespace benchmarks {

// Every sample of the height map, border included: hills of 6 m around 12 m with bumps of up
// to 2 m.
inline void RaiseHills(map::HeightMap& heights) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> bump(-2.0f, 2.0f);
    const int last = heights.GetInnerSide();
    for (int j = -1; j <= last; ++j) {
        for (int i = -1; i <= last; ++i)
            heights.SetHeight(
                i, j, 12.0f + 6.0f * std::sin(0.2f * i) * std::cos(0.15f * j) + bump(random));
    }
}

} // namespace benchmarks
