/*
 * Gathers coloured debug lines, circles, boxes and points into meshes and draws them with one
 * effect instance. The line shapes go through Reserve, which picks a mesh with room, and then
 * write vertices and indices into that current mesh; points have meshes of their own without
 * indices. A full mesh is closed and the next one becomes current, and Draw goes from the first
 * mesh up to the current one. Rewind empties the batch for new shapes, while Release also gives up
 * the meshes and the instance. Shapes can be added without CreateResources, but Draw does nothing
 * until it has made an instance.
 */
#include "Common/GameComponents/Map/DebugShapeBatch.h"

#include <cmath>
#include <cstring>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/VertexColoringEffect.h"

namespace map {

namespace {

// Each point joined to the next, the last to the first.
template <std::size_t N>
constexpr std::array<std::uint16_t, 2 * N> ClosedLoop() {
    std::array<std::uint16_t, 2 * N> pattern{};
    for (std::size_t i = 0; i < N; ++i) {
        pattern[2 * i] = static_cast<std::uint16_t>(i);
        // The modulo closes the loop: for N = 10 the last pair is (9, 0).
        pattern[2 * i + 1] = static_cast<std::uint16_t>((i + 1) % N);
    }
    return pattern;
}

// A pattern has two indices for each point, 32 for the circle and 20 for the ring, which is the 2
// * count that AddShape reserves and appends. The loop sizes must therefore agree with
// kCirclePoints and kRingPoints.
constexpr auto kCirclePattern = ClosedLoop<16>();
constexpr auto kRingPattern = ClosedLoop<10>();
// The near face, the far face, then the four edges between them.
constexpr std::uint16_t kBoxPattern[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6,
                                           6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};

std::unique_ptr<render::VertexColoringEffectInstance> MakeInstance() {
    // Without a renderer the batch simply has no instance, a state that Draw checks for.
    if (::GetRenderer() == nullptr) return nullptr;
    return std::make_unique<render::VertexColoringEffectInstance>();
}

void EmptyMesh(geometry::Mesh& mesh, std::int32_t type) {
    const std::uint32_t indices = type == geometry::LineList ? DebugShapeBatch::kMeshIndices : 0;
    mesh.Reset(DebugShapeBatch::kVertexFormat, type, DebugShapeBatch::kMeshVertices, indices);
}

// Emptied, keeping what storage it has (none until a shape is first added to it).
void ClearMesh(geometry::Mesh& mesh, std::int32_t type) {
    mesh.Reset(DebugShapeBatch::kVertexFormat, type, 0, 0);
}

// A mesh about to take shapes: its whole storage once (a view of a map that draws no debug
// shape, as in every load of a mission by the tool, never pays for it).
void StoreMesh(geometry::Mesh& mesh, std::int32_t type) {
    // Reserve and AddPoint come here for each shape, so the capacity test matters: resetting a
    // mesh that already has its storage would throw away the shapes in it.
    if (mesh.GetVertexBuffer().GetCapacity() < DebugShapeBatch::kMeshVertices)
        EmptyMesh(mesh, type);
}

void WriteVertex(geometry::VertexBuffer& vertices, std::uint32_t index, const math::vec3& position,
                 std::uint32_t colour) {
    std::uint8_t* vertex = vertices.GetVertex(index);
    const float xyz[3] = {position.x, position.y, position.z};
    // A vertex is three floats of position followed by the 32-bit colour at byte 12, a layout that
    // has to match kVertexFormat.
    std::memcpy(vertex, xyz, sizeof(xyz));
    std::memcpy(vertex + sizeof(xyz), &colour, sizeof(colour));
}

} // namespace

DebugShapeBatch::DebugShapeBatch() {
    for (std::uint32_t i = 0; i < kCirclePoints; ++i) {
        // Points of a unit circle in the plane y = 0, computed once and scaled by the radius when
        // a shape is added. Steps of PI / 8 make a full turn in 16 points; point 4, at PI / 2, is
        // (0, 0, 1) up to rounding.
        const float angle = static_cast<float>(i) * math::PI / 8.0f;
        circle_[i] = math::vec3(std::cos(angle), 0.0f, std::sin(angle));
    }
    for (std::uint32_t i = 0; i < kRingPoints; ++i) {
        const float angle = static_cast<float>(i) * math::TWO_PI / 10.0f;
        ring_[i] = math::vec3(std::cos(angle), 0.0f, std::sin(angle));
    }
}

DebugShapeBatch::~DebugShapeBatch() {
    Release();
}

DebugShapeBatch::DebugShapeBatch(const DebugShapeBatch& other) {
    *this = other;
}

DebugShapeBatch::DebugShapeBatch(DebugShapeBatch&&) noexcept = default;

DebugShapeBatch& DebugShapeBatch::operator=(DebugShapeBatch&&) noexcept = default;

DebugShapeBatch& DebugShapeBatch::operator=(const DebugShapeBatch& other) {
    if (this == &other) return *this;
    lineMeshes_ = other.lineMeshes_;
    pointMeshes_ = other.pointMeshes_;
    circle_ = other.circle_;
    ring_ = other.ring_;
    currentLine_ = other.currentLine_;
    currentPoint_ = other.currentPoint_;
    // One owner per instance: sharing the other's would delete it twice.
    instance_ = other.instance_
                    ? std::make_unique<render::VertexColoringEffectInstance>(*other.instance_)
                    : nullptr;
    return *this;
}

void DebugShapeBatch::CreateResources() {
    instance_ = MakeInstance();
    EnsureMeshes();
}

void DebugShapeBatch::EnsureMeshes() {
    // Line and point meshes are created and cleared together, so testing one list answers for
    // both. Afterwards each list has at least one mesh and the current indices are valid, which
    // lets shapes be added to a new or released batch.
    if (!lineMeshes_.empty()) return;
    lineMeshes_.emplace_back();
    ClearMesh(lineMeshes_.back(), geometry::LineList);
    pointMeshes_.emplace_back();
    ClearMesh(pointMeshes_.back(), geometry::PointList);
    currentLine_ = 0;
    currentPoint_ = 0;
}

void DebugShapeBatch::Release() {
    instance_.reset();
    lineMeshes_.clear();
    pointMeshes_.clear();
    currentLine_ = 0;
    currentPoint_ = 0;
}

void DebugShapeBatch::Rewind() {
    // The meshes stay in their lists, those beyond the current one included, so that NextMesh can
    // take them up again.
    for (geometry::Mesh& mesh : lineMeshes_)
        ClearMesh(mesh, geometry::LineList);
    for (geometry::Mesh& mesh : pointMeshes_)
        ClearMesh(mesh, geometry::PointList);
    currentLine_ = 0;
    currentPoint_ = 0;
}

void DebugShapeBatch::Draw() {
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr || !instance_) return;
    auto drawUpTo = [&](std::vector<geometry::Mesh>& meshes, std::size_t current) {
        // The current mesh is included. The size test covers a batch without meshes, whose current
        // index is still 0.
        for (std::size_t i = 0; i < meshes.size() && i <= current; ++i) {
            geometry::Mesh& mesh = meshes[i];
            if (mesh.GetVertexBuffer().GetSize() == 0) continue;
            // NextMesh has updated the draw range of the closed meshes, but the current one may
            // have grown since, so its range is set here.
            mesh.UpdateSubset();
            renderer->DrawGeometryMesh(mesh, *instance_);
        }
    };
    drawUpTo(lineMeshes_, currentLine_);
    drawUpTo(pointMeshes_, currentPoint_);
}

std::size_t DebugShapeBatch::NextMesh(std::vector<geometry::Mesh>& meshes, std::size_t current,
                                      std::int32_t type) {
    // The full mesh is closed: its draw range covers what it holds.
    meshes[current].UpdateSubset();
    const std::size_t next = current + 1;
    // Growing the list can move its meshes, so callers must not use a reference into it from
    // before this call. A mesh left from an earlier batch is reused instead of adding another.
    if (next == meshes.size()) meshes.emplace_back();
    EmptyMesh(meshes[next], type);
    return next;
}

// Finds room for a whole shape, since its indices can only refer to vertices of the same mesh.
// With 10 vertices left, a circle of 16 starts the next mesh and those 10 stay unused. This must
// run before AddVertices, because it may change the current mesh; a new mesh is not checked again,
// so a shape must fit into an empty one.
void DebugShapeBatch::Reserve(std::uint32_t vertices, std::uint32_t indices) {
    EnsureMeshes();
    StoreMesh(lineMeshes_[currentLine_], geometry::LineList);
    const geometry::Mesh& mesh = lineMeshes_[currentLine_];
    if (mesh.GetVertexBuffer().GetSize() + vertices <= kMeshVertices &&
        mesh.GetIndexBuffer().GetSize() + indices <= kMeshIndices) {
        return;
    }
    currentLine_ = NextMesh(lineMeshes_, currentLine_, geometry::LineList);
}

std::uint32_t DebugShapeBatch::AddVertices(std::uint32_t count) {
    return lineMeshes_[currentLine_].GetVertexBuffer().Grow(count);
}

void DebugShapeBatch::SetVertex(std::uint32_t index, const math::vec3& position,
                                std::uint32_t colour) {
    WriteVertex(lineMeshes_[currentLine_].GetVertexBuffer(), index, position, colour);
}

void DebugShapeBatch::AddPattern(std::uint32_t count, const std::uint16_t* pattern,
                                 std::uint32_t first) {
    // Patterns number their points from 0, and first moves them to where the shape's vertices
    // begin: for a circle added after one box, first is 8 and the closing pair (15, 0) stands for
    // vertices 23 and 8.
    lineMeshes_[currentLine_].GetIndexBuffer().Append(pattern, count,
                                                      static_cast<std::uint16_t>(first));
}

void DebugShapeBatch::AddShape(std::uint32_t count, const math::vec3* points,
                               const std::uint16_t* pattern, float scale, std::uint32_t colour,
                               const math::vec3& centre) {
    Reserve(count, 2 * count);
    const std::uint32_t first = AddVertices(count);
    for (std::uint32_t i = 0; i < count; ++i)
        SetVertex(first + i, centre + points[i] * scale, colour);
    AddPattern(2 * count, pattern, first);
}

void DebugShapeBatch::AddTransformedShape(std::uint32_t count, const math::vec3* points,
                                          const std::uint16_t* pattern, float scale,
                                          std::uint32_t colour, const math::mat4x4& transform) {
    Reserve(count, 2 * count);
    const std::uint32_t first = AddVertices(count);
    for (std::uint32_t i = 0; i < count; ++i)
        SetVertex(first + i, math::TransformCoord(points[i] * scale, transform), colour);
    AddPattern(2 * count, pattern, first);
}

void DebugShapeBatch::AddCircle(float radius, std::uint32_t colour, const math::vec3& centre) {
    AddShape(kCirclePoints, circle_.data(), kCirclePattern.data(), radius, colour, centre);
}

void DebugShapeBatch::AddTransformedCircle(float radius, std::uint32_t colour,
                                           const math::mat4x4& transform) {
    AddTransformedShape(kCirclePoints, circle_.data(), kCirclePattern.data(), radius, colour,
                        transform);
}

void DebugShapeBatch::AddRing(float radius, std::uint32_t colour, const math::vec3& centre) {
    AddShape(kRingPoints, ring_.data(), kRingPattern.data(), radius, colour, centre);
}

void DebugShapeBatch::AddBox(const math::box& box, float scale, std::uint32_t colour,
                             const math::mat4x4& transform) {
    Reserve(8, 24);
    // Size acts as half extents: a Size of (1, 2, 3) at scale 1 gives a box of 2 by 4 by 6 around
    // Origin.
    const math::vec3 low = box.Origin - box.Size * scale;
    const math::vec3 high = box.Origin + box.Size * scale;
    // The order is tied to kBoxPattern: 0 to 3 go round the low z face, and 4 to 7 repeat them at
    // high z, so that corner i + 4 lies opposite corner i.
    const math::vec3 corners[8] = {{low.x, low.y, low.z},    {low.x, high.y, low.z},
                                   {high.x, high.y, low.z},  {high.x, low.y, low.z},
                                   {low.x, low.y, high.z},   {low.x, high.y, high.z},
                                   {high.x, high.y, high.z}, {high.x, low.y, high.z}};
    const std::uint32_t first = AddVertices(8);
    for (std::uint32_t i = 0; i < 8; ++i)
        SetVertex(first + i, math::TransformCoord(corners[i], transform), colour);
    AddPattern(24, kBoxPattern, first);
}

void DebugShapeBatch::AddLine(const math::vec3& from, const math::vec3& to, std::uint32_t colour) {
    static constexpr std::uint16_t kLinePattern[2] = {0, 1};
    Reserve(2, 2);
    const std::uint32_t first = AddVertices(2);
    SetVertex(first, from, colour);
    SetVertex(first + 1, to, colour);
    AddPattern(2, kLinePattern, first);
}

void DebugShapeBatch::AddPoint(const math::vec3& point, std::uint32_t colour) {
    EnsureMeshes();
    // Reserve deals with line meshes only, so the test for a full mesh is made here, and on
    // vertices alone as points have no indices.
    if (pointMeshes_[currentPoint_].GetVertexBuffer().GetSize() >= kMeshVertices)
        currentPoint_ = NextMesh(pointMeshes_, currentPoint_, geometry::PointList);
    StoreMesh(pointMeshes_[currentPoint_], geometry::PointList);
    // Taken only now, because NextMesh may have changed the current mesh and moved the list.
    geometry::VertexBuffer& vertices = pointMeshes_[currentPoint_].GetVertexBuffer();
    WriteVertex(vertices, vertices.Grow(1), point, colour);
}

} // namespace map
