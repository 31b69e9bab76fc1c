/*
 * Drives a scroll bar with simulated mouse and timer input and compares its position, thumb place,
 * drawn quads and notifications. The fixture builds one bar on a parent window that records every
 * notice, and Scrolls() turns those into pairs. Track and thumb getters are relative to the bar,
 * while mouse input and quads are in screen pixels, 50 further down for the fixture's bar. In
 * these runs the data code is 0 or 1 for arrow steps, 2 or 3 for paging and 4 for dragging and the
 * wheel. Notices pile up until a test clears them, so clear them before an exact comparison.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Common/GUI/ScrollBar.h"
#include "Common/GUI/Support/ControlFixture.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::Rect;
using gui::ScrollBar;
using gui_test::DrawnQuad;
using gui_test::kVisibleChild;
using ScrollCodes = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The code of a notification 10's data; -1 without data.
std::int32_t ScrollCode(const gui_test::Notice& notice) {
    // The cast gives null for missing data and for data of another type, so -1 stands for both,
    // and also for a real code of -1.
    const auto* data = dynamic_cast<const ScrollBar::ScrollData*>(notice.Data.get());
    return data != nullptr ? data->Code : -1;
}

// A vertical bar 20 x 200 at (100, 50): arrow buttons 20 x 20, track (0, 20) 20 x 160, thumb
// 20 x 30, so the thumb has 130 pixels of room for the range 0..40.
class ScrollBarTest : public gui_test::ControlTest {
protected:
    void SetUp() override {
        // This override replaces the base set-up, so the base has to be called by hand, before
        // Make uses parent_.
        ControlTest::SetUp();
        Make(bar_, Rect(100, 50, 120, 250), 30.0f);
    }
    void Make(ScrollBar& bar, const Rect& rect, float thumbLength) {
        bar.SetTexture(gui_test::MakeSizedTexture(64, 64));
        ASSERT_TRUE(bar.Create(kVisibleChild, rect, &parent_, 9));
        // The thumb's length is taken from the height of its texture rectangle, so thumbLength
        // decides how much of the 160 pixel track is left to move in.
        bar.SetTextures(Rect(0, 0, 40, 4), Rect(0, 0, 20, thumbLength), Rect(20, 0, 40, 20));
        bar.Layout();
    }
    // (code, data code) of every notification.
    ScrollCodes Scrolls() const {
        ScrollCodes scrolls;
        for (const gui_test::Notice& notice : parent_.Notices)
            scrolls.emplace_back(notice.Code, ScrollCode(notice));
        return scrolls;
    }
    // The thumb's top on screen.
    float ThumbTop() const { return 50.0f + bar_.GetThumbPos().y; }

    ScrollBar bar_;
};

TEST_F(ScrollBarTest, LayoutPlacesTrackThumbAndArrowButtons) {
    EXPECT_EQ(bar_.GetTrackPos().y, 20.0f);
    EXPECT_EQ(bar_.GetTrackSize().y, 160.0f);
    EXPECT_TRUE(bar_.IsThumbVisible());
    EXPECT_EQ(bar_.GetThumbPos().y, 20.0f);
    EXPECT_EQ(bar_.GetUpButton().GetId(), 2);
    EXPECT_EQ(bar_.GetDownButton().GetId(), 3);
    EXPECT_EQ(bar_.GetUpButton().GetScreenRect(), Rect(100, 50, 120, 70));
    EXPECT_EQ(bar_.GetDownButton().GetScreenRect(), Rect(100, 230, 120, 250));
    // The first button takes the left half of the button looks (four pixels a look).
    EXPECT_FLOAT_EQ(bar_.GetDownButton().GetLook(0).UV0.x, 20.0f / 64 + 1.0f / 128);

    // Position 40 is the end of the range: the thumb moves the full 130 pixels to 150 in the bar,
    // which is 200 to 230 on screen, flush with the track's end.
    bar_.SetPos(40);
    bar_.Draw(0.0f);
    const std::vector<DrawnQuad> quads = gui_test::FlushQuads(*renderer_);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].Rect, Rect(100, 70, 120, 230));
    EXPECT_EQ(quads[1].Rect, Rect(100, 200, 120, 230));
    // Texture coordinates begin half a texel inside the rectangle: 1/128 is half of 1/64.
    EXPECT_FLOAT_EQ(quads[0].UV0.x, 20.0f / 64 + 1.0f / 128);

    ScrollBar horizontal;
    Make(horizontal, Rect(0, 300, 200, 320), 30.0f);
    EXPECT_EQ(horizontal.GetTrackPos().x, 0.0f);
    // Make lays the bar out as a vertical one, hence the track at x = 0. With the style set, a
    // second Layout puts the 20 pixel buttons at the left and right ends and leaves 160 between
    // them.
    horizontal.SetStyle(horizontal.GetStyle() | gui::kScrollBarHorizontal);
    horizontal.Layout();
    EXPECT_EQ(horizontal.GetTrackPos().x, 20.0f);
    EXPECT_EQ(horizontal.GetTrackSize().x, 160.0f);
    EXPECT_EQ(horizontal.GetDownButton().GetScreenRect(), Rect(180, 300, 200, 320));
}

TEST_F(ScrollBarTest, ArrowButtonsStepByOneAndRepeatWhileHeld) {
    const math::vec2 down(110, 240);
    driver_.MoveMouse(down);
    driver_.LeftDown(down);
    EXPECT_EQ(bar_.GetPos(), 1);
    // The press has already stepped once. The first repeat comes after about 0.6 seconds and later
    // ones after about 0.2, so these two advances add one step each.
    driver_.AdvanceTimers(0.601f);
    driver_.AdvanceTimers(0.201f);
    EXPECT_EQ(bar_.GetPos(), 3);
    driver_.LeftUp(down);
    EXPECT_EQ(Scrolls(), (ScrollCodes{{10, 1}, {10, 1}, {10, 1}}));
    EXPECT_FLOAT_EQ(bar_.GetThumbPos().y, 20.0f + 3.0f * 130.0f / 40.0f);

    parent_.Notices.clear();
    const math::vec2 up(110, 60);
    // Three clicks bring 3 down to 0; the fourth finds the bar at its minimum and must not notify,
    // so four clicks give three notices.
    for (int i = 0; i < 4; ++i) {
        driver_.MoveMouse(up);
        driver_.LeftDown(up);
        driver_.LeftUp(up);
    }
    EXPECT_EQ(bar_.GetPos(), 0);
    EXPECT_EQ(Scrolls(), (ScrollCodes{{10, 0}, {10, 0}, {10, 0}}));
}

TEST_F(ScrollBarTest, EmptyRangeHidesTheThumbAndLineStepsDoNothing) {
    bar_.SetRange(7, 7);
    bar_.SetRawPos(7);
    bar_.UpdateThumb();
    EXPECT_FALSE(bar_.IsThumbVisible());
    for (const math::vec2 at : {math::vec2(110, 60), math::vec2(110, 240)}) {
        driver_.MoveMouse(at);
        driver_.LeftDown(at);
        driver_.LeftUp(at);
    }
    EXPECT_EQ(bar_.GetPos(), 7);
    EXPECT_TRUE(parent_.Notices.empty());
    bar_.Draw(0.0f);
    // The one quad left is the track.
    EXPECT_EQ(gui_test::FlushQuads(*renderer_).size(), 1u);
}

TEST_F(ScrollBarTest, ScrollAndClampPositionLimits) {
    struct Case {
        std::int32_t page, pos, delta;
        std::int32_t scrolled;
        std::int32_t clamped;
    };
    // Scroll stops at the range's end, ClampPosition a page earlier: 38 + 5 = 43 becomes 40 by
    // scrolling but 40 - 5 = 35 by clamping. A page of 40 or more covers the whole range and
    // forces both to 0, while a page of 39 still leaves position 1.
    const Case cases[] = {
        {5, 10, 3, 13, 13}, {5, 38, 5, 40, 35}, {5, 2, -5, 0, 0},
        {40, 20, 3, 0, 0},  {50, 20, -3, 0, 0}, {39, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << c.pos << " " << c.delta);
        bar_.SetPage(c.page);
        bar_.SetRawPos(c.pos);
        bar_.Scroll(c.delta, 3);
        EXPECT_EQ(bar_.GetPos(), c.scrolled);
        // Scroll has already moved the bar, so the unclamped sum is put back for ClampPosition to
        // work on.
        bar_.SetRawPos(c.pos + c.delta);
        bar_.ClampPosition();
        EXPECT_EQ(bar_.GetPos(), c.clamped);
    }
    parent_.Notices.clear();
    // The last case left page 39 and position 1. Scroll moves to 2 and the clamp returns it to 1,
    // each with one notice.
    bar_.Scroll(1, -1);
    bar_.ClampPosition();
    EXPECT_EQ(Scrolls(), (ScrollCodes{{10, -1}, {10, -1}}));
    // The wheel scrolls against its delta's sign.
    bar_.SetPage(5);
    bar_.SetPos(10);
    parent_.Notices.clear();
    bar_.OnWheel(gui::Message{gui::MsgMouseWheel, 0, 0, new gui::DefKeyData(0, 0, 3)});
    EXPECT_EQ(bar_.GetPos(), 7);
    EXPECT_EQ(Scrolls(), (ScrollCodes{{10, 4}}));
}

TEST_F(ScrollBarTest, TrackPagesTowardTheMouseWithRepeatUntilTheThumbIsUnderIt) {
    // The thumb starts at the top; the mouse is on the track near its bottom.
    const math::vec2 at(110, 200);
    driver_.MoveMouse(at);
    driver_.LeftDown(at);
    EXPECT_EQ(bar_.GetPos(), 5);
    EXPECT_EQ(gui::WindowManager::Instance().GetCapture(), &bar_);
    driver_.AdvanceTimers(0.599f);
    EXPECT_EQ(bar_.GetPos(), 5);
    driver_.AdvanceTimers(0.002f);
    EXPECT_EQ(bar_.GetPos(), 10);
    // Five of the ten repeats go from 10 to 35. At 30 the thumb ends at 197.5 on screen, still
    // above the mouse at 200; at 35 it covers the mouse, so the other five change nothing.
    for (int i = 0; i < 10; ++i)
        driver_.AdvanceTimers(0.201f);
    // Pos 35 puts the thumb at 20 + 113.75 = 133.75 .. 163.75 (screen 183.75 .. 213.75).
    EXPECT_EQ(bar_.GetPos(), 35);
    EXPECT_LE(ThumbTop(), at.y);
    driver_.LeftUp(at);
    EXPECT_EQ(Advance(1.0f), 0);
    EXPECT_EQ(gui::WindowManager::Instance().GetCapture(), nullptr);
    for (const auto& scroll : Scrolls())
        EXPECT_EQ(scroll, std::make_pair(10, 3));

    // Above the thumb pages up.
    parent_.Notices.clear();
    // The thumb now starts at 183.75 on screen, so 80 is on the track above it and a press without
    // waiting goes back one page of 5.
    const math::vec2 above(110, 80);
    driver_.MoveMouse(above);
    driver_.LeftDown(above);
    driver_.LeftUp(above);
    EXPECT_EQ(bar_.GetPos(), 30);
    EXPECT_EQ(Scrolls(), (ScrollCodes{{10, 2}}));
}

TEST_F(ScrollBarTest, DraggingTheThumbRoundsToTheNearestPositionHalfUp) {
    // 130 pixels of room for 40 positions: 3.25 pixels a position.
    struct Case {
        float thumbStart; // from the track's start
        std::int32_t pos;
    };
    // The tie is the third case: 30.875 / 3.25 is exactly 9.5 and goes up to 10, while 30.8 / 3.25
    // is about 9.48 and goes to 9. Places beyond either end are held at 40 and 0.
    const Case cases[] = {
        {0, 0},       {32.5f - 1.7f, 9}, {32.5f - 1.625f, 10}, {32.5f - 1.5f, 10},
        {129.0f, 40}, {130.0f, 40},      {500.0f, 40},         {-50.0f, 0},
    };
    const float grab = 70.0f + 5.0f; // five pixels into the thumb
    driver_.MoveMouse(math::vec2(110, grab));
    driver_.LeftDown(math::vec2(110, grab));
    EXPECT_TRUE(bar_.IsDragging());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thumbStart);
        parent_.Notices.clear();
        driver_.MoveMouse(math::vec2(110, 70.0f + c.thumbStart + 5.0f));
        EXPECT_EQ(bar_.GetPos(), c.pos);
        // Each mouse move during a drag notifies once, even when the position stays the same, as
        // in the first case and between the two that give 10.
        EXPECT_EQ(Scrolls(), (ScrollCodes{{10, 4}}));
    }
    // The thumb keeps the dragged place.
    EXPECT_FLOAT_EQ(bar_.GetThumbPos().y, 20.0f);
    driver_.LeftUp(math::vec2(110, 100));
    EXPECT_FALSE(bar_.IsDragging());
}

TEST_F(ScrollBarTest, AThumbAsLongAsItsTrackDragsToMin) {
    // Thumb and track are both 160 long, so there is no room to divide the range over. Starting
    // from 20 makes the fall to the minimum 3 visible.
    ScrollBar full;
    Make(full, Rect(200, 50, 220, 250), 160.0f);
    full.SetRange(3, 40);
    full.SetPos(20);
    driver_.MoveMouse(math::vec2(210, 100));
    driver_.LeftDown(math::vec2(210, 100));
    ASSERT_TRUE(full.IsDragging());
    driver_.MoveMouse(math::vec2(210, 140));
    EXPECT_EQ(full.GetPos(), 3);
}

} // namespace
