#pragma once
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/Message.h"

namespace gui {

class Window;

// The capture moves to the window; the window that held it (if any) is told it lost it
// first, even when that is the same window.
void TakeCapture(Window* window);

// The screen mouse position an input message carries; the manager's last one when it
// carries none.
math::vec2 MessageMouse(const Message& message);
// The modifier flags (0x2 shift, 0x4 control) of an input message; 0 without data.
std::uint32_t MessageFlags(const Message& message);
// The key code, character or wheel delta of an input message; 0 without data.
std::int32_t MessageValue(const Message& message);

// Whether the point lies in the box from origin over size, edges included.
inline bool PointInBox(const math::vec2& p, const math::vec2& origin, const math::vec2& size) {
    return p.x >= origin.x && p.x <= origin.x + size.x && p.y >= origin.y &&
           p.y <= origin.y + size.y;
}

// Modifier flags of the input messages.
enum ModifierFlags : std::uint32_t {
    ModShift = 0x2,
    ModControl = 0x4,
};

} // namespace gui
