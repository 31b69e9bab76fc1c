#pragma once
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Geometry/PolygonTriangulation.h"

namespace math {
struct box;
struct vec3;
} // namespace math

// Polygons on the ground plane for the polygon clipper: x is a world X, y a world Z.
namespace geometry {

struct PolygonVertex {
    double x = 0.0;
    double y = 0.0;
};

struct PolygonContour {
    std::vector<PolygonVertex> Vertices;
    // Set on the clipper's results for a contour that bounds a hole; contours handed to the
    // clipper are combined by the even-odd rule whatever their flags.
    bool IsHole = false;
};

struct ClipPolygon {
    std::vector<PolygonContour> Contours;
};

// The operation codes of the terrain code and its files: 0 removes the clip polygon from the
// subject.
enum class ClipOperation : std::int32_t {
    Difference = 0,
    Intersection = 1,
    ExclusiveOr = 2,
    Union = 3,
};

// No contours; the storage is kept.
void ClearPolygon(ClipPolygon& polygon);
// No contours and no storage.
void FreePolygon(ClipPolygon& polygon);
// One contour (a.x, a.z), (b.x, b.z), (c.x, c.z).
void TriangleToPolygon(ClipPolygon& polygon, const math::vec3& a, const math::vec3& b,
                       const math::vec3& c);

// The clipper. Coordinates are taken to a grid of 2^-20 world units and must be finite and
// below 2^40 in size (common::failure otherwise); the result lies on the same grid.
void ClipPolygons(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip,
                  ClipPolygon& result);
// The part of the subject over the box's X/Z footprint.
void BoxToPolygon(const ClipPolygon& subject, ClipPolygon& result, const math::box& box);

// The clipper's result as triangles: every outer contour with the holes it holds, cut into
// triangles that are counter-clockwise with x to the right and y up. Triangles number the
// vertices; a vertex serves all triangles of its contour.
struct PolygonTriangles {
    std::vector<PolygonVertex> Vertices;
    std::vector<TriangleIndices> Triangles;
};
void ClipToTriangles(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip,
                     PolygonTriangles& result);

// The area covered by the even-odd rule: outer contours count, holes subtract. For the
// clipper's results, whose holes lie inside their outlines.
double GetPolygonArea(const ClipPolygon& polygon);

} // namespace geometry
