/*
 * Checks which items of a scroll list are laid out, drawn, hit, selected and highlighted. Make
 * builds a list with a single image and n items that use it, and Refresh then computes the places
 * and the visible range the tests read. ItemAtPoint takes points relative to the list, whereas the
 * mouse driver and the drawn quads use screen pixels, 10 further right and down. The parent
 * records the notices: 5 for a click and 6 for a double click.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Common/GUI/ControlInput.h"
#include "Common/GUI/ScrollList.h"
#include "Common/GUI/Support/ControlFixture.h"

namespace {

using gui::Rect;
using gui::ScrollList;
using gui_test::kVisibleChild;
using Codes = std::vector<std::int32_t>;

// A scroll list at (10, 10), 100 x 100, with n items of one 40 x 40 image.
class ScrollListTest : public gui_test::ControlTest {
protected:
    void Make(ScrollList& list, std::uint32_t style, std::int32_t n) {
        ASSERT_TRUE(list.Create(kVisibleChild | style, Rect(10, 10, 110, 110), &parent_, 8));
        list.GetImages().push_back(
            gui::StateImage(gui_test::MakeSizedTexture(200, 40), Rect(0, 0, 200, 40)));
        for (std::int32_t i = 0; i < n; ++i)
            list.GetItems().push_back(gui::ScrollItem{0, L"", 0});
        // Refresh comes last because the layout depends on both the image size and the items added
        // above.
        list.Refresh();
    }
    // The middle of the item at that place of a vertical list.
    static math::vec2 At(std::int32_t place) { return math::vec2(30, 10 + 40.0f * place + 20); }
    static std::vector<std::int32_t> Selected(const ScrollList& list) {
        std::vector<std::int32_t> selected;
        for (std::int32_t i = 0; i < list.GetCount(); ++i) {
            // The bit is tested rather than the whole value, since an item can carry other flags,
            // such as hover, at the same time.
            if (list.GetItems()[i].Flags & gui::ScrollItemSelected) selected.push_back(i);
        }
        return selected;
    }
};

TEST_F(ScrollListTest, OnlyWholeItemsAreLaidOutDrawnAndHit) {
    ScrollList list;
    Make(list, gui::ScrollListVertical, 4);
    // The end is exclusive: items 0 and 1 fill 0 to 80, and item 2 would reach 120 in a list 100
    // high. It still gets its place, Y = 80, but is neither drawn nor hit.
    EXPECT_EQ(list.GetEndVisible(), 2);
    EXPECT_EQ(list.GetItems()[2].Y, 80.0f);
    EXPECT_EQ(list.ItemAtPoint(math::vec2(20, 90)), -1);
    // The far edge counts as part of an item, so y = 40, shared by items 0 and 1, goes to the
    // earlier one.
    EXPECT_EQ(list.ItemAtPoint(math::vec2(40, 40)), 0);
    EXPECT_EQ(list.ItemAtPoint(math::vec2(40, 41)), 1);
    list.Draw(0.0f);
    const auto quads = gui_test::FlushQuads(*renderer_);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1].Rect, Rect(10, 50, 50, 90));

    // Horizontal from the second item.
    ScrollList row;
    Make(row, 0, 4);
    row.SetFirst(1);
    row.Refresh();
    // Places count from the first shown item: item 1 is at 0, item 2 at 40, and item 3 would end
    // at 120, past the width of 100.
    EXPECT_EQ(row.GetEndVisible(), 3);
    EXPECT_EQ(row.GetItems()[2].X, 40.0f);
    EXPECT_EQ(row.ItemAtPoint(math::vec2(20, 20)), 1);
}

TEST_F(ScrollListTest, SingleSelectionFollowsTheClicksAndAClickOutsideStillNotifies) {
    ScrollList list;
    Make(list, gui::ScrollListVertical, 2);
    driver_.MoveMouse(At(1));
    driver_.LeftDown(At(1));
    EXPECT_EQ(Selected(list), std::vector<std::int32_t>{1});
    driver_.LeftDown(At(0));
    EXPECT_EQ(Selected(list), std::vector<std::int32_t>{0});
    driver_.MoveMouse(math::vec2(100, 100));
    // This is 90, 90 within the list, past both items. The click clears the selection and the
    // anchor and still sends code 5.
    driver_.LeftDown(math::vec2(100, 100));
    EXPECT_TRUE(Selected(list).empty());
    EXPECT_EQ(list.GetAnchor(), -1);
    EXPECT_EQ(parent_.Codes(), (Codes{5, 5, 5}));
    driver_.DoubleClick(At(1));
    EXPECT_EQ(list.GetAnchor(), 1);
    EXPECT_EQ(parent_.Codes().back(), 6);
}

TEST_F(ScrollListTest, MultipleSelectionWithControlAndShiftLeavesDisabledItemsAlone) {
    ScrollList list;
    // Without the vertical style the items run in a row: five of 40 pixels fill 200 of the 240,
    // leaving a strip on the right that belongs to the list but to no item.
    ASSERT_TRUE(list.Create(kVisibleChild | gui::ScrollListMultiSelect, Rect(10, 10, 250, 50),
                            &parent_, 8));
    list.GetImages().push_back(
        gui::StateImage(gui_test::MakeSizedTexture(200, 40), Rect(0, 0, 200, 40)));
    for (int i = 0; i < 5; ++i)
        list.GetItems().push_back(gui::ScrollItem{0, L"", 0});
    list.GetItems()[2].Flags = gui::ScrollItemDisabled;
    list.Refresh();
    const auto at = [](int place) { return math::vec2(10 + 40.0f * place + 20, 30); };
    // A shift-click without anchor is a plain click.
    driver_.MoveMouse(at(1));
    driver_.LeftDown(at(1), gui::ModShift);
    EXPECT_EQ(Selected(list), std::vector<std::int32_t>{1});
    // The anchor is item 1, so the range is 1 to 4, and the disabled item 2 inside it is passed
    // over with its flags unchanged.
    driver_.LeftDown(at(4), gui::ModShift);
    EXPECT_EQ(Selected(list), (std::vector<std::int32_t>{1, 3, 4}));
    EXPECT_EQ(list.GetItems()[2].Flags, gui::ScrollItemDisabled);
    // A control-click toggles just the item hit: 3 was selected and drops out, the others stay.
    driver_.LeftDown(at(3), gui::ModControl);
    EXPECT_EQ(Selected(list), (std::vector<std::int32_t>{1, 4}));
    driver_.LeftDown(at(0));
    EXPECT_EQ(Selected(list), std::vector<std::int32_t>{0});
    // Shift outside every item with an anchor: all cleared, no anchor.
    driver_.LeftDown(math::vec2(245, 30), gui::ModShift);
    EXPECT_TRUE(Selected(list).empty());
    EXPECT_EQ(list.GetAnchor(), -1);
}

TEST_F(ScrollListTest, HoverLookOnlyWithTracking) {
    for (const bool tracking : {false, true}) {
        SCOPED_TRACE(tracking);
        ScrollList list;
        Make(list, gui::ScrollListVertical | (tracking ? std::uint32_t{gui::ScrollListHover} : 0u),
             2);
        list.SetColor(1, math::color4(1, 0, 0, 1));
        list.GetItems()[0].Text = L"t";
        driver_.MoveMouse(At(0));
        EXPECT_EQ(list.GetItems()[0].Flags, tracking ? gui::ScrollItemHovered : 0u);
        list.Draw(0.0f);
        auto& texts = gui_test::QueuedTexts(*renderer_);
        ASSERT_EQ(texts.size(), 1u);
        // With tracking the hovered item takes colour 1, whose red packs to 0xffff0000 with alpha
        // in the top byte; without tracking the text keeps the unset colour.
        EXPECT_EQ(texts.front().Color, tracking ? 0xffff0000u : 0u);
        EXPECT_FLOAT_EQ(texts.front().Position.x, 11.0f);
        // texts refers to the renderer's own queue. Left filled, it would make the next pass find
        // two texts instead of one.
        texts.clear();
        gui_test::FlushQuads(*renderer_);
        driver_.MoveMouse(At(1));
        EXPECT_EQ(list.GetItems()[0].Flags, 0u);
        // Leaving the list altogether must clear the hover too, not just moving on to another
        // item.
        driver_.MoveMouse(math::vec2(300, 300));
        EXPECT_EQ(list.GetItems()[1].Flags, 0u);
    }
}

} // namespace
