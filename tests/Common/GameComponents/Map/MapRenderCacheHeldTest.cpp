// The map's render cache across gathering cycles: relief and water buffers whose meshes come
// again unchanged at the same place are kept unwritten, and after every kind of change the cache
// holds and queues exactly what a new cache gathering everything anew does.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Engine/ConsoleMesh.h"
#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/WaterSettings.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Common/GameComponents/Map/OceanPatch.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "MapTestSupport.h"
#include "ReliefTestPatches.h"

namespace {

using map::MapRenderCache;

// A console mesh that, while asked to, loses what it holds when locked whole, as a device's
// dynamic buffers do.
class DiscardingMesh : public render::ConsoleMesh {
public:
    DiscardingMesh(render::ConsoleRenderer& renderer, render::MeshOwnerProxy& owner,
                   const bool& discarding)
        : ConsoleMesh(renderer, owner), discarding_(discarding) {}
    render::VertexLock LockVertices(std::int32_t offset, std::int32_t count) override {
        const render::VertexLock lock = ConsoleMesh::LockVertices(offset, count);
        if (discarding_ && offset == 0 && count == 0)
            std::memset(lock.Data, 0xA5, std::size_t(lock.Count) * std::size_t(lock.Stride));
        return lock;
    }
    render::IndexLock LockIndices(std::int32_t offset, std::int32_t count) override {
        const render::IndexLock lock = ConsoleMesh::LockIndices(offset, count);
        if (discarding_ && offset == 0 && count == 0)
            std::memset(lock.Data, 0xA5, std::size_t(lock.Count) * sizeof(std::uint16_t));
        return lock;
    }

private:
    const bool& discarding_;
};

// The console back end keeping the draws queued, its meshes discarding while asked to.
class HeldDrawRecorder : public render::ConsoleRenderer {
public:
    render::RenderMeshPtr CreateRenderMesh(render::MeshOwnerProxy& owner) override {
        render::RenderMeshPtr mesh(new DiscardingMesh(*this, owner, Discarding));
        GetMeshRegistry().Register(*mesh);
        return mesh;
    }
    bool Discarding = false;
    struct Queued {
        render::RenderMeshPtr Mesh;
        geometry::MeshSubset Range;
    };
    void QueueDraw(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                   render::EffectInstance&) override {
        Draws.push_back({std::move(mesh), subset});
    }
    std::vector<Queued> Draws;
};

// 8 x 8 leaves of 32 m, relief samples every metre: some twenty patches fill a buffer.
map::MapInfoData HeldMapParameters() {
    map::MapInfoData data;
    data.MapSize = 256.0f;
    data.PatchSize = 32.0f;
    data.ReliefDetail = 1.0f;
    data.TerrainDetail = 1.0f;
    data.SeaLevel = 0.0f;
    return data;
}

// One thing a cache holds or queues: what it is and the bytes drawn from it.
struct Held {
    std::string What;
    std::vector<std::uint8_t> Bytes;
};

std::string Describe(const geometry::MeshSubset& range) {
    std::ostringstream out;
    out << "(" << range.StartIndex << ", " << range.PrimitiveCount << ", " << range.StartVertex
        << ", " << range.VertexCount << ")";
    return out.str();
}

// The vertices and indices of the range, as the buffer holds them.
std::vector<std::uint8_t> DrawnBytes(const render::RenderMeshPtr& mesh,
                                     const geometry::MeshSubset& range) {
    const render::VertexLock vertices = mesh->LockVertices(0, 0);
    const auto* from = static_cast<const std::uint8_t*>(vertices.Data) +
                       std::size_t(range.StartVertex) * std::size_t(vertices.Stride);
    std::vector<std::uint8_t> bytes(from, from + std::size_t(range.VertexCount) * vertices.Stride);
    mesh->UnlockVertices();
    if (mesh->GetIndexCount() > 0) {
        const render::IndexLock indices = mesh->LockIndices(0, 0);
        const auto* first = reinterpret_cast<const std::uint8_t*>(indices.Data + range.StartIndex);
        bytes.insert(bytes.end(), first,
                     first + std::size_t(range.PrimitiveCount) * 3 * sizeof(std::uint16_t));
        mesh->UnlockIndices();
    }
    return bytes;
}

class MapRenderCacheHeldTest : public ::testing::Test {
protected:
    MapRenderCacheHeldTest() {
        map_.Clear();
        map_.BuildTrees();
        map_.CreateRenderResources();
    }
    ~MapRenderCacheHeldTest() override { map_.Clear(); }

    map::MapLeaf& Leaf(std::int32_t index) { return map_.GetPatchTree().GetLeaf(index); }
    map::ReliefPatch& Relief(std::int32_t index) {
        return static_cast<map::ReliefPatch&>(*Leaf(index).Patch);
    }
    // Rough hills across the sea level, shaped by the leaf's index.
    void GiveRelief(std::int32_t index, float lift = 0.0f) {
        map::MapLeaf& leaf = Leaf(index);
        const float phase = 0.37f * static_cast<float>(index);
        leaf.Patch = map_test::MakeReliefPatch(leaf.Box, [=](float x, float z) {
            return lift + 3.0f * std::sin(0.2f * x + phase) + std::cos(0.3f * z) +
                   std::sin(2.1f * x) * std::cos(1.7f * z);
        });
    }
    void Show(std::int32_t index) { map_.GetVisibleLeaves().push_back(&Leaf(index)); }

    // Which of the cache's buffers the render mesh is.
    static std::string BufferName(const MapRenderCache& cache, const render::RenderMeshPtr& mesh) {
        const auto find = [&](const char* kind, const auto& buffers) -> std::string {
            for (std::size_t i = 0; i < buffers.size(); ++i) {
                if (buffers[i].Mesh == mesh) return kind + std::to_string(i);
            }
            return std::string();
        };
        for (const std::string& name :
             {find("relief ", cache.GetPatchBuffers()), find("water ", cache.GetOceanBuffers()),
              find("modifier ", cache.GetModifierBuffers()),
              find("decal ", cache.GetDecalBuffers()), find("grass ", cache.GetGrassBuffers()),
              find("surf ", cache.GetSurfBuffers())}) {
            if (!name.empty()) return name;
        }
        return mesh ? "another mesh" : "no mesh";
    }

    // What the visible patches draw their layers from, what the water buffers hold and what
    // the cache queues, in order; the patches must have been gathered by this cache last.
    std::vector<Held> Gathered(MapRenderCache& cache) {
        std::vector<Held> out;
        for (map::MapLeaf* leaf : map_.GetVisibleLeaves()) {
            const auto* relief = dynamic_cast<const map::ReliefPatch*>(leaf->Patch.get());
            if (relief == nullptr) continue;
            out.push_back({"leaf " + std::to_string(map_.GetLeafIndex(*leaf)) + " in " +
                               BufferName(cache, relief->GetRenderProxy()) + " at " +
                               Describe(relief->GetDrawParams()),
                           DrawnBytes(relief->GetRenderProxy(), relief->GetDrawParams())});
        }
        // A cache keeps the buffers earlier cycles needed: only those in use count.
        for (const MapRenderCache::OceanBuffer& water : cache.GetOceanBuffers()) {
            if (water.Range.PrimitiveCount == 0) continue;
            out.push_back({BufferName(cache, water.Mesh) + " holds " + Describe(water.Range),
                           DrawnBytes(water.Mesh, water.Range)});
        }
        recorder_.Draws.clear();
        cache.Draw(recorder_);
        for (const HeldDrawRecorder::Queued& draw : recorder_.Draws) {
            out.push_back({"draws " + BufferName(cache, draw.Mesh) + " " + Describe(draw.Range),
                           DrawnBytes(draw.Mesh, draw.Range)});
        }
        return out;
    }

    // The map's cache after its cycle against a new cache that gathered the same leaves; the
    // first difference, or nothing.
    std::string FirstDifferenceFromANewCache() {
        recorder_.Discarding = true;
        map_.RebuildRenderCache();
        recorder_.Discarding = false;
        const std::vector<Held> kept = Gathered(*map_.GetRenderCache());
        MapRenderCache fresh(map_, render::WaterSettings());
        fresh.Begin();
        for (map::MapLeaf* leaf : map_.GetVisibleLeaves()) {
            if (leaf->Patch) leaf->Patch->AddToRenderCache(fresh);
        }
        fresh.End();
        const std::vector<Held> anew = Gathered(fresh);
        for (std::size_t i = 0; i < kept.size() || i < anew.size(); ++i) {
            if (i >= kept.size()) return "missing: " + anew[i].What;
            if (i >= anew.size()) return "extra: " + kept[i].What;
            if (kept[i].What != anew[i].What) return kept[i].What + " against " + anew[i].What;
            if (kept[i].Bytes != anew[i].Bytes) return "stale bytes: " + kept[i].What;
        }
        return std::string();
    }

    map_test::ScopedMapParameters parameters_{HeldMapParameters()};
    engine_test::ProcessRenderer renderer_{new HeldDrawRecorder};
    HeldDrawRecorder& recorder_ = static_cast<HeldDrawRecorder&>(*renderer_);
    map::GameMap& map_ = map::GameMap::Instance();
};

// One scene changed step by step; after each step's cycle the cache must hold what a new one
// gathers. Steps that keep a mesh's size and place are the ones a stale copy would survive.
TEST_F(MapRenderCacheHeldTest, EveryCycleHoldsWhatANewCacheGathers) {
    for (std::int32_t index = 0; index < 56; ++index) {
        if (index == 9) continue;
        GiveRelief(index);
    }
    // A sea square among the reliefs: its fan goes between their water in the same buffer.
    auto ocean = std::make_unique<map::OceanPatch>();
    ocean->SetOrigin(Leaf(9).Box);
    Leaf(9).Patch = std::move(ocean);
    for (std::int32_t index = 0; index < 48; ++index)
        Show(index);
    map::GameMap::LeafPointers& visible = map_.GetVisibleLeaves();

    const struct {
        const char* label;
        std::function<void()> change;
    } steps[] = {
        {"the first cycle", [] {}},
        {"nothing changed", [] {}},
        {"heights edited, the mesh keeping its size",
         [&] {
             map::HeightMap& heights = Relief(3).GetHeightMap();
             heights.SetHeight(4, 4, heights.GetHeight(4, 4) + 1.5f);
             Relief(3).RebuildMesh();
         }},
        {"a relief vertex moved through the mesh",
         [&] {
             geometry::VertexBuffer& vertices = Relief(0).ReliefMesh().GetVertexBuffer();
             vertices.SetPosition(0, vertices.GetPosition(0) + math::vec3(0.0f, 0.25f, 0.0f));
         }},
        {"a water vertex moved through the mesh",
         [&] {
             geometry::VertexBuffer& vertices = Relief(5).WaterMesh().GetVertexBuffer();
             vertices.SetPosition(1, vertices.GetPosition(1) + math::vec3(0.5f, 0.0f, 0.0f));
         }},
        {"a patch replaced by a lower one, with more water", [&] { GiveRelief(6, -6.0f); }},
        {"a leaf leaving the view", [&] { visible.erase(visible.begin() + 2); }},
        {"the leaf coming back", [&] { visible.insert(visible.begin() + 2, &Leaf(2)); }},
        {"fewer leaves", [&] { visible.resize(30); }},
        {"more leaves",
         [&] {
             for (std::int32_t index = 30; index < 56; ++index)
                 Show(index);
         }},
        {"a coarser tessellation",
         [&] {
             Relief(11).Tessellate(40, 0.0f);
             Relief(11).BuildMesh();
         }},
        {"the renderer made the buffers anew",
         [&] {
             MapRenderCache& cache = *map_.GetRenderCache();
             std::vector<render::RenderMeshPtr> meshes;
             for (const auto& buffer : cache.GetPatchBuffers())
                 meshes.push_back(buffer.Mesh);
             for (const auto& buffer : cache.GetOceanBuffers())
                 meshes.push_back(buffer.Mesh);
             for (const render::RenderMeshPtr& mesh : meshes) {
                 mesh->Prepare();
                 mesh->GetOwner()->FillMesh(*mesh);
             }
         }},
        {"nothing changed after all", [] {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        step.change();
        EXPECT_EQ(FirstDifferenceFromANewCache(), "");
    }
    // The scene must span more than one buffer of each kind for the places to matter.
    EXPECT_GE(map_.GetRenderCache()->GetPatchBuffers().size(), 3u) << "two of them in use";
    EXPECT_GE(map_.GetRenderCache()->GetOceanBuffers().size(), 2u);
}

} // namespace
