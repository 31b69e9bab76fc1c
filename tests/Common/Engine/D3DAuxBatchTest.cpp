// The Direct3D renderer's auxiliary drawing: what goes into the frame's batch, how RenderFrame
// draws it with the coloring effect, and the textured quad drawn at once.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Engine/ColoringEffect.h"
#include "Common/Engine/D3DTestSupport.h"
#include "Common/Engine/Mesh.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/Engine/d3dEffect.h"
#include "Platform/D3DX9/FakeD3DX9.h"

namespace {

using namespace platform;
using d3d_test::D3DRendererTest;
using math::vec3;

// The floats of the vertex bytes of a journal line ("... vertices=<hex>").
std::vector<float> JournalVertexFloats(const std::string& line) {
    // The vertex bytes are taken to run to the end of the line, two hex digits a byte, so nothing
    // may follow them. A line without the marker gives an empty vector.
    const std::string marker = "vertices=";
    const std::size_t at = line.find(marker);
    std::vector<float> floats;
    if (at == std::string::npos) return floats;
    const std::string hex = line.substr(at + marker.size());
    std::vector<std::uint8_t> bytes;
    // Stepping by two while i + 1 is in range skips a single digit left at the end.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    // The division drops bytes that do not fill a whole float. The copy then takes the bytes in
    // memory order, eight hex digits for each float.
    floats.resize(bytes.size() / sizeof(float));
    std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
    return floats;
}

// Starts each test with an initialized renderer and empty journals, so the calls counted are those
// of the test body and not of Init.
class D3DAuxDrawing : public D3DRendererTest {
protected:
    void SetUp() override {
        D3DRendererTest::SetUp();
        Init();
        Device().ClearJournal();
        AuxEffect().ClearJournal();
    }
    FakeEffect& AuxEffect() {
        // Goes from the renderer's own effect down to the fake beneath it. Both casts are
        // unchecked and hold only while the renderer runs on the fake D3DX library.
        return *static_cast<FakeEffect*>(
            static_cast<render::d3dRender::d3dEffect*>(renderer_->GetAuxEffect().get())
                ->GetD3DEffect());
    }
    // This is a reference to the live batch and not a copy, so what it shows changes with each
    // draw and is gone after Clear or RenderFrame.
    const std::vector<render::AuxGroup>& Groups() { return renderer_->GetAuxBatch().GetGroups(); }
};

TEST_F(D3DAuxDrawing, PrimitivesAreBatchedUnderTheirMatrixColourAndTheStateInForce) {
    auto& renderer = *renderer_;
    const math::color4 red(1, 0, 0, 1);
    math::mat4x4 moved;
    moved(3, 1) = 4.0f;
    const vec3 strip[3] = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0)};
    renderer.AuxDrawLine(vec3(0, 0, 0), vec3(0, 0, 1), red, moved);
    renderer.AuxDrawLineStrip(strip, 3, red, moved);
    // The line list takes its points in pairs, so three points give one line and the last is left
    // over. The first three calls share matrix, colour and state and land in one group with 2 + 4
    // + 2 = 8 vertices.
    renderer.AuxDrawLines(strip, 3, red, moved);
    renderer.AuxDrawPoints(strip, 3, red);
    // Only the state changes here: the line after it repeats the matrix and colour of the first
    // one and still opens a group of its own.
    renderer.GetAuxBatch().GetState().Mode = 6;
    renderer.AuxDrawLine(vec3(0, 0, 0), vec3(0, 0, 1), red, moved);

    ASSERT_EQ(3u, Groups().size());
    EXPECT_EQ(moved, Groups()[0].Key.World);
    ASSERT_EQ(1u, Groups()[0].Buffers.size());
    EXPECT_EQ(8u, Groups()[0].Buffers[0]->GetVertexBuffer().GetSize())
        << "one line, two strip segments, one pair of the list";
    EXPECT_EQ(math::mat4x4(), Groups()[1].Key.World) << "points take the identity";
    EXPECT_EQ(6u, Groups()[2].Key.State.Mode);
}

TEST_F(D3DAuxDrawing, FilledTrianglesBlendWhenTranslucentAndLeaveTheStateAsItWas) {
    auto& renderer = *renderer_;
    renderer.GetAuxBatch().GetState().Mode = 8;
    const struct {
        float alpha;
        std::uint8_t blend;
    } cases[] = {{0.5f, 1}, {0.98f, 1}, {0.99f, 0}, {1.0f, 0}};
    // Blending is chosen by the alpha value, with the limit between 0.98 and 0.99, so a colour
    // that is almost opaque counts as opaque.
    for (const auto& c : cases) {
        renderer.GetAuxBatch().Clear();
        // Set after Clear in each round, so that every round starts from 8. The group must then
        // carry 3, the mode that filled triangles force, while the batch's own state goes back to
        // 8.
        renderer.GetAuxBatch().GetState().Mode = 8;
        renderer.AuxDrawFilledTriangle(vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0),
                                       math::color4(0, 1, 0, c.alpha), math::mat4x4());
        ASSERT_EQ(1u, Groups().size());
        EXPECT_EQ(c.blend, Groups()[0].Key.State.AlphaBlend) << c.alpha;
        EXPECT_EQ(3u, Groups()[0].Key.State.Mode) << c.alpha;
        EXPECT_EQ(8u, renderer.GetAuxBatch().GetState().Mode) << "restored";
        EXPECT_EQ(0, renderer.GetAuxBatch().GetState().AlphaBlend);
    }

    // A mesh subset keeps the mode word in force.
    renderer.GetAuxBatch().Clear();
    renderer.GetAuxBatch().GetState().Mode = 2;
    geometry::Mesh mesh(D3DFVF_XYZ_, geometry::LineList, 2);
    mesh.GetVertexBuffer().Grow(2);
    // The subset is passed to the draw call below, so it has to be brought up to date after the
    // buffer has grown.
    mesh.UpdateSubset();
    renderer.AuxDrawGeometry(mesh, mesh.GetSubset(), math::color4(1, 1, 1, 0.2f), math::mat4x4());
    ASSERT_EQ(1u, Groups().size());
    EXPECT_EQ(2u, Groups()[0].Key.State.Mode);
    EXPECT_EQ(1, Groups()[0].Key.State.AlphaBlend);
    EXPECT_EQ(2u, Groups()[0].Buffers[0]->GetVertexBuffer().GetSize());
    EXPECT_EQ(0, renderer.GetAuxBatch().GetState().AlphaBlend);
}

TEST_F(D3DAuxDrawing, AFrameSetsEachGroupOnceDrawsEachBufferOnceAndClearsTheBatch) {
    auto& renderer = *renderer_;
    // More points than one buffer takes. A single call adds at most 65000, so the first draw has
    // 65000 points and the second only the 10 of the next call.
    const std::vector<vec3> points(70000, vec3(1, 2, 3));
    renderer.AuxDrawPoints(points.data(), 70000, math::color4(1, 0, 0, 1));
    renderer.AuxDrawPoints(points.data(), 10, math::color4(1, 0, 0, 1));
    renderer.AuxDrawLine(vec3(0, 0, 0), vec3(1, 1, 1), math::color4(0, 0, 1, 1), math::mat4x4());
    renderer.AuxDrawFilledTriangle(vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0),
                                   math::color4(0, 1, 0, 1), math::mat4x4());
    // Leaves the mode changed and a pushed state that is not popped, so the later check shows that
    // the frame returns the state to its defaults regardless.
    renderer.GetAuxBatch().GetState().Mode = 9;
    renderer.GetAuxBatch().PushAuxState();
    renderer.RenderFrame();

    // The effect is begun once for the whole batch, the matrix is set once for each group, and
    // each buffer gets one draw. The two point buffers belong to one group, which is why three
    // groups make four draws.
    EXPECT_EQ(1, AuxEffect().CountCalls("Begin"));
    EXPECT_EQ(3u, d3d_test::Starting(AuxEffect().Journal(), "SetMatrix(matWorld").size())
        << "three groups";
    const std::vector<std::string> draws = Device().Calls("DrawPrimitiveUP");
    // The numbers in the draw calls are primitive type, primitive count and vertex stride; 12
    // bytes are the three floats of a position.
    ASSERT_EQ(4u, draws.size()) << "two point buffers, a line list, a triangle list";
    EXPECT_EQ(0u, draws[0].find("DrawPrimitiveUP(1, 65000, 12)")) << draws[0];
    EXPECT_EQ(0u, draws[1].find("DrawPrimitiveUP(1, 10, 12)")) << draws[1];
    EXPECT_EQ(0u, draws[2].find("DrawPrimitiveUP(2, 1, 12)")) << draws[2];
    EXPECT_EQ(0u, draws[3].find("DrawPrimitiveUP(4, 1, 12)")) << draws[3];
    // The fake keeps the value set last, so green, the colour of the triangle, shows that the
    // group added last is drawn last.
    EXPECT_EQ((std::vector<float>{0, 1, 0, 1}), AuxEffect().Floats("vColor"))
        << "the last group's colour";

    EXPECT_TRUE(Groups().empty());
    EXPECT_EQ(render::AuxState(), renderer.GetAuxBatch().GetState());

    // An empty batch begins no effect.
    AuxEffect().ClearJournal();
    Device().ClearJournal();
    renderer.RenderFrame();
    EXPECT_EQ(0, AuxEffect().CountCalls("Begin"));
    EXPECT_EQ(0, Device().CountCalls("DrawPrimitiveUP"));
}

TEST_F(D3DAuxDrawing, TheTexturedQuadIsDrawnAtOnceAndItsEdgesAreBatched) {
    auto& renderer = *renderer_;
    // The two sizes reach out from the centre to each side: around (10, 20, 30), y runs from 18 to
    // 22 and z from 27 to 33, while x stays at 10 because the quad faces along x.
    renderer.AuxDrawTexturedQuad(vec3(10, 20, 30), math::vec2(2, 3), vec3(1, 0, 0), nullptr);

    const FakeDeviceState& state = Device().State();
    EXPECT_EQ(0u, state.RenderStates[D3DRS_LIGHTING]);
    EXPECT_EQ(0u, state.RenderStates[D3DRS_ALPHABLENDENABLE]);
    EXPECT_EQ(std::uint32_t(D3DBLEND_SRCALPHA), state.RenderStates[D3DRS_SRCBLEND]);
    EXPECT_EQ(std::uint32_t(D3DBLEND_INVSRCALPHA), state.RenderStates[D3DRS_DESTBLEND]);
    EXPECT_EQ(0x102u, state.FVF);
    const std::vector<std::string> draws = Device().Calls("DrawIndexedPrimitiveUP");
    ASSERT_EQ(1u, draws.size());
    // Four vertices make two triangles, and a vertex of 20 bytes is five floats: a position and
    // two texture coordinates. The two triangles share the edge between corners 1 and 2.
    EXPECT_EQ(0u, draws[0].find("DrawIndexedPrimitiveUP(4, 0, 4, 2, 101, 20)")) << draws[0];
    EXPECT_NE(std::string::npos, draws[0].find("indices=2 1 0 1 2 3")) << draws[0];
    // Up (0, 0, 1) x facing (1, 0, 0) = (0, 1, 0), times 2; facing x that = (0, 0, 1), times 3.
    const std::vector<float> expected = {
        10, 22, 33, 0, 0, //
        10, 22, 27, 1, 0, //
        10, 18, 33, 0, 1, //
        10, 18, 27, 1, 1,
    };
    EXPECT_EQ(expected, JournalVertexFloats(draws[0]));

    ASSERT_EQ(1u, Groups().size());
    EXPECT_EQ(math::mat4x4(), Groups()[0].Key.World);
    EXPECT_EQ(1.0f, Groups()[0].Key.Color.g);
    const geometry::VertexBuffer& edges = Groups()[0].Buffers[0]->GetVertexBuffer();
    // Four edges of two ends each.
    ASSERT_EQ(8u, edges.GetSize());
    // The corners are numbered row by row and not around the outline, so the outline is 0-1, 0-2,
    // 2-3 and 1-3. The pair 1-2 would be the diagonal.
    const std::vector<std::pair<int, int>> pairs = {{0, 1}, {0, 2}, {2, 3}, {1, 3}};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (int end = 0; end < 2; ++end) {
            const int corner = end == 0 ? pairs[i].first : pairs[i].second;
            // Edge i has its ends at vertices 2i and 2i + 1. The corner's position is read from
            // the expected quad at five floats a corner, so corner 3 starts at float 15.
            const vec3 p = edges.GetPosition(std::uint32_t(2 * i + end));
            EXPECT_EQ(
                vec3(expected[5 * corner], expected[5 * corner + 1], expected[5 * corner + 2]), p)
                << "edge " << i;
        }
    }
}

// The facing direction is parallel to the up vector, so their cross product is zero and both axes
// of the quad vanish. The draw still takes place, with all four corners on the centre.
TEST_F(D3DAuxDrawing, AQuadFacingStraightUpIsDegenerate) {
    renderer_->AuxDrawTexturedQuad(vec3(1, 2, 3), math::vec2(5, 5), vec3(0, 0, 2), nullptr);
    const std::vector<std::string> draws = Device().Calls("DrawIndexedPrimitiveUP");
    ASSERT_EQ(1u, draws.size());
    const std::vector<float> floats = JournalVertexFloats(draws[0]);
    // Four corners of five floats. This stops the test before the loop if the journal line held
    // fewer.
    ASSERT_EQ(20u, floats.size());
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(vec3(1, 2, 3),
                  vec3(floats[5 * corner], floats[5 * corner + 1], floats[5 * corner + 2]));
    }
}

TEST_F(D3DAuxDrawing, ColoredMeshesGoThroughTheQueueWithTheBuiltInInstance) {
    auto& renderer = *renderer_;
    geometry::Mesh triangle(D3DFVF_XYZ_, geometry::TriangleList, 3);
    triangle.GetVertexBuffer().Grow(3);
    const std::uint16_t indices[3] = {0, 1, 2};
    triangle.GetIndexBuffer().Append(indices, 3, 0);
    triangle.UpdateSubset();
    render::Mesh mesh(triangle);
    render::RenderMeshPtr made = renderer.CreateRenderMesh(mesh);
    // Prepare comes first, so that the render mesh has its buffers by the time FillMesh writes the
    // triangle into them.
    made->Prepare();
    mesh.FillMesh(*made);
    math::mat4x4 world;
    world(3, 2) = 7.0f;
    renderer.AuxDrawMeshColored(made, math::color4(0.25f, 0.5f, 0.75f, 1), 4.0f, world);
    // The test drops its own reference before the frame is drawn, so the queued item has to keep
    // the mesh alive by itself.
    made.reset();
    renderer.RenderFrame();
    EXPECT_EQ(2, Device().CountCalls("DrawIndexedPrimitive")) << "one a pass of the effect";
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f, 1}), AuxEffect().Floats("vColor"));
    const std::vector<float> parameters = AuxEffect().Floats("avParams");
    ASSERT_FALSE(parameters.empty());
    EXPECT_EQ(4.0f, parameters[0]) << "the width";
    const std::vector<float> matrix = AuxEffect().Floats("matWorld");
    ASSERT_EQ(16u, matrix.size());
    // Row 3, column 2 of a matrix stored row by row is float 3 * 4 + 2 = 14.
    EXPECT_EQ(7.0f, matrix[14]);
}

} // namespace
