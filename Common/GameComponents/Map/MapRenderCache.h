#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Common/BaseComponents/Containers/PodVector.h"
#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/ColoringEffect.h"
#include "Common/Engine/RenderMesh.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/WaterSettings.h"
#include "Common/GameComponents/Map/DecalEffect.h"
#include "Common/GameComponents/Map/SplineEffect.h"
#include "Common/GameComponents/Map/TerrainVertices.h"
#include "Common/GameComponents/Map/WarFogSeaEffects.h"
#include "Common/GameComponents/PartSys/PartEffect.h"

namespace render {
class Renderer;
} // namespace render

namespace map {

class Decal;
class GameMap;
class GrassPatchContainer;
class ReliefPatch;

// The process-wide shore-surf switch: while off the cache gathers no surf. On at start.
bool IsShoreSurfOn();
void EnableShoreSurf(bool enable);

// A vertex of the cached grass: the tuft's place and colour, then the corner code (4..7 the
// first quad, 8..11 the second), the texture index, the tuft's size and its angle.
struct GrassVertex {
    static constexpr std::uint32_t FVF = 0x20142;

    math::vec3 Position;
    std::uint32_t Color = 0;
    float Corner = 0.0f;
    float TexIndex = 0.0f;
    float Size = 0.0f;
    float Angle = 0.0f;
};
static_assert(sizeof(GrassVertex) == 32);

// The geometry of the visible map gathered into a few large dynamic render meshes: relief,
// modifiers (roads), water, decals, grass and shore surf, each added mesh recorded with the
// render mesh and the draw range it landed in, together with the effect instance it is drawn
// with. A gathering cycle runs Begin, the adds, End; buffers stay locked from their first use
// in a cycle to End. The grass of a leaf that stays visible is kept across cycles, and so is
// a relief or water buffer whose meshes come again, unchanged (by their geometry stamps), in the
// same order: it is neither locked nor written.
//
// Meshes larger than a buffer are refused with a log line ("... is large than buffer"); the
// limits keep every buffer within 16-bit indices. An empty buffer has room for any mesh that
// passed those checks, so that a mesh of a buffer's full size does not make a new buffer in
// every cycle.
class MapRenderCache {
public:
    // Capacities of the buffers by kind.
    static constexpr std::int32_t kPatchVertices = 20000;
    static constexpr std::int32_t kPatchIndices = 30000;
    static constexpr std::int32_t kOceanVertices = 15000;
    static constexpr std::int32_t kOceanTriangles = 15000;
    static constexpr std::int32_t kModifierVertices = 3000;
    static constexpr std::int32_t kModifierIndices = 12000;
    static constexpr std::int32_t kDecalVertices = 3000;
    static constexpr std::int32_t kDecalMeshVertices = 500; // larger decals are not drawn
    static constexpr std::int32_t kGrassVertices = 20000;
    static constexpr std::int32_t kSurfVertices = 10000;
    static constexpr std::int32_t kSurfTriangles = 10000;
    static constexpr std::int32_t kDecalPriorities = 5;
    static constexpr std::int32_t kColoringCount = 5;
    static constexpr std::int32_t kHighlightColoring = 1; // the white one

    // The kinds of buffer, each with the format its render meshes are made with.
    enum BufferKind : std::int32_t {
        PatchKindBuffer,
        OceanKindBuffer,
        ModifierKindBuffer,
        DecalKindBuffer,
        GrassKindBuffer,
        SurfKindBuffer,
        BufferKindCount
    };
    static render::MeshParams GetBufferParams(BufferKind kind);
    // The draw range of a buffer holding nothing: a triangle list without primitives.
    static geometry::MeshSubset TriangleRange();

    // What a relief or water buffer holds from the cycles before: the geometry stamps of its
    // meshes in order (0: unknown, never taken for another), and the meshes of this cycle found
    // there so far, each at its place, while the buffer is not locked. Locking may lose what a
    // buffer holds, so that those meshes are then copied again.
    struct HeldGeometry {
        std::vector<std::uint64_t> Stamps;
        std::vector<std::pair<const geometry::Mesh*, std::uint64_t>> Found;
    };
    // Relief or modifier geometry: indices stay relative to each added mesh.
    struct PatchBuffer {
        render::RenderMeshPtr Mesh;
        std::uint8_t* Vertices = nullptr;
        std::uint16_t* Indices = nullptr;
        std::uint16_t VertexCount = 0;
        std::int32_t IndexCount = 0;
        HeldGeometry Held{}; // relief only
    };
    // Water: indices offset while copied, so the whole buffer draws in one range.
    struct OceanBuffer {
        render::RenderMeshPtr Mesh;
        geometry::MeshSubset Range;
        std::uint8_t* Vertices = nullptr;
        std::uint16_t* Indices = nullptr;
        HeldGeometry Held{};
    };
    // One modifier of one patch: the buffer it landed in and its own instance.
    struct ModifierDraw {
        render::RenderMeshPtr Mesh;
        std::unique_ptr<SplineEffectInstance> Instance;
        geometry::MeshSubset Range;
    };
    // Decals of one pair of textures, drawn without indices.
    struct DecalBuffer {
        BaseDecalEffectInstance* Active = nullptr; // Plain, Bump or none
        std::unique_ptr<DecalEffectInstance> Plain;
        std::unique_ptr<BumpDecalEffectInstance> Bump;
        render::RenderMeshPtr Mesh;
        geometry::MeshSubset Range;
        std::uint8_t* Vertices = nullptr;
        std::int32_t LockedFrom = 0; // the first vertex of the locked part
    };
    // The grass of one texture of one leaf (key -1: free).
    struct GrassBuffer {
        std::unique_ptr<partsys::PartEffectInstance> Instance;
        render::RenderMeshPtr Mesh;
        geometry::MeshSubset Range;
        GrassVertex* Vertices = nullptr;
        std::uint16_t* Indices = nullptr; // the next index to write
        std::int32_t Key = -1;
        std::uint8_t Stale = 0;
    };
    // Shore surf of one texture.
    struct SurfBuffer {
        std::unique_ptr<WarFogSurfEffectInstance> Instance;
        render::RenderMeshPtr Mesh;
        geometry::MeshSubset Range;
        std::uint8_t* Vertices = nullptr;
        std::uint16_t* Indices = nullptr;
    };

    // The owner of the cache's render meshes of one kind: it describes them, and when the
    // renderer made one anew (after a device reset) it copies nothing but asks the map for a
    // new gathering cycle, in which no buffer counts as holding anything.
    class BufferProxy : public render::MeshOwnerProxy {
    public:
        BufferProxy(GameMap& map, MapRenderCache& cache, BufferKind kind)
            : map_(map), cache_(cache), kind_(kind) {}
        void FillMesh(render::RenderMesh& mesh) override;
        render::MeshParams GetMeshParams() const override { return GetBufferParams(kind_); }

    private:
        GameMap& map_;
        MapRenderCache& cache_;
        BufferKind kind_;
    };

    // The buffers and instances on the process renderer (which must exist). The water
    // instance waits for the first draw of the sea: its effect then takes the map's water
    // textures, and those the data lack are logged once.
    MapRenderCache(GameMap& map, const render::WaterSettings& water);
    ~MapRenderCache();
    MapRenderCache(const MapRenderCache&) = delete;
    MapRenderCache& operator=(const MapRenderCache&) = delete;

    void Begin();
    void End();

    // The render mesh the relief landed in (range: where), or null when it is too large. A
    // stamp (see GeometryStamp.h; 0: none) lets a buffer keep the mesh copied in an earlier
    // cycle at the same place; the mesh must then live until End.
    render::RenderMeshPtr AddPatch(const geometry::Mesh& relief, geometry::MeshSubset& range,
                                   std::uint64_t stamp = 0);
    // The patch's modifiers in order, each drawn with the patch's colour map laid from origin
    // (origin x, origin z, texel scale, cell step); the first too large one ends the list.
    void AddModifiers(const ReliefPatch& patch, const render::TexturePtr& colorTexture,
                      const math::vec4& origin);
    // The stamp as for AddPatch.
    void AddOcean(const geometry::Mesh& water, std::uint64_t stamp = 0);
    // The ocean patch's square: five vertices, twelve indices.
    void AddOceanFan(const WaterVertex* vertices, const std::uint16_t* indices);
    void AddSurf(const render::TexturePtr& texture, const geometry::Mesh& surf);
    // The leaf's grass, unless the detail switch is off or the leaf's grass is cached already.
    void AddGrass(std::int32_t leafIndex, const GrassPatchContainer& grass);

    // Grass upkeep (RebuildGrassCache).
    void MarkGrassStale();
    void DropLeafGrass(std::int32_t leafIndex);
    void FinishGrass();
    // Keeps the leaf's grass buffers (clears their stale flag); whether there were any.
    bool HasLeafGrass(std::int32_t leafIndex);

    // Decals: by their desc's priority into buckets built into buffers at End, or one at
    // once between cycles (then the buffers stay locked until UnlockDecalBuffers).
    void AddDecalsToBuckets(const common::PodVector<Decal*>& decals);
    void AddDecalNow(const Decal& decal);
    void UnlockDecalBuffers();

    // What patches draw their highlight overlay with.
    render::EffectInstance* GetHighlightInstance() const;

    // Queues every gathered buffer by its recorded range with its instance; with deferred
    // lighting the modifier draws also with the deferred-light instance.
    void Draw(render::Renderer& renderer);

    const std::vector<PatchBuffer>& GetPatchBuffers() const { return patchBuffers_; }
    const std::vector<OceanBuffer>& GetOceanBuffers() const { return oceanBuffers_; }
    const std::vector<PatchBuffer>& GetModifierBuffers() const { return modifierBuffers_; }
    const std::vector<ModifierDraw>& GetModifierDraws() const { return modifierDraws_; }
    // The modifier draws of the last cycle.
    std::size_t GetModifierDrawCount() const;
    const std::vector<DecalBuffer>& GetDecalBuffers() const { return decalBuffers_; }
    const std::vector<GrassBuffer>& GetGrassBuffers() const { return grassBuffers_; }
    const std::vector<SurfBuffer>& GetSurfBuffers() const { return surfBuffers_; }
    const std::array<common::PodVector<Decal*>, kDecalPriorities>& GetDecalBuckets() const {
        return decalBuckets_;
    }
    // Made, with the water textures of the map's settings, when first asked for.
    WarFogWaterEffectInstance& GetWaterInstance();
    SplineDeferLightEffectInstance& GetDeferLightInstance() const { return *deferLight_; }
    const render::ColoringEffectInstance& GetColoring(std::int32_t index) const {
        return *colorings_[static_cast<std::size_t>(index)];
    }

private:
    render::RenderMeshPtr MakeMesh(BufferKind kind);
    // New buffers with their instances, empty.
    DecalBuffer MakeDecalBuffer();
    GrassBuffer MakeGrassBuffer();
    SurfBuffer MakeSurfBuffer();
    // The first buffer with room (a new one when none), as it stands; Take also locks it.
    PatchBuffer& FindPatchBuffer(std::vector<PatchBuffer>& buffers, BufferKind kind,
                                 std::int32_t vertices, std::int32_t indices);
    PatchBuffer& TakePatchBuffer(std::vector<PatchBuffer>& buffers, BufferKind kind,
                                 std::int32_t vertices, std::int32_t indices);
    OceanBuffer& FindOceanBuffer(std::int32_t vertices, std::int32_t triangles);
    // Every buffer's content counts as unknown (its render mesh was made anew).
    void ForgetHeldGeometry();
    SurfBuffer& TakeSurfBuffer(const render::TexturePtr& texture, std::int32_t vertices,
                               std::int32_t triangles);
    DecalBuffer& TakeDecalBuffer(const Decal& decal, std::int32_t vertices, bool freePartOnly);
    GrassBuffer& TakeGrassBuffer(const render::TexturePtr& texture, std::int32_t key,
                                 std::int32_t vertices);
    // A new empty grass buffer at the end, free.
    void AddGrassBuffer();
    // The grass buffer at the index under another key (and its texture, null: free).
    void RekeyGrass(std::size_t index, std::int32_t key);
    // Copies the decal into a buffer; false (nothing added) for a mesh over 500 vertices.
    bool PlaceDecal(const Decal& decal, bool freePartOnly);
    void BuildDecalGeometry();
    static void UnlockDecal(DecalBuffer& buffer);
    void ReleaseGrass(std::size_t index);
    static void UnlockGrass(GrassBuffer& buffer);
    // Logs a texture the data lack, once per name for the cache's life.
    void ReportMissingTexture(const render::TexturePtr& texture, const wchar_t* kind);

    std::array<common::PodVector<Decal*>, kDecalPriorities> decalBuckets_;
    std::vector<PatchBuffer> patchBuffers_;
    std::vector<OceanBuffer> oceanBuffers_;
    std::vector<PatchBuffer> modifierBuffers_;
    std::vector<ModifierDraw> modifierDraws_;
    std::size_t modifierCursor_ = 0;
    std::vector<DecalBuffer> decalBuffers_;
    std::vector<GrassBuffer> grassBuffers_;
    // The grass buffers by key (free ones under -1), and those without a texture (free), each
    // in the order of the buffers: a leaf finds its own without a walk through every leaf's.
    std::unordered_map<std::int32_t, std::vector<std::size_t>> grassByKey_;
    std::set<std::size_t> freeGrass_;
    std::vector<SurfBuffer> surfBuffers_;
    std::array<std::unique_ptr<BufferProxy>, BufferKindCount> proxies_;
    render::WaterSettings waterSettings_;
    std::unique_ptr<WarFogWaterEffectInstance> water_;
    std::unique_ptr<SplineDeferLightEffectInstance> deferLight_;
    std::array<std::unique_ptr<render::ColoringEffectInstance>, kColoringCount> colorings_;
    std::set<std::wstring> reportedTextures_;
    render::Renderer& renderer_;
};

} // namespace map
