/*
 * Combines polygons on the ground plane (x and z) with the Clipper library and returns the outcome
 * as contours or as triangles. World coordinates are rounded to a 64-bit integer grid, clipped
 * there into a tree of outlines and holes, and scaled back at the end. Triangulation also runs on
 * the integers, and outlines with holes are sliced into simpler pieces first. Results are built
 * aside and moved into place last, so an exception leaves the caller's result as it was.
 */
#include "Common/BaseComponents/Geometry/ClipPolygon.h"

#include <algorithm>
#include <clipper.hpp>
#include <cmath>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace geometry {

namespace {

// The clipper works on integers: 2^20 grid steps a world unit keeps well below a float's
// precision at the sizes of a map, and 2^40 units leave the products of its coordinates
// within 128 bits.
constexpr double kGridScale = 1048576.0;
// At this bound a grid coordinate reaches 2^60, and 2^61 on the doubled grid used for slicing,
// still under Clipper's own limit of about 2^62. Raising the scale or the bound has to keep that
// margin.
constexpr double kLargestCoordinate = 1099511627776.0; // 2^40

ClipperLib::ClipType ToClipType(ClipOperation operation) {
    switch (operation) {
        case ClipOperation::Difference:
            return ClipperLib::ctDifference;
        case ClipOperation::Intersection:
            return ClipperLib::ctIntersection;
        case ClipOperation::ExclusiveOr:
            return ClipperLib::ctXor;
        case ClipOperation::Union:
            return ClipperLib::ctUnion;
    }
    // Reached only by a value outside the four handled operations, for instance one cast from an
    // integer.
    throw COMMON_FAILURE(L"Unknown polygon clip operation %d") % static_cast<int>(operation);
}

ClipperLib::cInt ToGrid(double value) {
    // Written as a negated "less than" so that NaN, for which every such comparison is false, is
    // rejected together with infinities and large values. An accepted 1.5 becomes 1572864.
    if (!(std::fabs(value) < kLargestCoordinate)) {
        throw COMMON_FAILURE(L"Polygon coordinate %g is outside the clipper's range") % value;
    }
    return static_cast<ClipperLib::cInt>(std::llround(value * kGridScale));
}

double FromGrid(ClipperLib::cInt value) {
    return static_cast<double>(value) / kGridScale;
}

// IsHole is not passed on: the even-odd rule used for filling finds the holes from how the
// contours nest.
ClipperLib::Paths ToPaths(const ClipPolygon& polygon) {
    ClipperLib::Paths paths;
    paths.reserve(polygon.Contours.size());
    for (const PolygonContour& contour : polygon.Contours) {
        ClipperLib::Path path;
        path.reserve(contour.Vertices.size());
        for (const PolygonVertex& vertex : contour.Vertices)
            path.emplace_back(ToGrid(vertex.x), ToGrid(vertex.y));
        paths.push_back(std::move(path));
    }
    return paths;
}

void Execute(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip,
             ClipperLib::PolyTree& tree) {
    const ClipperLib::ClipType type = ToClipType(operation);
    const ClipperLib::Paths subjectPaths = ToPaths(subject);
    const ClipperLib::Paths clipPaths = ToPaths(clip);
    // Strictly simple: no contour touches itself, which the triangulation relies on.
    ClipperLib::Clipper clipper(ClipperLib::ioStrictlySimple);
    clipper.AddPaths(subjectPaths, ClipperLib::ptSubject, true);
    clipper.AddPaths(clipPaths, ClipperLib::ptClip, true);
    // Under even-odd filling a point is inside when an odd number of contours surround it. Winding
    // direction therefore does not matter, and two overlapping contours of the same polygon cancel
    // out where they overlap.
    if (!clipper.Execute(type, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd)) {
        throw COMMON_FAILURE(L"The polygon clipper failed");
    }
}

PolygonVertex ToVertex(const ClipperLib::IntPoint& point) {
    return PolygonVertex{FromGrid(point.X), FromGrid(point.Y)};
}

// Keeps the integer coordinates, so the triangulation sees exactly the points the clipper
// produced, without another rounding.
GridRing ToRing(const ClipperLib::Path& path) {
    GridRing ring;
    ring.reserve(path.size());
    for (const ClipperLib::IntPoint& point : path)
        ring.push_back(GridPoint{point.X, point.Y});
    return ring;
}

// Triangles of an outline and its holes, on a grid `scale` times the clipper's.
void AddTriangles(const std::vector<GridRing>& rings, int scale, PolygonTriangles& out) {
    std::vector<TriangleIndices> triangles;
    TriangulatePolygon(rings, triangles);
    // Returning before any vertex is added keeps vertices without triangles out of the result.
    if (triangles.empty()) return;
    // Triangle indices count through the rings in order, starting at 0 for this polygon, so they
    // are shifted by the vertices already present: with 4 in the output, {0, 1, 2} becomes {4, 5,
    // 6}.
    const auto first = static_cast<std::uint32_t>(out.Vertices.size());
    for (const GridRing& ring : rings) {
        for (const GridPoint& point : ring)
            out.Vertices.push_back(
                PolygonVertex{FromGrid(point.x) / scale, FromGrid(point.y) / scale});
    }
    for (const TriangleIndices& t : triangles)
        out.Triangles.push_back({first + t[0], first + t[1], first + t[2]});
}

// Triangles of an outline with holes. Holes that touch the outline or each other defeat the
// bridging of holes, so the polygon is first sliced by a line across the middle of each hole:
// every hole is cut open and the slices hold none. The slicing runs on a grid twice as fine,
// where the middle of any hole lies on a grid line.
void AddSlicedTriangles(const ClipperLib::PolyNode& outline, PolygonTriangles& out) {
    ClipperLib::Paths paths;
    auto doubled = [](const ClipperLib::Path& path) {
        ClipperLib::Path twice;
        twice.reserve(path.size());
        for (const ClipperLib::IntPoint& point : path)
            twice.emplace_back(point.X * 2, point.Y * 2);
        return twice;
    };
    paths.push_back(doubled(outline.Contour));
    std::vector<ClipperLib::cInt> cuts;
    // The direct children of an outline are its holes. An island inside a hole is an outline of
    // its own in the tree and is left to the caller's walk.
    for (const ClipperLib::PolyNode* hole : outline.Childs) {
        paths.push_back(doubled(hole->Contour));
        const auto [low, high] = std::minmax_element(
            paths.back().begin(), paths.back().end(),
            [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) { return a.X < b.X; });
        // Both ends are even after doubling, so the division is exact. A hole from x = 3 to 6
        // becomes 6 to 12 and is cut at 9, which is 4.5 on the clipper's grid.
        cuts.push_back((low->X + high->X) / 2);
    }
    // The outline encloses its holes, so its bounds alone cover the whole shape.
    ClipperLib::cInt minX = paths[0][0].X, maxX = minX, minY = paths[0][0].Y, maxY = minY;
    for (const ClipperLib::IntPoint& point : paths[0]) {
        minX = std::min(minX, point.X);
        maxX = std::max(maxX, point.X);
        minY = std::min(minY, point.Y);
        maxY = std::max(maxY, point.Y);
    }
    // Holes with the same middle share one cut; a repeated value would make a slab of zero width.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // The outer cuts lie one step beyond the outline, which keeps the list sorted and the
    // outline's edges off the slab borders. With an outline from 0 to 20 and one cut at 9, the
    // list is -1, 9, 21 and gives two slabs.
    cuts.insert(cuts.begin(), minX - 1);
    cuts.push_back(maxX + 1);

    std::vector<GridRing> rings;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        // The slab also reaches one step past the outline in y, so only its vertical sides at the
        // hole cuts can divide the shape.
        const ClipperLib::Path slab{{cuts[i], minY - 1},
                                    {cuts[i + 1], minY - 1},
                                    {cuts[i + 1], maxY + 1},
                                    {cuts[i], maxY + 1}};
        ClipperLib::Clipper clipper(ClipperLib::ioStrictlySimple);
        clipper.AddPaths(paths, ClipperLib::ptSubject, true);
        clipper.AddPath(slab, ClipperLib::ptClip, true);
        ClipperLib::PolyTree pieces;
        if (!clipper.Execute(ClipperLib::ctIntersection, pieces, ClipperLib::pftEvenOdd,
                             ClipperLib::pftEvenOdd)) {
            throw COMMON_FAILURE(L"The polygon clipper failed");
        }
        for (const ClipperLib::PolyNode* piece = pieces.GetFirst(); piece != nullptr;
             piece = piece->GetNext()) {
            // GetNext visits holes as well as outlines; a hole is taken together with its parent
            // piece below, so it must not be triangulated as an area itself.
            if (piece->IsHole()) continue;
            rings.assign(1, ToRing(piece->Contour));
            for (const ClipperLib::PolyNode* hole : piece->Childs)
                rings.push_back(ToRing(hole->Contour));
            // The factor 2 undoes the doubling: x = 2097152 here is 2.0 after FromGrid and 1.0 in
            // the world.
            AddTriangles(rings, 2, out);
        }
    }
}

} // namespace

void ClearPolygon(ClipPolygon& polygon) {
    // Clearing keeps the list's capacity for refilling, whereas FreePolygon swaps with an empty
    // vector to give the memory back.
    polygon.Contours.clear();
}

void FreePolygon(ClipPolygon& polygon) {
    std::vector<PolygonContour>().swap(polygon.Contours);
}

void TriangleToPolygon(ClipPolygon& polygon, const math::vec3& a, const math::vec3& b,
                       const math::vec3& c) {
    PolygonContour contour;
    // The height y is dropped. The corners may come in either winding order, as even-odd filling
    // ignores it, but a triangle standing upright collapses to a line.
    contour.Vertices = {{a.x, a.z}, {b.x, b.z}, {c.x, c.z}};
    polygon.Contours.assign(1, std::move(contour));
}

void ClipPolygons(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip,
                  ClipPolygon& result) {
    ClipperLib::PolyTree tree;
    Execute(operation, subject, clip, tree);
    // Filling a separate polygon lets result be the same object as subject or clip. The tree is
    // flattened with each outline ahead of its holes, and IsHole is all that remains of the
    // nesting.
    ClipPolygon out;
    for (const ClipperLib::PolyNode* node = tree.GetFirst(); node != nullptr;
         node = node->GetNext()) {
        PolygonContour contour;
        contour.IsHole = node->IsHole();
        contour.Vertices.reserve(node->Contour.size());
        for (const ClipperLib::IntPoint& point : node->Contour)
            contour.Vertices.push_back(ToVertex(point));
        out.Contours.push_back(std::move(contour));
    }
    result = std::move(out);
}

// Cuts the subject down to the part within the box's x and z extent; the box's height plays no
// part. The result may be the subject itself.
void BoxToPolygon(const ClipPolygon& subject, ClipPolygon& result, const math::box& box) {
    const math::vec3 min = box.GetMin();
    const math::vec3 max = box.GetMax();
    ClipPolygon footprint;
    footprint.Contours.push_back(
        PolygonContour{{{min.x, min.z}, {max.x, min.z}, {max.x, max.z}, {min.x, max.z}}, false});
    ClipPolygons(ClipOperation::Intersection, subject, footprint, result);
}

void ClipToTriangles(ClipOperation operation, const ClipPolygon& subject, const ClipPolygon& clip,
                     PolygonTriangles& result) {
    ClipperLib::PolyTree tree;
    Execute(operation, subject, clip, tree);
    PolygonTriangles out;
    for (const ClipperLib::PolyNode* node = tree.GetFirst(); node != nullptr;
         node = node->GetNext()) {
        if (node->IsHole()) continue; // triangulated with its outline
        // A hole-free outline goes straight to the triangulation at scale 1; one with holes takes
        // the slicing route. Islands inside holes turn up later in the same walk as outlines of
        // their own.
        if (node->Childs.empty()) {
            AddTriangles({ToRing(node->Contour)}, 1, out);
        } else {
            AddSlicedTriangles(*node, out);
        }
    }
    result = std::move(out);
}

double GetPolygonArea(const ClipPolygon& polygon) {
    double total = 0.0;
    for (const PolygonContour& contour : polygon.Contours) {
        const std::vector<PolygonVertex>& v = contour.Vertices;
        double twice = 0.0;
        // The shoelace sum starts with j on the last vertex to include the closing edge. For an
        // empty contour j wraps around, but the loop body never runs, so it is not used as an
        // index.
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
            twice += v[j].x * v[i].y - v[i].x * v[j].y;
        const double area = std::fabs(twice) / 2.0;
        // The absolute value removes the winding direction, so the sign comes from IsHole alone: a
        // 2 by 2 square sums to 8, giving area 4, and a 1 by 1 hole marked as such leaves 3.
        total += contour.IsHole ? -area : area;
    }
    return total;
}

} // namespace geometry
