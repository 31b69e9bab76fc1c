/*
 * Gathers the geometry of a map view into a few large shared meshes and queues their draws. A
 * cycle is Begin, the Add calls, End, then Draw: adding picks the first buffer with room, locks it
 * when needed and appends, End unlocks, and Draw queues the recorded ranges. Relief and water
 * buffers also remember the stamps of the meshes they hold, so a buffer whose meshes come again in
 * the same order is only counted through, not locked or copied. The buffer proxies drop those
 * stamps and mark the map's render cache stale when a mesh has to be filled again.
 */
#include "Common/GameComponents/Map/MapRenderCache.h"

#include <algorithm>
#include <cstring>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Geometry/OffsetIndices.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/StandardEffectSupport.h"
#include "Common/Engine/Texture2DEffect.h"
#include "Common/Engine/TextureData.h"
#include "Common/Engine/WaterSettings.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/ReliefPatch.h"

namespace map {

namespace {

bool shoreSurfOn = true;

// The formats of the buffer kinds, by BufferKind: vertex format, stride, vertices, indices.
struct BufferFormat {
    std::uint32_t VertexFormat;
    std::int32_t Stride;
    std::int32_t Vertices;
    std::int32_t Indices;
};
// Indexed directly by kind, so the rows must follow the order of the enumerators. The compiler
// refuses a row too many, but a missing one would silently become zeros.
constexpr BufferFormat kBufferFormats[MapRenderCache::BufferKindCount] = {
    {ModifierVertex::FVF, sizeof(ModifierVertex), MapRenderCache::kPatchVertices,
     MapRenderCache::kPatchIndices},
    {WaterVertex::FVF, sizeof(WaterVertex), MapRenderCache::kOceanVertices,
     MapRenderCache::kOceanTriangles * 3},
    {ModifierVertex::FVF, sizeof(ModifierVertex), MapRenderCache::kModifierVertices,
     MapRenderCache::kModifierIndices},
    {DecalVertex::FVF, sizeof(DecalVertex), MapRenderCache::kDecalVertices, 0},
    {GrassVertex::FVF, sizeof(GrassVertex), MapRenderCache::kGrassVertices, 30000},
    {SurfVertex::FVF, sizeof(SurfVertex), MapRenderCache::kSurfVertices, 30000},
};

// The colours of the coloring instances; the second is the highlight.
const math::color4 kColorings[MapRenderCache::kColoringCount] = {{0.0f, 0.0f, 1.0f, 1.0f},
                                                                 {1.0f, 1.0f, 1.0f, 1.0f},
                                                                 {1.0f, 1.0f, 0.0f, 1.0f},
                                                                 {0.0f, 1.0f, 0.0f, 1.0f},
                                                                 {0.0f, 1.0f, 1.0f, 1.0f}};

// Whether a buffer whose counts are these takes a mesh of n vertices and m indices (or
// triangles): below both limits, or empty (every mesh reaching here fits an empty buffer).
bool HasRoom(std::int32_t vertexCount, std::int32_t n, std::int32_t vertexLimit,
             std::int32_t indexCount, std::int32_t m, std::int32_t indexLimit) {
    // An empty buffer skips the strict limits below, so a mesh of exactly the buffer's size still
    // fits. With a limit of 100, a buffer at 60 takes 39 more vertices but not 40.
    if (vertexCount == 0 && indexCount == 0) return true;
    return vertexCount + n < vertexLimit && indexCount + m < indexLimit;
}

template <class Buffer>
void LockWhole(Buffer& buffer) {
    // A non-null pointer is the only record that a side is locked. Each side is tested on its own,
    // so that a side already locked is not locked twice, and one locked before the other failed
    // can still be unlocked.
    if (buffer.Vertices == nullptr)
        buffer.Vertices = static_cast<std::uint8_t*>(buffer.Mesh->LockVertices(0, 0).Data);
    if (buffer.Indices == nullptr) buffer.Indices = buffer.Mesh->LockIndices(0, 0).Data;
}

template <class Buffer>
void DetachMeshes(const std::vector<Buffer>& buffers) {
    for (const Buffer& buffer : buffers) {
        if (buffer.Mesh) buffer.Mesh->DetachOwner();
    }
}

template <class Buffer>
void UnlockBoth(Buffer& buffer) {
    // Unlocks only what is locked and clears the pointers, so Begin, End and the destructor can
    // each call it on the same buffer.
    if (buffer.Vertices != nullptr) buffer.Mesh->UnlockVertices();
    if (buffer.Indices != nullptr) buffer.Mesh->UnlockIndices();
    buffer.Vertices = nullptr;
    buffer.Indices = nullptr;
}

// Queues a recorded draw, unless nothing landed there or the instance has no effect to
// draw with (the particle table is empty until the particle systems were reset).
void QueueRange(render::Renderer& renderer, const render::RenderMeshPtr& mesh,
                const geometry::MeshSubset& range, render::EffectInstance& instance) {
    if (!mesh || range.PrimitiveCount <= 0 || !instance.GetEffect()) return;
    renderer.QueueDraw(mesh, range, instance);
}

} // namespace

bool IsShoreSurfOn() {
    return shoreSurfOn;
}

void EnableShoreSurf(bool enable) {
    shoreSurfOn = enable;
}

// Also serves as the reset of a buffer's running range, whose counts AppendOffset then raises.
geometry::MeshSubset MapRenderCache::TriangleRange() {
    geometry::MeshSubset range;
    range.Type = geometry::TriangleList;
    return range;
}

render::MeshParams MapRenderCache::GetBufferParams(BufferKind kind) {
    const BufferFormat& format = kBufferFormats[kind];
    render::MeshParams params;
    params.VertexFormat = format.VertexFormat;
    params.Stride = format.Stride;
    params.VertexCount = format.Vertices;
    params.IndexCount = format.Indices;
    params.PrimitiveType = geometry::TriangleList;
    params.Location = render::LocationDynamic;
    return params;
}

// The mesh itself is not written here, because its contents come only from a cycle of Add calls;
// the stale flag tells the map that a new one is needed.
void MapRenderCache::BufferProxy::FillMesh(render::RenderMesh&) {
    // Without this, the next cycle would find matching stamps and count meshes that the buffer no
    // longer contains.
    cache_.ForgetHeldGeometry();
    map_.SetFlags(MapRenderCacheStale);
}

MapRenderCache::MapRenderCache(GameMap& map, const render::WaterSettings& water)
    : waterSettings_(water), renderer_(render::RequireRenderer()) {
    // The proxies come before the buffers: MakeMesh hands the proxy of its kind to each mesh it
    // creates.
    for (int kind = 0; kind < BufferKindCount; ++kind)
        proxies_[kind] = std::make_unique<BufferProxy>(map, *this, static_cast<BufferKind>(kind));
    // One instance is enough for all modifiers, since Draw changes nothing in it between ranges.
    deferLight_ =
        std::make_unique<SplineDeferLightEffectInstance>(GetSplineDeferLightEffect(&renderer_));
    for (int i = 0; i < kColoringCount; ++i) {
        auto coloring = std::make_unique<render::ColoringEffectInstance>();
        coloring->Color = kColorings[i];
        coloring->Parameters = math::vec4(2.0f, 1.0f, 1.0f, 0.0f);
        colorings_[i] = std::move(coloring);
    }

    // The numbers of buffers made here are only a starting stock; the Find and Take methods add
    // another when none has room.
    for (int i = 0; i < 2; ++i)
        patchBuffers_.push_back({MakeMesh(PatchKindBuffer)});
    oceanBuffers_.push_back({MakeMesh(OceanKindBuffer), TriangleRange()});
    for (int i = 0; i < 4; ++i)
        modifierBuffers_.push_back({MakeMesh(ModifierKindBuffer)});
    for (int i = 0; i < 5; ++i)
        decalBuffers_.push_back(MakeDecalBuffer());
    for (int i = 0; i < 5; ++i)
        AddGrassBuffer();
    // With the surf off no buffer is made here. TakeSurfBuffer makes the first one on demand if it
    // is switched on later.
    if (IsShoreSurfOn()) surfBuffers_.push_back(MakeSurfBuffer());
}

MapRenderCache::~MapRenderCache() {
    // A cycle that never reached End leaves buffers locked. They are unlocked while this cache
    // still holds their meshes.
    for (std::vector<PatchBuffer>* buffers : {&patchBuffers_, &modifierBuffers_}) {
        for (PatchBuffer& buffer : *buffers)
            UnlockBoth(buffer);
    }
    for (OceanBuffer& buffer : oceanBuffers_)
        UnlockBoth(buffer);
    for (DecalBuffer& buffer : decalBuffers_)
        UnlockDecal(buffer);
    for (GrassBuffer& buffer : grassBuffers_)
        UnlockGrass(buffer);
    for (SurfBuffer& buffer : surfBuffers_)
        UnlockBoth(buffer);
    // A draw still queued may hold a mesh a while: it must not reach the proxies again.
    DetachMeshes(patchBuffers_);
    DetachMeshes(modifierBuffers_);
    DetachMeshes(oceanBuffers_);
    DetachMeshes(decalBuffers_);
    DetachMeshes(grassBuffers_);
    DetachMeshes(surfBuffers_);
}

// The mesh refers to the proxy of its kind, which this cache owns. That is why the destructor
// detaches every mesh before the proxies go.
render::RenderMeshPtr MapRenderCache::MakeMesh(BufferKind kind) {
    render::RenderMeshPtr mesh = renderer_.CreateRenderMesh(*proxies_[kind]);
    mesh->Prepare();
    return mesh;
}

// Both effect instances are made along with the mesh, while Draw uses the one Active names and
// skips the buffer when it is null.
MapRenderCache::DecalBuffer MapRenderCache::MakeDecalBuffer() {
    DecalBuffer decal;
    decal.Plain = std::make_unique<DecalEffectInstance>(GetDecalEffect(&renderer_));
    decal.Bump = std::make_unique<BumpDecalEffectInstance>(GetBumpDecalEffect(&renderer_));
    decal.Mesh = MakeMesh(DecalKindBuffer);
    decal.Range = TriangleRange();
    return decal;
}

MapRenderCache::GrassBuffer MapRenderCache::MakeGrassBuffer() {
    GrassBuffer grass;
    grass.Instance = std::make_unique<partsys::PartEffectInstance>();
    grass.Instance->SetEffectType(2);
    grass.Mesh = MakeMesh(GrassKindBuffer);
    grass.Range = TriangleRange();
    return grass;
}

MapRenderCache::SurfBuffer MapRenderCache::MakeSurfBuffer() {
    SurfBuffer surf;
    surf.Instance = std::make_unique<WarFogSurfEffectInstance>(GetWarFogSurfEffect(&renderer_));
    surf.Mesh = MakeMesh(SurfKindBuffer);
    surf.Range = TriangleRange();
    return surf;
}

void MapRenderCache::ReportMissingTexture(const render::TexturePtr& texture, const wchar_t* kind) {
    // A texture counts as missing when it has no implementation; its data is needed for the name
    // in the message.
    if (!texture || texture->GetImpl() || !texture->GetData()) return;
    const std::wstring name = texture->GetData()->GetName();
    // insert reports whether the name is new, so a texture is logged once in the life of the
    // cache, although AddSurf asks again for each mesh.
    if (name.empty() || !reportedTextures_.insert(name).second) return;
    debug::Log(boost::wformat(L"%s texture %s not found") % kind % name);
}

// The water effect reads its textures, and reports those the data lack, when the sea is first
// drawn: a tool that loads maps without drawing them neither reads nor reports them.
WarFogWaterEffectInstance& MapRenderCache::GetWaterInstance() {
    if (water_) return *water_;
    const boost::intrusive_ptr<WarFogWaterEffect> effect = GetWarFogWaterEffect(&renderer_);
    // Assigned before the textures are loaded, so the loading is attempted once even if it throws.
    water_ = std::make_unique<WarFogWaterEffectInstance>(effect);
    effect->LoadTextures(waterSettings_);
    // The bump map's height image reports itself when it cannot be read.
    ReportMissingTexture(effect->GetReflection(), L"Water");
    ReportMissingTexture(effect->GetGradient(), L"Water");
    ReportMissingTexture(effect->GetLowDetailBump(), L"Water");
    return *water_;
}

// The cache keeps ownership, so the pointer is valid only as long as the cache.
render::EffectInstance* MapRenderCache::GetHighlightInstance() const {
    return colorings_[kHighlightColoring].get();
}

// ---- The cycle ----

void MapRenderCache::Begin() {
    for (OceanBuffer& buffer : oceanBuffers_) {
        UnlockBoth(buffer);
        buffer.Range = TriangleRange();
        // Only the list of meshes found in the cycle is emptied. The stamps stay, as they describe
        // what the mesh still contains, and HoldsNext compares this cycle's meshes with them.
        buffer.Held.Found.clear();
    }
    // What a cycle cut short left locked starts again from nothing.
    for (std::vector<PatchBuffer>* buffers : {&patchBuffers_, &modifierBuffers_}) {
        for (PatchBuffer& buffer : *buffers) {
            UnlockBoth(buffer);
            buffer.VertexCount = 0;
            buffer.IndexCount = 0;
            buffer.Held.Found.clear();
        }
    }
    // The records themselves are kept and overwritten from the start, which saves making their
    // effect instances again.
    modifierCursor_ = 0;
    // The buckets hold plain pointers, so decals of the last cycle must not remain in them.
    for (common::PodVector<Decal*>& bucket : decalBuckets_)
        bucket.Clear();
    MarkGrassStale();
    if (IsShoreSurfOn()) {
        for (SurfBuffer& buffer : surfBuffers_) {
            UnlockBoth(buffer);
            buffer.Range = TriangleRange();
            // Frees the buffer for whichever texture comes first in this cycle; otherwise buffers
            // would pile up as the textures in view change.
            buffer.Instance->Texture = nullptr;
        }
    }
}

void MapRenderCache::End() {
    // Unlocking restarts the counts; a buffer kept unlocked ends at 0 the same way.
    for (std::vector<PatchBuffer>* buffers : {&patchBuffers_, &modifierBuffers_}) {
        for (PatchBuffer& buffer : *buffers) {
            // These counts can go because AddPatch and AddModifiers have already handed out or
            // recorded each mesh's own range.
            buffer.VertexCount = 0;
            buffer.IndexCount = 0;
            UnlockBoth(buffer);
            // Found holds plain pointers to the callers' meshes, which need to live only until the
            // cycle ends.
            buffer.Held.Found.clear();
        }
    }
    // The range is kept here, unlike the counts above, because Draw reads it.
    for (OceanBuffer& buffer : oceanBuffers_) {
        UnlockBoth(buffer);
        buffer.Held.Found.clear();
    }
    // The record at the cursor marks the end of this cycle's records.
    if (modifierCursor_ < modifierDraws_.size()) modifierDraws_[modifierCursor_].Mesh = nullptr;
    BuildDecalGeometry();
    FinishGrass();
    if (IsShoreSurfOn()) {
        for (SurfBuffer& buffer : surfBuffers_)
            UnlockBoth(buffer);
    }
}

// Stops at the first record without a mesh, the mark End leaves. Before End, records of an earlier
// cycle may still follow the current ones and would be counted too.
std::size_t MapRenderCache::GetModifierDrawCount() const {
    std::size_t count = 0;
    while (count < modifierDraws_.size() && modifierDraws_[count].Mesh)
        ++count;
    return count;
}

// ---- Relief and modifiers ----

MapRenderCache::PatchBuffer& MapRenderCache::FindPatchBuffer(std::vector<PatchBuffer>& buffers,
                                                             BufferKind kind, std::int32_t vertices,
                                                             std::int32_t indices) {
    const BufferFormat& format = kBufferFormats[kind];
    // The first buffer with room is taken, so the same meshes in the same order land in the same
    // places each cycle. The reuse of held geometry depends on this.
    auto found = std::find_if(buffers.begin(), buffers.end(), [&](const PatchBuffer& b) {
        return HasRoom(b.VertexCount, vertices, format.Vertices, b.IndexCount, indices,
                       format.Indices);
    });
    if (found == buffers.end()) {
        // Growing the vector may move its elements, so a buffer reference from an earlier call
        // must not be used after this.
        buffers.push_back({MakeMesh(kind)});
        found = buffers.end() - 1;
    }
    return *found;
}

MapRenderCache::PatchBuffer& MapRenderCache::TakePatchBuffer(std::vector<PatchBuffer>& buffers,
                                                             BufferKind kind, std::int32_t vertices,
                                                             std::int32_t indices) {
    // The way for modifiers, which carry no stamps: their buffers are locked and written anew in
    // each cycle that uses them.
    PatchBuffer& buffer = FindPatchBuffer(buffers, kind, vertices, indices);
    // Locking restarts the counts of the side it locks.
    if (buffer.Vertices == nullptr) {
        buffer.Vertices = static_cast<std::uint8_t*>(buffer.Mesh->LockVertices(0, 0).Data);
        buffer.VertexCount = 0;
    }
    if (buffer.Indices == nullptr) {
        buffer.Indices = buffer.Mesh->LockIndices(0, 0).Data;
        buffer.IndexCount = 0;
    }
    return buffer;
}

namespace {

// Whether the buffer holds, at the place the next mesh of this cycle lands in, the mesh of this
// stamp.
bool HoldsNext(const MapRenderCache::HeldGeometry& held, std::uint64_t stamp) {
    // The number of meshes found so far is the place of the next one. With stamps 7, 9, 12 held, a
    // first mesh stamped 7 matches; if 12 comes next it is compared with 9 and fails. Stamp 0
    // never matches and so forces a copy.
    const std::size_t next = held.Found.size();
    return stamp != 0 && next < held.Stamps.size() && held.Stamps[next] == stamp;
}

// Locks a relief or water buffer not locked yet: restart empties its counts, copy writes one
// mesh behind them. Locking may lose what the buffer held, so the meshes found held in this
// cycle are copied again; until then nothing counts as held (a lock that fails leaves none).
template <class Buffer, class Restart, class Copy>
void LockHeld(Buffer& buffer, const Restart& restart, const Copy& copy) {
    // Already locked in this cycle: what was found before has been copied again, and new meshes
    // are simply appended.
    if (buffer.Vertices != nullptr && buffer.Indices != nullptr) return;
    // Taken out before the lock, as the list is needed for the copies while the buffer must
    // already count as holding nothing.
    const auto found = std::move(buffer.Held.Found);
    buffer.Held.Found.clear();
    buffer.Held.Stamps.clear();
    LockWhole(buffer);
    // The meshes found held have already raised the counts. Starting from zero and copying them in
    // the same order puts each at its former offset, so ranges AddPatch has returned stay right.
    restart(buffer);
    for (const auto& [mesh, stamp] : found) {
        copy(buffer, *mesh);
        // Added only after the copy, so the stamps never name a mesh that was not written. In the
        // example above 7 is copied again and 12 follows, leaving the stamps 7, 12.
        buffer.Held.Stamps.push_back(stamp);
    }
}

// The range a mesh of v vertices and m indices takes behind what the buffer holds, counted in.
geometry::MeshSubset CountRelative(MapRenderCache::PatchBuffer& buffer, std::int32_t v,
                                   std::int32_t m) {
    // The indices stay relative to StartVertex, so they need no change. A mesh of 40 vertices and
    // 90 indices behind 100 vertices and 300 indices gets start vertex 100, start index 300 and 30
    // triangles, and leaves the counts at 140 and 390.
    geometry::MeshSubset range = MapRenderCache::TriangleRange();
    range.StartIndex = buffer.IndexCount;
    range.PrimitiveCount = m / 3;
    range.StartVertex = buffer.VertexCount;
    range.VertexCount = v;
    buffer.VertexCount = static_cast<std::uint16_t>(buffer.VertexCount + v);
    buffer.IndexCount += m;
    return range;
}

// Copies the mesh's vertices and indices unchanged behind what the buffer holds; the range
// where they landed.
geometry::MeshSubset CopyRelative(MapRenderCache::PatchBuffer& buffer, const geometry::Mesh& mesh) {
    const auto v = static_cast<std::int32_t>(mesh.GetVertexBuffer().GetSize());
    const auto m = static_cast<std::int32_t>(mesh.GetIndexBuffer().GetSize());
    // An empty mesh may have no data pointer, and memcpy must not be given a null one. The sizes
    // assume that the mesh's vertices are laid out as ModifierVertex.
    if (v > 0) {
        std::memcpy(buffer.Vertices + std::size_t(buffer.VertexCount) * sizeof(ModifierVertex),
                    mesh.GetVertexBuffer().GetData(), std::size_t(v) * sizeof(ModifierVertex));
    }
    if (m > 0) {
        std::memcpy(buffer.Indices + buffer.IndexCount, mesh.GetIndexBuffer().GetData(),
                    std::size_t(m) * sizeof(std::uint16_t));
    }
    // Counted last, because the copies above use the old counts as their destination.
    return CountRelative(buffer, v, m);
}

} // namespace

// The stamp stands for the mesh's content: a changed mesh needs a new stamp, or the old geometry
// stays in use. The relief mesh must live until the cycle ends, as a later mesh may cause it to be
// copied again. The caller queues the returned mesh and range itself, since Draw does not.
render::RenderMeshPtr MapRenderCache::AddPatch(const geometry::Mesh& relief,
                                               geometry::MeshSubset& range, std::uint64_t stamp) {
    const auto v = static_cast<std::int32_t>(relief.GetVertexBuffer().GetSize());
    const auto m = static_cast<std::int32_t>(relief.GetIndexBuffer().GetSize());
    // Tested before a buffer is chosen, because an empty buffer is taken without comparing limits.
    // On this path range is left untouched.
    if (v > kPatchVertices || m > kPatchIndices) {
        debug::Log(boost::wformat(L"patch is large than buffer (%d, %d)") % v % m);
        return nullptr;
    }
    PatchBuffer& buffer = FindPatchBuffer(patchBuffers_, PatchKindBuffer, v, m);
    // An unlocked buffer means that every mesh placed in it so far this cycle was already there.
    // One mismatch locks it, and from then on the rest is copied.
    if (buffer.Vertices == nullptr && HoldsNext(buffer.Held, stamp)) {
        buffer.Held.Found.emplace_back(&relief, stamp);
        range = CountRelative(buffer, v, m);
        return buffer.Mesh;
    }
    LockHeld(
        buffer,
        [](PatchBuffer& b) {
            b.VertexCount = 0;
            b.IndexCount = 0;
        },
        [](PatchBuffer& b, const geometry::Mesh& mesh) { CopyRelative(b, mesh); });
    range = CopyRelative(buffer, relief);
    // Follows the copy and is added for stamp 0 too, which keeps the stamps in step with the
    // meshes in the buffer.
    buffer.Held.Stamps.push_back(stamp);
    return buffer.Mesh;
}

void MapRenderCache::AddModifiers(const ReliefPatch& patch, const render::TexturePtr& colorTexture,
                                  const math::vec4& origin) {
    for (const Modifier* modifier : patch.GetModifiers().GetModifiers()) {
        const geometry::Mesh& mesh = modifier->GetMesh();
        const auto v = static_cast<std::int32_t>(mesh.GetVertexBuffer().GetSize());
        const auto m = static_cast<std::int32_t>(mesh.GetIndexBuffer().GetSize());
        if (v > kModifierVertices || m > kModifierIndices) {
            debug::Log(boost::wformat(L"modifier is large than buffer (%d, %d)") % v % m);
            return;
        }
        PatchBuffer& buffer = TakePatchBuffer(modifierBuffers_, ModifierKindBuffer, v, m);
        // A new record is made only when the cursor has passed all those left from earlier cycles.
        if (modifierCursor_ == modifierDraws_.size()) {
            ModifierDraw draw;
            draw.Instance = std::make_unique<SplineEffectInstance>(GetSplineEffect(&renderer_));
            modifierDraws_.push_back(std::move(draw));
        }
        // Each modifier keeps a record of its own, with its texture, alpha and colour origin, even
        // when several share one mesh.
        ModifierDraw& draw = modifierDraws_[modifierCursor_++];
        draw.Instance->BaseTexture = modifier->GetTexture();
        draw.Instance->EnableAlpha = modifier->GetEnableAlpha() ? 1 : 0;
        draw.Instance->SetColorTexture(colorTexture, origin);
        draw.Mesh = buffer.Mesh;
        draw.Range = CopyRelative(buffer, mesh);
    }
}

// ---- Water ----

MapRenderCache::OceanBuffer& MapRenderCache::FindOceanBuffer(std::int32_t vertices,
                                                             std::int32_t triangles) {
    auto found =
        std::find_if(oceanBuffers_.begin(), oceanBuffers_.end(), [&](const OceanBuffer& b) {
            // Water buffers count in their range, in triangles rather than indices, so both limits
            // are given in those units.
            return HasRoom(b.Range.VertexCount, vertices, kOceanVertices, b.Range.PrimitiveCount,
                           triangles, kOceanTriangles);
        });
    if (found == oceanBuffers_.end()) {
        oceanBuffers_.push_back({MakeMesh(OceanKindBuffer), TriangleRange()});
        found = oceanBuffers_.end() - 1;
    }
    return *found;
}

namespace {

// Appends vertices and indices offset by the vertices before, so that the whole buffer draws
// as one range.
template <class Buffer>
void AppendOffset(Buffer& buffer, const void* vertices, std::int32_t vertexCount,
                  std::size_t stride, const std::uint16_t* indices, std::int32_t triangles) {
    geometry::MeshSubset& range = buffer.Range;
    std::memcpy(buffer.Vertices + std::size_t(range.VertexCount) * stride, vertices,
                std::size_t(vertexCount) * stride);
    // A single range has a single start vertex, so the indices must be shifted: behind 100
    // vertices, 0, 1, 2 become 100, 101, 102. Shifted indices are still 16 bits wide, which bounds
    // the vertices of one buffer.
    geometry::OffsetIndices(buffer.Indices + std::size_t(range.PrimitiveCount) * 3, indices,
                            static_cast<std::uint16_t>(range.VertexCount),
                            std::size_t(triangles) * 3);
    // Raised after both copies, which take their destination and offset from the old counts.
    range.PrimitiveCount += triangles;
    range.VertexCount += vertexCount;
}

void AppendWater(MapRenderCache::OceanBuffer& buffer, const geometry::Mesh& water) {
    AppendOffset(buffer, water.GetVertexBuffer().GetData(),
                 static_cast<std::int32_t>(water.GetVertexBuffer().GetSize()), sizeof(WaterVertex),
                 water.GetIndexBuffer().GetData(),
                 static_cast<std::int32_t>(water.GetIndexBuffer().GetSize() / 3));
}

// Resetting the range is the whole restart for water, because the range is also the count;
// AppendWater then serves both new meshes and those copied again.
void LockWater(MapRenderCache::OceanBuffer& buffer) {
    LockHeld(
        buffer, [](MapRenderCache::OceanBuffer& b) { b.Range = MapRenderCache::TriangleRange(); },
        &AppendWater);
}

} // namespace

void MapRenderCache::AddOcean(const geometry::Mesh& water, std::uint64_t stamp) {
    const auto v = static_cast<std::int32_t>(water.GetVertexBuffer().GetSize());
    const auto t = static_cast<std::int32_t>(water.GetIndexBuffer().GetSize() / 3);
    // Checked before a buffer is taken: a mesh no buffer holds must not add one every cycle.
    if (v > kOceanVertices || t > kOceanTriangles) {
        debug::Log(boost::wformat(L"ocean is large than buffer (%d, %d)") % v % t);
        return;
    }
    if (v == 0 || t == 0) return;
    OceanBuffer& buffer = FindOceanBuffer(v, t);
    if (buffer.Vertices == nullptr && HoldsNext(buffer.Held, stamp)) {
        buffer.Held.Found.emplace_back(&water, stamp);
        // The same advance AppendOffset makes, without the copying, so the range comes out equal
        // either way.
        buffer.Range.PrimitiveCount += t;
        buffer.Range.VertexCount += v;
        return;
    }
    LockWater(buffer);
    AppendWater(buffer, water);
    buffer.Held.Stamps.push_back(stamp);
}

// Expects 5 vertices and 12 indices. They are copied at once, so the caller's arrays need not
// outlive the call, unlike the meshes given to AddOcean.
void MapRenderCache::AddOceanFan(const WaterVertex* vertices, const std::uint16_t* indices) {
    OceanBuffer& buffer = FindOceanBuffer(5, 12);
    LockWater(buffer);
    AppendOffset(buffer, vertices, 5, sizeof(WaterVertex), indices, 4);
    // With stamp 0 this place never counts as held, so a buffer with a fan is written again each
    // cycle; the entry keeps the later stamps at their right places.
    buffer.Held.Stamps.push_back(0);
}

// The Found lists are left alone: if a cycle is running, the next mesh fails to match, and
// LockHeld needs them to copy back what was only counted. Modifier and surf buffers keep no
// stamps.
void MapRenderCache::ForgetHeldGeometry() {
    for (PatchBuffer& buffer : patchBuffers_)
        buffer.Held.Stamps.clear();
    for (OceanBuffer& buffer : oceanBuffers_)
        buffer.Held.Stamps.clear();
}

// ---- Surf ----

MapRenderCache::SurfBuffer& MapRenderCache::TakeSurfBuffer(const render::TexturePtr& texture,
                                                           std::int32_t vertices,
                                                           std::int32_t triangles) {
    auto found = std::find_if(surfBuffers_.begin(), surfBuffers_.end(), [&](const SurfBuffer& b) {
        const render::TexturePtr& own = b.Instance->Texture;
        // A buffer is drawn as one range with one texture, so it takes only surf of its own
        // texture, or any while it has none yet.
        return (!own || render::SameTexture(own, texture)) &&
               HasRoom(b.Range.VertexCount, vertices, kSurfVertices, b.Range.PrimitiveCount,
                       triangles, kSurfTriangles);
    });
    if (found == surfBuffers_.end()) {
        surfBuffers_.push_back(MakeSurfBuffer());
        found = surfBuffers_.end() - 1;
    }
    // The first mesh of the cycle binds the buffer to its texture until Begin clears it.
    if (!found->Instance->Texture) found->Instance->Texture = texture;
    // Locking leaves the range as it is; Begin has reset it, and later meshes of the cycle append
    // behind the earlier ones.
    LockWhole(*found);
    return *found;
}

void MapRenderCache::AddSurf(const render::TexturePtr& texture, const geometry::Mesh& surf) {
    if (!IsShoreSurfOn()) return;
    const auto v = static_cast<std::int32_t>(surf.GetVertexBuffer().GetSize());
    const auto t = static_cast<std::int32_t>(surf.GetIndexBuffer().GetSize() / 3);
    // Checked before a buffer is taken, as for the water.
    if (v > kSurfVertices || t > kSurfTriangles) {
        debug::Log(boost::wformat(L"surf is large than buffer (%d, %d)") % v % t);
        return;
    }
    // Without a texture it has nothing to draw, and it could not key a buffer.
    if (v == 0 || t == 0 || !texture) return;
    ReportMissingTexture(texture, L"Surf");
    SurfBuffer& buffer = TakeSurfBuffer(texture, v, t);
    AppendOffset(buffer, surf.GetVertexBuffer().GetData(), v, sizeof(SurfVertex),
                 surf.GetIndexBuffer().GetData(), t);
}

// ---- Drawing ----

void MapRenderCache::Draw(render::Renderer& renderer) {
    for (const OceanBuffer& buffer : oceanBuffers_) {
        // Tested here although QueueRange tests it too: the call's argument would otherwise create
        // the water effect and load its textures with no sea in view.
        if (buffer.Range.PrimitiveCount > 0)
            QueueRange(renderer, buffer.Mesh, buffer.Range, GetWaterInstance());
    }
    const bool deferred = (renderer.GetRenderModeFlags() & render::Renderer::DeferredLighting) != 0;
    for (ModifierDraw& draw : modifierDraws_) {
        // The mark left by End; records behind it belong to earlier cycles.
        if (!draw.Mesh) break;
        QueueRange(renderer, draw.Mesh, draw.Range, *draw.Instance);
        // With deferred lighting the same triangles are queued a second time, for the light pass.
        if (deferred) QueueRange(renderer, draw.Mesh, draw.Range, *deferLight_);
    }
    for (DecalBuffer& buffer : decalBuffers_) {
        if (buffer.Active != nullptr)
            QueueRange(renderer, buffer.Mesh, buffer.Range, *buffer.Active);
    }
    for (GrassBuffer& buffer : grassBuffers_)
        QueueRange(renderer, buffer.Mesh, buffer.Range, *buffer.Instance);
    for (SurfBuffer& buffer : surfBuffers_)
        QueueRange(renderer, buffer.Mesh, buffer.Range, *buffer.Instance);
}

} // namespace map
