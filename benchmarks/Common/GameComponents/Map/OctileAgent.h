#pragma once
// The plain unit of the path benchmarks: free cells (vehicle passability below 100) at octile
// costs, 10 a straight step and 14 a diagonal one, with the octile estimate.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Common/GameComponents/Map/Path.h"

namespace benchmarks {

class OctileAgent : public map::PathAgent {
public:
    explicit OctileAgent(int cellSize) : cellSize_(cellSize) {}

    std::int32_t EstimatePathCost(const map::Cell& from, const map::Cell& to,
                                  const map::GridMap&) override {
        const int dx = std::abs(from.X - to.X) / cellSize_;
        const int dz = std::abs(from.Y - to.Y) / cellSize_;
        const int diagonal = std::min(dx, dz);
        return 14 * diagonal + 10 * (std::max(dx, dz) - diagonal);
    }
    std::int32_t GetPathStepCost(const map::Cell& from, const map::Cell& to,
                                 const map::GridMap&) override {
        return from.X != to.X && from.Y != to.Y ? 14 : 10;
    }
    bool CheckPathStep(const map::Cell&, const map::Cell& to, const map::GameMap&,
                       map::GridMap&) override {
        return to.VehiclePassability < 100;
    }

private:
    int cellSize_;
};

} // namespace benchmarks
