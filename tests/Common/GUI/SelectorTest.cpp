/*
 * Checks the drop-down selectors for colours and texts: a click on the selector opens its list
 * just below it, and a click on a row stores the choice, closes the list and notifies the parent
 * with code 20. Make creates the selector, then its list, then the two buttons, because each needs
 * the one before. Rows are as high as the selector, 20 pixels, and follow each other every 22
 * because of the gap. Mouse points are in screen pixels, so a place in the open list is 10 further
 * right and 30 further down than in the list's own coordinates.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Common/GUI/ColorSelector.h"
#include "Common/GUI/Support/ControlFixture.h"
#include "Common/GUI/TextSelector.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::Rect;
using gui_test::DrawnQuad;
using gui_test::kVisibleChild;
using Codes = std::vector<std::int32_t>;

// A selector 50 x 20 at (10, 10) (id 4) whose list, 50 x 100, has 10 x 10 scroll buttons
// (ids 1 and 2) when asked; built as its resources build it. The gap between items is 2.
class SelectorTest : public gui_test::ControlTest {
protected:
    void Make(gui::SelectorBase& selector, std::uint32_t listStyle) {
        ASSERT_TRUE(selector.Create(kVisibleChild, Rect(10, 10, 60, 30), &parent_, 4));
        gui::SelectorList& list = selector.GetList();
        // The list gets no parent window, so once open it is placed in screen coordinates and can
        // become the active window itself.
        ASSERT_TRUE(list.Create(kVisibleChild | listStyle, Rect(0, 0, 50, 100), nullptr, 9));
        const render::TexturePtr texture = gui_test::MakeSizedTexture(64, 64);
        ASSERT_TRUE(list.GetUpButton().Create(kVisibleChild, Rect(0, 0, 50, 10), &list, 1));
        ASSERT_TRUE(list.GetDownButton().Create(kVisibleChild, Rect(0, 0, 50, 10), &list, 2));
    }
    void Click(const math::vec2& at) {
        driver_.MoveMouse(at);
        driver_.LeftDown(at);
        driver_.LeftUp(at);
    }
};

TEST_F(SelectorTest, ThreeColoursFitWithoutButtonsAndChoosingTheSecondNotifies) {
    gui::ColorSelector selector;
    Make(selector, 0);
    for (std::uint32_t c : {0xffff0000u, 0xff00ff00u, 0xff0000ffu})
        selector.AddColor(c);
    gui::SelectorList& list = selector.GetList();
    // Although Make asked for a visible child, the list must be hidden and no longer a child
    // before the first click.
    EXPECT_FALSE(list.IsVisible());
    EXPECT_FALSE(list.HasStyle(gui::StyleChild));
    // A selector without selection draws only its texture.
    selector.Draw(0.0f);
    EXPECT_TRUE(gui_test::OfType(gui_test::FlushQuads(*renderer_), DrawnQuad::Fill).empty());

    Click(math::vec2(20, 20));
    ASSERT_TRUE(list.IsVisible());
    EXPECT_EQ(gui::WindowManager::Instance().GetActive(), &list);
    EXPECT_EQ(list.GetScreenRect(), Rect(10, 30, 60, 130));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_FALSE(list.GetUpButton().IsVisible());
    EXPECT_FALSE(list.GetDownButton().IsVisible());
    // Without buttons the items area loses only one pixel at the top and one at the bottom.
    EXPECT_EQ(list.GetItemsArea(), Rect(0, 1, 50, 99));
    list.Draw(0.0f);
    const auto fills = gui_test::OfType(gui_test::FlushQuads(*renderer_), DrawnQuad::Fill);
    ASSERT_EQ(fills.size(), 3u);
    // Row 1 starts at 30 for the list, plus 1 for the margin, plus 22 for one row and its gap: 53.
    // The click at y = 60 below therefore lands on it.
    EXPECT_EQ(fills[1].Rect, Rect(10, 53, 60, 73));
    EXPECT_EQ(fills[1].Color, 0xff00ff00u);

    Click(math::vec2(30, 60));
    EXPECT_EQ(selector.GetSelected(), 1);
    EXPECT_FALSE(list.IsVisible());
    // Opening the list sends nothing; the single notice comes from the choice.
    EXPECT_EQ(parent_.Codes(), Codes{20});
    selector.Draw(0.0f);
    const auto shown = gui_test::OfType(gui_test::FlushQuads(*renderer_), DrawnQuad::Fill);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Rect, Rect(10, 10, 60, 30));
    EXPECT_EQ(shown[0].Color, 0xff00ff00u);

    // A second press on the selector closes an open list.
    Click(math::vec2(20, 20));
    // The press must leave the list closed, not close it and open it again.
    Click(math::vec2(20, 20));
    EXPECT_FALSE(list.IsVisible());
}

TEST_F(SelectorTest, ButtonsDisabledAtTheEndsAndTheWheelFollowsTheDeltasSign) {
    gui::ColorSelector selector;
    Make(selector, gui::SelectorListButtons);
    for (std::uint32_t i = 0; i < 10; ++i)
        selector.AddColor(0xff000000u + i);
    gui::SelectorList& list = selector.GetList();
    Click(math::vec2(20, 20));
    ASSERT_TRUE(list.IsVisible());
    EXPECT_TRUE(list.GetUpButton().IsVisible());
    // Each button takes 10 pixels beside the one pixel margin, so the area runs from 11 to 89.
    EXPECT_EQ(list.GetItemsArea(), Rect(0, 11, 50, 89));
    EXPECT_EQ(list.GetDownButton().GetRect().Top, 90.0f);
    // GetCount is the number of rows shown, not of colours: 78 pixels hold three rows of 22,
    // although ten colours were added.
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetMaxFirst(), 6);
    EXPECT_TRUE(list.GetUpButton().IsDisabled());
    EXPECT_FALSE(list.GetDownButton().IsDisabled());

    const math::vec2 inList(30, 80);
    // A negative delta moves toward later items, a positive one back.
    driver_.Wheel(inList, -120);
    EXPECT_EQ(list.GetFirst(), 1);
    EXPECT_FALSE(list.GetUpButton().IsDisabled());
    driver_.Wheel(inList, 120);
    EXPECT_EQ(list.GetFirst(), 0);
    // The down button repeats while held, up to MaxFirst.
    const math::vec2 down(30, 30 + 95);
    driver_.MoveMouse(down);
    driver_.LeftDown(down);
    EXPECT_EQ(list.GetFirst(), 1);
    // Two seconds of holding are more than the remaining five steps need, so the button has to
    // stop by itself at 6.
    Advance(2.0f);
    driver_.LeftUp(down);
    EXPECT_EQ(list.GetFirst(), 6);
    EXPECT_TRUE(list.GetDownButton().IsDisabled());
    driver_.Wheel(inList, -120);
    EXPECT_EQ(list.GetFirst(), 6);
    // Row 0 of the items area now shows item 6.
    Click(math::vec2(30, 30 + 11 + 5));
    // The click is 5 pixels into the items area, so it is row 0, and adding the first shown item
    // gives 6. Closing by a choice also puts the list back to its start.
    EXPECT_EQ(selector.GetSelected(), 6);
    EXPECT_EQ(list.GetFirst(), 0);
}

TEST_F(SelectorTest, AutomaticHeightFitsTheItemsUpToTheMaximum) {
    gui::ColorSelector selector;
    Make(selector, gui::SelectorListAutoHeight);
    selector.GetList().SetMaxHeight(200);
    for (std::uint32_t i = 0; i < 3; ++i)
        selector.AddColor(i);
    // Opening sizes the list: 3 * 22 = 66 replaces the height of 100 given at creation, and the
    // maximum of 200 is not reached.
    Click(math::vec2(20, 20));
    // Three items of 20 and their gaps: 66 pixels.
    EXPECT_EQ(selector.GetList().GetScreenRect(), Rect(10, 30, 60, 96));
}

TEST_F(SelectorTest, TextSelectorCentresItsTextsAndLosingActivationCloses) {
    gui::TextSelector selector;
    Make(selector, 0);
    selector.AddText(L"ab");
    selector.AddText(L"cdef");
    selector.SetTextColor(0xff112233u);
    Click(math::vec2(20, 20));
    Click(math::vec2(30, 60));
    EXPECT_EQ(selector.GetSelected(), 1);
    selector.Draw(0.0f);
    auto& texts = gui_test::QueuedTexts(*renderer_);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.front().Text, L"cdef");
    // The selector's middle is at 35, 20. Starting at 19, 12 means a text 32 wide and 16 high,
    // with half of each on either side.
    EXPECT_FLOAT_EQ(texts.front().Position.x, 19.0f);
    EXPECT_FLOAT_EQ(texts.front().Position.y, 12.0f);
    EXPECT_EQ(texts.front().Color, 0xff112233u);

    Click(math::vec2(20, 20));
    ASSERT_TRUE(selector.GetList().IsVisible());
    gui::Window other;
    ASSERT_TRUE(other.Create(gui::StyleVisible, Rect(300, 300, 310, 310), nullptr, 7));
    // No click is involved here: making another window active is enough to close the list.
    gui::WindowManager::Instance().SetActive(&other);
    EXPECT_FALSE(selector.GetList().IsVisible());
}

} // namespace
