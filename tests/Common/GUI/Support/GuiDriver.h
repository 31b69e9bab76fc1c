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
    // The modifier flags (0x2 shift, 0x4 control) travel in the message data.
    bool MoveMouse(const math::vec2& point, std::uint32_t flags = 0);
    bool LeftDown(const math::vec2& point, std::uint32_t flags = 0);
    bool LeftUp(const math::vec2& point, std::uint32_t flags = 0);
    bool DoubleClick(const math::vec2& point);
    bool RightDown(const math::vec2& point);
    bool RightUp(const math::vec2& point);
    // Message 2 with the delta in the data's Value, to the window under the mouse.
    bool Wheel(const math::vec2& point, std::int32_t delta);
    bool KeyDown(std::int32_t scanCode, std::uint32_t flags = 0);
    bool KeyUp(std::int32_t scanCode, std::uint32_t flags = 0);
    // Message 24 with the UTF-16 code unit, to the focus window.
    bool Char(wchar_t character);
    // Moves the table's time on and sends message 28 to the owner of every due timer (each
    // timer's due time moves on by its interval). Returns how many fired.
    std::int32_t AdvanceTimers(float seconds);

private:
    bool SendMouse(std::int32_t code, const math::vec2& point, std::int32_t value = 0,
                   std::uint32_t flags = 0);
    bool SendKey(std::int32_t code, std::int32_t value, std::uint32_t flags);
};

} // namespace gui_test
