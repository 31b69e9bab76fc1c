#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace render {
class VertexColoringEffectInstance;
}

namespace map {

// The coloured lines and points of a view's debug overlays (circles, rings, boxes, lines,
// points), collected in CPU meshes of a fixed size and drawn in their vertex colours. Meshes
// are reused in order: a full mesh moves on to the next, a new one is appended only past the
// last, and Rewind goes back to the first, so a steady overlay allocates nothing. A mesh takes
// its storage when the first shape goes into it: a view that draws no overlay has none.
class DebugShapeBatch {
public:
    // Vertices: position and a 32-bit ARGB colour, 16 bytes.
    static constexpr std::uint32_t kVertexFormat = 0x42;
    // Per mesh; 16-bit indices reach every vertex.
    static constexpr std::uint32_t kMeshVertices = 4096;
    static constexpr std::uint32_t kMeshIndices = 8192;

    // No meshes, no instance (Init); the unit circles are made at once.
    DebugShapeBatch();
    // Release.
    ~DebugShapeBatch();
    // The meshes, unit circles and positions of the other; the copy draws with an instance of
    // its own.
    DebugShapeBatch(const DebugShapeBatch& other);
    DebugShapeBatch& operator=(const DebugShapeBatch& other);
    DebugShapeBatch(DebugShapeBatch&&) noexcept;
    DebugShapeBatch& operator=(DebugShapeBatch&&) noexcept;

    // Once the batch is where it stays: the vertex-colouring instance (none without a
    // renderer) and the first line and point meshes. Shapes added before it start the meshes
    // themselves.
    void CreateResources();
    // Deletes the instance and every mesh.
    void Release();
    // Back to the first meshes, every mesh emptied; the meshes stay for the next fill.
    void Rewind();
    // One draw of each mesh that holds something, through the renderer's queue with the
    // vertex-colouring instance. The meshes must stay as they are until the queue is drawn.
    void Draw();

    // Room for v vertices and i indices in the current line mesh, moving on to the next mesh
    // when they do not fit.
    void Reserve(std::uint32_t vertices, std::uint32_t indices);
    // count points of a unit shape, scaled, coloured and moved to the centre (or carried
    // through the transform), joined by the pattern's 2 x count indices.
    void AddShape(std::uint32_t count, const math::vec3* points, const std::uint16_t* pattern,
                  float scale, std::uint32_t colour, const math::vec3& centre);
    void AddTransformedShape(std::uint32_t count, const math::vec3* points,
                             const std::uint16_t* pattern, float scale, std::uint32_t colour,
                             const math::mat4x4& transform);
    // A circle of 16 points in the XZ plane.
    void AddCircle(float radius, std::uint32_t colour, const math::vec3& centre);
    void AddTransformedCircle(float radius, std::uint32_t colour, const math::mat4x4& transform);
    // A ring of 10 points in the XZ plane.
    void AddRing(float radius, std::uint32_t colour, const math::vec3& centre);
    // The twelve edges of the box, its half extents scaled, carried through the transform.
    void AddBox(const math::box& box, float scale, std::uint32_t colour,
                const math::mat4x4& transform);
    void AddLine(const math::vec3& from, const math::vec3& to, std::uint32_t colour);
    void AddPoint(const math::vec3& point, std::uint32_t colour);

    const std::vector<geometry::Mesh>& GetLineMeshes() const { return lineMeshes_; }
    const std::vector<geometry::Mesh>& GetPointMeshes() const { return pointMeshes_; }
    std::size_t GetCurrentLineMesh() const { return currentLine_; }
    std::size_t GetCurrentPointMesh() const { return currentPoint_; }
    // None before CreateResources or without a renderer.
    const render::VertexColoringEffectInstance* GetInstance() const { return instance_.get(); }

private:
    static constexpr std::uint32_t kCirclePoints = 16;
    static constexpr std::uint32_t kRingPoints = 10;

    // The first line and point meshes when there are none, without storage until a shape
    // goes into them.
    void EnsureMeshes();
    // The next mesh of the list, emptied, or a new one past the last. Returns its index.
    static std::size_t NextMesh(std::vector<geometry::Mesh>& meshes, std::size_t current,
                                std::int32_t type);
    // The vertices written by the caller after this: count of them, their first index.
    std::uint32_t AddVertices(std::uint32_t count);
    void SetVertex(std::uint32_t index, const math::vec3& position, std::uint32_t colour);
    void AddPattern(std::uint32_t count, const std::uint16_t* pattern, std::uint32_t first);

    std::vector<geometry::Mesh> lineMeshes_;
    std::vector<geometry::Mesh> pointMeshes_;
    std::array<math::vec3, kCirclePoints> circle_;
    std::array<math::vec3, kRingPoints> ring_;
    std::size_t currentLine_ = 0;
    std::size_t currentPoint_ = 0;
    std::unique_ptr<render::VertexColoringEffectInstance> instance_;
};

} // namespace map
