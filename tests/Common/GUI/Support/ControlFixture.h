#pragma once
#include <memory>

#include "Common/GUI/Support/DrawnQuads.h"
#include "Common/GUI/Support/GuiDriver.h"
#include "Common/GUI/Support/GuiTestFixture.h"
#include "Common/GUI/Support/NotifyRecorder.h"

namespace gui_test {

inline constexpr std::uint32_t kVisibleChild = 0x11;

// A control's test: a visible top-level parent (0, 0, 400, 400) that records notifications,
// fills and outlines drawn through a colour instance, a fixed 8 x 16 "Default" font and the
// input driver. Timers start 1 ms into the table's time, so that a due time is passed by the
// step meant to reach it.
class ControlTest : public GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Moves the timers on in steps of at most 0.1 s; returns how many fired.
    std::int32_t Advance(float seconds);

    NotifyRecorder parent_;
    GuiDriver driver_;
};

} // namespace gui_test
