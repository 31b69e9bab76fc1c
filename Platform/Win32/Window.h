#pragma once
// Windows as the engine's Direct3D back end handles them: styles, window procedure, menu,
// placement, visibility, focus and foreground. There is no desktop here: a window is a record
// the host (or a test) owns, the calls change the records and the process-wide focus and
// foreground, and every call that changes something is written to the window journal.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct WindowRecord;
using HWND = WindowRecord*;
using HMENU = void*;
using LRESULT = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam);

struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Window long indices.
constexpr int GWL_WNDPROC_ = -4;
constexpr int GWL_STYLE_ = -16;
constexpr int GWL_EXSTYLE_ = -20;

// Styles.
constexpr std::uint32_t WS_POPUP_ = 0x80000000u;
constexpr std::uint32_t WS_VISIBLE_ = 0x10000000u;
constexpr std::uint32_t WS_CAPTION_ = 0x00C00000u;
constexpr std::uint32_t WS_BORDER_ = 0x00800000u;
constexpr std::uint32_t WS_SYSMENU_ = 0x00080000u;
constexpr std::uint32_t WS_THICKFRAME_ = 0x00040000u;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW_ = 0x00CF0000u;

// ShowWindow commands.
constexpr int SW_HIDE_ = 0;
constexpr int SW_SHOW_ = 5;

// SetWindowPos.
inline const HWND HWND_NOTOPMOST_ = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));
constexpr std::uint32_t SWP_SHOWWINDOW_ = 0x0040u;

// GetSystemMetrics.
constexpr int SM_CXSCREEN_ = 0;
constexpr int SM_CYSCREEN_ = 1;

// A window: what the calls below read and change. The owner keeps it alive while any handle to
// it is in use.
struct WindowRecord {
    std::wstring Name;
    std::uint32_t Style = WS_OVERLAPPEDWINDOW_ | WS_VISIBLE_;
    std::uint32_t ExStyle = 0;
    WNDPROC Procedure = nullptr;
    HMENU Menu = nullptr;
    RECT Rect;
    bool Visible = true;
};

std::intptr_t GetWindowLongW(HWND window, int index);
// Returns the previous value; 0 for an unknown index or no window.
std::intptr_t SetWindowLongW(HWND window, int index, std::intptr_t value);
HMENU GetMenu(HWND window);
bool GetWindowRect(HWND window, RECT* rect);
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                  std::uint32_t flags);
// Grows the client rectangle by the frame the style draws (a pop-up has none).
bool AdjustWindowRect(RECT* rect, std::uint32_t style, bool menu);
// Returns whether the window was visible.
bool ShowWindow(HWND window, int command);
HWND GetFocus();
// Returns the window that had the focus.
HWND SetFocus(HWND window);
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND window);
int GetSystemMetrics(int index);

// ---- For the host and tests ----

// The screen size GetSystemMetrics answers (1024 x 768 at first).
void SetScreenSize(int width, int height);
// Every call above that changed something, one line each ("SetWindowPos(Main, -2, 0, 0, 800,
// 600, 0x40)"), windows by name.
const std::vector<std::string>& GetWindowJournal();
// Forgets the journal, the focus and the foreground window and restores the screen size.
void ResetWindows();

} // namespace platform
