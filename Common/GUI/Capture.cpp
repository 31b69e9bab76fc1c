/*
 * Moves the mouse capture to another window through the window manager, notifying the previous
 * holder first.
 */
#include "Common/GUI/Capture.h"

#include "Common/GUI/Window.h"
#include "Common/GUI/WindowManager.h"

namespace gui {

void TakeCapture(Window* window) {
    WindowManager& manager = WindowManager::Instance();
    if (Window* old = manager.GetCapture()) old->OnCaptureLost();
    manager.SetCapture(window);
}

} // namespace gui
