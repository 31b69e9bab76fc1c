/*
 * Checks hit testing through the alpha of a texture, where blocks of two by two texels become
 * opaque or transparent cells and a mask whose cells agree drops its grid for one uniform value.
 * Most tests give the renderer their pixels, create a window over the texture, then compare its
 * mask with hits at chosen points. The composite tests build the mask from several parts and
 * follow those parts through copying and drawing. Drawing only queues quads, so the recorded draws
 * are read after a flush.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Common/GUI/Picture.h"
#include "Common/GUI/Support/GuiTestFixture.h"
#include "Common/GUI/Window.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::Rect;
using gui_test::MakeSizedTexture;

constexpr std::uint32_t kOpaque = 0xff000000;
constexpr std::uint32_t kClear = 0x09ffffff; // alpha 9: below the threshold

class AlphaMaskTest : public gui_test::GuiTest {
protected:
    // An 8 x 8 texture from a function of the texel.
    template <class Alpha>
    render::TexturePtr Texture(Alpha alpha) {
        render::TexturePtr texture = MakeSizedTexture(8, 8);
        std::vector<std::uint32_t> texels;
        // Rows are the outer loop, so texel (x, y) lands at index y * 8 + x; (4, 1) is element 12.
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                texels.push_back(alpha(x, y));
        }
        // The pixels are handed to the renderer separately from the texture, so this has to happen
        // before a window builds its mask from it.
        renderer_->SetPixels(texture, 8, 8, texels);
        return texture;
    }
    // An 8 x 8 window at (100, 100) hit through the mask of the texture.
    void Make(gui::Window& window, const render::TexturePtr& texture) {
        window.SetTexture(texture);
        window.SetTextureCoords(Rect(0, 0, 8, 8));
        window.SetExtStyle(gui::ExtAlphaHit);
        // A failed ASSERT_TRUE returns from this helper alone; the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(window.Create(gui::StyleVisible, Rect(100, 100, 108, 108), nullptr, 1));
    }
    // Points are given relative to the window's corner, so 3.5 is tested at 103.5.
    bool Hit(const gui::Window& window, float x, float y) {
        return window.HitTest(math::vec2(100 + x, 100 + y));
    }
};

TEST_F(AlphaMaskTest, TransparentTextureIsNeverHit) {
    gui::Window window;
    Make(window, Texture([](int, int) { return kClear; }));
    EXPECT_FALSE(window.GetMask().HasGrid());
    // True means transparent here, the reverse of a hit, and without a grid this one value answers
    // for the whole window.
    EXPECT_TRUE(window.GetMask().GetUniform());
    for (float p : {0.0f, 3.5f, 8.0f})
        EXPECT_FALSE(Hit(window, p, p)) << p;
}

TEST_F(AlphaMaskTest, OpaqueTextureIsHitEverywhereInTheRect) {
    gui::Window window;
    Make(window, Texture([](int, int) { return kOpaque; }));
    EXPECT_FALSE(window.GetMask().HasGrid());
    EXPECT_FALSE(window.GetMask().GetUniform());
    for (float p : {0.0f, 3.5f, 8.0f})
        EXPECT_TRUE(Hit(window, p, p)) << p;
    // The far edges count as inside, since 8.0 hits above; 8.5 becomes 108.5, past the right edge
    // at 108.
    EXPECT_FALSE(Hit(window, 8.5f, 1));
}

TEST_F(AlphaMaskTest, MixedTextureIsHitOnItsOpaqueCells) {
    gui::Window window;
    // Left half opaque. In the cell of texels (4..5, 0..1) one clear texel of four leaves it
    // opaque; in the cell of (6..7, 0..1) two clear texels make it transparent.
    Make(window, Texture([](int x, int y) {
             if (x < 4) return kOpaque;
             if (y >= 2) return kClear;
             // Only (4, 0) is clear in its cell. One clear texel of four is too few, so the cell
             // at column 2, row 0 stays opaque.
             if (x < 6) return x == 4 && y == 0 ? kClear : kOpaque;
             return x == 6 ? kOpaque : kClear;
         }));
    ASSERT_TRUE(window.GetMask().HasGrid());
    // One cell covers two texels each way, so 8 texels give 4 cells.
    EXPECT_EQ(window.GetMask().GetWidth(), 4);
    EXPECT_EQ(window.GetMask().GetHeight(), 4);
    EXPECT_TRUE(Hit(window, 0, 0));
    // Halving the point gives the cell: 3.9 and 7.9 fall in column 1, row 3, the last opaque cell
    // of the left half.
    EXPECT_TRUE(Hit(window, 3.9f, 7.9f));
    EXPECT_TRUE(Hit(window, 4.5f, 1));
    // Texel 6 is itself opaque, yet the point misses because the cell decides, not the texel under
    // it.
    EXPECT_FALSE(Hit(window, 6.5f, 1));
    EXPECT_FALSE(Hit(window, 4, 2));
    EXPECT_FALSE(Hit(window, 7, 7));
    // A cell holds 1 for opaque, the opposite sense to GetUniform.
    EXPECT_EQ(window.GetMask().GetCell(2, 0), 1);
    EXPECT_EQ(window.GetMask().GetCell(3, 0), 0);
    // The mask is consulted only with ExtStyle 0x4.
    window.SetExtStyle(0);
    // The same point missed above while the mask was in use.
    EXPECT_TRUE(Hit(window, 7, 7));
}

TEST_F(AlphaMaskTest, ABackEndAnsweringFewerPixelsIsNotReadPastItsRecord) {
    // No pixels given: the console back end's answer of one clear pixel. Only that texel is
    // read (the sanitizers watch), so no cell gets enough clear texels.
    gui::Window window;
    Make(window, MakeSizedTexture(8, 8));
    // Shows that the mask did try to read the texture, so the opaque result below is not just a
    // skipped read.
    EXPECT_GE(renderer_->Locks, 1);
    EXPECT_FALSE(window.GetMask().HasGrid());
    EXPECT_FALSE(window.GetMask().GetUniform());
}

TEST_F(AlphaMaskTest, MaskPrimitives) {
    gui::AlphaMask mask;
    // A new mask has no grid and answers true, which means transparent.
    EXPECT_TRUE(mask.Test(0, 0));
    mask.SetSize(Rect(0, 0, 5, 3));
    // Sizes are halved and rounded down: 5 x 3 texels give 2 x 1 cells, and the odd column and row
    // get none.
    EXPECT_EQ(mask.GetWidth(), 2);
    EXPECT_EQ(mask.GetHeight(), 1);
    EXPECT_TRUE(mask.HasGrid());
    EXPECT_TRUE(mask.Test(1, 1));
    // The cells of a newly sized grid are still transparent, so they agree and Compact replaces
    // them with the uniform value.
    mask.Compact();
    EXPECT_FALSE(mask.HasGrid());
    EXPECT_TRUE(mask.GetUniform());
    // A width of 1 halves to zero cells, which leaves no grid although the height would give four.
    mask.SetSize(Rect(0, 0, 1, 8));
    EXPECT_FALSE(mask.HasGrid());
    mask.Reset(false);
    EXPECT_FALSE(mask.Test(-1, 5));
}

TEST_F(AlphaMaskTest, CompositePictureMaskComesFromItsParts) {
    const render::TexturePtr opaque = Texture([](int, int) { return kOpaque; });
    gui::CompositePicture picture;
    picture.SetExtStyle(gui::ExtAlphaHit);
    ASSERT_TRUE(picture.Create(gui::StyleVisible, Rect(100, 100, 116, 108), nullptr, 1));
    // Without parts: transparent everywhere.
    EXPECT_FALSE(picture.GetMask().HasGrid());
    EXPECT_TRUE(picture.GetMask().GetUniform());
    EXPECT_FALSE(picture.HitTest(math::vec2(101, 101)));

    picture.AddPart({opaque, Rect(0, 0, 8, 8), math::vec2(0, 0), math::vec2(1, 1)});
    // Adding a part after Create updates the mask. The part covers the left half of the 16-pixel
    // window, so the cells differ and a grid is needed.
    ASSERT_TRUE(picture.GetMask().HasGrid());
    EXPECT_TRUE(picture.HitTest(math::vec2(101, 101)));
    EXPECT_FALSE(picture.HitTest(math::vec2(112, 101)));

    // The second part fills the right half; now the cells are all opaque and the grid goes away
    // again.
    picture.AddPart({opaque, Rect(8, 0, 16, 8), math::vec2(0, 0), math::vec2(1, 1)});
    EXPECT_FALSE(picture.GetMask().HasGrid());
    EXPECT_TRUE(picture.HitTest(math::vec2(112, 101)));

    // Without ExtStyle 0x4 the mask is opaque whatever the parts.
    gui::CompositePicture plain;
    plain.AddPart({Texture([](int, int) { return kClear; }), Rect(0, 0, 8, 8), math::vec2(0, 0),
                   math::vec2(1, 1)});
    EXPECT_FALSE(plain.GetMask().HasGrid());
    EXPECT_FALSE(plain.GetMask().GetUniform());
}

TEST_F(AlphaMaskTest, CompositePictureDrawsItsPartsAndCopiesThem) {
    const render::TexturePtr first = MakeSizedTexture(4, 4);
    const render::TexturePtr second = MakeSizedTexture(4, 4);
    gui::CompositePicture picture;
    // The picture's own texture must not show up among the draws; just the two parts are expected.
    picture.SetTexture(MakeSizedTexture(2, 2));
    ASSERT_TRUE(picture.Create(gui::StyleVisible, Rect(10, 20, 50, 60), nullptr, 1));
    picture.AddPart({first, Rect(0, 0, 4, 4), math::vec2(0, 0), math::vec2(1, 1)});
    picture.AddPart({second, Rect(4, 0, 8, 4), math::vec2(0.5f, 0), math::vec2(1, 0.5f)});
    gui::CompositePicture copy;
    copy.CopyProperties(&picture);
    ASSERT_EQ(copy.GetParts().size(), 2u);
    EXPECT_EQ(copy.GetParts()[1].Texture, second);

    picture.Draw(0.5f);
    gui::WindowManager::Instance().GetBatches().Flush();
    ASSERT_EQ(renderer_->Draws.size(), 2u);
    EXPECT_EQ(renderer_->Draws[0].Texture, first);
    EXPECT_EQ(renderer_->Draws[1].Texture, second);
    // Part rectangles are relative to the window: 10 + 4 gives the left edge 14, and 20 + 0 the
    // top.
    EXPECT_FLOAT_EQ(renderer_->Draws[1].FloatAt(0, 0), 14.0f);
    EXPECT_FLOAT_EQ(renderer_->Draws[1].FloatAt(0, 4), 20.0f);
    EXPECT_FLOAT_EQ(renderer_->Draws[1].FloatAt(0, 12), 0.5f);
    // Vertex 2 is the corner opposite vertex 0, so it carries the part's second texture
    // coordinate, v = 0.5.
    EXPECT_FLOAT_EQ(renderer_->Draws[1].FloatAt(2, 16), 0.5f);
}

TEST_F(AlphaMaskTest, PicturesIgnorePressesAndDrawOnlyTheirTexture) {
    gui::Window top;
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(0, 0, 100, 100), nullptr, 1));
    gui::Picture picture;
    picture.SetTexture(MakeSizedTexture(20, 10));
    picture.SetBorder(Rect(1, 1, 1, 1));
    picture.SetTextureCoords(Rect(0, 0, 10, 10));
    // 10 of 20 texels is 0.5, plus half a texel, 0.025, gives 0.525.
    EXPECT_FLOAT_EQ(picture.GetTexCoords().Right, 10.0f / 20 + 1.0f / 40);
    // The border set above has no effect on a picture's texture coordinates.
    EXPECT_EQ(picture.GetBorderTex(), Rect());
    ASSERT_TRUE(picture.Create(gui::StyleChild | gui::StyleVisible, Rect(0, 0, 10, 10), &top, 2));
    EXPECT_TRUE(picture.HandleMessage(gui::Message{gui::MsgLeftDown, 0, 0, nullptr}));
    EXPECT_TRUE(picture.HandleMessage(gui::Message{gui::MsgRightDown, 0, 0, nullptr}));
    // Both presses were reported as handled, yet they move neither focus nor activation.
    EXPECT_EQ(gui::WindowManager::Instance().GetFocus(), nullptr);
    EXPECT_EQ(gui::WindowManager::Instance().GetActive(), nullptr);
}

} // namespace
