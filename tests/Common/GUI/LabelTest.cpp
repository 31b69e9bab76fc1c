/*
 * Checks where a label puts its text and what it draws. The alignment function is tested alone
 * with plain numbers; the label tests then add borders, nested windows, wrapping and drawing on
 * top of it. A font with one glyph size is registered in the renderer, so text widths are simply 8
 * pixels for each character. Drawn text is read from that font's queue, while textures are counted
 * after the window manager's batches are flushed.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/FontResource.h"
#include "Common/Engine/FontTable.h"
#include "Common/GUI/Label.h"
#include "Common/GUI/Support/GuiTestFixture.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::Rect;

// Every character 8 x 16 pixels.
render::FontResource FixedFont() {
    render::FontResource font = render::FontResource::MakeEmpty();
    font.Glyphs = {math::vec4(0, 0, 8, 16)};
    font.Tables.resize(1);
    font.SizeFactor = 1.0f;
    return font;
}

class LabelTest : public gui_test::GuiTest {
protected:
    // The base set-up has to run first, because the font goes into the renderer used right after
    // it. It is registered under "Default", the name by which Queue finds it.
    void SetUp() override {
        GuiTest::SetUp();
        renderer_->GetFontTable().GetEntries().emplace(L"Default", render::FontEntry(FixedFont()));
    }
    // Returns the live queue and not a copy, so a later call also shows texts drawn in the
    // meantime.
    std::list<render::QueuedText>& Queue() {
        return renderer_->GetFontTable().GetFont(L"Default").Queue;
    }
};

TEST(AlignInRectTest, AlignmentTable) {
    struct Case {
        std::uint32_t style;
        float x, y;
    };
    // 100 x 50 available, text 31 x 10.
    const Case cases[] = {
        {gui::TextLeft | gui::TextTop, 0, 0},
        {gui::TextRight | gui::TextBottom, 69, 40},
        {0, 34.5f, 20},
        {gui::TextHorizontalMask | gui::TextVerticalMask, 34.5f, 20},
        {gui::TextLeft | gui::TextBottom, 0, 40},
        {gui::TextRight, 69, 20},
    };
    // The free space is 100 - 31 = 69 by 50 - 10 = 40. Each axis is decided alone: one bit picks
    // an edge, while no bit or both bits centre the text at 34.5 and 20.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const math::vec2 at = gui::AlignInRect(100, 50, 31, 10, c.style);
        EXPECT_FLOAT_EQ(at.x, c.x);
        EXPECT_FLOAT_EQ(at.y, c.y);
    }
}

TEST_F(LabelTest, LayoutAlignsTheTextInTheClientAreaOnScreen) {
    gui::Window top;
    ASSERT_TRUE(top.Create(gui::StyleVisible, Rect(100, 200, 400, 400), nullptr, 1));
    gui::Label label;
    label.SetCaption(L"abc");
    label.SetBorder(Rect(2, 3, 2, 3));
    ASSERT_TRUE(label.Create(gui::StyleChild | gui::StyleVisible, Rect(10, 10, 111, 60), &top, 2));
    EXPECT_EQ(label.GetTag(), 0xffff);
    // Client 97 x 44, text 24 x 16, centred: (36.5, 14) from the client origin (112, 213).
    EXPECT_EQ(label.GetDisplayText(), L"abc");
    EXPECT_FLOAT_EQ(label.GetTextPos().x, 148.5f);
    EXPECT_FLOAT_EQ(label.GetTextPos().y, 227.0f);

    // The layout follows a style change at once, without a further call.
    label.SetStyle(label.GetStyle() | gui::TextRight);
    EXPECT_FLOAT_EQ(label.GetTextPos().x, 112 + 97 - 24);
    label.SetCaption(L"abcdef");
    label.OnTextChanged();
    // Right alignment keeps the text's end in place, so three more characters move its start left
    // by 24 pixels.
    EXPECT_FLOAT_EQ(label.GetTextPos().x, 112 + 97 - 48);
    // Resizes without moving, although the position passed is (0, 0). The width of 201 less the
    // borders of 2 + 2 gives the client width of 197.
    label.SetPos(0, 0, 0, 201, 50, gui::PosKeepPosition);
    EXPECT_FLOAT_EQ(label.GetTextPos().x, 112 + 197 - 48);
}

TEST_F(LabelTest, TopAlignedLabelsWrapAtTheClientWidth) {
    gui::Label label;
    label.SetCaption(L"aaa bbb ccc ddd");
    ASSERT_TRUE(label.Create(gui::StyleVisible | gui::LabelWrap, Rect(0, 0, 64, 100), nullptr, 1));
    std::wstring expected;
    std::int32_t height = 0;
    // The expected text comes from the renderer's own wrapping, so the test holds the label to the
    // same rule. A width of 64 fits eight characters, too few for the 15 of the caption.
    renderer_->WrapText(expected, L"aaa bbb ccc ddd", L"Default", 64, height, L'\n');
    EXPECT_EQ(label.GetDisplayText(), expected);
    EXPECT_NE(expected.find(L'\n'), std::wstring::npos);
    EXPECT_FLOAT_EQ(label.GetTextPos().y, 0.0f);
    // Not wrapped without the bit: the caption itself.
    label.SetStyle(gui::StyleVisible);
    EXPECT_EQ(label.GetDisplayText(), L"aaa bbb ccc ddd");
}

TEST_F(LabelTest, DrawQueuesTheTextAtFlooredPositionsClippedToTheClientArea) {
    gui::Label label;
    label.SetCaption(L"abc");
    label.SetColor(math::color4(1, 0, 0, 1));
    ASSERT_TRUE(label.Create(gui::StyleVisible, Rect(10, 10, 35, 30), nullptr, 1));
    // The client area is 25 wide and the text 24, which leaves half a pixel on either side.
    // Drawing rounds the resulting 10.5 down to 10.
    ASSERT_FLOAT_EQ(label.GetTextPos().x, 10.5f);
    gui::WindowManager::Instance().Render();
    ASSERT_EQ(Queue().size(), 1u);
    const render::QueuedText& text = Queue().front();
    EXPECT_EQ(text.Text, L"abc");
    EXPECT_FLOAT_EQ(text.Position.x, 10.0f);
    EXPECT_FLOAT_EQ(text.Position.y, 12.0f);
    EXPECT_EQ(text.Color, 0xffff0000u);
    EXPECT_EQ(text.Clip.Left, 10);
    EXPECT_EQ(text.Clip.Right, 35);
    EXPECT_EQ(text.Clip.Bottom, 30);
    // No texture drawn without the background bit.
    EXPECT_TRUE(renderer_->Draws.empty());
}

TEST_F(LabelTest, HiddenLabelDrawsNothingAndBackgroundBitDrawsTheTexture) {
    gui::Label label;
    label.SetCaption(L"abc");
    label.SetTexture(gui_test::MakeSizedTexture(4, 4));
    ASSERT_TRUE(label.Create(gui::LabelBackground, Rect(0, 0, 40, 40), nullptr, 1));
    // The label was created without the visible bit, so this call must queue nothing; the counts
    // below then belong to the second call alone.
    label.Draw(0.1f);
    EXPECT_TRUE(Queue().empty());
    label.Show(true);
    label.Draw(0.1f);
    // The background goes through the batches and reaches the renderer only when they are flushed.
    gui::WindowManager::Instance().GetBatches().Flush();
    EXPECT_EQ(Queue().size(), 1u);
    EXPECT_EQ(renderer_->Draws.size(), 1u);
}

TEST_F(LabelTest, PressesDoNotActivateButCopiesTakeTheColour) {
    gui::Label source;
    source.SetCaption(L"x");
    source.SetColor(math::color4(0, 0, 1, 1));
    ASSERT_TRUE(source.Create(gui::StyleVisible, Rect(0, 0, 40, 40), nullptr, 1));
    // The press is reported as handled, yet it must not make the label the active window.
    EXPECT_TRUE(source.HandleMessage(gui::Message{gui::MsgLeftDown, 0, 0, nullptr}));
    EXPECT_EQ(gui::WindowManager::Instance().GetActive(), nullptr);
    gui::Label copy;
    copy.CopyProperties(&source);
    gui::WindowManager::Instance().ReplaceWindow(&source, &copy);
    source.SetHandle(0);
    EXPECT_EQ(copy.GetColor(), math::color4(0, 0, 1, 1));
    EXPECT_EQ(copy.GetDisplayText(), L"x");
}

} // namespace
