/*
 * Switches a host's window between its windowed look and a borderless full-screen one. Entering
 * full screen saves the windowed state, which leaving it writes back. Place reads the current
 * mode, so it belongs after the switch; in windowed mode it needs a rectangle from an earlier
 * SaveState.
 */
#include "Common/Engine/RenderWindow.h"

namespace render {

using namespace platform;

RenderWindow::RenderWindow(HWND window, WNDPROC fullScreenProcedure)
    : window_(window), fullScreenProcedure_(fullScreenProcedure) {}

void RenderWindow::SaveState() {
    style_ = static_cast<std::uint32_t>(GetWindowLongW(window_, GWL_STYLE_));
    exStyle_ = static_cast<std::uint32_t>(GetWindowLongW(window_, GWL_EXSTYLE_));
    procedure_ = reinterpret_cast<WNDPROC>(GetWindowLongW(window_, GWL_WNDPROC_));
    menu_ = GetMenu(window_);
    GetWindowRect(window_, &rect_);
    // The full-screen procedure becomes the window's current one, so the switch writes back what
    // is already there.
    if (keepsOwnProcedure_) fullScreenProcedure_ = procedure_;
}

void RenderWindow::EnterFullScreenStyle() {
    // A second call would otherwise save the pop-up style over the windowed one, and
    // RestoreWindowedStyle could no longer bring that back.
    if (!windowed_) return;
    SaveState();
    SetWindowLongW(window_, GWL_STYLE_, WS_POPUP_ | WS_VISIBLE_ | WS_SYSMENU_);
    // Without a full-screen procedure the window keeps the one it has.
    if (fullScreenProcedure_ != nullptr) {
        SetWindowLongW(window_, GWL_WNDPROC_,
                       reinterpret_cast<std::intptr_t>(fullScreenProcedure_));
    }
    windowed_ = false;
    SetFocus(window_);
}

void RenderWindow::RestoreWindowedStyle() {
    if (windowed_) return;
    SetWindowLongW(window_, GWL_STYLE_, style_);
    SetWindowLongW(window_, GWL_EXSTYLE_, exStyle_);
    SetWindowLongW(window_, GWL_WNDPROC_, reinterpret_cast<std::intptr_t>(procedure_));
    windowed_ = true;
}

void RenderWindow::Place() {
    if (windowed_) {
        SetWindowPos(window_, HWND_NOTOPMOST_, rect_.left, rect_.top, rect_.right - rect_.left,
                     rect_.bottom - rect_.top, SWP_SHOWWINDOW_);
        return;
    }
    RECT screen;
    screen.right = GetSystemMetrics(SM_CXSCREEN_);
    screen.bottom = GetSystemMetrics(SM_CYSCREEN_);
    AdjustWindowRect(&screen, WS_POPUP_, false);
    SetWindowPos(window_, nullptr, screen.left, screen.top, screen.right - screen.left,
                 screen.bottom - screen.top, SWP_SHOWWINDOW_);
}

void RenderWindow::Hide() {
    ShowWindow(window_, SW_HIDE_);
}

bool RenderWindow::HasFocus() const {
    // GetFocus sees the calling thread's windows, so another thread gets false here.
    return window_ != nullptr && GetFocus() == window_;
}

} // namespace render
