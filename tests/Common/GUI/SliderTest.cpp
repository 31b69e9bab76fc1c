/*
 * Checks how a slider places its line and thumb and turns mouse positions into values, with and
 * without steps. Make gives the texture rectangles after creation, and the line and thumb are
 * centred in the control from their sizes. With the default line, a mouse at x stands for the
 * value x - 10. Getters for places are relative to the slider, while the driver and HitTest use
 * coordinates in which it starts at y = 100. The recorded notices are 12 for a changed value, 11
 * after a press and 13 on release.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Common/GUI/Slider.h"
#include "Common/GUI/Support/ControlFixture.h"
#include "Common/GUI/WindowManager.h"

namespace {

using gui::Rect;
using gui::Slider;
using gui_test::kVisibleChild;
using Codes = std::vector<std::int32_t>;

// A horizontal slider 120 x 20 at (0, 100): the line 100 x 4 from x = 10, the thumb 10 x 20,
// one unit a pixel for 0..100.
class SliderTest : public gui_test::ControlTest {
protected:
    void Make(Slider& slider, std::uint32_t style, const Rect& line = Rect(0, 0, 100, 4)) {
        slider.SetTexture(gui_test::MakeSizedTexture(128, 32));
        ASSERT_TRUE(slider.Create(kVisibleChild | style, Rect(0, 100, 120, 120), &parent_, 4));
        slider.SetTextures(line, Rect(100, 0, 110, 20));
    }
    void Press(float x) {
        // Height 110 is the middle of the line, which spans 108 to 112, so the press hits for each
        // x on the line.
        driver_.MoveMouse(math::vec2(x, 110));
        driver_.LeftDown(math::vec2(x, 110));
    }
    // The thumb's centre in client pixels.
    float ThumbCentre(const Slider& slider) const {
        return slider.GetThumbPos().x + slider.GetThumbSize().x / 2;
    }
};

TEST_F(SliderTest, TexturesPlaceLineAndThumbWithTheBorderAsMargins) {
    Slider slider;
    // The border is set before the textures and is used up by them: it moves the active line's
    // start from 10 to 13 and its end from 110 to 108, leaving 95 pixels, and then reads as empty.
    slider.SetBorder(Rect(3, 0, -2, 0));
    Make(slider, 0);
    EXPECT_EQ(slider.GetBorder(), Rect());
    EXPECT_EQ(slider.GetLineRect(), Rect(10, 8, 110, 12));
    EXPECT_EQ(slider.GetLinePos().x, 13.0f);
    EXPECT_EQ(slider.GetLineSize().x, 95.0f);
    // The thumb is 10 wide and centred on the line's start at 13, hence 8.
    EXPECT_EQ(slider.GetThumbPos().x, 8.0f);
    EXPECT_EQ(slider.GetThumbPos().y, 0.0f);
    EXPECT_FLOAT_EQ(slider.GetValuePerPixel(), 100.0f / 95.0f);
    EXPECT_FLOAT_EQ(slider.GetThumbUV().Left, 100.0f / 128 + 1.0f / 256);

    Slider vertical;
    // For a vertical slider the left border value moves the top end of the line: 10 + 5 = 15, with
    // 95 pixels left.
    vertical.SetBorder(Rect(5, 0, 0, 0));
    vertical.SetTexture(gui_test::MakeSizedTexture(128, 32));
    ASSERT_TRUE(
        vertical.Create(kVisibleChild | gui::SliderVertical, Rect(200, 0, 220, 120), &parent_, 5));
    vertical.SetTextures(Rect(0, 0, 4, 100), Rect(0, 0, 20, 10));
    EXPECT_EQ(vertical.GetLinePos().y, 15.0f);
    EXPECT_EQ(vertical.GetLineSize().y, 95.0f);
    EXPECT_EQ(vertical.GetThumbPos().y, 10.0f);
    EXPECT_EQ(vertical.GetThumbPos().x, 0.0f);
}

TEST_F(SliderTest, SteppedSliderStepsTowardTheClickRepeatsThenDrags) {
    Slider slider;
    Make(slider, gui::SliderStepped);
    slider.SetStep(10);
    Press(60); // value 50, beside the thumb at 0
    EXPECT_EQ(slider.GetValue(), 10.0f);
    EXPECT_FALSE(slider.IsDragging());
    // The changed value is reported before the press itself.
    EXPECT_EQ(parent_.Codes(), (Codes{12, 11}));
    EXPECT_FLOAT_EQ(ThumbCentre(slider), 20.0f);
    driver_.AdvanceTimers(0.599f);
    EXPECT_EQ(slider.GetValue(), 10.0f);
    driver_.AdvanceTimers(0.002f);
    EXPECT_EQ(slider.GetValue(), 20.0f);
    std::vector<float> values;
    for (int i = 0; i < 4; ++i) {
        driver_.AdvanceTimers(0.201f);
        values.push_back(slider.GetValue());
    }
    // The thumb reached the mouse at 50 and follows it from then on.
    EXPECT_EQ(values, (std::vector<float>{30, 40, 50, 50}));
    EXPECT_TRUE(slider.IsDragging());
    parent_.Notices.clear();
    // While dragging, values snap to the nearest step: 84 stands for 74 and gives 70, 86 stands
    // for 76 and gives 80.
    driver_.MoveMouse(math::vec2(84, 110));
    EXPECT_EQ(slider.GetValue(), 70.0f);
    driver_.MoveMouse(math::vec2(86, 110));
    EXPECT_EQ(slider.GetValue(), 80.0f);
    driver_.LeftUp(math::vec2(86, 110));
    EXPECT_EQ(parent_.Codes(), (Codes{12, 12, 13}));
    EXPECT_EQ(Advance(1.0f), 0);
    EXPECT_EQ(gui::WindowManager::Instance().GetCapture(), nullptr);
}

TEST_F(SliderTest, UnsteppedSliderJumpsAndDragsAtOnce) {
    Slider slider;
    Make(slider, 0);
    Press(60);
    EXPECT_EQ(slider.GetValue(), 50.0f);
    EXPECT_TRUE(slider.IsDragging());
    driver_.MoveMouse(math::vec2(75.5f, 110));
    EXPECT_FLOAT_EQ(slider.GetValue(), 65.5f);
    driver_.MoveMouse(math::vec2(300, 110));
    // The mouse is far past the line's end, so the value is held at the maximum and the thumb
    // stays centred on 110.
    EXPECT_EQ(slider.GetValue(), 100.0f);
    EXPECT_FLOAT_EQ(ThumbCentre(slider), 110.0f);
    driver_.LeftUp(math::vec2(300, 110));
    EXPECT_FALSE(slider.IsDragging());
    // After the release a move must leave the value alone.
    driver_.MoveMouse(math::vec2(20, 110));
    EXPECT_EQ(slider.GetValue(), 100.0f);
    EXPECT_EQ(Advance(1.0f), 0);
}

TEST_F(SliderTest, HitOnlyOnTheLineAndTheThumb) {
    Slider slider;
    Make(slider, 0);
    struct Case {
        math::vec2 at;
        bool hit;
    };
    // At value 0 the thumb covers x 5 to 15 over the full height, so 7, 101 hits and 16, 101
    // misses. Elsewhere only the line's height from 108 to 112 counts, and its end at 110 is
    // included.
    const Case cases[] = {
        {{60, 110}, true},  {{60, 108}, true},   {{60, 103}, false}, {{7, 101}, true},
        {{16, 101}, false}, {{111, 110}, false}, {{110, 110}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(slider.HitTest(c.at), c.hit);
    }
}

TEST_F(SliderTest, DegenerateStepsRangesAndLinesStayFinite) {
    // A step of zero is not stepped: the press jumps.
    Slider zeroStep;
    Make(zeroStep, gui::SliderStepped);
    zeroStep.SetStep(0);
    EXPECT_FALSE(zeroStep.IsStepped());
    Press(60);
    EXPECT_EQ(zeroStep.GetValue(), 50.0f);
    // The release ends the drag before the next slider is built on the same rectangle.
    driver_.LeftUp(math::vec2(60, 110));

    // An empty range stays at Min with the thumb at the line's start.
    Slider empty;
    Make(empty, gui::SliderStepped);
    // Minimum and maximum are equal, so a place on the line cannot be found by dividing by the
    // range.
    empty.SetRange(5, 5);
    empty.SetStep(-1);
    empty.SetValue(60, false);
    EXPECT_EQ(empty.GetValue(), 5.0f);
    empty.UpdateThumb();
    EXPECT_FLOAT_EQ(ThumbCentre(empty), 10.0f);

    // No active line: every place is Min.
    Slider noLine;
    // A line of zero width is centred at x = 60, the middle of the 120 pixel slider, which is
    // where the thumb ends up.
    Make(noLine, gui::SliderStepped, Rect(0, 0, 0, 4));
    noLine.SetStep(10);
    noLine.SetValue(70, false);
    EXPECT_EQ(noLine.GetValue(), 0.0f);
    EXPECT_EQ(noLine.PointToValue(math::vec2(90, 0)), 0.0f);
    noLine.UpdateThumb();
    EXPECT_FLOAT_EQ(ThumbCentre(noLine), 60.0f);
}

TEST_F(SliderTest, ACopyTakesTheGeometryButKeepsItsOwnRangeAndStartsAtItsMin) {
    Slider source;
    Make(source, 0);
    source.SetRange(0, 50);
    source.SetValue(30, false);
    Slider copy;
    copy.SetRange(5, 10);
    copy.SetStep(2);
    copy.CopyProperties(&source);
    parent_.ReplaceChildWindow(&source, &copy);
    source.SetHandle(0);
    EXPECT_EQ(copy.GetLineRect(), source.GetLineRect());
    EXPECT_EQ(copy.GetThumbPos().x, source.GetThumbPos().x);
    // This is the source's scale, 50 / 100 pixels. The copy's own range of 5 would give 0.05, so
    // the geometry is taken over as it is and not worked out again.
    EXPECT_FLOAT_EQ(copy.GetValuePerPixel(), 0.5f);
    EXPECT_EQ(copy.GetMin(), 5.0f);
    EXPECT_EQ(copy.GetMax(), 10.0f);
    EXPECT_EQ(copy.GetStep(), 2.0f);
    // The source's value 30 is not taken over; the copy begins at its own minimum.
    EXPECT_EQ(copy.GetValue(), 5.0f);
}

} // namespace
