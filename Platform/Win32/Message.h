#pragma once
// A window message as a window procedure receives it, and the message and key codes the
// engine reacts to.
#include <cstdint>

#include "Platform/Win32/Window.h"

namespace platform {

struct MSG {
    HWND hwnd = nullptr;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

constexpr std::uint32_t WM_KEYDOWN_ = 0x0100;
constexpr std::uint32_t WM_USER_ = 0x0400;

constexpr std::uintptr_t VK_ESCAPE_ = 0x1B;
constexpr std::uintptr_t VK_SPACE_ = 0x20;

} // namespace platform
