/*
 * Reads the mouse position, flags and value out of input messages and moves the capture. The
 * payload is found by dynamic_cast, so a message with no data or another kind of data falls back
 * to the manager's mouse position or to 0.
 */
#include "Common/GUI/ControlInput.h"

#include "Common/GUI/Window.h"
#include "Common/GUI/WindowManager.h"

namespace gui {

void TakeCapture(Window* window) {
    WindowManager& manager = WindowManager::Instance();
    if (Window* old = manager.GetCapture()) old->OnCaptureLost();
    manager.SetCapture(window);
}

math::vec2 MessageMouse(const Message& message) {
    if (const auto* data = dynamic_cast<const DefKeyData*>(message.Data.get())) {
        return math::vec2(data->X, data->Y);
    }
    return WindowManager::Instance().GetMousePosition();
}

std::uint32_t MessageFlags(const Message& message) {
    const auto* data = dynamic_cast<const DefKeyData*>(message.Data.get());
    return data != nullptr ? data->Flags : 0u;
}

std::int32_t MessageValue(const Message& message) {
    const auto* data = dynamic_cast<const DefKeyData*>(message.Data.get());
    return data != nullptr ? data->Value : 0;
}

} // namespace gui
