// The auxiliary shapes of the renderer base, built out of the primitives a back end collects
// (AuxDrawLine, AuxDrawFilledTriangle, AuxDrawLines, AuxDrawLineStrip).
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/Renderer.h"

namespace render {
namespace {

// Turns boxes, frustums, cones, planes, axes and arcs into coloured lines and triangles. Wireframe
// boxes and frustums expand an edge table through EdgePoints and go out as one AuxDrawLines call,
// while their solid forms walk a triangle table and send one AuxDrawFilledTriangle at a time. Arcs
// and circles are sampled by ArcPoints and sent as one AuxDrawLineStrip. The methods compute
// positions without applying the world matrix; they hand it on to the primitives with the colour.
// Nothing is kept here between calls.
const math::color4 kRed(1, 0, 0, 1);
const math::color4 kGreen(0, 1, 0, 1);
const math::color4 kBlue(0, 0, 1, 1);

// An infinite line is drawn this far either way.
constexpr float kFarAway = 32768.0f;
// Arcs spanning less than this are not drawn.
constexpr float kMinArcAngle = 0.01f;

// The corners of a box: bit 0 of the index picks the larger X, bit 1 Y, bit 2 Z.
std::array<math::vec3, 8> BoxCorners(const math::box& box) {
    // Index 5 is binary 101, so it takes the larger X, the smaller Y and the larger Z. The edge
    // and triangle tables for boxes depend on this numbering: two corners share an edge exactly
    // when their indices differ in one bit.
    std::array<math::vec3, 8> corners;
    const math::vec3 low = box.GetMin();
    const math::vec3 high = box.GetMax();
    for (std::size_t i = 0; i < corners.size(); ++i) {
        corners[i] = math::vec3((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y,
                                (i & 4) ? high.z : low.z);
    }
    return corners;
}

// The twelve edges of a box, as pairs of corner indices.
constexpr int kBoxEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                  {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Its six faces, two triangles each.
constexpr int kBoxTriangles[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                      {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                      {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};

// The twelve edges of a frustum by its corner order: the near quad, the far quad and the four
// edges joining them.
constexpr int kFrustumEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Two triangles for each of the six faces. Neighbouring triangles run along their shared edge in
// opposite directions, which keeps the winding the same over the whole solid; swapping two indices
// in one row would turn that triangle around against the rest.
constexpr int kFrustumTriangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6},
                                          {0, 3, 7}, {0, 7, 4}, {1, 5, 6}, {1, 6, 2},
                                          {0, 4, 5}, {0, 5, 1}, {3, 2, 6}, {3, 6, 7}};

// Expands index pairs into a flat list in which points 2k and 2k + 1 are the ends of edge k, so 12
// edges give 24 points. Corners shared by several edges are repeated. The corners array must reach
// the largest index in the table, 7 for both tables here, as nothing checks it.
template <std::size_t N>
std::vector<math::vec3> EdgePoints(const math::vec3* corners, const int (&edges)[N][2]) {
    std::vector<math::vec3> points;
    points.reserve(2 * N);
    for (const auto& edge : edges) {
        points.push_back(corners[edge[0]]);
        points.push_back(corners[edge[1]]);
    }
    return points;
}

// segments + 1 points of an arc from the smaller angle to the larger, or none when the arc is
// too small to show or has no segment.
template <class PointAt>
std::vector<math::vec3> ArcPoints(float radius, float startAngle, float endAngle,
                                  std::int32_t segments, PointAt pointAt) {
    std::vector<math::vec3> points;
    // A zero or negative radius is rejected here too. Testing segments before the division below
    // keeps the step finite, and callers recognise a rejected arc by the empty result.
    if (radius <= math::EPSILON || std::fabs(endAngle - startAngle) < kMinArcAngle ||
        segments <= 0) {
        return points;
    }
    // Sorting the angles means that swapping start and end gives the same points in the same
    // order, so an arc has no direction of its own.
    const float low = std::min(startAngle, endAngle);
    const float high = std::max(startAngle, endAngle);
    // Angles are in radians. From 0 to TWO_PI with 4 segments the step is a quarter turn and 5
    // points come out, the last one landing on the first, up to rounding, and closing the loop.
    const float step = (high - low) / static_cast<float>(segments);
    points.reserve(static_cast<std::size_t>(segments) + 1);
    for (std::int32_t i = 0; i <= segments; ++i) {
        // Each angle is worked out from low rather than added to the previous one, so rounding
        // errors do not build up along the arc.
        const float angle = low + static_cast<float>(i) * step;
        points.push_back(pointAt(std::cos(angle), std::sin(angle)));
    }
    return points;
}

} // namespace

void Renderer::AuxDrawBox(const math::box& box, const math::color4& color,
                          const math::mat4x4& world) {
    const auto corners = BoxCorners(box);
    const std::vector<math::vec3> points = EdgePoints(corners.data(), kBoxEdges);
    // The count passed is the number of points, 24 for a box, not the number of edges.
    AuxDrawLines(points.data(), static_cast<std::int32_t>(points.size()), color, world);
}

void Renderer::AuxDrawSolidBox(const math::box& box, const math::color4& color,
                               const math::mat4x4& world) {
    const auto corners = BoxCorners(box);
    for (const auto& triangle : kBoxTriangles) {
        AuxDrawFilledTriangle(corners[triangle[0]], corners[triangle[1]], corners[triangle[2]],
                              color, world);
    }
}

void Renderer::AuxDrawBoxFilled(const math::box& box, const math::color4& fillColor,
                                const math::color4& lineColor, const math::mat4x4& world) {
    // The fill is submitted before the edges, so a back end that keeps the order of submission
    // draws the outline over it.
    AuxDrawSolidBox(box, fillColor, world);
    AuxDrawBox(box, lineColor, world);
}

// The base version does nothing, so the shapes built on it, such as rays, axes and triangle
// outlines, stay invisible until a back end supplies its own.
void Renderer::AuxDrawLine(const math::vec3&, const math::vec3&, const math::color4&,
                           const math::mat4x4&) {}

void Renderer::AuxDrawInfiniteLine(const math::vec3& a, const math::vec3& b,
                                   const math::color4& color, const math::mat4x4& world) {
    // The offset is not normalised, so the reach is kFarAway times the distance from a to b:
    // points 2 apart give 65536 either way from a. If a and b coincide, the line shrinks to a
    // point.
    const math::vec3 along = (b - a) * kFarAway;
    AuxDrawLine(a - along, a + along, color, world);
}

void Renderer::AuxDrawSegment(const math::vec3& a, const math::vec3& b, const math::color4& color,
                              const math::mat4x4& world) {
    AuxDrawLine(a, b, color, world);
}

void Renderer::AuxDrawRay(const math::ray& ray, const math::color4& color,
                          const math::mat4x4& world) {
    // Starts at the origin and runs one way only, for kFarAway times the length of Direction.
    AuxDrawLine(ray.Origin, ray.Origin + ray.Direction * kFarAway, color, world);
}

void Renderer::AuxDrawFrustum(const math::frustrum& frustum, const math::color4& color,
                              const math::mat4x4& world) {
    // The result depends on Corners holding the near quad in slots 0 to 3 and the far quad in 4 to
    // 7, both going round in the same sense.
    const std::vector<math::vec3> points = EdgePoints(frustum.Corners, kFrustumEdges);
    AuxDrawLines(points.data(), static_cast<std::int32_t>(points.size()), color, world);
}

void Renderer::AuxDrawSolidFrustum(const math::frustrum& frustum, const math::color4& color,
                                   const math::mat4x4& world) {
    const math::vec3* corners = frustum.Corners;
    for (const auto& triangle : kFrustumTriangles) {
        AuxDrawFilledTriangle(corners[triangle[0]], corners[triangle[1]], corners[triangle[2]],
                              color, world);
    }
}

void Renderer::AuxDrawFrustumFilled(const math::frustrum& frustum, const math::color4& fillColor,
                                    const math::color4& lineColor, const math::mat4x4& world) {
    AuxDrawSolidFrustum(frustum, fillColor, world);
    AuxDrawFrustum(frustum, lineColor, world);
}

void Renderer::AuxDrawAxes(const math::vec3& position, float length, const math::mat4x4& world) {
    AuxDrawLine(position, position + math::vec3::UNIT_X * length, kRed, world);
    AuxDrawLine(position, position + math::vec3::UNIT_Y * length, kGreen, world);
    AuxDrawLine(position, position + math::vec3::UNIT_Z * length, kBlue, world);
}

void Renderer::AuxDrawWorldAxes(const math::mat4x4& world) {
    // ZERO and a unit vector are 1 apart, so this line runs from -32768 to 32768 along X, and the
    // other two do the same on their axes.
    AuxDrawInfiniteLine(math::vec3::ZERO, math::vec3::UNIT_X, kRed, world);
    AuxDrawInfiniteLine(math::vec3::ZERO, math::vec3::UNIT_Y, kGreen, world);
    AuxDrawInfiniteLine(math::vec3::ZERO, math::vec3::UNIT_Z, kBlue, world);
}

void Renderer::AuxDrawCone(const math::vec3& baseCentre, const math::vec3& apexOffset, float radius,
                           std::int32_t segments, const math::color4& fillColor,
                           const math::mat4x4& world, const math::color4& lineColor) {
    // Without this check a count of zero would divide by zero in the step below.
    if (segments <= 0) return;
    // Only the direction of apexOffset matters for the axis, while its length sets how far the
    // apex lies from the base centre. It must not be zero, or there is no direction to turn about.
    const math::vec3 axis = math::Normalized(apexOffset);
    const math::vec3 apex = baseCentre + apexOffset;
    const math::vec3 spoke = math::vec3::UNIT_X * radius;
    const float step = math::TWO_PI / static_cast<float>(segments);
    math::vec3 previous = baseCentre + spoke;
    for (std::int32_t i = 1; i <= segments; ++i) {
        math::mat4x4 rotation;
        rotation.RotationAxis(axis, static_cast<float>(i) * step);
        // Every rim point turns the first spoke by its full angle instead of turning the previous
        // point a little further, so errors do not add up and the last point comes back to the
        // first.
        const math::vec3 rim = baseCentre + math::TransformNormal(spoke, rotation);
        // Each step adds a base triangle and a side triangle, so 8 segments make 16. They take the
        // edge between previous and rim in opposite directions, which keeps their winding
        // consistent. As AuxDrawTriangle outlines both, that edge is drawn twice.
        AuxDrawTriangle(baseCentre, rim, previous, fillColor, world, lineColor);
        AuxDrawTriangle(apex, previous, rim, fillColor, world, lineColor);
        previous = rim;
    }
}

// Also empty in the base: solids, quads and triangle fills show only once a back end supplies
// this.
void Renderer::AuxDrawFilledTriangle(const math::vec3&, const math::vec3&, const math::vec3&,
                                     const math::color4&, const math::mat4x4&) {}

void Renderer::AuxDrawTriangle(const math::vec3& a, const math::vec3& b, const math::vec3& c,
                               const math::color4& fillColor, const math::mat4x4& world,
                               const math::color4& lineColor) {
    AuxDrawFilledTriangle(a, b, c, fillColor, world);
    AuxDrawLine(a, b, lineColor, world);
    AuxDrawLine(b, c, lineColor, world);
    AuxDrawLine(c, a, lineColor, world);
}

void Renderer::AuxDrawQuad(const math::plane& plane, const math::color4& color,
                           const math::mat4x4& world, float halfSize) {
    const math::vec3 normal = math::Normalized(plane.Normal);
    // A cross product of parallel vectors is zero, so a plane facing along Y needs another
    // reference; with UNIT_Y the quad would collapse to a point.
    const math::vec3 reference =
        math::IsParallel(normal, math::vec3::UNIT_Y) ? math::vec3::UNIT_Z : math::vec3::UNIT_Y;
    // a and b lie in the plane, at right angles and equally long. For a normal of UNIT_Y and a
    // halfSize of 2, the corners p0 to p3 are (-2, 0, 2), (-2, 0, -2), (2, 0, -2) and (2, 0, 2)
    // from plane.Point, in order round the square.
    const math::vec3 a = math::Cross(reference, normal);
    const math::vec3 b = math::Cross(normal, a);
    const math::vec3 p0 = plane.Point + (a + b) * halfSize;
    const math::vec3 p1 = plane.Point + (a - b) * halfSize;
    const math::vec3 p2 = plane.Point - (a + b) * halfSize;
    const math::vec3 p3 = plane.Point - (a - b) * halfSize;
    // Both windings, so that the square shows from either side.
    AuxDrawFilledTriangle(p0, p1, p2, color, world);
    AuxDrawFilledTriangle(p0, p2, p3, color, world);
    // The same two triangles again with their last two corners swapped, which reverses the
    // winding.
    AuxDrawFilledTriangle(p0, p2, p1, color, world);
    AuxDrawFilledTriangle(p0, p3, p2, color, world);
}

void Renderer::AuxDrawArcAtOrigin(const math::vec3& axis, float radius, float startAngle,
                                  float endAngle, std::int32_t segments, const math::color4& color,
                                  const math::mat4x4& world) {
    AuxDrawArc(math::vec3::ZERO, axis, radius, startAngle, endAngle, segments, color, world);
}

void Renderer::AuxDrawArc(const math::vec3& centre, const math::vec3& axis, float radius,
                          float startAngle, float endAngle, std::int32_t segments,
                          const math::color4& color, const math::mat4x4& world) {
    const math::vec3 normal = math::Normalized(axis);
    const math::vec3 u = math::Cross(normal, math::vec3::UNIT_Z);
    const math::vec3 v = math::Cross(normal, math::vec3::UNIT_X);
    const std::vector<math::vec3> points =
        ArcPoints(radius, startAngle, endAngle, segments,
                  [&](float c, float s) { return centre + (u * c + v * s) * radius; });
    // A rejected arc yields no points, and stopping here keeps an empty strip from reaching the
    // back end.
    if (points.empty()) return;
    AuxDrawLineStrip(points.data(), static_cast<std::int32_t>(points.size()), color, world);
}

// The caller supplies the basis, which is used as given: angle 0 falls at centre + u * radius and
// a quarter turn at centre + v * radius. Unit vectors at right angles give a circular arc; other
// lengths or angles between them stretch or skew it.
void Renderer::AuxDrawArcBasis(const math::vec3& centre, const math::vec3& u, const math::vec3& v,
                               float radius, float startAngle, float endAngle,
                               std::int32_t segments, const math::color4& color,
                               const math::mat4x4& world) {
    const std::vector<math::vec3> points =
        ArcPoints(radius, startAngle, endAngle, segments,
                  [&](float c, float s) { return centre + (u * c + v * s) * radius; });
    if (points.empty()) return;
    AuxDrawLineStrip(points.data(), static_cast<std::int32_t>(points.size()), color, world);
}

void Renderer::AuxDrawCircleAtOrigin(const math::vec3& axis, float radius, std::int32_t segments,
                                     const math::color4& color, const math::mat4x4& world) {
    AuxDrawArc(math::vec3::ZERO, axis, radius, 0.0f, math::TWO_PI, segments, color, world);
}

void Renderer::AuxDrawCircle(const math::vec3& centre, const math::vec3& axis, float radius,
                             std::int32_t segments, const math::color4& color,
                             const math::mat4x4& world) {
    // A full turn from 0 to TWO_PI: 32 segments send 33 points, the last repeating the first so
    // that the strip closes.
    AuxDrawArc(centre, axis, radius, 0.0f, math::TWO_PI, segments, color, world);
}

// The arc is centred on the origin at Z = 0 and angles grow from +X towards +Y. Radius 2 from 0 to
// a quarter turn in 2 segments gives (2, 0, 0), about (1.41, 1.41, 0) and (0, 2, 0).
void Renderer::AuxDrawArcXY(float radius, float startAngle, float endAngle, std::int32_t segments,
                            const math::color4& color, const math::mat4x4& world) {
    const std::vector<math::vec3> points =
        ArcPoints(radius, startAngle, endAngle, segments,
                  [&](float c, float s) { return math::vec3(radius * c, radius * s, 0.0f); });
    if (points.empty()) return;
    AuxDrawLineStrip(points.data(), static_cast<std::int32_t>(points.size()), color, world);
}

// As AuxDrawArcXY, but at Y = 0 with angles growing from +X towards +Z, so a quarter turn at
// radius 2 ends at (0, 0, 2).
void Renderer::AuxDrawArcXZ(float radius, float startAngle, float endAngle, std::int32_t segments,
                            const math::color4& color, const math::mat4x4& world) {
    const std::vector<math::vec3> points =
        ArcPoints(radius, startAngle, endAngle, segments,
                  [&](float c, float s) { return math::vec3(radius * c, 0.0f, radius * s); });
    if (points.empty()) return;
    AuxDrawLineStrip(points.data(), static_cast<std::int32_t>(points.size()), color, world);
}

} // namespace render
