/*
 * Collects points, lines and triangles between frames and draws them grouped by world matrix,
 * colour and state. Each Add method finds or opens the group of its key, then a buffer of the
 * right kind with room, appends bare positions and finally updates the mesh's subset. The state
 * and its stack are only kept here for callers: additions use the state in the key they are given.
 * Draw leaves the batch filled, so Clear has to be called before the next frame's additions.
 */
#include "Common/Engine/AuxBatch.h"

#include <algorithm>

#include "Common/Engine/ColoringEffect.h"
#include "Common/Engine/Renderer.h"

namespace render {

namespace {

constexpr std::uint32_t kAuxPositionsFVF = 0x002; // positions only

void AppendAuxPositions(geometry::Mesh& buffer, std::initializer_list<math::vec3> points) {
    geometry::VertexBuffer& vertices = buffer.GetVertexBuffer();
    std::uint32_t at = vertices.Grow(static_cast<std::uint32_t>(points.size()));
    for (const math::vec3& point : points)
        vertices.SetPosition(at++, point);
}

} // namespace

bool AuxGroupKey::operator==(const AuxGroupKey& other) const {
    return World == other.World && Color.r == other.Color.r && Color.g == other.Color.g &&
           Color.b == other.Color.b && Color.a == other.Color.a && State == other.State;
}

void AuxBatch::PushAuxState() {
    saved_.push_back(state_);
}

void AuxBatch::PopAuxState() {
    if (saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
}

// A linear search, so its cost grows with the number of different keys. The returned reference
// lasts only until another group is added, since groups_ may then move; the Add methods use it at
// once.
AuxGroup& AuxBatch::FindGroup(const AuxGroupKey& key) {
    for (AuxGroup& group : groups_) {
        if (group.Key == key) return group;
    }
    groups_.push_back(AuxGroup{key, {}});
    return groups_.back();
}

geometry::Mesh& AuxBatch::FindBuffer(AuxGroup& group, std::int32_t kind, std::uint32_t vertices) {
    for (const auto& buffer : group.Buffers) {
        // The sum is made in 64 bits so that it cannot wrap. A buffer of 64990 vertices takes 9
        // more, but not 10, because 65000 is no longer below the limit.
        if (buffer->GetType() == kind &&
            std::uint64_t(buffer->GetVertexBuffer().GetSize()) + vertices < kBufferLimit) {
            return *buffer;
        }
    }
    auto buffer = std::make_unique<geometry::Mesh>(kAuxPositionsFVF, kind, kBufferReserve);
    buffer->GetIndexBuffer().Reserve(kBufferReserve);
    group.Buffers.push_back(std::move(buffer));
    // The mesh is held by pointer, so this reference stays valid when the group's buffer list
    // grows.
    return *group.Buffers.back();
}

void AuxBatch::AddPoints(const math::vec3* points, std::int32_t count, const AuxGroupKey& key) {
    if (points == nullptr || count <= 0) return;
    geometry::Mesh& buffer =
        FindBuffer(FindGroup(key), geometry::PointList, static_cast<std::uint32_t>(count));
    geometry::VertexBuffer& vertices = buffer.GetVertexBuffer();
    // An existing buffer was chosen because all the points fit, so only a new one can be too
    // small: of 70000 points, 65000 are kept and 5000 dropped.
    const std::uint32_t room = kBufferLimit - std::min(kBufferLimit, vertices.GetSize());
    const std::uint32_t kept = std::min(room, static_cast<std::uint32_t>(count));
    std::uint32_t at = vertices.Grow(kept);
    for (std::uint32_t i = 0; i < kept; ++i)
        vertices.SetPosition(at++, points[i]);
    buffer.UpdateSubset();
}

void AuxBatch::AddLineList(const math::vec3* points, std::int32_t count, const AuxGroupKey& key) {
    if (points == nullptr || count < 2) return;
    // Clears the lowest bit: 5 points become 4, giving the segments 0-1 and 2-3.
    const std::int32_t paired = count & ~1;
    geometry::Mesh& buffer =
        FindBuffer(FindGroup(key), geometry::LineList, static_cast<std::uint32_t>(paired));
    for (std::int32_t i = 0; i < paired; i += 2)
        AppendAuxPositions(buffer, {points[i], points[i + 1]});
    buffer.UpdateSubset();
}

void AuxBatch::AddLineStrip(const math::vec3* points, std::int32_t count, const AuxGroupKey& key) {
    if (points == nullptr || count < 2) return;
    // Inner points are stored twice, so n points need 2 * (n - 1) vertices. The request is two
    // higher than that (8 instead of 6 for 4 points), which at worst opens a new buffer a little
    // early.
    geometry::Mesh& buffer =
        FindBuffer(FindGroup(key), geometry::LineList, 2 * static_cast<std::uint32_t>(count));
    for (std::int32_t i = 0; i + 1 < count; ++i)
        AppendAuxPositions(buffer, {points[i], points[i + 1]});
    buffer.UpdateSubset();
}

void AuxBatch::AddLine(const math::vec3& from, const math::vec3& to, const AuxGroupKey& key) {
    geometry::Mesh& buffer = FindBuffer(FindGroup(key), geometry::LineList, 2);
    AppendAuxPositions(buffer, {from, to});
    buffer.UpdateSubset();
}

void AuxBatch::AddTriangle(const math::vec3& a, const math::vec3& b, const math::vec3& c,
                           const AuxGroupKey& key) {
    geometry::Mesh& buffer = FindBuffer(FindGroup(key), geometry::TriangleList, 3);
    AppendAuxPositions(buffer, {a, b, c});
    buffer.UpdateSubset();
}

void AuxBatch::AddMeshSubset(const geometry::Mesh& mesh, const geometry::MeshSubset& subset,
                             const AuxGroupKey& key) {
    if (subset.VertexCount <= 0) return;
    std::int32_t kind = subset.Type;
    std::int64_t elements = subset.PrimitiveCount;
    // Turns the primitive count into the number of elements to read: 3 segments take 4 elements as
    // a strip but 6 as a list. A strip is stored as a line list, so it can share buffers with
    // other lines.
    switch (subset.Type) {
        case geometry::PointList:
            break;
        case geometry::LineStrip:
            kind = geometry::LineList;
            elements = std::int64_t(subset.PrimitiveCount) + 1;
            break;
        case geometry::LineList:
            elements = 2 * std::int64_t(subset.PrimitiveCount);
            break;
        case geometry::TriangleList:
            elements = 3 * std::int64_t(subset.PrimitiveCount);
            break;
        default:
            // Leaving before FindGroup keeps an unsupported kind from opening an empty group.
            return; // no positions to read for other kinds
    }
    const geometry::VertexBuffer& vertices = mesh.GetVertexBuffer();
    const geometry::IndexBuffer& indices = mesh.GetIndexBuffer();
    const std::int64_t vertexCount = vertices.GetSize();
    const std::int64_t indexCount = indices.GetSize();
    const bool indexed = indexCount > 0;
    const std::int64_t start = subset.StartIndex;
    const std::int64_t end = start + elements;
    geometry::Mesh& buffer = FindBuffer(FindGroup(key), kind, 0);
    // The vertex an element of the subset names, or -1 outside the mesh.
    auto vertexAt = [&](std::int64_t element) -> std::int64_t {
        if (element < 0) return -1;
        // An element is a place in the index buffer, or the vertex number itself when the mesh has
        // no indices.
        std::int64_t vertex = element;
        if (indexed) {
            if (element >= indexCount) return -1;
            vertex = indices[static_cast<std::uint32_t>(element)];
        }
        return vertex < vertexCount ? vertex : -1;
    };
    auto position = [&](std::int64_t vertex) {
        return vertices.GetPosition(static_cast<std::uint32_t>(vertex));
    };
    // Appends the primitive whose first element is `first`; false when it reaches outside.
    auto appendPrimitive = [&](std::int64_t first, int size) {
        // All corners are resolved before the first is appended. Half a primitive in the buffer
        // would shift the pairing of every vertex added after it.
        std::int64_t named[3];
        for (int k = 0; k < size; ++k) {
            named[k] = vertexAt(first + k);
            if (named[k] < 0) return false;
        }
        if (size == 2) {
            AppendAuxPositions(buffer, {position(named[0]), position(named[1])});
        } else {
            AppendAuxPositions(buffer,
                               {position(named[0]), position(named[1]), position(named[2])});
        }
        return true;
    };
    switch (subset.Type) {
        case geometry::PointList: {
            // Points go by the vertex range and ignore the indices. The range is clamped to the
            // mesh: start -2 with count 5 reads vertices 0 to 2, if the mesh has that many.
            const std::int64_t first = std::max<std::int64_t>(subset.StartVertex, 0);
            const std::int64_t last = std::min<std::int64_t>(
                std::int64_t(subset.StartVertex) + subset.VertexCount, vertexCount);
            for (std::int64_t v = first; v < last; ++v)
                AppendAuxPositions(buffer, {position(v)});
            break;
        }
        case geometry::LineStrip:
            // With start 10 and 3 segments, end is 14 and i runs from 10 to 12, giving 10-11,
            // 11-12 and 12-13.
            for (std::int64_t i = start; i <= end - 2; ++i) {
                if (!appendPrimitive(i, 2)) break;
            }
            break;
        case geometry::LineList:
            for (std::int64_t i = start; i < end; i += 2) {
                if (!appendPrimitive(i, 2)) break;
            }
            break;
        case geometry::TriangleList:
            for (std::int64_t i = start; i < end; i += 3) {
                if (!appendPrimitive(i, 3)) break;
            }
            break;
    }
    buffer.UpdateSubset();
}

// All groups share pass 0 of a single Begin and End; the parameters are set again for each group,
// before its buffers are drawn.
bool AuxBatch::Draw(Renderer& renderer, ColoringEffect& effect) {
    if (groups_.empty()) return false;
    effect.Begin();
    effect.BeginPass(0);
    for (const AuxGroup& group : groups_) {
        effect.SetParameters(group.Key.Color, group.Key.World, group.Key.State);
        for (const auto& buffer : group.Buffers)
            renderer.AuxDrawMesh(*buffer);
    }
    effect.EndPass();
    effect.End();
    return true;
}

// Destroys the meshes, so references obtained through GetGroups must not be used afterwards.
void AuxBatch::Clear() {
    groups_.clear();
    state_ = AuxState();
    saved_.clear();
}

} // namespace render
