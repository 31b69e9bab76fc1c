/*
 * Draws small meshes through the Direct3D 9 renderer and checks the calls that reach a fake
 * device. The fixture initialises the renderer and then empties the journal, so call counts leave
 * out the work of start-up. Queued draws go out in RenderFrame, while the tests wrap immediate
 * draws in BeginScene and EndScene themselves. Buffer-backed meshes are prepared before they are
 * filled or bound, because Prepare creates their buffers. Further tests cover locks, pooled
 * instance streams, vertex declarations and the stream cache, where setting the same thing twice
 * should cost one device call.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/D3DTestSupport.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Mesh.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/Engine/d3dDeclaration.h"
#include "Common/Engine/d3dInstStream.h"
#include "Common/Engine/d3dMesh.h"

namespace {

using namespace platform;
using d3d_test::D3DRendererTest;

// One instance node per effect at depth 0, the draws below it.
class SingleNodeInstance : public render::EffectInstance {
public:
    explicit SingleNodeInstance(render::BasicEffectPtr effect)
        : EffectInstance(std::move(effect)) {}
    void Apply() override {}
    // Reports a match whatever the pass or the other instance's effect, so a test that needs two
    // instances kept apart cannot use this class.
    bool Equals(std::int32_t, const EffectInstance&) const override { return true; }
    std::int32_t PassType(std::int32_t depth) const override { return depth == 0 ? 1 : 4; }
    void SetPassParameters(std::int32_t) override {}
};

// Builds a position-only mesh with vertex i at (i, 0, 0). The points lie on one line, so triangles
// have no area; the tests look at counts and sizes, not pixels. A vertex takes 12 bytes, three
// floats, which is the stride expected in the draws below. With no indices given, the index buffer
// stays empty and the mesh draws unindexed.
geometry::Mesh Positions(std::int32_t type, std::uint32_t vertices,
                         std::vector<std::uint16_t> indices = {}) {
    geometry::Mesh mesh(D3DFVF_XYZ_, type, vertices);
    mesh.GetVertexBuffer().Grow(vertices);
    for (std::uint32_t i = 0; i < vertices; ++i) {
        mesh.GetVertexBuffer().SetPosition(i, math::vec3(float(i), 0, 0));
    }
    if (!indices.empty()) {
        mesh.GetIndexBuffer().Append(indices.data(), static_cast<std::uint32_t>(indices.size()), 0);
    }
    // Comes last, when both buffers hold their data, because the draws take their ranges from the
    // subset.
    mesh.UpdateSubset();
    return mesh;
}

class D3DDrawing : public D3DRendererTest {
protected:
    void SetUp() override {
        D3DRendererTest::SetUp();
        Init();
        Device().ClearJournal();
    }
};

TEST_F(D3DDrawing, AFrameDrawsTheQueuedMeshesThroughEveryPassOfTheirEffect) {
    auto& renderer = *renderer_;
    render::BasicEffectPtr effect(new render::BasicEffect(renderer.GetAuxEffect()));
    SingleNodeInstance instance(effect);
    render::Mesh first(Positions(geometry::TriangleList, 3, {0, 1, 2}));
    render::Mesh second(Positions(geometry::TriangleList, 6, {0, 1, 2, 3, 4, 5}));
    for (render::Mesh* mesh : {&first, &second}) {
        render::RenderMeshPtr made = renderer.CreateRenderMesh(*mesh);
        // Prepare creates the device buffers that FillMesh then writes to, so the two cannot be
        // swapped.
        made->Prepare();
        mesh->FillMesh(*made);
        renderer.DrawMesh(made, instance);
    }
    renderer.RenderFrame();

    const std::vector<std::string>& journal = Device().Journal();
    const auto begin = std::find(journal.begin(), journal.end(), "BeginScene()");
    const auto end = std::find(journal.begin(), journal.end(), "EndScene()");
    ASSERT_NE(journal.end(), begin);
    ASSERT_NE(journal.end(), end);
    const std::vector<std::string> draws = Device().Calls("DrawIndexedPrimitive");
    ASSERT_EQ(4u, draws.size()) << "two meshes, two passes";
    // The order shows that a pass runs over both meshes before the next pass starts: draws[1] is
    // already the second mesh. Its numbers are triangle list (4), base vertex 0, lowest index 0, 6
    // vertices, start index 0 and 6 / 3 = 2 triangles. Only the start of the entry is compared, so
    // the journal may add more after it.
    EXPECT_EQ(0u, draws[0].find("DrawIndexedPrimitive(4, 0, 0, 3, 0, 1)")) << draws[0];
    EXPECT_EQ(0u, draws[1].find("DrawIndexedPrimitive(4, 0, 0, 6, 0, 2)")) << draws[1];
    for (const std::string& draw : draws) {
        const auto at = std::find(journal.begin(), journal.end(), draw);
        EXPECT_TRUE(at > begin && at < end) << draw;
    }
    EXPECT_EQ(0u, renderer.GetRenderQueue()->GetDrawItemCount()) << "cleared after the frame";
    // The pass states were sent through the state manager: the cache knows them.
    EXPECT_EQ(0u, renderer.GetStateManager().GetRenderState(D3DRS_ZWRITEENABLE));
}

TEST_F(D3DDrawing, AuxiliaryMeshesDrawFromUserMemoryByTheirPrimitiveType) {
    // The primitive count follows from the type and the number of indices, or of vertices when
    // there are none. A strip of 3 gives 3 - 1 = 2 lines, a line list of 5 gives 2 with the last
    // vertex left over, and 6 triangle indices give 2 triangles. A mesh too short for one
    // primitive must cause no device call. In the indexed calls 101 is the 16-bit index format and
    // 12 the vertex stride.
    const struct {
        const char* name;
        geometry::Mesh mesh;
        const char* draw; // "" for none
    } cases[] = {
        {"one point", Positions(geometry::PointList, 1), "DrawPrimitiveUP(1, 1, 12)"},
        {"strip of one", Positions(geometry::LineStrip, 1), ""},
        {"strip of three", Positions(geometry::LineStrip, 3), "DrawPrimitiveUP(3, 2, 12)"},
        {"indexed strip", Positions(geometry::LineStrip, 3, {0, 1, 2}),
         "DrawIndexedPrimitiveUP(3, 0, 3, 2, 101, 12)"},
        {"line list", Positions(geometry::LineList, 5), "DrawPrimitiveUP(2, 2, 12)"},
        {"two vertices of a triangle", Positions(geometry::TriangleList, 2), ""},
        {"triangles", Positions(geometry::TriangleList, 3, {0, 1, 2, 2, 1, 0}),
         "DrawIndexedPrimitiveUP(4, 0, 3, 2, 101, 12)"},
    };
    Device().BeginScene();
    for (const auto& one : cases) {
        Device().ClearJournal();
        renderer_->AuxDrawMesh(one.mesh);
        // Both kinds of call are gathered into one list, so a mesh drawn indexed and unindexed at
        // once would fail the count of one.
        std::vector<std::string> draws = Device().Calls("DrawPrimitiveUP");
        const std::vector<std::string> indexed = Device().Calls("DrawIndexedPrimitiveUP");
        draws.insert(draws.end(), indexed.begin(), indexed.end());
        if (std::string(one.draw).empty()) {
            EXPECT_TRUE(draws.empty()) << one.name;
        } else {
            ASSERT_EQ(1u, draws.size()) << one.name;
            EXPECT_EQ(0u, draws[0].find(one.draw)) << one.name << ": " << draws[0];
        }
    }
    Device().EndScene();
}

TEST_F(D3DDrawing, FixedFunctionDrawsKeepTheCacheInStepWithTheDevice) {
    const geometry::Mesh mesh = Positions(geometry::TriangleList, 3);
    D3DMATERIAL9 material;
    Device().BeginScene();
    renderer_->DrawFixedFunction(mesh, material, render::TexturePtr(), math::mat4x4());
    Device().EndScene();
    EXPECT_EQ(1, Device().CountCalls("SetMaterial"));
    EXPECT_EQ(0u, Device().State().RenderStates[D3DRS_LIGHTING]);
    EXPECT_EQ(0x80808080u, Device().State().RenderStates[D3DRS_AMBIENT]);
    EXPECT_EQ(1, Device().CountCalls("DrawPrimitiveUP"));
    // The empty texture pointer must leave stage 0 without a texture. An entry that was never set
    // and one set to null both pass.
    EXPECT_EQ(nullptr,
              Device().State().Textures.count(0) ? Device().State().Textures.at(0) : nullptr);
}

TEST_F(D3DDrawing, StreamsAreSetAgainAfterAUserPointerDraw) {
    auto& renderer = *renderer_;
    render::Mesh owner(Positions(geometry::TriangleList, 3, {0, 1, 2}));
    render::RenderMeshPtr mesh = renderer.CreateRenderMesh(owner);
    mesh->Prepare();
    owner.FillMesh(*mesh);
    renderer.SetMeshStreams(*mesh);
    // The second call binds the same mesh and must be answered from the cache, so both counts
    // below stay at 1.
    renderer.SetMeshStreams(*mesh);
    EXPECT_EQ(1, Device().CountCalls("SetStreamSource"));
    EXPECT_EQ(1, Device().CountCalls("SetIndices"));

    Device().BeginScene();
    // This draws from user memory, and Direct3D 9 unbinds stream 0 and the index buffer after an
    // indexed draw of that kind. The renderer has to forget its cached bindings here; otherwise
    // the next SetMeshStreams would be skipped and later draws would have no buffers.
    renderer.DrawMeshImmediate(owner.GetMesh(), owner.GetMesh().GetSubset());
    Device().EndScene();
    renderer.SetMeshStreams(*mesh);
    EXPECT_EQ(2, Device().CountCalls("SetStreamSource"));
    EXPECT_EQ(2, Device().CountCalls("SetIndices"));
}

TEST_F(D3DDrawing, InstancedStreamsCarryTheirFrequencies) {
    auto& renderer = *renderer_;
    render::Mesh owner(Positions(geometry::TriangleList, 3, {0, 1, 2}));
    render::RenderMeshPtr mesh = renderer.CreateRenderMesh(owner);
    mesh->Prepare();
    render::InstanceStreamImpl* instances = renderer.CreateInstanceStream(4096);
    // The mesh goes to stream 0 and is repeated for 5 instances: 0x40000000 marks indexed data and
    // the low bits hold the 5. Stream 1 steps once per instance, 0x80000000 with 1. The last two
    // arguments are stride 48 and offset 96, which SetStreamSource takes the other way round,
    // hence ", 96, 48)".
    renderer.SetInstancedStreams(*mesh, 5, instances, 48, 96);
    const std::vector<std::string> frequencies = Device().Calls("SetStreamSourceFreq");
    ASSERT_EQ(2u, frequencies.size());
    EXPECT_EQ("SetStreamSourceFreq(0, 0x40000005)", frequencies[0]);
    EXPECT_EQ("SetStreamSourceFreq(1, 0x80000001)", frequencies[1]);
    const std::vector<std::string> streams = Device().Calls("SetStreamSource");
    ASSERT_EQ(2u, streams.size());
    EXPECT_NE(std::string::npos, streams[1].find(", 96, 48)")) << streams[1];

    renderer.SetInstanceStreamSource(nullptr, 1, 0); // nothing for no stream
    // Here 48 is the byte offset, and the stride is 0, so every vertex reads the same instance
    // data.
    renderer.SetInstanceStreamSource(instances, 1, 48);
    EXPECT_NE(std::string::npos, Device().Calls("SetStreamSource").back().find(", 48, 0)"));
    renderer.ReleaseInstanceStream(instances);
}

TEST_F(D3DDrawing, MeshPoolsUsagesAndLocks) {
    auto& renderer = *renderer_;
    // Usage is made of flags: 0x8 is write-only, 0x200 dynamic and 0x40 points. A dynamic mesh
    // thus has 0x208 and a point list 0x48. The index buffer must carry the same flags as the
    // vertex buffer.
    const struct {
        std::int32_t location, type;
        D3DPOOL pool;
        std::uint32_t usage;
    } cases[] = {
        {render::LocationDynamic, geometry::TriangleList, D3DPOOL_DEFAULT, 0x208},
        {render::LocationManaged, geometry::TriangleList, D3DPOOL_MANAGED, 0x8},
        {render::LocationSystemMemory, geometry::TriangleList, D3DPOOL_SYSTEMMEM, 0x8},
        {render::LocationManaged, geometry::PointList, D3DPOOL_MANAGED, 0x48},
    };
    for (const auto& one : cases) {
        render::Mesh owner(Positions(one.type, 3, {0, 1, 2}), one.location);
        render::RenderMeshPtr made = renderer.CreateRenderMesh(owner);
        made->Prepare();
        auto& mesh = static_cast<render::d3dRender::d3dMesh&>(*made);
        D3DVERTEXBUFFER_DESC vertices;
        D3DINDEXBUFFER_DESC indices;
        mesh.GetVertexBuffer()->GetDesc(&vertices);
        mesh.GetIndexBuffer()->GetDesc(&indices);
        EXPECT_EQ(one.pool, vertices.Pool) << one.location;
        EXPECT_EQ(one.usage, vertices.Usage) << one.location;
        EXPECT_EQ(one.usage, indices.Usage) << one.location;
        // Three vertices of 12 bytes, and below three indices of 2 bytes.
        EXPECT_EQ(36u, vertices.Size);
        EXPECT_EQ(6u, indices.Size);
    }

    render::Mesh owner(Positions(geometry::LineList, 4));
    render::RenderMeshPtr made = renderer.CreateRenderMesh(owner);
    made->Prepare();
    // The mesh has 4 vertices and no indices. Locking 3 vertices from offset 2 would end at 5,
    // past the buffer, and the device's error code 8876086C (invalid call) must appear in the
    // text. The case that locks twice has to stay last, since its first lock succeeds and remains
    // held until UnlockVertices after the loop.
    const struct {
        const char* name;
        std::function<void()> call;
        const wchar_t* text;
    } failures[] = {
        {"no index buffer", [&] { made->LockIndices(0, 0); }, L"No Index Buffer"},
        {"offset without count", [&] { made->LockVertices(1, 0); },
         L"trying to lock 0 vertices from offset specified"},
        {"past the end", [&] { made->LockVertices(2, 3); },
         L"d3dMesh::LockVertices failed (8876086C)"},
        {"locked twice",
         [&] {
             made->LockVertices(0, 0);
             made->LockVertices(0, 0);
         },
         L"Vertices already locked"},
    };
    for (const auto& failure : failures) {
        try {
            failure.call();
            ADD_FAILURE() << failure.name;
        } catch (const common::failure& error) {
            EXPECT_NE(std::wstring::npos, error.GetText().find(failure.text))
                << failure.name << ": " << error.what();
        }
    }
    made->UnlockVertices();
    // Four vertices of a line list make 4 / 2 = 2 lines.
    EXPECT_EQ(2, made->GetWholeSubset().PrimitiveCount);

    Env().Failures.Fail("CreateIndexBuffer", E_OUTOFMEMORY_);
    render::Mesh indexed(Positions(geometry::TriangleList, 3, {0, 1, 2}));
    // Creating the render mesh must not touch the device yet: the planned failure is expected from
    // Prepare, and an exception here would escape the test.
    render::RenderMeshPtr failing = renderer.CreateRenderMesh(indexed);
    try {
        failing->Prepare();
        ADD_FAILURE() << "made without an index buffer";
    } catch (const common::failure& error) {
        EXPECT_NE(std::wstring::npos, error.GetText().find(L"Failed To Create IndexBuffer"));
    }
    // A failed Prepare must not leave a half-made mesh, so the vertex buffer is gone as well.
    EXPECT_EQ(nullptr, static_cast<render::d3dRender::d3dMesh&>(*failing).GetVertexBuffer());
}

TEST_F(D3DDrawing, InstanceStreamsArePooledBySizeAndDynamicBuffersRoundUp) {
    auto& renderer = *renderer_;
    render::InstanceStreamImpl* first = renderer.CreateInstanceStream(4096);
    renderer.ReleaseInstanceStream(first);
    EXPECT_EQ(first, renderer.CreateInstanceStream(4096)) << "the free stream of that size";
    render::InstanceStreamImpl* other = renderer.CreateInstanceStream(8192);
    EXPECT_NE(first, other);
    // Both streams return to the pool, which is why the dynamic buffer below can be recognised by
    // the pointers it gets.
    renderer.ReleaseInstanceStream(first);
    renderer.ReleaseInstanceStream(other);

    render::DynamicBuffer buffer(renderer);
    ASSERT_NE(nullptr, buffer.Acquire(100));
    render::InstanceStreamImpl* held = buffer.GetStream();
    EXPECT_EQ(first, held) << "rounded to 4096";
    // 4096 still fits exactly, so the stream is kept; one byte more moves the buffer to the 8192
    // stream.
    buffer.Acquire(4096);
    EXPECT_EQ(held, buffer.GetStream());
    buffer.Acquire(4097);
    EXPECT_EQ(other, buffer.GetStream()) << "rounded to 8192";
    buffer.Release();
    EXPECT_EQ(nullptr, buffer.GetStream());

    Env().Failures.Fail("CreateVertexBuffer", E_OUTOFMEMORY_);
    // No free stream has size 100, so a vertex buffer must be created, and its failure has to come
    // out as an exception, not as a null stream.
    EXPECT_THROW(renderer.CreateInstanceStream(100), common::failure);
}

TEST_F(D3DDrawing, DeclarationsTranslateTheEngineElements) {
    // The fields are stream, byte offset, type, usage and usage index. Usages use the engine's own
    // numbering and are translated: 2 becomes NORMAL and 10 becomes TEXCOORD, here with index 1.
    const std::vector<render::VertexElement> elements = {
        {0, 0, 2, 0, 0}, {0, 12, 2, 2, 0}, {0, 24, 1, 10, 1}, {1, 0, 3, 7, 2}};
    render::VertexDeclaration* declaration = renderer_->CreateVertexDeclaration(elements);
    ASSERT_NE(nullptr, declaration->Declaration);
    const auto& made = static_cast<FakeVertexDeclaration9*>(declaration->Declaration)->Elements();
    // Four elements plus the end marker, recognised by stream 0xFF, which Direct3D needs to find
    // the end of the array.
    ASSERT_EQ(5u, made.size());
    EXPECT_EQ(D3DDECLUSAGE_NORMAL, made[1].Usage);
    EXPECT_EQ(D3DDECLUSAGE_TEXCOORD, made[2].Usage);
    EXPECT_EQ(1, made[2].UsageIndex);
    EXPECT_EQ(1, made[3].Stream);
    EXPECT_EQ(0xFF, made[4].Stream);
    renderer_->SetVertexDeclaration(declaration);
    renderer_->SetVertexDeclaration(declaration);
    EXPECT_EQ(1, Device().CountCalls("SetVertexDeclaration"));
    // Takes the pointer by reference and clears it, so the caller is not left with a dangling one.
    renderer_->ReleaseVertexDeclaration(declaration);
    EXPECT_EQ(nullptr, declaration);
}

} // namespace
