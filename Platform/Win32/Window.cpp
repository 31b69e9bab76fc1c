#include "Platform/Win32/Window.h"

#include <sstream>

#include "Platform/Win32/CodePage.h"

namespace platform {
namespace {

constexpr int kDefaultScreenWidth = 1024;
constexpr int kDefaultScreenHeight = 768;
// The frame Windows draws around a client area: a caption and thin or sizing borders.
constexpr int kCaptionHeight = 23;
constexpr int kBorder = 1;
constexpr int kSizingBorder = 8;

struct Desktop {
    HWND focus = nullptr;
    HWND foreground = nullptr;
    int screenWidth = kDefaultScreenWidth;
    int screenHeight = kDefaultScreenHeight;
    std::vector<std::string> journal;
};

// Built on first use and never replaced as an object, so a reference taken from it stays good even
// across ResetWindows.
Desktop& TheDesktop() {
    static Desktop desktop;
    return desktop;
}

std::string WindowName(HWND window) {
    if (window == nullptr) return "null";
    // HWND_NOTOPMOST_ is the number -2 dressed as a pointer, so it has to be caught before the
    // dereference below. Other non-null handles must point to a live record.
    if (window == HWND_NOTOPMOST_) return "-2";
    return WideCharToMultiByte(CP_UTF8_, window->Name);
}

void Note(const std::string& line) {
    TheDesktop().journal.push_back(line);
}

} // namespace

std::intptr_t GetWindowLongW(HWND window, int index) {
    if (window == nullptr) return 0;
    switch (index) {
        case GWL_STYLE_:
            return static_cast<std::intptr_t>(window->Style);
        case GWL_EXSTYLE_:
            return static_cast<std::intptr_t>(window->ExStyle);
        case GWL_WNDPROC_:
            return reinterpret_cast<std::intptr_t>(window->Procedure);
        default:
            return 0;
    }
}

std::intptr_t SetWindowLongW(HWND window, int index, std::intptr_t value) {
    if (window == nullptr) return 0;
    const std::intptr_t previous = GetWindowLongW(window, index);
    switch (index) {
        case GWL_STYLE_:
            window->Style = static_cast<std::uint32_t>(value);
            // The style carries visibility too: writing one without WS_VISIBLE_ hides the window,
            // though it leaves the focus where it was.
            window->Visible = (window->Style & WS_VISIBLE_) != 0;
            break;
        case GWL_EXSTYLE_:
            window->ExStyle = static_cast<std::uint32_t>(value);
            break;
        case GWL_WNDPROC_:
            window->Procedure = reinterpret_cast<WNDPROC>(value);
            break;
        default:
            // An unknown index leaves before the journal is written, since nothing changed.
            return 0;
    }
    std::ostringstream line;
    // std::hex stays in force for later numbers, so the index goes out first, in decimal.
    line << "SetWindowLongW(" << WindowName(window) << ", " << index << ", 0x" << std::hex
         << static_cast<std::uintptr_t>(value) << ")";
    Note(line.str());
    return previous;
}

HMENU GetMenu(HWND window) {
    return window ? window->Menu : nullptr;
}

bool GetWindowRect(HWND window, RECT* rect) {
    if (window == nullptr || rect == nullptr) return false;
    *rect = window->Rect;
    return true;
}

// Takes a position and a size but stores edges: x 10 and width 800 give left 10 and right 810.
// insertAfter only reaches the journal, as no stacking order is kept. Without SWP_SHOWWINDOW_ the
// visibility stays as it was.
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                  std::uint32_t flags) {
    if (window == nullptr) return false;
    window->Rect = {x, y, x + width, y + height};
    if (flags & SWP_SHOWWINDOW_) {
        window->Visible = true;
        window->Style |= WS_VISIBLE_;
    }
    std::ostringstream line;
    line << "SetWindowPos(" << WindowName(window) << ", " << WindowName(insertAfter) << ", " << x
         << ", " << y << ", " << width << ", " << height << ", 0x" << std::hex << flags << ")";
    Note(line.str());
    return true;
}

bool AdjustWindowRect(RECT* rect, std::uint32_t style, bool menu) {
    if (rect == nullptr) return false;
    int frame = 0;
    // The sizing frame is tested first because a style may hold both bits; WS_OVERLAPPEDWINDOW_
    // does, and gets 8 rather than 1.
    if (style & WS_THICKFRAME_) {
        frame = kSizingBorder;
    } else if (style & WS_BORDER_) {
        frame = kBorder;
    }
    rect->left -= frame;
    rect->right += frame;
    rect->bottom += frame;
    rect->top -= frame;
    // WS_CAPTION_ is two bits, one of them WS_BORDER_, so both must be set; a plain bordered
    // window gets no caption. For 0, 0, 800, 600 with WS_OVERLAPPEDWINDOW_ and no menu the result
    // is -8, -31, 808, 608. A menu takes another 23 off the top, giving -54.
    if ((style & WS_CAPTION_) == WS_CAPTION_) rect->top -= kCaptionHeight;
    if (menu) rect->top -= kCaptionHeight;
    return true;
}

bool ShowWindow(HWND window, int command) {
    if (window == nullptr) return false;
    const bool wasVisible = window->Visible;
    window->Visible = command != SW_HIDE_;
    if (window->Visible) {
        window->Style |= WS_VISIBLE_;
    } else {
        window->Style &= ~WS_VISIBLE_;
        // A hidden window cannot keep the focus. It is cleared directly, so the journal shows only
        // the ShowWindow line.
        if (TheDesktop().focus == window) TheDesktop().focus = nullptr;
    }
    Note("ShowWindow(" + WindowName(window) + ", " + std::to_string(command) + ")");
    return wasVisible;
}

HWND GetFocus() {
    return TheDesktop().focus;
}

// Null is accepted here and means that no window has the focus; it is journalled as
// "SetFocus(null)".
HWND SetFocus(HWND window) {
    const HWND previous = TheDesktop().focus;
    TheDesktop().focus = window;
    Note("SetFocus(" + WindowName(window) + ")");
    return previous;
}

HWND GetForegroundWindow() {
    return TheDesktop().foreground;
}

bool SetForegroundWindow(HWND window) {
    if (window == nullptr) return false;
    TheDesktop().foreground = window;
    Note("SetForegroundWindow(" + WindowName(window) + ")");
    return true;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN_:
            return TheDesktop().screenWidth;
        case SM_CYSCREEN_:
            return TheDesktop().screenHeight;
        default:
            return 0;
    }
}

void SetScreenSize(int width, int height) {
    TheDesktop().screenWidth = width;
    TheDesktop().screenHeight = height;
}

// The reference is to the live journal: later calls add to it and ResetWindows empties it, so copy
// it to keep a snapshot.
const std::vector<std::string>& GetWindowJournal() {
    return TheDesktop().journal;
}

void ResetWindows() {
    // Assigning a fresh Desktop brings back its default member values. Window records belong to
    // their owners and keep their state.
    TheDesktop() = Desktop();
}

} // namespace platform
