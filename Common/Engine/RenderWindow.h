#pragma once
#include <cstdint>

#include "Platform/Win32/Window.h"

namespace render {

// The host's window as the Direct3D back end handles it: the host creates and fills it, the
// back end switches it between windowed and full-screen style and places it.
class RenderWindow {
public:
    explicit RenderWindow(platform::HWND window = nullptr,
                          platform::WNDPROC fullScreenProcedure = nullptr);

    // Reads style, extended style, window procedure, menu and rectangle.
    void SaveState();
    // Only when windowed: saves the state, takes the pop-up style and the full-screen window
    // procedure, and the focus.
    void EnterFullScreenStyle();
    // Only when full-screen: gives back the saved styles and window procedure.
    void RestoreWindowedStyle();
    // Windowed: the saved rectangle; full-screen: the whole screen.
    void Place();
    void Hide();
    bool HasFocus() const;

    platform::HWND GetHandle() const { return window_; }
    bool IsWindowed() const { return windowed_; }
    // The window keeps its own procedure in full-screen mode.
    void SetKeepsOwnProcedure(bool keeps) { keepsOwnProcedure_ = keeps; }

private:
    platform::HWND window_;
    bool keepsOwnProcedure_ = false;
    std::uint32_t style_ = 0;
    std::uint32_t exStyle_ = 0;
    platform::WNDPROC procedure_ = nullptr;
    platform::HMENU menu_ = nullptr;
    platform::RECT rect_;
    platform::WNDPROC fullScreenProcedure_;
    bool windowed_ = true;
};

} // namespace render
