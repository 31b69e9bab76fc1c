#pragma once
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/Message.h"

namespace gui_test {

// The frame loop the GUI leaves to its host, reduced to what tests need: mouse input goes to
// the capture window, else to the window under the mouse; keys go to the focus window; due
// timers fire after the timer table's time was moved on.
class GuiDriver {
public:
    // Updates the hover window and sends message 1.
    bool MoveMouse(const math::vec2& point);
    bool LeftDown(const math::vec2& point);
    bool LeftUp(const math::vec2& point);
    bool RightDown(const math::vec2& point);
    bool KeyDown(std::int32_t scanCode, std::uint32_t flags = 0);
    // Moves the table's time on and sends message 28 to the owner of every due timer (each
    // timer's due time moves on by its interval). Returns how many fired.
    std::int32_t AdvanceTimers(float seconds);

private:
    bool SendMouse(std::int32_t code, const math::vec2& point);
};

} // namespace gui_test
