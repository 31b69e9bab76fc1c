#pragma once
#include <vector>

#include "Common/BaseComponents/Geometry/ConvexPolygon.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/GameComponents/Map/MapObject.h"

namespace geometry {
class Mesh;
}

namespace map {

// The path surface i (0..2) of a model when it has more than two points, else null.
const geometry::Mesh* FindPathSurface(const models::Model* model, int index);

// Whether the object may count for the cover of grid cells at all: not a bridge, not one that
// comes and goes in the fog (ruins and supplies aside).
bool CountsInCells(const MapObject& object);

// Which objects count for the cover of one grid cell: those CountsInCells admits, trees only
// with their trunk in the cell.
struct ObjectCoverFilter {
    // The cell's box: its centre and half extents (CellSize / 2, a height range, CellSize / 2).
    math::box Box;
    // The box a tree's trunk takes around its position.
    math::vec3 TreeExtents{0.5f, 100.0f, 0.5f};
    // An object being moved: the cell sees it where it is going (its next placement), every
    // other object where it stands.
    const MapObject* Moving = nullptr;

    bool Accepts(const MapObject& object) const;
    const math::mat4x4& PlacementOf(const MapObject& object) const;
    float HeadingOf(const MapObject& object) const;
};

// Sums what the objects over a cell give it: objects covering the cell above their model's
// full share add their whole desc values, those between the ignore and the full share add
// theirs in proportion, and several partial objects are averaged by area.
class CellCoverAccumulator {
public:
    explicit CellCoverAccumulator(const math::box& cellBox);

    // The object at the given placement (ObjectCoverFilter::PlacementOf and HeadingOf).
    void AddObject(const MapObject& object, const math::mat4x4& placement, float heading);
    // The results: Transparency 0..1, Vehicle and Human passability (not yet clamped).
    void Finish();

    float Transparency = 1.0f;
    float Vehicle = 0.0f;
    float Human = 0.0f;

private:
    struct PartialCover {
        float Human;
        float Vehicle;
        float Opacity;
        float Area;
        float Ratio;
    };
    // The area of the cell the object's footprint covers, standing at (x, z) turned by heading.
    float CoveredArea(const MapObject& object, const math::vec2& position, float heading) const;

    std::vector<PartialCover> partial_;
    float partialArea_ = 0.0f;
    math::ConvexPolygon cell_;
    float fullHuman_ = 0.0f;
    float fullVehicle_ = 0.0f;
    float fullOpacity_ = 0.0f;
};

} // namespace map
