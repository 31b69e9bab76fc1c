/*
 * Tests a list box from item measuring and sorting to selection, scrolling and drawing, mostly
 * through simulated input. The fixture creates the list and both of its scroll bars, then places
 * the bars in the border and adds items, so that the client area stays 100 pixels square. With
 * items 20 pixels high, five are visible, and scroll positions in pixels are 20 times the first
 * shown index. Notification 14 tells of a changed selection, 16 of a release on an item and 18 of
 * a double click. Further tests compare two ways of filling a list, replace measuring and drawing
 * by overrides, and follow the selection as items are added and removed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/GUI/ControlInput.h"
#include "Common/GUI/ListBox.h"
#include "Common/GUI/Support/ControlFixture.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::ListBox;
using gui::Rect;
using gui_test::DrawnQuad;
using gui_test::kVisibleChild;
using Codes = std::vector<std::int32_t>;

constexpr std::int32_t kListHome = 199, kListUp = 200, kListEnd = 207, kListDown = 208;

// A list box at (10, 10) whose client area is 100 x 100 (its bars, 16 pixels thick, sit in the
// border right of and below it), built as its resource builds it. With the 8 x 16 font and the
// default interval every item is 20 pixels high and 100 wide: five fit.
class ListBoxTest : public gui_test::ControlTest {
protected:
    void Make(ListBox& list, std::uint32_t style, std::int32_t count = 0) {
        // Set before the window is created, so that the outer 116 x 116 leaves a client area of
        // 100 x 100 from the start.
        list.SetBorder(Rect(0, 0, 16, 16));
        ASSERT_TRUE(list.Create(kVisibleChild | style, Rect(10, 10, 126, 126), &parent_, 5));
        for (gui::ScrollBar* bar : {&list.GetVScroll(), &list.GetHScroll()}) {
            // Both bars go through the same steps, so the address tells which one is being built.
            const bool horizontal = bar == &list.GetHScroll();
            bar->SetTexture(gui_test::MakeSizedTexture(64, 64));
            ASSERT_TRUE(bar->Create(kVisibleChild | (horizontal ? gui::kScrollBarHorizontal : 0),
                                    horizontal ? Rect(0, 0, 100, 16) : Rect(0, 0, 16, 100), &list,
                                    0));
            bar->SetTextures(Rect(0, 0, 40, 4), Rect(0, 0, 16, 10), Rect(20, 0, 40, 20));
            bar->Layout();
        }
        // Comes after both bars have been created and laid out, and moves them from their place at
        // the client origin into the border.
        list.PositionBars();
        for (std::int32_t i = 0; i < count; ++i)
            list.AddItem(L"item" + std::to_wstring(i), -1);
    }
    // The middle of the item shown in that row.
    static math::vec2 Row(std::int32_t row) { return math::vec2(50, 10 + 20.0f * row + 10); }
    // Collects the indices in rising order, whatever the order of selecting.
    static std::vector<std::int32_t> Selected(const ListBox& list) {
        std::vector<std::int32_t> selected;
        for (std::int32_t i = 0; i < list.GetCount(); ++i) {
            if (list.IsSelected(i)) selected.push_back(i);
        }
        return selected;
    }
    static std::vector<std::wstring> Texts(const ListBox& list) {
        std::vector<std::wstring> texts;
        for (const gui::ListItem& item : list.GetItems())
            texts.push_back(item.Text);
        return texts;
    }
};

TEST_F(ListBoxTest, ItemsTakeTheTallestHeightUnlessVariable) {
    const render::TexturePtr texture = gui_test::MakeSizedTexture(100, 40);
    for (const bool variable : {false, true}) {
        SCOPED_TRACE(variable);
        ListBox list;
        Make(list, variable ? std::uint32_t{gui::ListVariableHeight} : 0u);
        list.AddItem(L"short", -1);
        // An image 20 pixels high (text 16): the item is 20 + 2 x 2 high, its text centred.
        list.AddItemWithImage(L"tall", gui::StateImage(texture, Rect(0, 0, 50, 20)));
        const std::vector<gui::ListItem>& items = list.GetItems();
        EXPECT_EQ(items[1].Height, 24.0f);
        // The text is 16 high beside an image of 20, so it starts (20 - 16) / 2 = 2 lower. The
        // interval around the item is not part of this offset.
        EXPECT_EQ(items[1].TextY, 2.0f);
        // Without the variable style the short item grows with the tall one, so the content is 2 x
        // 24 = 48 high instead of 20 + 24 = 44.
        EXPECT_EQ(items[0].Height, variable ? 20.0f : 24.0f);
        EXPECT_EQ(list.GetContentSize().y, variable ? 44.0f : 48.0f);
        // The text column starts after the widest image.
        EXPECT_EQ(items[0].TextX, 12.0f);
        EXPECT_EQ(items[0].Width, 100.0f);
    }
}

TEST_F(ListBoxTest, AutoWidthItemsAreAsWideAsTheirTextAndTheListFollowsItsContent) {
    ListBox list;
    // Given before the list is filled, so the limit already applies to the first item.
    list.SetMaxSize(math::vec2(50, 70));
    Make(list, gui::ListAutoWidth | gui::ListAutoHeight);
    list.AddItem(L"abcdefghijklmnop", -1); // 128 pixels
    EXPECT_EQ(list.GetItems()[0].Width, 2 + 128 + 2);
    // The outer width is the border's 16 plus the item's 132. The maximum width of 50 does not
    // hold it back here.
    EXPECT_EQ(list.GetRect().Width(), 16 + 132);
    EXPECT_EQ(list.GetRect().Height(), 16 + 20);
    for (int i = 0; i < 5; ++i)
        list.AddItem(L"x", -1);
    // Six items need 120 pixels, but the height stops at the maximum of 70 plus the border's 16.
    EXPECT_EQ(list.GetRect().Height(), 16 + 70);
    // The list grows to the right; its left edge stays in place.
    EXPECT_EQ(list.GetRect().Left, 10.0f);
}

TEST_F(ListBoxTest, SortedListsInsertBeforeTheFirstGreaterTextWhateverThePosition) {
    ListBox list;
    Make(list, gui::ListSort);
    // Position 0 is asked for each time, yet the sort order decides, giving a, c, c, m, x.
    for (const wchar_t* text : {L"m", L"c", L"x", L"c", L"a"})
        list.InsertItem(0, text, -1);
    list.SetItemData(1, 7);
    // Two equal texts stand at 1 and 2, and "m" at 3 is the first greater one, so the new "c" goes
    // to 3. The data values set around this call mark which "c" is which.
    EXPECT_EQ(list.InsertItem(0, L"c", -1), 3);
    list.SetItemData(3, 9);
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"a", L"c", L"c", L"c", L"m", L"x"}));
    // The equal text went after the existing ones.
    EXPECT_EQ(list.GetItems()[1].Data, 7);
    EXPECT_EQ(list.GetItems()[3].Data, 9);

    ListBox plain;
    Make(plain, 0);
    plain.AddItem(L"b", -1);
    plain.InsertItem(0, L"a", -1);
    // Positions past the end and negative ones both append, so "c" and then "d" end up last.
    plain.InsertItem(5, L"c", -1);
    plain.InsertItem(-3, L"d", -1);
    EXPECT_EQ(Texts(plain), (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
}

TEST_F(ListBoxTest, AddingManyAtOnceGivesTheListOfSingleAdditions) {
    const std::vector<std::wstring> texts = {L"d", L"a", L"ccc ccc ccc ccc", L"b", L"a"};
    for (const std::uint32_t style : {0u, gui::ListSort | gui::ListWrapText}) {
        SCOPED_TRACE(style);
        ListBox one, many;
        Make(one, style);
        Make(many, style);
        for (const std::wstring& text : texts)
            one.AddItem(text, -1);
        one.SetCurSel(1);
        // Leaves the list with a past: an item is added, selected and removed again before the
        // bulk addition, and nothing of it may show in the result.
        many.AddItem(L"z", -1);
        many.SetCurSel(0);
        many.RemoveItem(L"z");
        many.AddItems(texts);
        many.SetCurSel(1);
        EXPECT_EQ(Texts(many), Texts(one));
        EXPECT_EQ(many.GetContentSize().y, one.GetContentSize().y);
        EXPECT_EQ(many.GetItems()[2].DisplayText, one.GetItems()[2].DisplayText);
        // The visible end and the bar's maximum are compared too, because adding in bulk must
        // leave the scroll state that single additions leave.
        EXPECT_EQ(many.GetEndVisible(), one.GetEndVisible());
        EXPECT_EQ(many.GetVScroll().GetMax(), one.GetVScroll().GetMax());
    }
}

TEST_F(ListBoxTest, MouseSelectionNotifiesOnReleaseAndDoubleClickNamesTheItem) {
    ListBox list;
    Make(list, 0, 3);
    driver_.MoveMouse(Row(1));
    driver_.LeftDown(Row(1));
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(gui::WindowManager::Instance().GetCapture(), &list);
    EXPECT_EQ(gui::WindowManager::Instance().GetFocus(), &list);
    // While the button is down the selection follows the mouse without notifying. The parent hears
    // of it once, on release.
    driver_.MoveMouse(Row(2));
    EXPECT_EQ(list.GetCurSel(), 2);
    driver_.LeftUp(Row(2));
    EXPECT_EQ(parent_.Codes(), (Codes{14, 16}));
    EXPECT_EQ(Selected(list), std::vector<std::int32_t>{2});

    // Same item again: no 14. Below the items: no item, nothing.
    parent_.Notices.clear();
    driver_.LeftDown(Row(2));
    driver_.LeftUp(Row(2));
    driver_.LeftDown(Row(4));
    driver_.LeftUp(Row(4));
    EXPECT_EQ(parent_.Codes(), (Codes{16}));

    parent_.Notices.clear();
    driver_.DoubleClick(Row(0));
    // This double click lies below the third and last item, so it adds no second 18.
    driver_.DoubleClick(Row(4));
    ASSERT_EQ(parent_.Codes(), (Codes{18}));
    // The notice names the item through its data, and the cast checks the data's type before the
    // index is read.
    const auto* data = dynamic_cast<const ListBox::ListBoxData*>(parent_.Notices[0].Data.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Index, 0);
}

TEST_F(ListBoxTest, MultipleSelectionByShiftRangeAndControlToggle) {
    ListBox list;
    Make(list, gui::ListMultiSelect, 5);
    driver_.MoveMouse(Row(1));
    // A plain click selects one item and sets the anchor from which the next Shift range is
    // measured.
    driver_.LeftDown(Row(1));
    driver_.LeftUp(Row(1));
    driver_.LeftDown(Row(3), gui::ModShift);
    driver_.LeftUp(Row(3));
    EXPECT_EQ(Selected(list), (std::vector<std::int32_t>{1, 2, 3}));
    // Control toggles one item and moves the anchor to it.
    driver_.LeftDown(Row(2), gui::ModControl);
    driver_.LeftUp(Row(2));
    EXPECT_EQ(Selected(list), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(list.GetAnchor(), 2);
    driver_.LeftDown(Row(4), gui::ModShift);
    driver_.LeftUp(Row(4));
    // The range runs from the new anchor 2 to 4 and replaces the old selection, so item 1 is
    // dropped.
    EXPECT_EQ(Selected(list), (std::vector<std::int32_t>{2, 3, 4}));
    // Shift+Down extends from the anchor; a plain key selects one.
    driver_.KeyDown(kListUp, gui::ModShift);
    driver_.KeyUp(kListUp);
    // The current item moves from 4 up to 3 while the anchor stays at 2.
    EXPECT_EQ(Selected(list), (std::vector<std::int32_t>{2, 3}));
    // Without Shift the current item moves on from 3 to 4, and the range shrinks to that item.
    driver_.KeyDown(kListDown);
    driver_.KeyUp(kListDown);
    EXPECT_EQ(Selected(list), (std::vector<std::int32_t>{4}));
}

TEST_F(ListBoxTest, HeldKeyMovesAtOnceAfterThreeIntervalsThenEveryInterval) {
    ListBox list;
    Make(list, 0, 8);
    list.Activate();
    driver_.KeyDown(kListDown);
    // Nothing was current before, so the first Down lands on item 0.
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(parent_.Codes(), (Codes{14}));
    // Just short of three intervals of 0.2 seconds; the next step brings the total to 0.601.
    driver_.AdvanceTimers(0.599f);
    EXPECT_EQ(list.GetCurSel(), 0);
    driver_.AdvanceTimers(0.002f);
    EXPECT_EQ(list.GetCurSel(), 1);
    for (std::int32_t expected = 2; expected <= 5; ++expected) {
        driver_.AdvanceTimers(0.201f);
        EXPECT_EQ(list.GetCurSel(), expected);
    }
    // The sixth item is below the five that fit: the list scrolled by one.
    EXPECT_EQ(list.GetFirst(), 1);
    // One item scrolled is 20 pixels on the bar.
    EXPECT_EQ(list.GetVScroll().GetPos(), 20);
    driver_.KeyUp(kListDown);
    // No timer is left to run once the key is up, so even a whole second changes nothing.
    EXPECT_EQ(Advance(1.0f), 0);
    EXPECT_EQ(list.GetCurSel(), 5);
    EXPECT_EQ(parent_.Codes(), Codes(6, 14));

    driver_.KeyDown(kListEnd);
    driver_.KeyUp(kListEnd);
    EXPECT_EQ(list.GetCurSel(), 7);
    // Item 7 becomes the last of five rows, which makes 7 - 4 = 3 the first.
    EXPECT_EQ(list.GetFirst(), 3);
    // Down on the last item changes nothing and sends nothing. The total therefore rises from six
    // notices to eight, by End and Home alone.
    driver_.KeyDown(kListDown);
    driver_.KeyUp(kListDown);
    driver_.KeyDown(kListHome);
    driver_.KeyUp(kListHome);
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(list.GetFirst(), 0);
    EXPECT_EQ(list.GetVScroll().GetPos(), 0);
    EXPECT_EQ(parent_.Codes(), Codes(8, 14));
    EXPECT_TRUE(list.GetTimers().empty());
}

TEST_F(ListBoxTest, ListsThatFitDoNotScroll) {
    ListBox list;
    Make(list, 0, 5);
    // With -1 the call answers with the furthest first index. Five items fit, so that is 0, while
    // eight items give 8 - 5 = 3.
    EXPECT_EQ(list.FirstIndexToShow(-1), 0);
    list.Activate();
    driver_.KeyDown(kListEnd);
    driver_.Wheel(Row(0), -120);
    EXPECT_EQ(list.GetFirst(), 0);
    EXPECT_EQ(list.GetCurSel(), 4);
    EXPECT_EQ(list.GetEndVisible(), 5);
}

TEST_F(ListBoxTest, WheelScrollsOneItemInTheDeltasDirection) {
    ListBox list;
    Make(list, 0, 8);
    EXPECT_EQ(list.FirstIndexToShow(-1), 3);
    driver_.Wheel(Row(0), -120);
    EXPECT_EQ(list.GetFirst(), 1);
    // Five more steps from 1 would reach 6, but scrolling stops at 3, where the last item fills
    // the bottom row.
    for (int i = 0; i < 5; ++i)
        driver_.Wheel(Row(0), -120);
    EXPECT_EQ(list.GetFirst(), 3);
    EXPECT_EQ(list.GetVScroll().GetPos(), 60);
    driver_.Wheel(Row(0), 120);
    EXPECT_EQ(list.GetFirst(), 2);
    // The end index is exclusive: items 2 to 6 are shown.
    EXPECT_EQ(list.GetEndVisible(), 7);
    // Row 0 now shows item 2.
    driver_.DoubleClick(Row(0));
    ASSERT_EQ(parent_.Notices.size(), 1u);
    EXPECT_EQ(dynamic_cast<const ListBox::ListBoxData*>(parent_.Notices[0].Data.get())->Index, 2);
}

TEST_F(ListBoxTest, DraggingBelowTheListScrollsOneItemPerMove) {
    ListBox list;
    Make(list, 0, 8);
    driver_.MoveMouse(Row(2));
    driver_.LeftDown(Row(2));
    // The whole list ends at y = 126, so this point is below its border as well.
    const math::vec2 below(50, 130);
    std::vector<std::int32_t> firsts;
    for (int i = 0; i < 4; ++i) {
        // The same point each time: every move message scrolls by one, even when the mouse has not
        // gone anywhere, until the last possible first item.
        driver_.MoveMouse(below);
        firsts.push_back(list.GetFirst());
    }
    EXPECT_EQ(firsts, (std::vector<std::int32_t>{1, 2, 3, 3}));
    // Above the list scrolls back.
    driver_.MoveMouse(math::vec2(50, 5));
    // One move above the list goes back by one, from 3 to 2.
    EXPECT_EQ(list.GetFirst(), 2);
    // While selecting, x does not matter: row 1 shows item 3.
    driver_.MoveMouse(math::vec2(500, Row(1).y));
    EXPECT_EQ(list.GetCurSel(), 3);
    driver_.LeftUp(Row(1));
    // Many moves changed the selection, but the release sends a single 14 and a single 16.
    EXPECT_EQ(parent_.Codes(), (Codes{14, 16}));
}

TEST_F(ListBoxTest, ScrollBarsShownDisabledOrHiddenByStyle) {
    struct Case {
        std::uint32_t style;
        std::int32_t items;
        bool vVisible, vEnabled, hVisible;
    };
    const Case cases[] = {
        {gui::ListAutoHideScrolls, 5, false, false, false},
        {gui::ListAutoHideScrolls, 6, true, true, false},
        {0, 2, true, false, true},
        {0, 6, true, true, true},
        {gui::ListNoVScroll | gui::ListNoHScroll, 6, false, true, false},
    };
    // Five items fit exactly and need no vertical bar, while the sixth does. By default a bar
    // without use stays visible but disabled, the auto-hide style hides it, and the no-scroll
    // styles hide it even when there is something to scroll.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.items);
        ListBox list;
        Make(list, c.style, c.items);
        EXPECT_EQ(list.GetVScroll().IsVisible(), c.vVisible);
        // The enabled state is compared just for a visible bar, so the table's value for a hidden
        // one has no effect.
        if (c.vVisible) { EXPECT_EQ(!list.GetVScroll().IsDisabled(), c.vEnabled); }
        EXPECT_EQ(list.GetHScroll().IsVisible(), c.hVisible);
        // Six items are 120 pixels high in a client area of 100, which leaves 20 to scroll.
        if (c.items == 6 && c.vVisible) { EXPECT_EQ(list.GetVScroll().GetMax(), 20); }
    }
}

TEST_F(ListBoxTest, ScrollBarDrivesTheFirstItem) {
    ListBox list;
    Make(list, 0, 8);
    gui::ScrollBar& bar = list.GetVScroll();
    EXPECT_EQ(bar.GetScreenRect(), Rect(110, 10, 126, 110));
    // The bar's down button: one item.
    const math::vec2 down(118, 100);
    driver_.MoveMouse(down);
    driver_.LeftDown(down);
    driver_.LeftUp(down);
    EXPECT_EQ(list.GetFirst(), 1);
    EXPECT_EQ(bar.GetPos(), 20);
    // Dragged: the first item follows the bar's pixel position.
    bar.SetRawPos(45);
    list.OnScroll(gui::Message{gui::MsgNotify, 10, 0, new gui::ScrollBar::ScrollData(4)});
    EXPECT_EQ(list.GetFirst(), 3);
    EXPECT_EQ(bar.GetPos(), 45);
    // A scroll notice without data ends the free position: the bar snaps to the first item's
    // offset, 3 x 20 = 60.
    list.OnScroll(gui::Message{gui::MsgNotify, 10, 0, nullptr});
    EXPECT_EQ(bar.GetPos(), 60);
}

TEST_F(ListBoxTest, TextLookupsAndRemovalKeepTheSelectionOnItsItem) {
    ListBox list;
    Make(list, 0);
    for (const wchar_t* text : {L"Alpha", L"Beta", L"Gamma", L"Delta"})
        list.AddItem(text, -1);
    // Selecting by text ignores case, while Contains and RemoveItem compare exactly.
    EXPECT_EQ(list.SelectByText(L"gAMMA"), 2);
    EXPECT_EQ(list.GetSelectedText(), L"Gamma");
    EXPECT_FALSE(list.Contains(L"gAMMA"));
    EXPECT_TRUE(list.Contains(L"Gamma"));
    // A text that is not found gives -1 and leaves the current item as it was.
    EXPECT_EQ(list.SelectByText(L"Epsilon"), -1);
    EXPECT_EQ(list.GetCurSel(), 2);

    // Differs from the item in case, so nothing is removed and the count stays at four.
    list.RemoveItem(L"alpha");
    EXPECT_EQ(list.GetCount(), 4);
    list.RemoveItem(L"Alpha");
    // An item in front was removed, so the index drops from 2 to 1 and still means "Gamma".
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.GetSelectedText(), L"Gamma");
    list.RemoveItem(L"Gamma");
    // Removing the current item leaves none current; the selection does not pass to a neighbour.
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(list.GetSelectedText(), L"");

    // Out-of-range indices change nothing.
    list.SetCurSel(1);
    list.SetCurSel(-5);
    list.SetCurSel(2);
    EXPECT_EQ(list.GetCurSel(), 1);
    list.SetItemData(-1, 3);
    list.SetItemData(2, 3);
    EXPECT_FALSE(list.IsSelected(2));
    EXPECT_FALSE(list.IsSelected(-1));
    // Unlike other indices outside the range, -1 is accepted and clears the selection.
    list.SetCurSel(-1);
    EXPECT_TRUE(Selected(list).empty());

    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCurSel(), -1);
}

TEST_F(ListBoxTest, DrawFillsAndFramesTheCurrentItemAndClipsTheTexts) {
    ListBox list;
    Make(list, 0, 7);
    list.SetCurSel(1);
    gui::WindowManager& manager = gui::WindowManager::Instance();
    // Turns the list's whole-numbered depth steps into the renderer's depth range; the fill's
    // depth below is its step times this factor.
    const float scale = 0.1f / static_cast<float>(manager.GetZCount());
    list.Draw(scale);
    const std::vector<DrawnQuad> quads = gui_test::FlushQuads(*renderer_);
    const std::vector<DrawnQuad> fills = gui_test::OfType(quads, DrawnQuad::Fill);
    const std::vector<DrawnQuad> frames = gui_test::OfType(quads, DrawnQuad::Frame);
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(frames.size(), 1u);
    // Item 1 starts one row below the client top, at 10 + 20 = 30, and spans the full client
    // width.
    EXPECT_EQ(fills[0].Rect, Rect(10, 30, 110, 50));
    EXPECT_EQ(fills[0].Color, 0xff000099u);
    EXPECT_EQ(frames[0].Color, 0xffffff00u);
    EXPECT_FLOAT_EQ(fills[0].Depth, static_cast<float>(list.GetDepthHighlight()) * scale);
    EXPECT_EQ(list.GetDepthHighlight(), list.GetDepthText() + 1);
    // Five whole items and none partly: five texts, the selected one in its own colour.
    auto& texts = gui_test::QueuedTexts(*renderer_);
    ASSERT_EQ(texts.size(), 5u);
    auto second = std::next(texts.begin());
    EXPECT_EQ(second->Text, L"item1");
    EXPECT_EQ(second->Color, 0xffffffffu);
    EXPECT_EQ(texts.front().Color, 0xff000000u);
    // The text starts 2 pixels inside the item on both axes: 10 + 2 = 12 and 30 + 2 = 32.
    EXPECT_FLOAT_EQ(second->Position.x, 12.0f);
    EXPECT_FLOAT_EQ(second->Position.y, 32.0f);
    // The clip ends with the client area at 110, not with the item's own bottom at 50.
    EXPECT_EQ(second->Clip.Bottom, 110);
}

// A list that measures its items itself (index i is 10 + i pixels high) and notes what it is
// asked to draw.
class OwnerList : public ListBox {
public:
    void MeasureItemHook(math::vec2& size, std::int32_t index, float clientWidth, std::int32_t,
                         std::int32_t, bool selected, bool focused) override {
        // A different height for each index makes a wrong index or a wrong sum show up in the
        // expected values.
        size = math::vec2(clientWidth / 2, 10.0f + static_cast<float>(index));
        // Notes just the measurements made for the current item, so the list stays empty until
        // something is selected.
        if (focused) FocusedMeasures.push_back(index);
        (void)selected;
    }
    void DrawItemHook(std::int32_t index, float, const Rect& itemRect, const Rect&, bool selected,
                      bool focused) override {
        Drawn.push_back({index, itemRect.Top, selected, focused});
    }
    struct Call {
        std::int32_t index;
        float top;
        bool selected, focused;
        // Lets a whole call be compared at once. The tops are sums of small whole numbers, which
        // floats hold exactly.
        bool operator==(const Call& o) const {
            return index == o.index && top == o.top && selected == o.selected &&
                   focused == o.focused;
        }
    };
    std::vector<std::int32_t> FocusedMeasures;
    std::vector<Call> Drawn;
};

TEST_F(ListBoxTest, OwnerMeasuredListsTakeTheHookSizesAndDrawThroughTheHook) {
    OwnerList list;
    Make(list, gui::ListOwnerDraw | gui::ListVariableHeight, 12);
    EXPECT_EQ(list.GetItems()[3].Height, 13.0f);
    EXPECT_EQ(list.GetItems()[3].Width, 50.0f);
    // Twelve items of 10 pixels plus 0 + 1 + ... + 11 = 66.
    EXPECT_EQ(list.GetContentSize().y, 12 * 10 + 66);
    // 10 + 11 + ... + 17 = 108 > 100: seven whole items and the eighth in part.
    EXPECT_EQ(list.GetEndVisible(), 8);
    // Selecting re-measures, telling the hook which item is current.
    list.SetCurSel(2);
    EXPECT_EQ(list.FocusedMeasures, std::vector<std::int32_t>{2});
    list.Draw(0.0f);
    // The eighth item, visible in part, is drawn as well.
    ASSERT_EQ(list.Drawn.size(), 8u);
    // Item 2 starts below heights of 10 and 11, and item 3 below 10, 11 and 12, each counted from
    // the client top at 10.
    EXPECT_EQ(list.Drawn[2], (OwnerList::Call{2, 10 + 21, true, true}));
    EXPECT_EQ(list.Drawn[3], (OwnerList::Call{3, 10 + 33, false, false}));
    // Nothing of the list's own drawing.
    EXPECT_TRUE(gui_test::QueuedTexts(*renderer_).empty());
}

TEST_F(ListBoxTest, ACopyTakesBarsColoursAndAMaximumSizeButNoItems) {
    ListBox source;
    Make(source, 0, 3);
    source.SetColors(math::color4(1, 0, 0, 1), math::color4(0, 1, 0, 1), math::color4(0, 0, 1, 1),
                     math::color4(1, 1, 0, 1));
    // Kept for a comparison of addresses after the copy, to show that the source's bar did not end
    // up among the copy's children.
    gui::ScrollBar* sourceBar = &source.GetVScroll();
    ListBox copy;
    copy.CopyProperties(&source);
    parent_.ReplaceChildWindow(&source, &copy);
    source.SetHandle(0);
    EXPECT_EQ(copy.GetCount(), 0);
    // No maximum was set on the source; the copy's is the size of the client area.
    EXPECT_EQ(copy.GetMaxSize().x, 100.0f);
    EXPECT_EQ(copy.GetMaxSize().y, 100.0f);
    EXPECT_EQ(copy.GetSelectionColor(), math::color4(0, 1, 0, 1));
    // The copy's own bars replace the source's among its children.
    const auto& children = copy.GetChildren();
    EXPECT_NE(std::find(children.begin(), children.end(), &copy.GetVScroll()), children.end());
    EXPECT_EQ(std::find(children.begin(), children.end(), sourceBar), children.end());
    EXPECT_EQ(copy.GetVScroll().GetScreenRect(), Rect(110, 10, 126, 110));
    // Its bars steer it: items added later scroll by the copied bar.
    for (int i = 0; i < 8; ++i)
        copy.AddItem(L"x", -1);
    const math::vec2 down(118, 100);
    driver_.MoveMouse(down);
    // Presses the copied bar near its lower end. With eight items there is something to scroll,
    // and the list itself must respond, not just the bar.
    driver_.LeftDown(down);
    driver_.LeftUp(down);
    EXPECT_EQ(copy.GetFirst(), 1);
}

} // namespace

namespace {

// Items added one by one (with images, some naming images added only later, and a font
// changed half-way) measure as measuring the whole list after each addition measures them.
TEST_F(ListBoxTest, ItemsAddedOneByOneMeasureAsTheWholeListDoes) {
    const render::TexturePtr texture = gui_test::MakeSizedTexture(100, 40);
    // Compares what measuring produces as well as the text and image. The floats are compared
    // exactly, since both ways must give the very same numbers.
    const auto same = [](const gui::ListItem& a, const gui::ListItem& b) {
        return a.Text == b.Text && a.DisplayText == b.DisplayText && a.Image == b.Image &&
               a.Width == b.Width && a.Height == b.Height && a.TextX == b.TextX &&
               a.TextY == b.TextY && a.ImageX == b.ImageX && a.ImageY == b.ImageY;
    };
    for (const std::uint32_t style :
         {0u, std::uint32_t{gui::ListVariableHeight}, std::uint32_t{gui::ListAutoWidth},
          gui::ListSort | gui::ListVariableHeight, gui::ListWrapText | gui::ListVariableHeight}) {
        SCOPED_TRACE(style);
        // The round before left the taller font behind, so each style starts again from the fixed
        // one.
        gui_test::InstallFixedFont(*renderer_);
        ListBox added;
        ListBox whole;
        Make(added, style);
        Make(whole, style);
        for (std::int32_t i = 0; i < 24; ++i) {
            // The lengths jump between 1 and 23 characters, so new items are sometimes the widest
            // so far and sometimes not.
            const std::wstring text(static_cast<std::size_t>(1 + (i * 7) % 23), L'a' + i % 26);
            // By now half of the items have been measured with the old font, so adding another
            // must also bring those up to date.
            if (i == 12) {
                // A taller, wider font under the same name.
                render::FontResource font = render::FontResource::MakeEmpty();
                font.Glyphs = {math::vec4(0, 0, 10, 30)};
                font.Tables.resize(1);
                font.SizeFactor = 1.0f;
                // The old entry has to go first, because emplace does not replace an entry that is
                // already there.
                renderer_->GetFontTable().GetEntries().erase(L"Default");
                renderer_->GetFontTable().GetEntries().emplace(L"Default", render::FontEntry(font));
            }
            for (ListBox* list : {&added, &whole}) {
                // Images grow from 12 x 6 at i = 3 to 92 x 46 at i = 23, so a later one can widen
                // the image column and raise the shared height.
                if (i % 5 == 3) {
                    list->AddItemWithImage(text,
                                           gui::StateImage(texture, Rect(0, 0, 4 * i, 2 * i)));
                } else {
                    // Items 0 .. 8 name images that come only later.
                    list->InsertItem(i % 3 == 0 ? 0 : -1, text, i < 9 ? 2 : -1);
                }
            }
            // Just one of the two lists is measured afresh; the other must have reached the same
            // result through its additions.
            whole.MeasureAll();
            ASSERT_EQ(added.GetCount(), whole.GetCount());
            for (std::int32_t k = 0; k < added.GetCount(); ++k)
                ASSERT_TRUE(same(added.GetItems()[k], whole.GetItems()[k])) << i << " " << k;
            ASSERT_EQ(added.GetContentSize().x, whole.GetContentSize().x) << i;
            ASSERT_EQ(added.GetContentSize().y, whole.GetContentSize().y) << i;
            // Each list holds i + 1 items here, so this is the last one, whose top depends on the
            // heights of those before it.
            ASSERT_EQ(added.GetItemRect(i).Top, whole.GetItemRect(i).Top) << i;
        }
    }
}

// The keys move the selection flag however long the list: it stays on the current item only,
// also after items came and went in front of it.
TEST_F(ListBoxTest, SingleSelectionKeepsOneFlagAsItemsComeAndGo) {
    ListBox list;
    Make(list, 0, 30);
    // Reads the flags themselves instead of asking IsSelected, so a flag left behind on a former
    // item would be seen.
    const auto flagged = [&list] {
        std::vector<std::int32_t> flags;
        for (std::int32_t i = 0; i < list.GetCount(); ++i)
            if (list.GetItems()[i].Flags & gui::kItemSelected) flags.push_back(i);
        return flags;
    };
    // Calls the navigation directly, so the list need not be active and no repeat is involved.
    const auto key = [&list](std::int32_t code) {
        list.KeyNavigate(gui::Message{gui::MsgKeyDown, 0, 0, new gui::DefKeyData(0, 0, code, 0)},
                         false);
    };
    key(kListEnd);
    EXPECT_EQ(flagged(), Codes({29}));
    list.InsertItem(0, L"first", -1);
    list.RemoveItem(L"item3");
    // One item came and one went, both in front of the current one, so the index goes from 29 to
    // 30 and back.
    EXPECT_EQ(flagged(), Codes({29}));
    list.SetCurSel(4);
    EXPECT_EQ(flagged(), Codes({4}));
    key(kListHome);
    EXPECT_EQ(flagged(), Codes({0}));
    list.RemoveItem(L"first"); // the current item: none is current now
    EXPECT_EQ(flagged(), Codes());
    // With nothing current, Down starts at the first item.
    key(kListDown);
    EXPECT_EQ(flagged(), Codes({0}));
    EXPECT_EQ(list.GetFirst(), 0);
    key(kListEnd);
    // Thirty items, one added and two removed, leave 29, so the last index is 28.
    EXPECT_EQ(flagged(), Codes({28}));
    EXPECT_EQ(list.GetFirst(), 24);
    // Item 28 is the fifth row when 24 is the first: 4 x 20 = 80, counted from the top of the
    // client area and not of the content.
    EXPECT_EQ(list.GetItemRect(28).Top, 80.0f);
}

} // namespace
