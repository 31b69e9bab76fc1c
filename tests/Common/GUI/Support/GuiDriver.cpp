/*
 * Feeds simulated input and timer ticks to the shared window manager. The mouse methods go through
 * SendMouse and the key methods through SendKey, which pick the target window and pack the input
 * into message data. AdvanceTimers works on the manager's timer table instead.
 */
#include "Common/GUI/Support/GuiDriver.h"

#include <vector>

#include "Common/GUI/Window.h"
#include "Common/GUI/WindowManager.h"

namespace gui_test {

bool GuiDriver::SendMouse(std::int32_t code, const math::vec2& point, std::int32_t value,
                          std::uint32_t flags) {
    gui::WindowManager& manager = gui::WindowManager::Instance();
    // Position and hover are updated before the target is picked, so a message reaches the window
    // under the new point. A capture window still takes precedence, for the wheel too.
    manager.SetMousePosition(point);
    manager.UpdateHover(point);
    gui::Window* target =
        manager.GetCapture() != nullptr ? manager.GetCapture() : manager.GetHover();
    return gui::Window::SendMessage(
        target, gui::Message{code, 0, 0, new gui::DefKeyData(point.x, point.y, value, flags)});
}

bool GuiDriver::MoveMouse(const math::vec2& point, std::uint32_t flags) {
    return SendMouse(gui::MsgMouseMove, point, 0, flags);
}

bool GuiDriver::LeftDown(const math::vec2& point, std::uint32_t flags) {
    return SendMouse(gui::MsgLeftDown, point, 0, flags);
}

bool GuiDriver::LeftUp(const math::vec2& point, std::uint32_t flags) {
    return SendMouse(gui::MsgLeftUp, point, 0, flags);
}

bool GuiDriver::DoubleClick(const math::vec2& point) {
    return SendMouse(gui::MsgLeftDoubleClick, point);
}

bool GuiDriver::RightUp(const math::vec2& point) {
    return SendMouse(gui::MsgRightUp, point);
}

bool GuiDriver::Wheel(const math::vec2& point, std::int32_t delta) {
    return SendMouse(gui::MsgMouseWheel, point, delta);
}

bool GuiDriver::RightDown(const math::vec2& point) {
    return SendMouse(gui::MsgRightDown, point);
}

bool GuiDriver::SendKey(std::int32_t code, std::int32_t value, std::uint32_t flags) {
    gui::WindowManager& manager = gui::WindowManager::Instance();
    // Key messages also carry the mouse position last set in the manager.
    const math::vec2 mouse = manager.GetMousePosition();
    return gui::Window::SendMessage(
        manager.GetFocus(),
        gui::Message{code, 0, 0, new gui::DefKeyData(mouse.x, mouse.y, value, flags)});
}

bool GuiDriver::KeyDown(std::int32_t scanCode, std::uint32_t flags) {
    return SendKey(gui::MsgKeyDown, scanCode, flags);
}

bool GuiDriver::KeyUp(std::int32_t scanCode, std::uint32_t flags) {
    return SendKey(gui::MsgKeyUp, scanCode, flags);
}

bool GuiDriver::Char(wchar_t character) {
    return SendKey(gui::MsgChar, static_cast<std::int32_t>(character), 0);
}

std::int32_t GuiDriver::AdvanceTimers(float seconds) {
    gui::TimerTable& timers = gui::WindowManager::Instance().GetTimers();
    timers.SetNow(timers.GetNow() + seconds);
    // The due ids are collected first because handlers may change the table while messages are
    // sent. Each timer therefore fires at most once per call: with an interval of 1 s, a step of
    // 2.5 s fires it once. Timers added by a handler wait for the next call.
    std::vector<std::int32_t> due;
    for (const auto& entry : timers.GetEntries()) {
        if (entry.second.Due <= timers.GetNow()) due.push_back(entry.first);
    }
    std::int32_t fired = 0;
    for (std::int32_t id : due) {
        // A handler may have removed a timer that was due.
        auto it = timers.GetEntries().find(id);
        if (it == timers.GetEntries().end()) continue;
        // The due time moves on before the message is sent, as the handler may remove the entry or
        // reset its time. Adding to the old due time keeps the rhythm: due at 1.0 with interval
        // 1.0, handled at 1.5, gives 2.0 and not 2.5.
        it->second.Due += it->second.Interval;
        gui::Window* owner = it->second.Owner;
        gui::Window::SendMessage(owner, gui::Message{gui::MsgTimer, 0, 0, new gui::TimerData(id)});
        ++fired;
    }
    return fired;
}

} // namespace gui_test
