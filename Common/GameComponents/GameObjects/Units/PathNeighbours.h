#pragma once
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/Units/PointBuckets.h"
#include "Common/GameComponents/Map/Cell.h"

namespace objects {

class Unit;

// One of the units around a unit as a path search reads them, again and again for every step:
// what the step costs and tests ask of it, read once. Nothing moves while a search runs.
struct PathNeighbour {
    // Null for a listed object that is no unit.
    const Unit* Other = nullptr;
    bool Infantry = false;
    bool Cannon = false;
    // Naval or amphibian: in the way of a ship.
    bool Afloat = false;
    math::vec3 LastPosition;
    float ObstacleRadius = 0.0f;
    // The box in the unit's frame and the frame's inverse placement.
    math::box Box;
    math::mat4x4 Inverse;
    // When the placement is a turn and a shift: the box's centre in the world, the box's half
    // diagonal, and the rounding of the centre, for a test that skips the boxes far away.
    bool Rigid = false;
    math::vec3 WorldCentre;
    double Reach = 0.0;
    double Slack = 0.0;
    // The cells of the unit's path points span these columns and rows.
    bool HasPathCells = false;
    std::int32_t MinX = 0;
    std::int32_t MinY = 0;
    std::int32_t MaxX = 0;
    std::int32_t MaxY = 0;

    // Whether a point of the unit's path may lie within range cells of the cell, along both
    // axes: false when none does.
    bool PathMayReach(const map::Cell& cell, std::int32_t range) const;
    // Whether the unit's box meets the sphere (centre in the world).
    bool BoxMeets(const math::vec3& centre, float radius) const;
};

// The units around (Unit::NearbyUnits) in their order, read for a path search, with their boxes
// and path cells sorted by place, so that a step looks only at the units near its cell.
class PathNeighbours {
public:
    // The path lookups to come look about this far around a cell.
    void Read(const std::vector<GameObjectPtr>& nearby, double pathRange = 0.0);
    const std::vector<PathNeighbour>& Get() const { return neighbours_; }

    // The indices, in order, of the units whose box may meet the sphere (BoxMeets) or whose path
    // may have a point within range of the cell (Unit::FindPathNodeWithin), and perhaps a few
    // more: every unit left out meets neither. Valid until the next call.
    const std::vector<std::uint32_t>& Around(const math::vec3& centre, float radius,
                                             const map::Cell& cell, std::int32_t range) const;

private:
    static void ReadWorldBox(PathNeighbour& near);
    void SortByPlace(double pathRange);

    std::vector<PathNeighbour> neighbours_;
    // The rigid boxes by their centres on the ground (x, z), and the largest distance from a
    // centre at which BoxMeets may pass for a sphere of no size; the other boxes everywhere.
    PointBuckets boxes_;
    double boxReach_ = 0.0;
    // The cells (X, Y) of every point of the units' paths, each numbered by its unit.
    PointBuckets pathCells_;
    // The answer of Around, and for each unit the call that last put it there.
    mutable std::vector<std::uint32_t> around_;
    mutable std::vector<std::uint32_t> aroundCall_;
    mutable std::uint32_t calls_ = 0;
};

} // namespace objects
