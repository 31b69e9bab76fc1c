/*
 * Checks an edit box by typing, pressing keys, clicking and dragging through the input driver,
 * then reading back its text, caret, anchor, scroll position and timers. The selection is the span
 * between anchor and caret, and the two are equal when nothing is selected. Time moves just when a
 * test advances the timers, so key repeat and caret blinking can be checked on either side of
 * their limits. Notification 8 reports an edit and 7 an Enter. Drawing is checked through the
 * quads and texts queued in the renderer, with a fixed 8 pixel character width behind the expected
 * positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/GUI/ControlInput.h"
#include "Common/GUI/EditBox.h"
#include "Common/GUI/Support/ControlFixture.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::EditBox;
using gui::Rect;
using gui_test::DrawnQuad;
using gui_test::kVisibleChild;
using Codes = std::vector<std::int32_t>;

constexpr std::int32_t kEditBackspace = 14, kEditEnter = 28, kEditKeyA = 30, kEditPadEnter = 156,
                       kEditHome = 199, kEditLeft = 203, kEditRight = 205, kEditEnd = 207,
                       kEditDelete = 211;

// A parent that notes the edit box's text at each notification 8 from id 3.
class TextWatcher : public gui::Window {
public:
    const gui::ClassInfo* GetClassInfo() const override { return &kClassInfo; }
    // Reads the text while the notification is being handled, which shows whether the box notified
    // before or after its change.
    void OnChanged(const gui::Message&) { Seen.push_back(Edit->GetText()); }

    // Has to be set before the first notification arrives, because the handler reads the text
    // through it. The watcher does not own the box.
    const EditBox* Edit = nullptr;
    std::vector<std::wstring> Seen;

    static const gui::MessageMapEntry kMap[];
    static const gui::ClassInfo kClassInfo;
};

// Ties message, code 8 and child id 3 to the handler. The id must match the one Make gives the
// box, and the entry of zeros ends the table.
const gui::MessageMapEntry TextWatcher::kMap[] = {
    {gui::MsgNotify, 8, 3, gui::Handler(&TextWatcher::OnChanged)},
    {0, 0, 0, nullptr},
};
const gui::ClassInfo TextWatcher::kClassInfo = {&gui::Window::kClassInfo, TextWatcher::kMap};

// An edit box 100 x 20 at (10, 10), id 3; the 8 x 16 font shows twelve and a half characters.
class EditBoxTest : public gui_test::ControlTest {
protected:
    // A null parent stands for the fixture's own one, since a non-static member cannot be a
    // default argument.
    void Make(EditBox& edit, gui::Window* parent = nullptr, std::uint32_t style = 0) {
        edit.SetTexture(gui_test::MakeSizedTexture(64, 64));
        ASSERT_TRUE(edit.Create(kVisibleChild | style, Rect(10, 10, 110, 30),
                                parent != nullptr ? parent : &parent_, 3));
        edit.SetColors(math::color4(1, 1, 1, 1), math::color4(0, 0, 0, 1),
                       math::color4(0, 0, 1, 1));
    }
    // Sends characters without key presses, so no key repeat can start.
    void Type(const std::wstring& text) {
        for (wchar_t c : text)
            driver_.Char(c);
    }
    // Releases the key at once. No timer is advanced in between, so the key acts a single time.
    void Key(std::int32_t key, std::uint32_t flags = 0) {
        driver_.KeyDown(key, flags);
        driver_.KeyUp(key, flags);
    }
};

TEST_F(EditBoxTest, TypingStopsAtMaxLengthButTypingOverASelectionReplacesIt) {
    EditBox edit;
    Make(edit);
    edit.Activate();
    Type(L"abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(edit.GetText(), L"abcdefghijklmnopqrst");
    // The 20 accepted characters notify; the six refused ones send nothing.
    EXPECT_EQ(parent_.Codes(), Codes(20, 8));
    EXPECT_EQ(edit.GetCaret(), 20);
    // The caret at the right edge: 160 pixels of text, 100 shown.
    EXPECT_EQ(edit.GetFirstVisible(), 8);

    parent_.Notices.clear();
    // Selects the last two characters, so the full box has room again: 20 - 2 + 1 leaves 19
    // characters.
    Key(kEditLeft, gui::ModShift);
    Key(kEditLeft, gui::ModShift);
    Type(L"X");
    EXPECT_EQ(edit.GetText(), L"abcdefghijklmnopqrX");
    // Typing one character over a selection notifies twice, not once.
    EXPECT_EQ(parent_.Codes(), (Codes{8, 8}));
    EXPECT_FALSE(edit.HasSelection());
}

TEST_F(EditBoxTest, NotificationEightBeforeDeletingButAfterBackspaceAndTyping) {
    TextWatcher watcher;
    ASSERT_TRUE(watcher.Create(gui::StyleVisible, Rect(0, 0, 400, 400), nullptr, 2));
    EditBox edit;
    watcher.Edit = &edit;
    Make(edit, &watcher);
    edit.Activate();
    Type(L"abcd");
    Key(kEditHome);
    Key(kEditDelete);
    Key(kEditEnd);
    Key(kEditBackspace);
    Key(kEditLeft, gui::ModShift);
    Key(kEditDelete);
    // Delete: before the change; Backspace: after it; Delete over a selection: before.
    const std::vector<std::wstring> expected = {L"a",    L"ab", L"abc", L"abcd",
                                                L"abcd", L"bc", L"bc"};
    // After the four typed states, Delete at the start still shows "abcd" and leaves "bcd".
    // Backspace at the end shows the finished "bc", and Delete over the selected "c" shows "bc"
    // once more before leaving "b".
    EXPECT_EQ(watcher.Seen, expected);
    EXPECT_EQ(edit.GetText(), L"b");
}

TEST_F(EditBoxTest, ControlASelectsAllOnlyWithoutSelection) {
    EditBox edit;
    Make(edit);
    edit.Activate();
    Type(L"hello");
    Key(kEditHome);
    Key(kEditKeyA, gui::ModControl);
    EXPECT_EQ(edit.GetAnchor(), 0);
    EXPECT_EQ(edit.GetCaret(), 5);
    Key(kEditLeft, gui::ModShift);
    // Shift+Left has shrunk the selection to 0 to 4. As a selection exists, Control+A leaves it
    // alone instead of widening it to 5.
    Key(kEditKeyA, gui::ModControl);
    EXPECT_EQ(edit.GetAnchor(), 0);
    EXPECT_EQ(edit.GetCaret(), 4);
    // A letter key without Control neither moves the caret nor types, because text comes in as
    // characters and not as keys.
    Key(kEditKeyA);
    EXPECT_EQ(edit.GetCaret(), 4);
    EXPECT_EQ(edit.GetText(), L"hello");
}

TEST_F(EditBoxTest, HeldShiftLeftExtendsOnceThenTheRepeatsCollapse) {
    EditBox edit;
    Make(edit);
    edit.Activate();
    Type(L"hello");
    driver_.KeyDown(kEditLeft, gui::ModShift);
    EXPECT_EQ(edit.GetCaret(), 4);
    EXPECT_EQ(edit.GetAnchor(), 5);
    EXPECT_TRUE(edit.IsCaretVisible());
    // Just short of the 0.3 second delay before the first repeat; the next step crosses it at
    // 0.301.
    driver_.AdvanceTimers(0.299f);
    EXPECT_EQ(edit.GetCaret(), 4);
    EXPECT_TRUE(edit.IsCaretVisible());
    driver_.AdvanceTimers(0.002f);
    EXPECT_EQ(edit.GetCaret(), 3);
    // The repeat acts like a plain Left without Shift, so the anchor follows the caret and the
    // selection is gone.
    EXPECT_EQ(edit.GetAnchor(), 3);
    // Once begun, the repeats follow 0.2 seconds apart.
    driver_.AdvanceTimers(0.201f);
    EXPECT_EQ(edit.GetCaret(), 2);
    driver_.KeyUp(kEditLeft);
    EXPECT_FALSE(edit.IsCaretVisible());
    driver_.AdvanceTimers(0.201f);
    EXPECT_EQ(edit.GetCaret(), 2);
    EXPECT_TRUE(edit.IsCaretVisible());
    // One blink timer and no repeat timer remain.
    EXPECT_EQ(edit.GetTimers().size(), 1u);
}

TEST_F(EditBoxTest, HeldBackspaceRepeatsUntilTheKeyGoesUp) {
    EditBox edit;
    Make(edit);
    edit.Activate();
    Type(L"abcdef");
    parent_.Notices.clear();
    driver_.KeyDown(kEditBackspace);
    // The press itself removes "f", the end of the delay removes "e", and the next interval
    // removes "d".
    driver_.AdvanceTimers(0.301f);
    driver_.AdvanceTimers(0.201f);
    EXPECT_EQ(edit.GetText(), L"abc");
    driver_.KeyUp(kEditBackspace);
    // With the key up only the caret's blinking is left, and its 0.2 second interval fits the
    // count of three in 0.6 seconds.
    EXPECT_EQ(Advance(0.6f), 3);
    EXPECT_EQ(edit.GetText(), L"abc");
    EXPECT_EQ(parent_.Codes(), (Codes{8, 8, 8}));
}

TEST_F(EditBoxTest, ReadOnlyBoxMovesTheCaretButTakesNoEditsAndDrawsNoCaret) {
    EditBox edit;
    Make(edit, nullptr, gui::kEditReadOnly);
    edit.SetCaption(L"fixed");
    edit.OnTextChanged();
    edit.Activate();
    for (std::int32_t key : {kEditEnter, kEditPadEnter, kEditBackspace, kEditDelete})
        Key(key);
    Type(L"x");
    EXPECT_TRUE(parent_.Notices.empty());
    EXPECT_EQ(edit.GetText(), L"fixed");
    Key(kEditHome);
    Key(kEditRight);
    EXPECT_EQ(edit.GetCaret(), 1);
    Key(kEditEnd, gui::ModShift);
    EXPECT_EQ(edit.GetAnchor(), 1);
    EXPECT_EQ(edit.GetCaret(), 5);
    // Brings the blinking caret into its visible phase. Otherwise a missing caret bar could come
    // from the phase and not from the read-only style.
    driver_.AdvanceTimers(0.201f);
    ASSERT_TRUE(edit.IsCaretVisible());
    edit.Draw(0.0f);
    // The selection is filled, but there is no caret bar.
    EXPECT_EQ(gui_test::OfType(gui_test::FlushQuads(*renderer_), DrawnQuad::Fill).size(), 1u);

    EditBox editable;
    Make(editable);
    editable.Activate();
    Key(kEditEnter);
    Key(kEditPadEnter);
    // An editable box does report both Enter keys. That exactly two notices exist also shows that
    // moving and selecting in the read-only box sent none.
    EXPECT_EQ(parent_.Codes(), (Codes{7, 7}));
}

TEST_F(EditBoxTest, CaptionIsCutToMaxLengthAndShownFromItsStart) {
    EditBox edit;
    Make(edit);
    edit.SetCaption(L"0123456789abcdefghijKLMNOP");
    edit.OnTextChanged();
    EXPECT_EQ(edit.GetText(), L"0123456789abcdefghij");
    EXPECT_EQ(edit.GetCaret(), 20);
    // A text set by the program is shown from its start although the caret is at 20, whereas
    // typing the same length scrolls to 8.
    EXPECT_EQ(edit.GetFirstVisible(), 0);
}

TEST_F(EditBoxTest, ClicksPlaceTheCaretAtTheNearestBoundaryAndDragsSelect) {
    EditBox edit;
    Make(edit);
    edit.SetCaption(L"abcde");
    edit.OnTextChanged();
    struct Case {
        float x;
        std::int32_t caret;
    };
    // Characters are 8 wide from x = 10; a click on a character's first half goes before it.
    const Case cases[] = {{10, 0}, {13, 0}, {14, 0}, {15, 1}, {27, 2}, {49, 5}, {90, 5}};
    // At x = 14 the click is exactly 4 pixels into the first character and still goes before it,
    // while 15 goes after it. At 49 the offset is 39 / 8 = 4.875, giving 5, and at 90, past the
    // text, the caret stops at its end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        driver_.MoveMouse(math::vec2(c.x, 20));
        driver_.LeftDown(math::vec2(c.x, 20));
        driver_.LeftUp(math::vec2(c.x, 20));
        EXPECT_EQ(edit.GetCaret(), c.caret);
        EXPECT_FALSE(edit.HasSelection());
    }
    EXPECT_EQ(gui::WindowManager::Instance().GetFocus(), &edit);
    driver_.LeftDown(math::vec2(19, 20));
    EXPECT_TRUE(edit.IsDragging());
    driver_.MoveMouse(math::vec2(35, 20));
    EXPECT_EQ(edit.GetAnchor(), 1);
    // A drag takes in the character under the mouse: 35 is 25 pixels into the text, or 3.125
    // characters, and the caret goes to 4, not 3.
    EXPECT_EQ(edit.GetCaret(), 4);
    driver_.LeftUp(math::vec2(35, 20));
    EXPECT_FALSE(edit.IsDragging());
    EXPECT_EQ(gui::WindowManager::Instance().GetCapture(), nullptr);
}

TEST_F(EditBoxTest, FrameDrawsSelectionFillBothTextPassesAndTheCaret) {
    EditBox edit;
    Make(edit);
    edit.SetCaption(L"hello");
    edit.OnTextChanged();
    edit.Activate();
    edit.SetAnchor(1);
    edit.SetCaret(3);
    edit.Draw(0.0f);
    const std::vector<DrawnQuad> quads = gui_test::FlushQuads(*renderer_);
    const std::vector<DrawnQuad> fills = gui_test::OfType(quads, DrawnQuad::Fill);
    ASSERT_EQ(fills.size(), 2u);
    // Characters 1 and 2 are selected: 10 + 1 x 8 = 18 to 10 + 3 x 8 = 34. The caret bar is 2
    // pixels wide and centred on that right edge.
    EXPECT_EQ(fills[0].Rect, Rect(18, 10, 34, 30));
    EXPECT_EQ(fills[0].Color, 0xff0000ffu);
    EXPECT_EQ(fills[1].Rect, Rect(33, 10, 35, 30));
    EXPECT_EQ(fills[1].Color, 0xffffffffu);
    EXPECT_EQ(gui_test::OfType(quads, DrawnQuad::Textured).size(), 1u);
    auto& texts = gui_test::QueuedTexts(*renderer_);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.front().Text, L"hello");
    EXPECT_FLOAT_EQ(texts.front().Position.x, 10.0f);
    EXPECT_FLOAT_EQ(texts.front().Position.y, 12.0f);
    EXPECT_EQ(texts.front().Color, 0xffffffffu);
    // The second pass draws just the selected part over the whole text, in the second colour given
    // in Make.
    EXPECT_EQ(texts.back().Text, L"el");
    EXPECT_FLOAT_EQ(texts.back().Position.x, 18.0f);
    EXPECT_EQ(texts.back().Color, 0xff000000u);

    // Blinking: the caret's phase toggles every interval while focused.
    const bool phase = edit.IsCaretVisible();
    driver_.AdvanceTimers(0.201f);
    EXPECT_NE(edit.IsCaretVisible(), phase);
    // Losing the focus hides the caret at once and removes the blink timer.
    gui::WindowManager::Instance().GetTopLevel().front()->ClearFocusIn();
    EXPECT_FALSE(edit.IsCaretVisible());
    EXPECT_TRUE(edit.GetTimers().empty());
}

TEST_F(EditBoxTest, CharactersAreClassifiedOverAllOfUnicode) {
    struct Case {
        wchar_t character;
        bool typed;
    };
    const Case cases[] = {
        {L'a', true},      {L' ', true},      {L'\t', true},     {L'\u00e9', true},
        {L'\u0416', true}, {L'\u4e2d', true}, {L'\r', false},    {L'\n', false},
        {L'\x07', false},  {L'\x7f', false},  {L'\u3000', true}, {L'\x9b', false},
    };
    EditBox edit;
    Make(edit);
    edit.Activate();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.character));
        EXPECT_EQ(EditBox::IsTypable(c.character), c.typed);
        // Compares the length before and after each character, so a refused one shows up on its
        // own. The seven accepted ones stay well below the limit of 20.
        const std::int32_t before = edit.GetLength();
        driver_.Char(c.character);
        EXPECT_EQ(edit.GetLength(), before + (c.typed ? 1 : 0));
    }
    EXPECT_EQ(edit.GetText().substr(0, 6), L"a \t\u00e9\u0416\u4e2d");
}

} // namespace
