#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace render {

class ColoringEffect;
class Renderer;

// The auxiliary draw state: a mode word (the coloring effect's width parameter) and three
// flags, the first the alpha-blend flag.
struct AuxState {
    std::uint32_t Mode = 3;
    std::uint8_t AlphaBlend = 0;
    std::uint8_t Flag1 = 1;
    std::uint8_t Flag2 = 1;

    bool operator==(const AuxState& other) const {
        return Mode == other.Mode && AlphaBlend == other.AlphaBlend && Flag1 == other.Flag1 &&
               Flag2 == other.Flag2;
    }
};

// What needs an effect setting of its own: primitives of one key are drawn together.
struct AuxGroupKey {
    math::mat4x4 World;
    math::color4 Color;
    AuxState State;

    // Matrices as matrices compare; colour and state exactly.
    bool operator==(const AuxGroupKey& other) const;
};

// The primitives of one key, in position-only meshes of one kind each (points, line lists,
// triangle lists).
struct AuxGroup {
    AuxGroupKey Key;
    std::vector<std::unique_ptr<geometry::Mesh>> Buffers;
};

// The renderer's batch of auxiliary (debug and editing) drawing, filled between two frames and
// drawn once per frame by a back end that draws, with the draw state and its stack of saved
// states.
class AuxBatch {
public:
    // A buffer takes an addition only while it stays below this many vertices.
    static constexpr std::uint32_t kBufferLimit = 65000;
    // Room a new buffer makes for vertices and indices.
    static constexpr std::uint32_t kBufferReserve = 256;

    const AuxState& GetState() const { return state_; }
    AuxState& GetState() { return state_; }
    // Saves the current state on the stack.
    void PushAuxState();
    // Restores and removes the top of the stack; nothing on an empty stack.
    void PopAuxState();

    // As many of the points as fit below the limit of their buffer; the rest are dropped.
    void AddPoints(const math::vec3* points, std::int32_t count, const AuxGroupKey& key);
    // Consecutive pairs are segments; an odd last point has no partner and is dropped.
    void AddLineList(const math::vec3* points, std::int32_t count, const AuxGroupKey& key);
    // Every segment of the strip as a pair.
    void AddLineStrip(const math::vec3* points, std::int32_t count, const AuxGroupKey& key);
    void AddLine(const math::vec3& from, const math::vec3& to, const AuxGroupKey& key);
    void AddTriangle(const math::vec3& a, const math::vec3& b, const math::vec3& c,
                     const AuxGroupKey& key);
    // The positions of a subset of a CPU mesh (a line strip's segments as pairs). Only what
    // lies inside the mesh is read: a primitive naming a vertex or an index past its end ends
    // the subset there.
    void AddMeshSubset(const geometry::Mesh& mesh, const geometry::MeshSubset& subset,
                       const AuxGroupKey& key);

    // Every group with the effect: its parameters, then each buffer through the renderer's
    // AuxDrawMesh. An empty batch begins no effect; false then.
    bool Draw(Renderer& renderer, ColoringEffect& effect);
    // Empties the batch; the state becomes mode 3 with flags 0, 1, 1 and the stack is dropped.
    void Clear();

    const std::vector<AuxGroup>& GetGroups() const { return groups_; }

private:
    AuxGroup& FindGroup(const AuxGroupKey& key);
    geometry::Mesh& FindBuffer(AuxGroup& group, std::int32_t kind, std::uint32_t vertices);

    AuxState state_;
    std::vector<AuxState> saved_;
    std::vector<AuxGroup> groups_;
};

} // namespace render
