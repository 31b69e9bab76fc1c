/*
 * Drives a combo box with simulated mouse and keyboard input and checks its text, its list and the
 * notifications that reach the parent window. The shared helper creates the field first and then
 * its list and button as children, at pixel positions on which the expected values rest. A click
 * on the button opens the list, which holds the mouse capture until a pick or a second click on
 * the button closes it. A last case copies a finished combo box and repeats the opening and
 * picking with the list turned into a separate popup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/GUI/ComboBox.h"
#include "Common/GUI/Support/ControlFixture.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::ComboBox;
using gui::Rect;
using gui_test::kVisibleChild;
using Codes = std::vector<std::int32_t>;

constexpr std::int32_t kComboEnter = 28;

// A combo box 200 x 24 at (10, 10), id 3, built as its resource builds it: the list (id 6,
// client 100 pixels high) right below the field, the 16 x 16 button (id 4) at its right end.
class ComboBoxTest : public gui_test::ControlTest {
protected:
    // The combo box must exist before its parts, because both are created with it as their parent.
    // The list gets no visible bit, so it starts closed.
    void Make(ComboBox& combo, std::uint32_t style) {
        const render::TexturePtr texture = gui_test::MakeSizedTexture(64, 64);
        combo.SetTexture(texture);
        ASSERT_TRUE(combo.Create(kVisibleChild | style, Rect(10, 10, 210, 34), &parent_, 3));
        combo.SetColors(math::color4(1, 1, 1, 1), math::color4(0, 0, 0, 1),
                        math::color4(0, 0, 1, 1));
        gui::ComboListBox& list = combo.GetList();
        ASSERT_TRUE(list.Create(gui::StyleChild, Rect(0, 0, 200, 100), &combo, 6));
        gui::FixedButton& button = combo.GetButton();
        button.SetTexture(texture);
        ASSERT_TRUE(button.Create(kVisibleChild, Rect(0, 0, 16, 16), &combo, 4));
        button.SetStateCoords(Rect(0, 0, 40, 8));
        list.Move(0, 0, 24, 0x40);
        // Puts the 16 pixel button at the field's right end, 200 - 16 = 184, and centres it in the
        // height of 24: 12 - 8 = 4. On the screen that is (194, 14) to (210, 30).
        button.Move(0, 200 - 16, 12 - 8, 0x40);
    }
    void Click(const math::vec2& at) {
        driver_.MoveMouse(at);
        driver_.LeftDown(at);
        driver_.LeftUp(at);
    }
    // The notifications as (code, id).
    std::vector<std::pair<std::int32_t, std::int32_t>> Notices() const {
        std::vector<std::pair<std::int32_t, std::int32_t>> notices;
        for (const gui_test::Notice& n : parent_.Notices)
            notices.emplace_back(n.Code, n.Id);
        return notices;
    }

    // The button's centre: halfway between 194 and 210, and between 14 and 30.
    const math::vec2 button_{202, 22};
    // The middle of the list's rows (items 20 pixels high from y = 34).
    static math::vec2 Row(std::int32_t row) { return math::vec2(60, 34 + 20.0f * row + 10); }
};

using NoticeList = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST_F(ComboBoxTest, PartsArePlacedBelowAndAtTheRightEnd) {
    ComboBox combo;
    Make(combo, gui::ComboDropDown);
    EXPECT_EQ(combo.GetButton().GetScreenRect(), Rect(194, 14, 210, 30));
    EXPECT_EQ(combo.GetList().GetScreenRect(), Rect(10, 34, 210, 134));
    combo.PositionParts();
    // Screen coordinates for the list (meant for the popup), client ones for the button.
    EXPECT_EQ(combo.GetList().GetRect().Left, 10.0f - 2.0f);
    EXPECT_EQ(combo.GetList().GetRect().Top, 34.0f);
    EXPECT_EQ(combo.GetButton().GetRect(), Rect(184, 4, 200, 20));
}

TEST_F(ComboBoxTest, EnterAddsTheTextEvenTwiceEnablesTheButtonAndNotifiesSeven) {
    ComboBox combo;
    Make(combo, gui::ComboDropDown);
    // Disabled first, so that the check after Enter can tell that adding a text enabled it.
    combo.GetButton().Enable(false);
    combo.Activate();
    for (wchar_t c : std::wstring(L"ab"))
        driver_.Char(c);
    driver_.KeyDown(kComboEnter);
    driver_.KeyUp(kComboEnter);
    EXPECT_FALSE(combo.GetButton().IsDisabled());
    // The key went up in between, so this counts as a second press. The same text is added again,
    // which leaves two equal items.
    driver_.KeyDown(kComboEnter);
    EXPECT_EQ(combo.GetList().GetCount(), 2);
    EXPECT_EQ(combo.GetList().GetItems()[1].Text, L"ab");
    // One 8 for each typed character, then one 7 for each Enter.
    EXPECT_EQ(parent_.Codes(), (Codes{8, 8, 7, 7}));
}

TEST_F(ComboBoxTest, PickReplacesTheTextNotifiesEightOnceAndClosesTheList) {
    for (const std::uint32_t style : {gui::ComboDropDown, gui::ComboDropDownList}) {
        SCOPED_TRACE(style);
        // The parent belongs to the fixture and outlives the loop's combo box, so the first
        // style's notifications would otherwise be counted with the second's.
        parent_.Notices.clear();
        ComboBox combo;
        Make(combo, style);
        combo.GetList().AddItem(L"first", -1);
        combo.GetList().AddItem(L"a text longer than twenty characters", -1);
        Click(button_);
        EXPECT_TRUE(combo.GetList().IsVisible());
        EXPECT_EQ(gui::WindowManager::Instance().GetCapture(), &combo.GetList());
        EXPECT_TRUE(combo.GetButton().GetState() & gui::ButtonPressed);
        driver_.MoveMouse(Row(1));
        driver_.LeftDown(Row(1));
        driver_.LeftUp(Row(1));
        // The picked text is cut to the field's 20 characters, the last of them being the t of
        // "twenty".
        EXPECT_EQ(combo.GetText(), L"a text longer than t");
        EXPECT_FALSE(combo.GetList().IsVisible());
        EXPECT_FALSE(combo.GetButton().GetState() & gui::ButtonPressed);
        // The button's 2 and the list's 14 pass through to the parent; the combo's own is 8.
        EXPECT_EQ(Notices(), (NoticeList{{2, 4}, {14, 6}, {8, 3}}));
        // The one difference between the two styles: a drop-down list remembers the picked index,
        // while the editable kind goes back to no selection.
        EXPECT_EQ(combo.GetList().GetCurSel(), style == gui::ComboDropDownList ? 1 : -1);
        EXPECT_EQ(gui::WindowManager::Instance().GetCapture(), nullptr);
    }
}

TEST_F(ComboBoxTest, SecondButtonClickEndsHiddenAndUp) {
    ComboBox combo;
    Make(combo, gui::ComboDropDown);
    combo.GetList().AddItem(L"x", -1);
    Click(button_);
    ASSERT_TRUE(combo.GetList().IsVisible());
    // The second click reaches the button itself.
    gui::FixedButton& button = combo.GetButton();
    // The open list holds the capture, so the messages are sent straight to the button instead of
    // going through the driver and the window manager.
    gui::Window::SendMessage(
        &button, gui::Message{gui::MsgLeftDown, 0, 0, new gui::DefKeyData(button_.x, button_.y)});
    gui::Window::SendMessage(
        &button, gui::Message{gui::MsgLeftUp, 0, 0, new gui::DefKeyData(button_.x, button_.y)});
    EXPECT_FALSE(combo.GetList().IsVisible());
    EXPECT_EQ(button.GetState() & gui::ButtonPressed, 0u);
    EXPECT_FALSE(button.IsPressPending());
    EXPECT_EQ(gui::WindowManager::Instance().GetCapture(), nullptr);
}

TEST_F(ComboBoxTest, ACopyDetachesItsListAsAnOwnedPopup) {
    ComboBox source;
    Make(source, gui::ComboDropDownList);
    ComboBox combo;
    combo.CopyProperties(&source);
    // The copy takes the source's place among the parent's children after taking its properties;
    // only then is the source's handle cleared.
    parent_.ReplaceChildWindow(&source, &combo);
    source.SetHandle(0);
    gui::ComboListBox& list = combo.GetList();
    EXPECT_EQ(list.GetOwner(), &combo);
    EXPECT_EQ(list.GetParent(), nullptr);
    EXPECT_FALSE(list.HasStyle(gui::StyleChild));
    EXPECT_FALSE(list.IsVisible());
    EXPECT_EQ(combo.GetButton().GetParent(), &combo);
    EXPECT_TRUE(combo.GetButton().IsDisabled());
    // A drop-down list's text is read-only.
    EXPECT_TRUE(combo.IsReadOnly());
    // The popup sits below the field on the screen.
    EXPECT_EQ(list.GetScreenRect().Top, 34.0f);

    // Opened by the program, a release in the popup picks through the owner.
    combo.GetList().AddItem(L"one", -1);
    // The copy starts with its button disabled, as checked above, so it has to be enabled before a
    // click can open the popup.
    combo.GetButton().Enable(true);
    Click(button_);
    ASSERT_TRUE(list.IsVisible());
    parent_.Notices.clear();
    // The first item spans 34 to 54 on the screen, so y = 44 is its middle.
    const math::vec2 row(list.GetScreenRect().Left + 20, 44);
    driver_.MoveMouse(row);
    driver_.LeftDown(row);
    driver_.LeftUp(row);
    EXPECT_EQ(combo.GetText(), L"one");
    // Just the combo box's own 8 arrives. The detached popup's selection notice does not pass
    // through to the parent as it does from a child list.
    EXPECT_EQ(parent_.Codes(), (Codes{8}));
    EXPECT_FALSE(list.IsVisible());
    // A press outside the open popup closes it.
    Click(button_);
    ASSERT_TRUE(list.IsVisible());
    // The point lies outside both the field, which ends at (210, 34), and the popup below it.
    driver_.LeftDown(math::vec2(300, 300));
    EXPECT_FALSE(list.IsVisible());
}

} // namespace
