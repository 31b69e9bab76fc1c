// The map's render cache on the console renderer's meshes (their storage locks): buffers by
// kind and limit, the draw ranges recorded, offsets of water and surf indices, decals by
// priority and texture, grass kept per leaf across cycles, and the refusals of meshes larger
// than a buffer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Engine/ConsoleMesh.h"
#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/WaterSettings.h"
#include "Common/GameComponents/Map/Decal.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Grass.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Common/GameComponents/Map/OceanPatch.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "LogCapture.h"
#include "MapTestSupport.h"
#include "ReliefTestPatches.h"

namespace {

using map::MapRenderCache;

// A console renderer whose detail switch can be turned to the lowest detail.
class CacheDetailRenderer : public render::ConsoleRenderer {
public:
    // Index 0 goes straight into the base's detailMacroIndex_, so a test can change the detail
    // between two cycles and keep the same renderer, cache and buffers.
    void SetLowestDetail() { detailMacroIndex_ = 0; }
};

// A dynamic texture of its own: no two of them are the same texture.
render::TexturePtr CacheTexture() {
    // Each call allocates a new object and the returned pointer holds it, so comparing pointers is
    // enough to tell which texture a buffer or instance took.
    return new render::Texture(engine_test::TextureDescOf(
        render::TexturePlain, render::UsageDynamic, 4, 4, 1, 1, render::FormatA8R8G8B8));
}

// A triangle list of n vertices (x = the vertex number) of the layout and the given indices
// (vertex numbers modulo n by threes when none are given).
geometry::Mesh CacheMesh(std::uint32_t fvf, std::uint32_t n, std::uint32_t indexCount) {
    // The mesh is filled in the order vertices, indices, subset. Attributes other than the
    // position are not set here, so the tests look only at x when they search for a vertex.
    geometry::Mesh mesh(fvf, geometry::TriangleList, n);
    // The vertices must be there before SetPosition writes them by number.
    mesh.GetVertexBuffer().Grow(n);
    for (std::uint32_t i = 0; i < n; ++i)
        mesh.GetVertexBuffer().SetPosition(i, math::vec3(float(i), 1.0f, 2.0f));
    // Indices are 16 bits wide and taken modulo n: 4 vertices with 6 indices give 0, 1, 2, 3, 0,
    // 1. With indexCount above zero, n must not be zero, or the modulo divides by zero.
    std::vector<std::uint16_t> indices(indexCount);
    for (std::uint32_t i = 0; i < indexCount; ++i)
        indices[i] = static_cast<std::uint16_t>(i % n);
    // Decal meshes are made with no indices; their index buffer is left as the constructor made
    // it.
    if (indexCount > 0) mesh.GetIndexBuffer().Append(indices.data(), indexCount, 0);
    // This comes last, when both buffers have their final contents for the subset to describe.
    mesh.UpdateSubset();
    return mesh;
}

// The second argument counts triangles, not indices: a mesh of 6 indices is expected as 2. Start
// index and start vertex are positions in the shared buffer, not in the mesh that was added.
geometry::MeshSubset Range(std::int32_t startIndex, std::int32_t primitives,
                           std::int32_t startVertex, std::int32_t vertices) {
    geometry::MeshSubset range;
    range.Type = geometry::TriangleList;
    range.StartIndex = startIndex;
    range.PrimitiveCount = primitives;
    range.StartVertex = startVertex;
    range.VertexCount = vertices;
    return range;
}

// What an unlocked render mesh holds.
std::vector<std::uint8_t> VertexBytes(const render::RenderMeshPtr& mesh, std::size_t first,
                                      std::size_t count) {
    // The lock is taken without an offset and first is applied by hand below, so first and count
    // are in vertices of the stride the lock reports. Call this only after the cache has released
    // its own lock, that is after End or UnlockDecalBuffers.
    const render::VertexLock lock = mesh->LockVertices(0, 0);
    const auto* bytes = static_cast<const std::uint8_t*>(lock.Data);
    const std::size_t stride = static_cast<std::size_t>(lock.Stride);
    // The bytes are copied out before the unlock, because the locked pointer must not be used
    // after it.
    std::vector<std::uint8_t> out(bytes + first * stride, bytes + (first + count) * stride);
    mesh->UnlockVertices();
    return out;
}

std::vector<std::uint16_t> Indices(const render::RenderMeshPtr& mesh, std::size_t first,
                                   std::size_t count) {
    const render::IndexLock lock = mesh->LockIndices(0, 0);
    // Data points to 16-bit values, so first is added as a number of indices and needs no stride.
    std::vector<std::uint16_t> out(lock.Data + first, lock.Data + first + count);
    mesh->UnlockIndices();
    return out;
}

float VertexX(const std::vector<std::uint8_t>& bytes, std::size_t stride, std::size_t i) {
    // The position leads the vertex and x is its first float. Copying by memcpy avoids reading a
    // float through a byte pointer that may be misaligned. The caller must pass the stride of the
    // buffer's own vertex layout.
    float x = 0.0f;
    std::memcpy(&x, bytes.data() + i * stride, sizeof x);
    return x;
}

// The sum runs over all six kinds, so it can be compared with the growth of the renderer's mesh
// registry, where each buffer counts as one unnamed mesh.
std::size_t CacheBufferCount(const MapRenderCache& cache) {
    return cache.GetPatchBuffers().size() + cache.GetOceanBuffers().size() +
           cache.GetModifierBuffers().size() + cache.GetDecalBuffers().size() +
           cache.GetGrassBuffers().size() + cache.GetSurfBuffers().size();
}

// Two digits make one byte, in the order they are written; a single digit left over at the end is
// ignored. A character that is not a hex digit at the start of a pair makes std::stoi throw.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

class MapRenderCacheTest : public ::testing::Test {
protected:
    // The registry is counted when the renderer exists but the cache does not, so registered_ is
    // the baseline without the cache's meshes. The cache is made in the body, after every member
    // it depends on.
    MapRenderCacheTest()
        : renderer_(new CacheDetailRenderer),
          registered_(renderer_->GetMeshRegistry().GetUnnamed().size()) {
        cache_ = std::make_unique<MapRenderCache>(map_, render::WaterSettings());
    }
    // The cache was given map_ and its meshes are in the renderer's registry, so it must go before
    // both. The reset states that order even if the members are moved around.
    ~MapRenderCacheTest() override { cache_.reset(); }

    // A patch holding the modifiers, of n vertices and m indices each.
    static std::unique_ptr<map::ReliefPatch>
    PatchWithModifiers(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes) {
        // The modifiers keep the order of sizes, which is the order in which their draws are
        // expected. Each gets a texture of its own, so a draw can be traced back to its modifier.
        auto patch = std::make_unique<map::ReliefPatch>();
        for (const auto& size : sizes) {
            auto modifier = std::make_unique<map::Modifier>();
            modifier->GetMesh() = CacheMesh(map::ModifierVertex::FVF, size.first, size.second);
            modifier->SetTexture(CacheTexture());
            // The patch owns the modifier from here on; tests reach it again through
            // GetModifiers().
            patch->GetModifiers().Add(std::move(modifier));
        }
        return patch;
    }

    // Declared first, the parameters are in force before the renderer and the map are made and are
    // restored after both are gone.
    map_test::ScopedMapParameters parameters_{map_test::SmallPatches()};
    engine_test::ProcessRenderer renderer_;
    // This must stay behind renderer_, because its initializer reads the renderer's registry and
    // members are initialized in the order of declaration.
    std::size_t registered_;
    map::GameMap map_;
    std::unique_ptr<MapRenderCache> cache_;
};

TEST_F(MapRenderCacheTest, MadeWithItsBuffersAndGoneWithThem) {
    const std::size_t count = CacheBufferCount(*cache_);
    // By kind: patch 2, ocean 1, modifier 4, decal 5, grass 5 and surf 1, 18 in all before
    // anything is added.
    EXPECT_EQ(count, 2u + 1u + 4u + 5u + 5u + 1u);
    EXPECT_EQ(renderer_->GetMeshRegistry().GetUnnamed().size(), registered_ + count);
    const struct {
        const char* label;
        // The table holds a reference to the first mesh of each kind, which keeps these six meshes
        // alive beyond the reset of the cache further down.
        render::RenderMeshPtr mesh;
        std::uint32_t format;
        std::int32_t vertices, indices;
    } kinds[] = {
        {"patch", cache_->GetPatchBuffers()[0].Mesh, 0x112, 20000, 30000},
        {"ocean", cache_->GetOceanBuffers()[0].Mesh, 0x70212, 15000, 45000},
        {"modifier", cache_->GetModifierBuffers()[0].Mesh, 0x112, 3000, 12000},
        {"decal", cache_->GetDecalBuffers()[0].Mesh, 0x40212, 3000, 0},
        {"grass", cache_->GetGrassBuffers()[0].Mesh, 0x20142, 20000, 30000},
        {"surf", cache_->GetSurfBuffers()[0].Mesh, 0xA0202, 10000, 30000},
    };
    // The decal row expects no indices at all, since decals are drawn straight from their vertices
    // in threes.
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.label);
        const auto& mesh = static_cast<const render::ConsoleMesh&>(*kind.mesh);
        EXPECT_EQ(mesh.GetVertexFormat(), kind.format);
        EXPECT_EQ(mesh.GetVertexCount(), kind.vertices);
        EXPECT_EQ(mesh.GetIndexCount(), kind.indices);
        EXPECT_EQ(mesh.GetPrimitiveType(), geometry::TriangleList);
    }
    EXPECT_EQ(cache_->GetColoring(1).Color, math::color4(1, 1, 1, 1));
    // The highlight instance is not a separate object but the coloring numbered 1, so a change to
    // one is seen through the other.
    EXPECT_EQ(cache_->GetHighlightInstance(), &cache_->GetColoring(1));
    EXPECT_EQ(cache_->GetColoring(4).Parameters, math::vec4(2.0f, 1.0f, 1.0f, 0.0f));

    // A mesh made anew by the renderer asks the map for a new gathering cycle.
    EXPECT_EQ(map_.GetFlags() & map::MapRenderCacheStale, 0u);
    // The test calls the mesh's owner by hand, in the place of a renderer that has made the mesh
    // anew and wants it filled.
    kinds[3].mesh->GetOwner()->FillMesh(*kinds[3].mesh);
    EXPECT_NE(map_.GetFlags() & map::MapRenderCacheStale, 0u);

    cache_.reset();
    // Of the 18 meshes the cache registered, 12 go with it and 6 stay because kinds still refers
    // to them.
    EXPECT_EQ(renderer_->GetMeshRegistry().GetUnnamed().size(), registered_ + 6u)
        << "only the meshes this test still holds";
    // A mesh that outlives the cache must not keep a pointer to its old owner, or a later refill
    // would call into freed memory.
    EXPECT_EQ(kinds[0].mesh->GetOwner(), nullptr) << "the proxies went with the cache";
}

TEST_F(MapRenderCacheTest, ReliefKeepsItsIndicesAndTooLargeMeshesAreRefused) {
    map_test::LogCapture log;
    cache_->Begin();
    // The refused range starts with values no buffer would give, so the check below shows whether
    // a refusal wrote to it.
    geometry::MeshSubset first, second, refused = Range(9, 9, 9, 9);
    const render::RenderMeshPtr a =
        cache_->AddPatch(CacheMesh(map::ModifierVertex::FVF, 4, 6), first);
    const render::RenderMeshPtr b =
        cache_->AddPatch(CacheMesh(map::ModifierVertex::FVF, 3, 3), second);
    // One vertex above the limit of 20000 is enough for a refusal, although the 3 indices would
    // fit. The cycle goes on and the two reliefs taken before it stay.
    EXPECT_FALSE(cache_->AddPatch(CacheMesh(map::ModifierVertex::FVF, 20001, 3), refused));
    cache_->End();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"patch is large than buffer (20001, 3)"});
    EXPECT_EQ(refused, Range(9, 9, 9, 9)) << "no range for a refused relief";
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, Range(0, 2, 0, 4));
    // The second relief starts where the first ended, at index 6 and vertex 4.
    EXPECT_EQ(second, Range(6, 1, 4, 3));
    // Indices are copied as they are: each range draws from its start vertex.
    EXPECT_EQ(Indices(a, 0, 9), (std::vector<std::uint16_t>{0, 1, 2, 3, 0, 1, 0, 1, 2}));
    const std::vector<std::uint8_t> bytes = VertexBytes(a, 0, 7);
    // 32 is the size of a vertex in a patch buffer. Vertex 3 is the last of the first relief, so
    // its x is 3.
    EXPECT_EQ(VertexX(bytes, 32, 3), 3.0f);
    EXPECT_EQ(VertexX(bytes, 32, 4), 0.0f) << "the second relief's first vertex";

    // A relief of a whole buffer fits an empty one, cycle after cycle, without a new buffer.
    const geometry::Mesh whole = CacheMesh(map::ModifierVertex::FVF, 20000, 30000);
    for (int cycle = 0; cycle < 10; ++cycle) {
        // Begin makes the buffers empty again; without that the full relief would find no room in
        // the second cycle.
        cache_->Begin();
        geometry::MeshSubset range;
        EXPECT_TRUE(cache_->AddPatch(whole, range));
        // The first buffer is full after the whole relief, so these 4 vertices go to the second
        // one. Ten cycles therefore still need just the two buffers the cache was made with.
        EXPECT_TRUE(cache_->AddPatch(CacheMesh(map::ModifierVertex::FVF, 4, 6), range));
        cache_->End();
    }
    EXPECT_EQ(cache_->GetPatchBuffers().size(), 2u);
}

TEST_F(MapRenderCacheTest, ATooLargeModifierEndsItsPatchsList) {
    map_test::LogCapture log;
    // The third modifier is one vertex over the limit of 3000. The fourth would fit, yet it is not
    // drawn either: the two draws expected below are those in front of the refused one.
    const auto patch = PatchWithModifiers({{4, 6}, {3, 3}, {3001, 6}, {3, 3}});
    // Alpha is switched on for one modifier alone, to show that the setting reaches the instance
    // of that draw.
    patch->GetModifiers().GetModifiers()[1]->SetEnableAlpha(true);
    const render::TexturePtr colors = CacheTexture();
    const math::vec4 origin(8.0f, -16.0f, 0.25f, 0.5f);
    cache_->Begin();
    cache_->AddModifiers(*patch, colors, origin);
    cache_->End();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"modifier is large than buffer (3001, 6)"});
    ASSERT_EQ(cache_->GetModifierDrawCount(), 2u);
    // This is a reference to the cache's own list, so the checks after the next cycle see the list
    // as it is then.
    const auto& draws = cache_->GetModifierDraws();
    EXPECT_EQ(draws[0].Range, Range(0, 2, 0, 4));
    // Both modifiers went into one buffer, the second behind the 6 indices and 4 vertices of the
    // first, but each keeps a draw record because the textures differ.
    EXPECT_EQ(draws[1].Range, Range(6, 1, 4, 3));
    EXPECT_EQ(draws[0].Mesh, cache_->GetModifierBuffers()[0].Mesh);
    const map::SplineEffectInstance& second = *draws[1].Instance;
    EXPECT_EQ(second.BaseTexture, patch->GetModifiers().GetModifiers()[1]->GetTexture());
    EXPECT_EQ(second.EnableAlpha, 1);
    EXPECT_EQ(second.ColorTexture, colors);
    EXPECT_EQ(second.Origin, origin);

    // A cycle with fewer modifiers ends its records earlier; the records stay for reuse.
    cache_->Begin();
    // The patch is a temporary and is destroyed at the end of this statement, before End runs.
    cache_->AddModifiers(*PatchWithModifiers({{3, 3}}), colors, origin);
    cache_->End();
    EXPECT_EQ(cache_->GetModifierDrawCount(), 1u);
    // The list keeps its two entries while one is valid, so whoever draws must stop at
    // GetModifierDrawCount() and not at the size of the list.
    EXPECT_EQ(draws.size(), 2u);
}

TEST_F(MapRenderCacheTest, WaterAndSurfIndicesAreOffsetIntoOneRange) {
    map_test::LogCapture log;
    const map::WaterVertex fan[5] = {};
    const std::uint16_t* fanIndices = map::OceanPatch::kIndices.data();
    const render::TexturePtr foam = CacheTexture();
    const render::TexturePtr spray = CacheTexture();
    cache_->Begin();
    cache_->AddOcean(CacheMesh(map::WaterVertex::FVF, 3, 3));
    // The fan adds 5 vertices and 12 indices, four triangles, behind the 3 vertices and one
    // triangle of the mesh before it.
    cache_->AddOceanFan(fan, fanIndices);
    cache_->AddSurf(foam, CacheMesh(map::SurfVertex::FVF, 3, 3));
    cache_->AddSurf(spray, CacheMesh(map::SurfVertex::FVF, 4, 6));
    // The foam comes back after another texture was added; it must join the first foam buffer
    // instead of opening a third.
    cache_->AddSurf(foam, CacheMesh(map::SurfVertex::FVF, 3, 3));
    cache_->End();

    const MapRenderCache::OceanBuffer& ocean = cache_->GetOceanBuffers()[0];
    // One triangle and four from the fan make 5, and 3 vertices and 5 make 8. Since the single
    // range starts at vertex 0, the indices must be shifted as they are copied.
    EXPECT_EQ(ocean.Range, Range(0, 5, 0, 8));
    // The fan's first triangle is 0, 4, 1; with the 3 vertices in front of it added it becomes 3,
    // 7, 4.
    EXPECT_EQ(Indices(ocean.Mesh, 0, 6), (std::vector<std::uint16_t>{0, 1, 2, 3, 7, 4}));
    const auto& surf = cache_->GetSurfBuffers();
    ASSERT_EQ(surf.size(), 2u) << "two textures never share a buffer";
    EXPECT_EQ(surf[0].Instance->Texture, foam);
    EXPECT_EQ(surf[0].Range, Range(0, 2, 0, 6));
    EXPECT_EQ(Indices(surf[0].Mesh, 0, 6), (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(surf[1].Instance->Texture, spray);
    EXPECT_EQ(surf[1].Range, Range(0, 2, 0, 4));

    // One texture shares a buffer until 10000 vertices would be reached.
    cache_->Begin();
    for (int i = 0; i < 3; ++i)
        cache_->AddSurf(foam, CacheMesh(map::SurfVertex::FVF, 4000, 3));
    cache_->End();
    // Two meshes of 4000 make 8000; the third would bring the buffer to 12000, so it goes to the
    // next one.
    EXPECT_EQ(surf[0].Range.VertexCount, 8000);
    EXPECT_EQ(surf[1].Instance->Texture, foam) << "the buffers took the texture afresh";
    EXPECT_EQ(surf[1].Range.VertexCount, 4000);

    // Meshes beyond a buffer are refused before a buffer is taken: none is added.
    const geometry::Mesh largeOcean = CacheMesh(map::WaterVertex::FVF, 15001, 3);
    // This mesh has only 10 vertices and is refused for its indices, 30003 against a limit of
    // 30000.
    const geometry::Mesh largeSurf = CacheMesh(map::SurfVertex::FVF, 10, 30003);
    for (int cycle = 0; cycle < 10; ++cycle) {
        cache_->Begin();
        cache_->AddOcean(largeOcean);
        cache_->AddSurf(foam, largeSurf);
        cache_->End();
    }
    EXPECT_EQ(cache_->GetOceanBuffers().size(), 1u);
    EXPECT_EQ(cache_->GetSurfBuffers().size(), 2u);
    const std::vector<std::string> lines = log.Lines();
    // Ten cycles with two refusals each give 20 lines: a refusal is logged every time, and the
    // cycles further up logged nothing.
    ASSERT_EQ(lines.size(), 20u);
    // The second number is the count of triangles here, 3 indices giving 1 and 30003 giving 10001,
    // while the messages for patches and modifiers print the indices.
    EXPECT_EQ(lines[0], "ocean is large than buffer (15001, 1)");
    EXPECT_EQ(lines[1], "surf is large than buffer (10, 10001)");
}

// Decal descs and decals of n vertices.
struct CacheDecals {
    // The decals are made with pointers to these descs, so the descs are declared first and
    // destroyed last.
    map::DecalDesc first, second, bumped;
    std::vector<std::unique_ptr<map::Decal>> decals;

    // The mark is written to the x of the first vertex, which shows where a decal begins in a
    // shared buffer. The returned reference stays good when the vector grows, because the vector
    // holds pointers and the decals do not move.
    map::Decal& Make(const map::DecalDesc& desc, std::uint32_t vertices, float mark) {
        decals.push_back(std::make_unique<map::Decal>(&desc));
        map::Decal& decal = *decals.back();
        decal.Mesh = CacheMesh(map::DecalVertex::FVF, vertices, 0);
        decal.Mesh.GetVertexBuffer().SetPosition(0, math::vec3(mark, 0.0f, 0.0f));
        return decal;
    }
};

TEST_F(MapRenderCacheTest, AnOceanPatchQueuesItsFanOfFourTriangles) {
    map::OceanPatch patch;
    patch.SetOrigin(math::box({192.0f, 0.0f, -64.0f}, {64.0f, 100.0f, 64.0f}));
    cache_->Begin();
    patch.AddToRenderCache(*cache_);
    cache_->End();
    ASSERT_EQ(cache_->GetOceanBuffers().size(), 1u);
    const MapRenderCache::OceanBuffer& ocean = cache_->GetOceanBuffers()[0];
    EXPECT_EQ(ocean.Range, Range(0, 4, 0, 5));
    const std::vector<std::uint8_t> bytes = VertexBytes(ocean.Mesh, 0, 5);
    // The corner's x is 192 plus 64, so the vertices are written in world coordinates and not
    // relative to the patch.
    EXPECT_EQ(VertexX(bytes, sizeof(map::WaterVertex), 1), 256.0f) << "the patch's corner";
}

TEST_F(MapRenderCacheTest, DecalsGoByPriorityAndShareBuffersByTexture) {
    CacheDecals d;
    d.first.TextureObject = CacheTexture();
    d.first.Priority = 4;
    d.second.TextureObject = CacheTexture();
    d.second.Priority = 0;
    d.bumped.TextureObject = d.first.TextureObject;
    // It shares the base texture with the first desc, but the bump texture must keep it out of
    // that desc's buffer. Its priority is left at the default and puts it into bucket 0.
    d.bumped.BumpTexture = CacheTexture();
    common::PodVector<map::Decal*> leaf;
    for (map::Decal* decal :
         {&d.Make(d.first, 3, 10.0f), &d.Make(d.second, 6, 20.0f), &d.Make(d.first, 500, 30.0f),
          &d.Make(d.first, 501, 40.0f), &d.Make(d.bumped, 3, 50.0f)}) {
        leaf.PushBack(decal);
    }
    cache_->Begin();
    cache_->AddDecalsToBuckets(leaf);
    EXPECT_EQ(cache_->GetDecalBuckets()[0].Size(), 2u);
    // The decal of 501 vertices is still counted here, so its size is not yet looked at when the
    // buckets are filled.
    EXPECT_EQ(cache_->GetDecalBuckets()[4].Size(), 3u);
    cache_->End();

    const auto& buffers = cache_->GetDecalBuffers();
    // Priority 0 first: the second desc's decal, then the bumped one; the 501-vertex decal is
    // not drawn; those of the first desc share a buffer.
    EXPECT_EQ(buffers[0].Active, buffers[0].Plain.get());
    EXPECT_EQ(buffers[0].Active->BaseTexture, d.second.TextureObject);
    EXPECT_EQ(buffers[0].Range, Range(0, 2, 0, 6));
    EXPECT_EQ(buffers[1].Active, buffers[1].Bump.get());
    EXPECT_EQ(buffers[1].Active->BumpTexture, d.bumped.BumpTexture);
    EXPECT_EQ(buffers[1].Range, Range(0, 1, 0, 3));
    EXPECT_EQ(buffers[2].Active->BaseTexture, d.first.TextureObject);
    // The two decals have 3 and 500 vertices, 503 together; divided by 3 and rounded down that is
    // 167 triangles.
    EXPECT_EQ(buffers[2].Range, Range(0, 167, 0, 503));
    const std::vector<std::uint8_t> bytes = VertexBytes(buffers[2].Mesh, 0, 4);
    EXPECT_EQ(VertexX(bytes, 44, 0), 10.0f);
    // Vertex 3 is the first one behind the 3 vertices of the other decal, so it carries the mark
    // 30. The stride of a decal vertex is 44 bytes.
    EXPECT_EQ(VertexX(bytes, 44, 3), 30.0f);
    EXPECT_EQ(buffers[3].Active, nullptr);

    // One decal at once, between cycles: behind what the buffer holds.
    cache_->AddDecalNow(d.Make(d.second, 3, 60.0f));
    // Outside a cycle no End follows to release the locks, so this call is needed before the
    // vertices are read back.
    cache_->UnlockDecalBuffers();
    // The decal has the texture of buffer 0 and joins it: 6 and 3 vertices make 9, three
    // triangles.
    EXPECT_EQ(buffers[0].Range, Range(0, 3, 0, 9));
    EXPECT_EQ(VertexX(VertexBytes(buffers[0].Mesh, 6, 1), 44, 0), 60.0f);
}

TEST_F(MapRenderCacheTest, GrassOfALeafStaysWhileTheLeafIsVisible) {
    const map::GrassDescPtr kind(new map::GrassDesc);
    kind->TextureObject = CacheTexture();
    kind->TexId = 3;
    map::GrassPatchContainer near, far;
    map::Grass tuft;
    tuft.Pos = math::vec3(1.0f, 2.0f, 3.0f);
    tuft.Size = 1.5f;
    tuft.Angle = 0.25f;
    tuft.Color = 0x11223344;
    near.Add(kind).Elements.push_back(tuft);
    // Three equal tufts give this leaf a larger range than the other one, so the two buffers
    // cannot be mistaken for each other.
    far.Add(kind).Elements.assign(3, tuft);

    cache_->Begin();
    cache_->AddGrass(5, near);
    cache_->AddGrass(9, far);
    cache_->End();
    const auto& grass = cache_->GetGrassBuffers();
    EXPECT_EQ(grass[0].Key, 5);
    EXPECT_EQ(grass[0].Range, Range(0, 4, 0, 8));
    EXPECT_EQ(grass[0].Instance->GetTexture(), kind->TextureObject);
    EXPECT_EQ(grass[0].Instance->GetEffectType(), 2);
    EXPECT_EQ(grass[1].Key, 9);
    // Each tuft takes 8 vertices and 4 triangles, so three take 24 and 12.
    EXPECT_EQ(grass[1].Range, Range(0, 12, 0, 24));

    // One tuft: two quads of four vertices (position, colour, corner code, texture index,
    // size, angle) and six indices each.
    const std::string golden = "0000803f00000040000040404433221100008040000080400000c03f0000003f"
                               "0000803f0000004000004040443322110000a040000080400000c03f0000003f"
                               "0000803f0000004000004040443322110000c040000080400000c03f0000003f"
                               "0000803f0000004000004040443322110000e040000080400000c03f0000003f"
                               "0000803f00000040000040404433221100000041000040400000c03fee870440"
                               "0000803f00000040000040404433221100001041000040400000c03fee870440"
                               "0000803f00000040000040404433221100002041000040400000c03fee870440"
                               "0000803f00000040000040404433221100003041000040400000c03fee870440";
    EXPECT_EQ(VertexBytes(grass[0].Mesh, 0, 8), FromHex(golden));
    EXPECT_EQ(Indices(grass[0].Mesh, 0, 12),
              (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));

    // Leaf 5 stays visible: its buffer is kept untouched; leaf 9 left: its buffer is freed.
    cache_->Begin();
    // The leaf's grass is emptied on purpose: if the cache read it again, the range below would
    // shrink, so the unchanged range shows that the buffer was kept.
    near.GetContainers()[0].Elements.clear();
    cache_->AddGrass(5, near);
    cache_->End();
    EXPECT_EQ(grass[0].Key, 5);
    EXPECT_EQ(grass[0].Range, Range(0, 4, 0, 8));
    // A key of -1 marks a buffer that belongs to no leaf; its range and texture are emptied as
    // well.
    EXPECT_EQ(grass[1].Key, -1);
    EXPECT_EQ(grass[1].Range, Range(0, 0, 0, 0));
    EXPECT_FALSE(grass[1].Instance->GetTexture());

    // The grass rebuild drops and refills every visible leaf.
    near.GetContainers()[0].Elements.assign(2, tuft);
    cache_->MarkGrassStale();
    // The drop has to come before AddGrass, which, as in the cycle above, leaves the buffer of a
    // leaf it already holds as it is. FinishGrass then closes the refill without a full Begin and
    // End.
    cache_->DropLeafGrass(5);
    cache_->AddGrass(5, near);
    cache_->FinishGrass();
    // Two tufts now: 16 vertices and 8 triangles, in the same first buffer.
    EXPECT_EQ(grass[0].Range, Range(0, 8, 0, 16));

    // With the detail switch off no grass is gathered.
    static_cast<CacheDetailRenderer&>(*renderer_).SetLowestDetail();
    cache_->Begin();
    // This leaf has three tufts, so only the detail setting can keep it out. Leaf 5 is not added
    // again and loses its buffer too.
    cache_->AddGrass(9, far);
    cache_->End();
    for (const MapRenderCache::GrassBuffer& buffer : grass)
        EXPECT_EQ(buffer.Key, -1);
}

} // namespace
