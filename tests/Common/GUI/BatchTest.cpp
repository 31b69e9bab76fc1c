/*
 * Checks how windows and plain rectangles become batched draw calls. Quads are queued in the
 * buffer manager of the shared window manager, textured ones in its second list and coloured ones
 * in its first, and reach the renderer when Flush or a whole Render runs. The tests then read the
 * recorded vertices and indices back by byte offset. Batches and instances outlive a flush, so
 * several tests look at what is kept from one frame to the next.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/GUI/BufferManager.h"
#include "Common/GUI/Picture.h"
#include "Common/GUI/Support/GuiTestFixture.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::Rect;
using gui_test::MakeSizedTexture;
using gui_test::RecordedDraw;

constexpr std::uint32_t kBatchChild = gui::StyleChild | gui::StyleVisible;

// Offsets in a 0x102 vertex.
constexpr std::int32_t kTexX = 0, kTexY = 4, kTexZ = 8, kTexU = 12, kTexV = 16;

// The coloured geometry needs an instance of its own; the tests give it a texture instance.
class BatchTest : public gui_test::GuiTest {
protected:
    gui::BufferManager& Batches() { return gui::WindowManager::Instance().GetBatches(); }
    // Draws a unit square whose left edge identifies it, so a test can tell from vertex data which
    // call produced a quad.
    void Quad(const render::TexturePtr& texture, float x = 0) {
        Batches().DrawTexturedRect(Rect(x, 0, x + 1, 1), 0.0f, texture, math::vec2(0, 0),
                                   math::vec2(1, 1));
    }
};

TEST_F(BatchTest, AFrameDrawsChildrenBeforeOrAfterTheirParentAtTheirDepths) {
    render::TexturePtr texture = MakeSizedTexture(16, 16);
    gui::Picture top;
    // All the pictures share one texture, which is what lets the whole frame fit into a single
    // draw.
    top.SetTexture(texture);
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    gui::Picture under, over1, over2, hidden;
    for (gui::Picture* p : {&under, &over1, &over2, &hidden})
        p->SetTexture(texture);
    // Without StyleDrawOverParent a child is drawn before its parent.
    ASSERT_TRUE(under.Create(kBatchChild, Rect(10, 0, 11, 1), &top, 2));
    ASSERT_TRUE(over1.Create(kBatchChild | gui::StyleDrawOverParent, Rect(20, 0, 21, 1), &top, 3));
    ASSERT_TRUE(over2.Create(kBatchChild | gui::StyleDrawOverParent, Rect(30, 0, 31, 1), &top, 4));
    // Lacking StyleVisible, this child adds no quad, but it still takes a depth number, which
    // pushes the parent from 3 to 4.
    ASSERT_TRUE(hidden.Create(gui::StyleChild, Rect(40, 0, 41, 1), &top, 5));

    gui::WindowManager::Instance().Render();
    ASSERT_EQ(renderer_->Draws.size(), 1u);
    const RecordedDraw& draw = renderer_->Draws[0];
    EXPECT_EQ(draw.Format, gui::FormatTex);
    // Five four-byte values make a vertex: x, y, z, u and v.
    EXPECT_EQ(draw.Stride, 20);
    EXPECT_EQ(draw.Texture, texture);
    // Four visible windows give 4 x 4 vertices and, at two triangles a quad, 8 primitives.
    ASSERT_EQ(draw.Subset.VertexCount, 16);
    EXPECT_EQ(draw.Subset.PrimitiveCount, 8);
    EXPECT_EQ(draw.Subset.Type, geometry::TriangleList);
    // under, the parent, then the 0x200 children from the last to the first.
    const float lefts[4] = {10, 0, 30, 20};
    // z numbers: under 0, over1 1, over2 2, hidden 3, top 4 of 5.
    const float depths[4] = {0.0f, 4 * 0.1f / 5, 2 * 0.1f / 5, 1 * 0.1f / 5};
    // Vertex quad * 4 is the first corner of a quad. The depths in drawing order are 0, 0.08, 0.04
    // and 0.02, so draw order and depth order differ.
    for (int quad = 0; quad < 4; ++quad) {
        EXPECT_FLOAT_EQ(draw.FloatAt(quad * 4, kTexX), lefts[quad]) << quad;
        EXPECT_FLOAT_EQ(draw.FloatAt(quad * 4, kTexZ), depths[quad]) << quad;
    }
    // Indices count from the start of the batch, so the second quad repeats the pattern of the
    // first with 4 added.
    const std::vector<std::uint16_t> firstQuads = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    EXPECT_EQ(std::vector<std::uint16_t>(draw.Indices.begin(), draw.Indices.begin() + 12),
              firstQuads);
}

TEST_F(BatchTest, ThreePartTextureTilesTheMiddleWithARemainderStrip) {
    render::TexturePtr texture = MakeSizedTexture(64, 64);
    gui::Window window;
    window.SetTexture(texture);
    window.SetBorder(Rect(0, 8, 0, 8));
    window.SetTextureCoords(Rect(0, 0, 64, 64));
    // The 64-texel height less the two 8-texel borders leaves 48 to tile.
    ASSERT_FLOAT_EQ(window.GetMiddleSize().CY, 48.0f);
    // 8 + 2 x 48 + 20 + 8.
    ASSERT_TRUE(
        window.Create(gui::StyleVisible | gui::StyleThreePart, Rect(0, 0, 10, 132), nullptr, 1));
    window.DrawTexture(0.0f);
    Batches().Flush();
    ASSERT_EQ(renderer_->Draws.size(), 1u);
    const RecordedDraw& draw = renderer_->Draws[0];
    ASSERT_EQ(draw.Subset.VertexCount, 20);
    // Half a texel of a 64-texel texture; coordinates are shifted by it, so the far edge lies at 1
    // + 1/128.
    const float half = 1.0f / 128;
    const float v0 = half, v1 = 1 + half, middle0 = v0 + 8.0f / 64, middle1 = v1 - 8.0f / 64;
    struct Band {
        float top, bottom, vTop, vBottom;
    };
    // The two end caps come first, then the middle from top to bottom. The window leaves 132 - 16
    // = 116 pixels for the middle: two full tiles of 48 and a strip of 20, which takes the first
    // 20/48 of the middle's texture range instead of being squeezed.
    const Band bands[5] = {{0, 8, v0, middle0},
                           {124, 132, middle1, v1},
                           {8, 56, middle0, middle1},
                           {56, 104, middle0, middle1},
                           {104, 124, middle0, middle0 + (20.0f / 48) * (middle1 - middle0)}};
    for (int quad = 0; quad < 5; ++quad) {
        SCOPED_TRACE(quad);
        EXPECT_FLOAT_EQ(draw.FloatAt(quad * 4, kTexY), bands[quad].top);
        // Vertex 0 lies on the top edge of a quad and vertex 2 on the bottom one, so the pair
        // gives the full extent.
        EXPECT_FLOAT_EQ(draw.FloatAt(quad * 4 + 2, kTexY), bands[quad].bottom);
        EXPECT_FLOAT_EQ(draw.FloatAt(quad * 4, kTexV), bands[quad].vTop);
        EXPECT_FLOAT_EQ(draw.FloatAt(quad * 4 + 2, kTexV), bands[quad].vBottom);
        // Vertex 1 is on the right edge; the width is not split, so u reaches the far side in all
        // five bands.
        EXPECT_FLOAT_EQ(draw.FloatAt(quad * 4 + 1, kTexU), 1 + half);
    }
}

TEST_F(BatchTest, StyleDecidesHowTheTextureIsDrawn) {
    render::TexturePtr texture = MakeSizedTexture(4, 4);
    struct Case {
        std::uint32_t style;
        int quads;
    };
    // StyleStretch overrides StyleNoTexture1, which alone suppresses the texture. With no border
    // set, the three-part style gives three quads here.
    for (const Case& c : {Case{0, 1}, Case{gui::StyleStretch | gui::StyleNoTexture1, 1},
                          Case{gui::StyleNoTexture1, 0}, Case{gui::StyleNoTexture2, 0},
                          Case{gui::StyleThreePart, 3}}) {
        SCOPED_TRACE(c.style);
        // The recorder keeps earlier draws, so without this a case that draws nothing would see
        // the previous case's quad.
        renderer_->Draws.clear();
        gui::Window window;
        window.SetTexture(texture);
        ASSERT_TRUE(window.Create(c.style, Rect(0, 0, 4, 4), nullptr, 1));
        window.DrawTexture(1.0f);
        Batches().Flush();
        // A flush with nothing queued records no draw, so the first element may be read only when
        // there is one.
        const int vertices = renderer_->Draws.empty() ? 0 : renderer_->Draws[0].Subset.VertexCount;
        EXPECT_EQ(vertices, c.quads * 4);
    }
}

TEST_F(BatchTest, A1020VertexBatchTakesNoFurtherQuad) {
    render::TexturePtr texture = MakeSizedTexture(4, 4);
    // 255 quads of 4 vertices come to exactly 1020 and still fit in one batch.
    for (int i = 0; i < 255; ++i)
        Quad(texture, static_cast<float>(i));
    ASSERT_EQ(Batches().GetSecondList().GetBatches().size(), 1u);
    EXPECT_EQ(Batches().GetSecondList().GetBatches()[0]->GetVertexCount(), 1020);
    // The 256th quad opens a second batch; its left edge of 1000 identifies it in the check at the
    // end.
    Quad(texture, 1000);
    ASSERT_EQ(Batches().GetSecondList().GetBatches().size(), 2u);
    Batches().Flush();
    ASSERT_EQ(renderer_->Draws.size(), 2u);
    EXPECT_EQ(renderer_->Draws[0].Subset.VertexCount, 1020);
    EXPECT_EQ(renderer_->Draws[1].Subset.VertexCount, 4);
    // Splitting by size does not create another instance, since the texture is the same.
    EXPECT_EQ(renderer_->Draws[0].Instance, renderer_->Draws[1].Instance);
    EXPECT_FLOAT_EQ(renderer_->Draws[1].FloatAt(0, kTexX), 1000.0f);
}

TEST_F(BatchTest, EveryTextureGetsOneInstanceSharedAcrossBatchesAndFrames) {
    render::TexturePtr first = MakeSizedTexture(4, 4);
    render::TexturePtr second = MakeSizedTexture(8, 8);
    // The second pass proves reuse: the counts of instances and batches must still be two after
    // another frame.
    for (int frame = 0; frame < 2; ++frame) {
        renderer_->Draws.clear();
        Quad(first, 0);
        Quad(second, 1);
        Quad(first, 2);
        Quad(second, 3);
        Batches().Flush();
        ASSERT_EQ(renderer_->Draws.size(), 2u);
        EXPECT_EQ(renderer_->Draws[0].Texture, first);
        // The alternating calls are grouped by texture, so each draw holds two quads.
        EXPECT_EQ(renderer_->Draws[0].Subset.VertexCount, 8);
        // Vertex 4 begins the second quad of the batch, which came from the third call, at x = 2.
        EXPECT_FLOAT_EQ(renderer_->Draws[0].FloatAt(4, kTexX), 2.0f);
        EXPECT_EQ(renderer_->Draws[1].Texture, second);
        ASSERT_EQ(Batches().GetInstances().size(), 2u);
        EXPECT_EQ(renderer_->Draws[0].Instance, Batches().GetInstances()[0].get());
        EXPECT_EQ(renderer_->Draws[1].Instance, Batches().GetInstances()[1].get());
        EXPECT_EQ(Batches().GetSecondList().GetBatches().size(), 2u);
    }
    const auto& instance = *Batches().GetInstances()[0];
    EXPECT_EQ(instance.PassType(0), 1);
    EXPECT_EQ(instance.PassType(1), 4);
    EXPECT_EQ(instance.GetEffect()->GetPriority(), 1700);
    EXPECT_EQ(instance.GetEffect()->GetName(), L"TGUI");
    EXPECT_TRUE(instance.Equals(0, *Batches().GetInstances()[0]));
    EXPECT_FALSE(instance.Equals(0, *Batches().GetInstances()[1]));
}

TEST_F(BatchTest, ASecondFlushQueuesNothing) {
    Quad(MakeSizedTexture(4, 4));
    Batches().Flush();
    EXPECT_EQ(renderer_->Draws.size(), 1u);
    // Nothing was added since the first flush, so the count must stay at one.
    Batches().Flush();
    EXPECT_EQ(renderer_->Draws.size(), 1u);
}

TEST_F(BatchTest, ColouredGeometryWithoutInstanceIsEmptiedAtEveryCommit) {
    // 300 fills of 4 vertices would add up to 1200, beyond the 1020 at which a textured batch is
    // full, if a commit did not empty them. The batch count would then exceed two.
    for (int frame = 0; frame < 300; ++frame) {
        Batches().FillRect(Rect(0, 0, 1, 1), 0.0f, 0xff00ff00);
        Batches().FrameRect(Rect(0, 0, 1, 1), 0.0f, 0xff00ff00);
        Batches().Flush();
    }
    EXPECT_TRUE(renderer_->Draws.empty());
    const auto& batches = Batches().GetFirstList().GetBatches();
    // Fills and outlines share the list but not a batch.
    ASSERT_EQ(batches.size(), 2u);
    for (const auto& batch : batches) {
        EXPECT_EQ(batch->GetVertexCount(), 0);
        EXPECT_FALSE(batch->AreVerticesLocked());
    }
}

TEST_F(BatchTest, DebugFramesOfWindowsWithAColourInstance) {
    auto colour = std::make_shared<gui::TextureEffectInstance>();
    // With an instance set, coloured geometry is drawn rather than dropped as in the test above.
    Batches().SetColorInstance(colour);
    gui::Window top;
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(1, 2, 3, 4), nullptr, 1));
    gui::WindowManager::Instance().SetHover(&top);
    gui::WindowManager::Instance().Render();
    ASSERT_EQ(renderer_->Draws.size(), 2u);
    const RecordedDraw& fill = renderer_->Draws[0];
    const RecordedDraw& frame = renderer_->Draws[1];
    EXPECT_EQ(fill.Format, gui::FormatColor);
    EXPECT_EQ(fill.Subset.Type, geometry::TriangleList);
    // A coloured vertex has its colour in the word after x, y and z, at byte 12.
    EXPECT_EQ(fill.WordAt(0, 12), 0xffaaaaaau);
    EXPECT_EQ(frame.Subset.Type, geometry::LineList);
    EXPECT_EQ(frame.Subset.PrimitiveCount, 4);
    EXPECT_EQ(frame.WordAt(2, 12), 0xff0000ffu);
    // Vertex 2 is the bottom right corner of the window, (3, 4).
    EXPECT_FLOAT_EQ(frame.FloatAt(2, 0), 3.0f);
    EXPECT_FLOAT_EQ(frame.FloatAt(2, 4), 4.0f);
    // Four separate lines; the last one returns to vertex 0 and closes the outline.
    EXPECT_EQ(frame.Indices, (std::vector<std::uint16_t>{0, 1, 1, 2, 2, 3, 3, 0}));
    EXPECT_EQ(fill.Instance, colour.get());
}

TEST_F(BatchTest, TexturesWithoutSizeGiveZeroCoordinates) {
    gui::Window window;
    window.SetBorder(Rect(2, 2, 2, 2));
    window.SetTextureCoords(Rect(0, 0, 16, 16));
    // Without a texture there is no size to divide by, so the coordinates stay zero and the pixel
    // rectangle cannot be worked out.
    EXPECT_EQ(window.GetTexCoords(), Rect());
    EXPECT_EQ(window.GetBorderTex(), Rect());
    Rect pixels;
    EXPECT_FALSE(window.GetTextureRect(pixels));

    window.SetTexture(MakeSizedTexture(32, 16));
    window.SetTextureCoords(Rect(8, 4, 16, 12));
    const Rect uv = window.GetTexCoords();
    // 8/32 plus half of 1/32 gives 0.265625.
    EXPECT_FLOAT_EQ(uv.Left, 8.0f / 32 + 1.0f / 64);
    EXPECT_FLOAT_EQ(uv.Bottom, 12.0f / 16 + 1.0f / 32);
    ASSERT_TRUE(window.GetTextureRect(pixels));
    // Converting back takes the half texel off again and returns the rectangle that was set.
    EXPECT_EQ(pixels, Rect(8, 4, 16, 12));
    // The border set before there was a texture still counts. It is a length, not a position, so
    // no half texel is added: 2/32.
    EXPECT_FLOAT_EQ(window.GetBorderTex().Left, 2.0f / 32);
    // The source is 8 texels wide, and borders of 2 on both sides leave 4.
    EXPECT_FLOAT_EQ(window.GetMiddleSize().CX, 4.0f);
}

} // namespace
