/*
 * Drives buttons and check controls with simulated mouse input and checks what they report, how
 * they look and what they leave behind. Input goes through the window manager, whose capture keeps
 * a pressed control informed when the mouse leaves it, and results come back as notice codes
 * collected by the parent window. Tests clear those notices between steps so that one action is
 * judged at a time. Appearance is checked by drawing, flushing and comparing texture coordinates.
 * The string table is shared by the process, so tests that fill it empty it again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Common/BaseComponents/Locale/StringTable.h"
#include "Common/GUI/Button.h"
#include "Common/GUI/CheckControl.h"
#include "Common/GUI/MultiButton.h"
#include "Common/GUI/Support/ControlFixture.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::Rect;
using gui_test::DrawnQuad;
using gui_test::kVisibleChild;
using Codes = std::vector<std::int32_t>;

// Lies within the control's rectangle, which runs from (10, 10) to (60, 30); the other point is
// far outside it.
const math::vec2 kInside(20, 20);
const math::vec2 kOutside(300, 300);

class ButtonTest : public gui_test::ControlTest {
protected:
    // A 50 x 20 control at (10, 10) with id 7, its texture 100 x 20.
    void Make(gui::Window& control) {
        control.SetTexture(gui_test::MakeSizedTexture(100, 20));
        ASSERT_TRUE(control.Create(kVisibleChild, Rect(10, 10, 60, 30), &parent_, 7));
    }
    // Sends no move of its own; a test that relies on the hovered state moves the mouse there
    // first.
    void Click(const math::vec2& down, const math::vec2& up) {
        driver_.LeftDown(down);
        driver_.LeftUp(up);
    }
};

TEST_F(ButtonTest, PushButtonNotifiesOnlyWhenReleasedOverItself) {
    gui::Button button;
    Make(button);
    struct Case {
        const char* name;
        std::vector<math::vec2> path; // moves between press and release; the last is the release
        Codes expected;
    };
    const Case cases[] = {
        {"inside", {kInside}, {0}},
        {"outside", {kOutside}, {}},
        {"out and back", {kOutside, math::vec2(30, 25), math::vec2(30, 25)}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parent_.Notices.clear();
        // The move comes before the press because the state checked below includes the hovered
        // bit.
        driver_.MoveMouse(kInside);
        driver_.LeftDown(kInside);
        // Capture is what brings a release outside the rectangle back to this button.
        EXPECT_EQ(gui::WindowManager::Instance().GetCapture(), &button);
        EXPECT_EQ(button.GetState(), gui::ButtonHovered | gui::ButtonPressed);
        // Stops one short of the end, because the last point is used for the release. A path of
        // one point makes no moves.
        for (std::size_t i = 0; i + 1 < c.path.size(); ++i)
            driver_.MoveMouse(c.path[i]);
        driver_.LeftUp(c.path.back());
        EXPECT_EQ(parent_.Codes(), c.expected);
        // Capture and the pressed bit must go even when the release gave no notice.
        EXPECT_EQ(gui::WindowManager::Instance().GetCapture(), nullptr);
        EXPECT_EQ(button.GetState() & gui::ButtonPressed, 0u);
    }
    // Left over from the last case, which ended inside; it identifies the sender by the id given
    // in Make.
    ASSERT_EQ(parent_.Notices.size(), 1u);
    EXPECT_EQ(parent_.Notices[0].Id, 7);
}

TEST_F(ButtonTest, DoubleClickNotifiesOneOnEveryKind) {
    gui::Button push;
    gui::FixedButton fixed;
    gui::RepeatButton repeat;
    for (gui::ButtonBase* button : std::vector<gui::ButtonBase*>{&push, &fixed, &repeat}) {
        parent_.Notices.clear();
        // Before Create the button has no parent to notify; the message still counts as handled.
        EXPECT_TRUE(button->HandleMessage(gui::Message{gui::MsgLeftDoubleClick, 0, 0, nullptr}));
        EXPECT_EQ(parent_.Codes(), Codes{});
        button->Create(kVisibleChild, Rect(0, 0, 5, 5), &parent_, 3);
        button->HandleMessage(gui::Message{gui::MsgLeftDoubleClick, 0, 0, nullptr});
        EXPECT_EQ(parent_.Codes(), Codes{1});
    }
}

TEST_F(ButtonTest, FixedButtonTogglesOncePerClickAndCancelsOutside) {
    gui::FixedButton button;
    Make(button);
    Click(kInside, kInside);
    // Going down sends 4 and then 2; coming up again, further on, sends 4 and then 3.
    EXPECT_EQ(parent_.Codes(), (Codes{4, 2}));
    // The pressed bit outlives the mouse button, which sets this kind apart from a push button.
    EXPECT_TRUE(button.GetState() & gui::ButtonPressed);
    EXPECT_FALSE(button.IsPressPending());
    parent_.Notices.clear();
    // Pressed outside the button: the toggle is taken back, nothing sent.
    Click(kInside, kOutside);
    EXPECT_EQ(parent_.Codes(), Codes{});
    EXPECT_TRUE(button.GetState() & gui::ButtonPressed);
    // The last release was outside, so the mouse is brought back before the next click.
    driver_.MoveMouse(kInside);
    Click(kInside, kInside);
    EXPECT_EQ(parent_.Codes(), (Codes{4, 3}));
    EXPECT_FALSE(button.GetState() & gui::ButtonPressed);

    parent_.Notices.clear();
    // The button is already up, so there is no change to report even though a notice is asked for.
    button.Release(true);
    EXPECT_EQ(parent_.Codes(), Codes{});
    Click(kInside, kInside);
    parent_.Notices.clear();
    // This time the button is down: it comes up, but with false nothing is sent.
    button.Release(false);
    EXPECT_EQ(parent_.Codes(), Codes{});
    EXPECT_FALSE(button.GetState() & gui::ButtonPressed);
    Click(kInside, kInside);
    parent_.Notices.clear();
    // With true the parent hears 4 alone, without the 3 that a click would add.
    button.Release(true);
    EXPECT_EQ(parent_.Codes(), Codes{4});
}

TEST_F(ButtonTest, RepeatButtonNotifiesAtPressAfterThreeIntervalsThenEveryInterval) {
    gui::RepeatButton button;
    Make(button);
    driver_.MoveMouse(kInside);
    driver_.LeftDown(kInside);
    EXPECT_EQ(parent_.Notices.size(), 1u);
    // The interval is 0.2 seconds and the first wait is three of them. 0.599 falls just short of
    // 0.6, and the next step crosses it at 0.601.
    driver_.AdvanceTimers(0.599f);
    EXPECT_EQ(parent_.Notices.size(), 1u);
    driver_.AdvanceTimers(0.002f);
    EXPECT_EQ(parent_.Notices.size(), 2u);
    // A pass advances 0.201 seconds in two steps: at 0.198 nothing may be due yet, and just past
    // 0.2 one more notice must have arrived.
    for (std::size_t n = 3; n <= 5; ++n) {
        driver_.AdvanceTimers(0.198f);
        EXPECT_EQ(parent_.Notices.size(), n - 1);
        driver_.AdvanceTimers(0.003f);
        EXPECT_EQ(parent_.Notices.size(), n);
    }
    // Leaving stops the repeat; re-entering notifies once at once and repeats every interval.
    driver_.MoveMouse(kOutside);
    // Five intervals pass with the mouse outside, and the count stays at five although the button
    // is still held.
    EXPECT_EQ(Advance(1.0f), 0);
    EXPECT_EQ(parent_.Notices.size(), 5u);
    driver_.MoveMouse(kInside);
    EXPECT_EQ(parent_.Notices.size(), 6u);
    // After re-entry the wait is a single interval, not the three that follow a press.
    driver_.AdvanceTimers(0.201f);
    EXPECT_EQ(parent_.Notices.size(), 7u);
    driver_.LeftUp(kInside);
    EXPECT_EQ(Advance(1.0f), 0);
    // Parentheses make this seven notices of code 0; braces would make the list 7, 0. The release
    // itself added none.
    EXPECT_EQ(parent_.Codes(), Codes(7, 0));
    // A timer left here would go on firing after the mouse button is up.
    EXPECT_TRUE(button.GetTimers().empty());
}

TEST_F(ButtonTest, RepeatButtonReleasedOutsideStopsItsTimer) {
    gui::RepeatButton button;
    Make(button);
    driver_.MoveMouse(kInside);
    driver_.LeftDown(kInside);
    // The mouse goes straight to a release outside with no move before it, so the release alone
    // has to stop the timer and clear the hovered bit.
    driver_.LeftUp(kOutside);
    EXPECT_EQ(Advance(1.0f), 0);
    EXPECT_EQ(parent_.Codes(), Codes{0});
    EXPECT_EQ(button.GetState(), 0u);
}

TEST_F(ButtonTest, DisabledLookWhateverTheStateAndEnablingKeepsThePressedBit) {
    gui::Button button;
    Make(button);
    button.SetStateCoords(Rect(0, 0, 100, 20));
    // Five looks of 20 pixels on a 100-pixel texture, half a texel added.
    const float half = 1.0f / 200.0f;
    // Look 3 starts at pixel 60 of 100, so at 0.6, and ends where look 4 begins.
    EXPECT_FLOAT_EQ(button.GetLook(3).UV0.x, 0.6f + half);
    EXPECT_FLOAT_EQ(button.GetLook(3).UV1.x, 0.8f + half);
    // The looks lie side by side and share the full height, so v ends at 20/20 plus half a texel.
    EXPECT_FLOAT_EQ(button.GetLook(4).UV1.y, 1.0f + 1.0f / 40.0f);
    EXPECT_FLOAT_EQ(button.GetTexCoords().Right, 0.2f + half);

    driver_.MoveMouse(kInside);
    driver_.LeftDown(kInside);
    button.Enable(false);
    EXPECT_TRUE(button.IsDisabled());
    // Disabling drops the pressed bit but keeps the hovered one.
    EXPECT_EQ(button.GetState(), gui::ButtonHovered);
    // Sets both bits by hand on the disabled button, to show that drawing ignores them and uses
    // look 4, at 0.8.
    button.SetState(gui::ButtonPressed | gui::ButtonHovered);
    button.Draw(0.0f);
    std::vector<DrawnQuad> quads = gui_test::FlushQuads(*renderer_);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].UV0.x, 0.8f + half);
    EXPECT_EQ(quads[0].Rect, Rect(10, 10, 60, 30));

    button.SetState(gui::ButtonPressed);
    button.Enable(true);
    // The hovered bit was not in the state set above; enabling brings it back, as the mouse is
    // still over the button.
    EXPECT_EQ(button.GetState(), gui::ButtonPressed | gui::ButtonHovered);
    button.Draw(0.0f);
    quads = gui_test::FlushQuads(*renderer_);
    ASSERT_EQ(quads.size(), 1u);
    // Pressed and hovered together select look 3.
    EXPECT_FLOAT_EQ(quads[0].UV0.x, 0.6f + half);
}

TEST_F(ButtonTest, CaptionCentredInTheWholeRectAndDrawnInTheLookColour) {
    gui::Button button;
    button.SetCaption(L"ab");
    button.SetBorder(Rect(4, 4, 4, 4));
    Make(button);
    // 16 x 16 text in 50 x 20: (17, 2) from the window's origin, then moved as a client point.
    EXPECT_FLOAT_EQ(button.GetTextPos().x, 10 + 4 + 17);
    EXPECT_FLOAT_EQ(button.GetTextPos().y, 10 + 4 + 2);
    // Look 1 is the hovered one, so the move that follows is what makes the caption red.
    button.SetLookTextColor(1, math::color4(1, 0, 0, 1));
    driver_.MoveMouse(kInside);
    button.Draw(0.0f);
    auto& texts = gui_test::QueuedTexts(*renderer_);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.front().Text, L"ab");
    // The colour is packed with alpha in the top byte, then red, so opaque red is 0xffff0000.
    EXPECT_EQ(texts.front().Color, 0xffff0000u);
    EXPECT_FLOAT_EQ(texts.front().Position.x, 31.0f);
}

class MultiButtonTest : public ButtonTest {
protected:
    void AddEntries(gui::MultiButton& button) {
        const render::TexturePtr texture = gui_test::MakeSizedTexture(100, 20);
        for (std::int32_t i = 0; i < 3; ++i) {
            // The entries carry the values 10, 11 and 12 and images of different height; only the
            // middle one has a tooltip of its own.
            button.AddItem(10 + i, gui::StateImage(texture, Rect(0, 0, 100.0f, 20.0f + i)),
                           i == 1 ? 42 : -1);
        }
    }
    // Reads the posted messages without removing them, so the result covers everything still
    // queued since the test began.
    std::vector<std::int32_t> Broadcasts() {
        std::vector<std::int32_t> values;
        for (const gui::Message& m : gui::WindowManager::Instance().GetQueue()) {
            if (m.Code == gui::MsgBroadcast) values.push_back(m.Param1);
        }
        return values;
    }
};

TEST_F(MultiButtonTest, ClicksCycleThroughTheEntriesPostingTheirValues) {
    gui::MultiButton button;
    Make(button);
    AddEntries(button);
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 3; ++i) {
        driver_.MoveMouse(kInside);
        Click(kInside, kInside);
        seen.push_back(button.GetCurrent());
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 0}));
    // The button advances first and posts afterwards, so the first click sends 11, the value of
    // the entry it arrives at, and the third wraps round to 10.
    EXPECT_EQ(Broadcasts(), (std::vector<std::int32_t>{11, 12, 10}));
    EXPECT_EQ(parent_.Codes(), (Codes{0, 0, 0}));
    // Drawn with the current entry's image in the button's state look.
    button.SetState(gui::ButtonHovered);
    button.Draw(0.0f);
    const std::vector<DrawnQuad> quads = gui_test::FlushQuads(*renderer_);
    ASSERT_EQ(quads.size(), 1u);
    // The size comes from the image, not the control: a fifth of 100 pixels wide and 20 high,
    // placed at the control's corner, though the control is 50 wide.
    EXPECT_EQ(quads[0].Rect, Rect(10, 10, 30, 30));
    // The second fifth of the image is the hovered look.
    EXPECT_FLOAT_EQ(quads[0].UV0.x, 0.2f + 1.0f / 200.0f);
}

TEST_F(MultiButtonTest, EntryTooltipOrTheWindowsWhenMinusOne) {
    StringTable::Instance().SetEntries({{42, L"second"}, {5, L"window"}});
    gui::MultiButton button;
    button.SetToolTipId(5);
    Make(button);
    EXPECT_EQ(button.GetToolTipText(), L"window");
    AddEntries(button);
    // Entry 0 is current and has -1, so the window's own text still applies.
    EXPECT_EQ(button.GetToolTipText(), L"window");
    // Moves on to the entry with tooltip 42; passing false keeps the parent from being notified.
    button.Advance(false);
    EXPECT_EQ(button.GetToolTipText(), L"second");
    EXPECT_EQ(parent_.Codes(), Codes{});
    StringTable::Instance().SetEntries({});
}

TEST_F(MultiButtonTest, WithoutEntriesNothingIsDrawnAndAClickOnlyReleases) {
    gui::MultiButton button;
    Make(button);
    driver_.MoveMouse(kInside);
    Click(kInside, kInside);
    EXPECT_EQ(parent_.Codes(), Codes{});
    EXPECT_TRUE(Broadcasts().empty());
    // The press was taken back in full, leaving just the hovered bit, though there was no entry to
    // move to.
    EXPECT_EQ(button.GetState(), gui::ButtonHovered);
    button.Draw(0.0f);
    EXPECT_TRUE(gui_test::FlushQuads(*renderer_).empty());
}

class CheckControlTest : public ButtonTest {
protected:
    // Gives all the items the same look and no tooltip, enough for tests that look at the current
    // index alone.
    void Items(gui::CheckControl& check, std::int32_t count) {
        check.SetItemCount(count);
        for (std::int32_t i = 0; i < count; ++i)
            check.SetItemLook(i, Rect(0, 0, 30, 20), -1);
    }
};

TEST_F(CheckControlTest, LeftStepsForwardRightBackwardMixedToTheEnds) {
    gui::CheckControl check;
    Make(check);
    Items(check, 3);
    driver_.MoveMouse(kInside);
    struct Step {
        bool left;
        std::int32_t from, to;
    };
    // With three items, left from 2 wraps to 0 and right from 0 wraps to 2. From the mixed state,
    // -1, left enters at the first item and right at the last.
    const Step steps[] = {{true, 0, 1},  {true, 2, 0},  {false, 0, 2},
                          {false, 1, 0}, {true, -1, 0}, {false, -1, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.left << " " << s.from);
        parent_.Notices.clear();
        // Setting the index directly sends nothing, since the single 4 expected below comes from
        // the click.
        check.SetCurrent(s.from);
        if (s.left) {
            driver_.LeftDown(kInside);
            driver_.LeftUp(kInside);
        } else {
            driver_.RightDown(kInside);
            driver_.RightUp(kInside);
        }
        EXPECT_EQ(check.GetCurrent(), s.to);
        EXPECT_EQ(parent_.Codes(), Codes{4});
        EXPECT_EQ(gui::WindowManager::Instance().GetCapture(), nullptr);
    }
    // Released outside: nothing changes.
    parent_.Notices.clear();
    driver_.LeftDown(kInside);
    driver_.LeftUp(kOutside);
    driver_.RightDown(kInside);
    driver_.RightUp(kOutside);
    // The last step above ended on item 2, and neither button changes it when released outside.
    EXPECT_EQ(check.GetCurrent(), 2);
    EXPECT_EQ(parent_.Codes(), Codes{});
}

TEST_F(CheckControlTest, OneItemStaysAndNoItemsGoesToMixedBackward) {
    gui::CheckControl one;
    Make(one);
    // With a single item both directions wrap round to the same index.
    Items(one, 1);
    driver_.MoveMouse(kInside);
    Click(kInside, kInside);
    EXPECT_EQ(one.GetCurrent(), 0);
    driver_.RightDown(kInside);
    driver_.RightUp(kInside);
    EXPECT_EQ(one.GetCurrent(), 0);

    // Removing the items leaves the current index at 0, which no longer names an item; drawing
    // then has nothing to show.
    one.SetItemCount(0);
    Click(kInside, kInside);
    EXPECT_EQ(one.GetCurrent(), 0);
    one.Draw(0.0f);
    EXPECT_TRUE(gui_test::FlushQuads(*renderer_).empty());
    driver_.RightDown(kInside);
    driver_.RightUp(kInside);
    // Stepping back from 0 goes to the count less one: 2 with three items, 0 with one, and with
    // none -1, the mixed state.
    EXPECT_EQ(one.GetCurrent(), -1);
}

TEST_F(CheckControlTest, LooksInThirdsTooltipsAndDrawnLook) {
    StringTable::Instance().SetEntries({{8, L"item"}, {9, L"window"}});
    gui::CheckControl check;
    check.SetToolTipId(9);
    Make(check);
    check.SetItemCount(2);
    check.SetItemLook(0, Rect(0, 0, 30, 20), 8);
    // Three looks share the 30 pixels of an item, 10 each, so the second look of this one starts
    // at 40 and the third ends at 60.
    check.SetItemLook(1, Rect(30, 0, 60, 20), -1);
    // Index -1 addresses the mixed state, which is kept apart from the items and not counted among
    // them.
    check.SetItemLook(-1, Rect(60, 0, 90, 20), 8);
    check.SetItemLook(2, Rect(0, 0, 90, 20), 8); // ignored
    const float half = 1.0f / 200.0f;
    EXPECT_FLOAT_EQ(check.GetItems()[1].UV0[1].x, 0.4f + half);
    EXPECT_FLOAT_EQ(check.GetItems()[1].UV1[2].x, 0.6f + half);
    EXPECT_FLOAT_EQ(check.GetMixed().UV0[0].x, 0.6f + half);
    EXPECT_EQ(check.GetItems().size(), 2u);

    EXPECT_EQ(check.GetToolTipText(), L"item");
    check.SetCurrent(1);
    // Item 1 was given -1, so the window's text is used.
    EXPECT_EQ(check.GetToolTipText(), L"window");
    check.SetCurrent(-1);
    // The mixed state shows the window's text although it was given tooltip 8.
    EXPECT_EQ(check.GetToolTipText(), L"window");

    // Hovered look of the mixed state, then the disabled look.
    driver_.MoveMouse(kInside);
    check.Draw(0.0f);
    std::vector<DrawnQuad> quads = gui_test::FlushQuads(*renderer_);
    ASSERT_EQ(quads.size(), 1u);
    // The mixed looks start at pixel 60, so the hovered one, second of three, begins at 70.
    EXPECT_FLOAT_EQ(quads[0].UV0.x, 0.7f + half);
    // Sets the style bit directly while the mouse is still over the control; the disabled look at
    // 80 takes precedence over hovering.
    check.SetStyle(check.GetStyle() | gui::StyleDisabled);
    check.Draw(0.0f);
    quads = gui_test::FlushQuads(*renderer_);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].UV0.x, 0.8f + half);
    StringTable::Instance().SetEntries({});
}

} // namespace
