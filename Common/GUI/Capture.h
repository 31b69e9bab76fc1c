#pragma once

namespace gui {

class Window;

// The capture moves to the window; the window that held it (if any) is told it lost it
// first, even when that is the same window.
void TakeCapture(Window* window);

} // namespace gui
