/*
 * Drives the progress bars as windows and as progress sinks, and checks the vertices they send to
 * a recording renderer. Make prepares a bar the way the application gets it: a plain window is
 * created, its properties are copied into the bar, and the bar then takes its place in the
 * manager. After that, an accepted SetPos draws at once, so the tests read the recorded draws
 * straight after the call. Calls through BasicProgress and the process-wide Progress end in the
 * same bar.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Common/BaseComponents/Common/Progress.h"
#include "Common/GUI/ProgressBar.h"
#include "Common/GUI/Support/GuiTestFixture.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::Rect;
using gui_test::MakeSizedTexture;

// Offsets in a 0x142 vertex.
constexpr std::int32_t kBarX = 0, kBarY = 4, kBarColor = 12, kBarU = 16, kBarV = 20;

// Adds a colour effect instance to the GUI fixture and a helper that puts a bar of a chosen class
// on screen.
class ProgressBarTest : public gui_test::GuiTest {
protected:
    void SetUp() override {
        // Comes first because the base fixture has to be in place before its manager's batches are
        // given the colour instance.
        GuiTest::SetUp();
        colour_ = std::make_shared<gui::TextureEffectInstance>();
        gui::WindowManager::Instance().GetBatches().SetColorInstance(colour_);
    }
    // A bar over (10, 20)-(110, 60) with its bar area the whole window, through a copy as
    // the resources leave it to the application.
    template <class Bar>
    void Make(Bar& bar, std::uint32_t style = 0) {
        // Stands in for the window loaded from resources and lives just for the length of Make, so
        // the bar has to take over all it needs from it.
        gui::Window source;
        source.SetTexture(MakeSizedTexture(100, 40));
        // A fatal assertion in a helper leaves Make, not the test that called it.
        ASSERT_TRUE(source.Create(gui::StyleVisible | style, Rect(10, 20, 110, 60), nullptr, 9));
        bar.CopyProperties(&source);
        gui::WindowManager::Instance().ReplaceWindow(&source, &bar);
        // The bar has taken the place of source in the manager; clearing the handle detaches
        // source before it is destroyed at the end of Make.
        source.SetHandle(0);
    }
    void Render() { gui::WindowManager::Instance().Render(); }

    // Held by the fixture so that a test can compare the instance of a draw with it by address.
    std::shared_ptr<gui::TextureEffectInstance> colour_;
};

TEST_F(ProgressBarTest, SetPosClampsWithoutDrawingOrDrawsInsideTheRange) {
    gui::ColorProgressBar bar;
    Make(bar);
    ASSERT_EQ(bar.GetBarRect(), Rect(0, 0, 100, 40));
    common::BasicProgress& sink = bar;
    // The default range is 0 to 100. A value outside is clamped and stored, but the call returns
    // false and nothing is drawn.
    EXPECT_FALSE(sink.SetPos(150));
    EXPECT_EQ(bar.GetPos(), 100.0f);
    EXPECT_FALSE(sink.SetPos(-1));
    EXPECT_EQ(bar.GetPos(), 0.0f);
    EXPECT_TRUE(renderer_->Draws.empty());
    EXPECT_TRUE(sink.SetPos(50));
    ASSERT_EQ(renderer_->Draws.size(), 1u);
    EXPECT_EQ(renderer_->Draws[0].Instance, colour_.get());

    sink.SetRange(10, 20);
    // A new range puts the position back to its low end. Clamping the old position 50 into 10 to
    // 20 would have given 20 instead.
    EXPECT_EQ(bar.GetPos(), 10.0f);
    double low = 0, high = 0;
    sink.GetRange(low, high);
    EXPECT_EQ(low, 10.0);
    EXPECT_EQ(high, 20.0);
    sink.SetText(L"Loading");
    EXPECT_EQ(bar.GetText(), L"Loading");
    sink.SetPos(15);
    sink.Reset();
    EXPECT_EQ(bar.GetPos(), 10.0f);
    // Start leaves both text and position alone on this bar, so its argument has no effect.
    sink.Start(L"ignored");
    EXPECT_EQ(bar.GetText(), L"Loading");
    EXPECT_EQ(bar.GetPos(), 10.0f);
}

TEST_F(ProgressBarTest, HorizontalBarDraws55Of100PixelsAt0555) {
    gui::ColorProgressBar bar;
    Make(bar);
    bar.SetColor(math::color4(0, 1, 0, 1));
    // 55.5 of 100 is 0.555, and 0.555 of 100 pixels is 55.5, cut to 55. With the left edge at 10,
    // the right edge lands at 65.
    ASSERT_TRUE(bar.SetPos(55.5));
    ASSERT_EQ(renderer_->Draws.size(), 1u);
    const auto& draw = renderer_->Draws[0];
    EXPECT_FLOAT_EQ(draw.FloatAt(0, 0), 10.0f);
    EXPECT_FLOAT_EQ(draw.FloatAt(2, 0), 65.0f);
    EXPECT_FLOAT_EQ(draw.FloatAt(2, 4), 60.0f);
    // The colour is packed as alpha, red, green, blue from the high byte down, so opaque green is
    // 0xff00ff00.
    EXPECT_EQ(draw.WordAt(0, 12), 0xff00ff00u);
}

TEST_F(ProgressBarTest, AnEmptyRangeDrawsAnEmptyBar) {
    gui::ColorProgressBar bar;
    Make(bar);
    // With equal ends the share done would be zero divided by zero. The bar must come out with no
    // width instead: its right edge equals its left edge, 10.
    bar.SetRange(5, 5);
    ASSERT_TRUE(bar.SetPos(5));
    ASSERT_EQ(renderer_->Draws.size(), 1u);
    EXPECT_FLOAT_EQ(renderer_->Draws[0].FloatAt(2, 0), 10.0f);
}

TEST_F(ProgressBarTest, VerticalTextureBarFillsFromTheBottomAndCutsFromV0) {
    gui::TextureProgressBar bar;
    Make(bar, gui::kProgressVertical);
    // The first rectangle is the bar's part of the texture, the second the background's. The
    // background's bottom 20 in a 40 pixel texture, plus half a texel of 1/80, is the value
    // checked on vertex 2.
    bar.SetTextures(Rect(0, 0, 100, 40), Rect(0, 0, 50, 20));
    const Rect barUV = bar.GetBarUV();
    ASSERT_TRUE(bar.SetPos(25));
    ASSERT_EQ(renderer_->Draws.size(), 1u);
    const auto& draw = renderer_->Draws[0];
    // Vertices 0 to 3 are the background and 4 to 7 the bar. This vertex has no colour, so U is at
    // offset 12 and V at 16, unlike in the masked bar. A quarter of 40 pixels is 10, hence the bar
    // from 50 to 60.
    ASSERT_EQ(draw.Subset.VertexCount, 8);
    // The background first, over the whole window with its own coordinates.
    EXPECT_FLOAT_EQ(draw.FloatAt(2, 16), 20.0f / 40 + 1.0f / 80);
    // Then the bar: the lowest quarter, the texture from V0 down a quarter.
    EXPECT_FLOAT_EQ(draw.FloatAt(4, 4), 50.0f);
    EXPECT_FLOAT_EQ(draw.FloatAt(6, 4), 60.0f);
    EXPECT_FLOAT_EQ(draw.FloatAt(4, 16), barUV.Top);
    EXPECT_FLOAT_EQ(draw.FloatAt(6, 16), barUV.Top + (barUV.Bottom - barUV.Top) * 0.25f);
    EXPECT_FLOAT_EQ(draw.FloatAt(6, 12), barUV.Right);
}

TEST_F(ProgressBarTest, MaskedBarWritesTintedVerticesWithTheCopiedTexture) {
    gui::MaskedProgressBar bar;
    Make(bar);
    // The effect must use the texture that CopyProperties brought over, or the bar would draw with
    // none.
    ASSERT_EQ(bar.GetEffect().GetTexture(), bar.GetTexture());
    EXPECT_EQ(bar.GetEffect().GetEffect()->GetName(), L"TCMGUI");
    EXPECT_EQ(bar.GetEffect().GetEffect()->GetPriority(), 1760);
    bar.SetTextures(Rect(0, 0, 100, 40), Rect(0, 0, 100, 40));
    ASSERT_TRUE(bar.SetPos(50));
    ASSERT_EQ(renderer_->Draws.size(), 1u);
    const auto& draw = renderer_->Draws[0];
    EXPECT_EQ(draw.Format, gui::FormatColorTex);
    EXPECT_EQ(draw.Stride, 24);
    EXPECT_EQ(draw.Instance, &bar.GetEffect());
    EXPECT_EQ(draw.Texture, bar.GetTexture());
    const Rect uv = bar.GetBarUV();
    // Position 50 of 100 cuts the texture at half its U range, just as the right edge is cut at 10
    // + 50 = 60.
    const float u1 = uv.Left + (uv.Right - uv.Left) * 0.5f;
    struct Corner {
        float x, y, u, v;
    };
    // In vertex order: clockwise from the top left corner.
    const Corner corners[4] = {{10, 20, uv.Left, uv.Top},
                               {60, 20, u1, uv.Top},
                               {60, 60, u1, uv.Bottom},
                               {10, 60, uv.Left, uv.Bottom}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(draw.FloatAt(i, kBarX), corners[i].x);
        EXPECT_FLOAT_EQ(draw.FloatAt(i, kBarY), corners[i].y);
        EXPECT_EQ(draw.WordAt(i, kBarColor), 0xffff0000u);
        EXPECT_FLOAT_EQ(draw.FloatAt(i, kBarU), corners[i].u);
        EXPECT_FLOAT_EQ(draw.FloatAt(i, kBarV), corners[i].v);
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    EXPECT_EQ(draw.Indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(ProgressBarTest, ADestroyedMaskedBarLeavesNoInstanceInTheBatches) {
    // Held by pointer so that the bar can be destroyed between queuing its draw and flushing the
    // batches.
    auto bar = std::make_unique<gui::MaskedProgressBar>();
    Make(*bar);
    bar->Draw(0.1f);
    // The queued batch refers to the effect instance inside the bar. The bar must withdraw it on
    // destruction, or Flush would use freed memory.
    bar.reset();
    gui::WindowManager::Instance().GetBatches().Flush();
    EXPECT_TRUE(renderer_->Draws.empty());
}

TEST_F(ProgressBarTest, CopyAddsOffsetsAndInsetsTheBar) {
    gui::TextureProgressBar source;
    // Set before Make, because the copying done there already applies the offsets.
    source.SetOffset(3, 4);
    Make(source);
    gui::TextureProgressBar bar;
    bar.CopyProperties(&source);
    gui::WindowManager::Instance().ReplaceWindow(&source, &bar);
    source.SetHandle(0);
    EXPECT_EQ(bar.GetOffsetX(), 3);
    // The window is 100 by 40: left 3 and right 100 - 3 = 97, top 4 and bottom 40 - 4 = 36.
    EXPECT_EQ(bar.GetBarRect(), Rect(3, 4, 97, 36));
    // Left and top grow by the offsets on every copy.
    bar.CopyProperties(nullptr);
    EXPECT_EQ(bar.GetBarRect(), Rect(6, 8, 97, 36));
}

TEST_F(ProgressBarTest, ABarIsTheProcessProgressSink) {
    // Owned through the interface, so the bar is also destroyed through a BasicProgress pointer.
    std::unique_ptr<common::BasicProgress> owned(new gui::ColorProgressBar);
    auto& bar = dynamic_cast<gui::ColorProgressBar&>(*owned);
    Make(bar);
    common::Progress& progress = common::Progress::Instance();
    progress.SetSink(owned.get());
    progress.SetRange(0, 10);
    progress.SetText(L"Saving map");
    EXPECT_TRUE(progress.SetPos(4));
    // 11 lies beyond the range, so the bar stops at 10 without drawing. That is why one draw is
    // counted at the end.
    EXPECT_FALSE(progress.SetPos(11));
    double low = -1, high = -1;
    progress.GetRange(low, high);
    // Progress is shared by the whole process and holds a plain pointer. It is cleared before the
    // checks, so no later test can reach a destroyed bar.
    progress.SetSink(nullptr);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 10.0);
    EXPECT_EQ(bar.GetText(), L"Saving map");
    EXPECT_EQ(bar.GetPos(), 10.0f);
    EXPECT_EQ(renderer_->Draws.size(), 1u);
}

TEST_F(ProgressBarTest, TheInterfaceGivesZeroToHundredByDefault) {
    // Overrides the other methods but leaves out GetRange, so the call below runs the interface's
    // own version.
    struct Minimal : common::BasicProgress {
        void SetRange(double, double) override {}
        void SetText(const std::wstring&) override {}
        bool SetPos(double) override { return true; }
        void Reset() override {}
        void Start(const std::wstring&) override {}
    } minimal;
    double low = -1, high = -1;
    minimal.GetRange(low, high);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 100.0);
}

TEST_F(ProgressBarTest, PressingABarActivatesItLikeAnyWindow) {
    gui::ColorProgressBar bar;
    ASSERT_TRUE(bar.Create(gui::StyleVisible, Rect(0, 0, 10, 10), nullptr, 1));
    EXPECT_TRUE(bar.HandleMessage(gui::Message{gui::MsgLeftDown, 0, 0, nullptr}));
    // The bar has no parent, so it is itself the top-level window that becomes active.
    EXPECT_EQ(gui::WindowManager::Instance().GetActive(), &bar);
}

} // namespace
