#pragma once
#include <string>

namespace platform {

constexpr unsigned MB_OK_ = 0x0;
constexpr unsigned MB_ICONERROR_ = 0x10;
constexpr unsigned MB_ICONINFORMATION_ = 0x40;
constexpr unsigned MB_TASKMODAL_ = 0x2000;
constexpr int IDOK_ = 1;

// There is no desktop for the tool: the box becomes the line "caption: text" on standard
// error and is answered with OK at once, so nothing ever waits for a click.
int MessageBoxW(void* owner, const std::wstring& text, const std::wstring& caption, unsigned flags);

} // namespace platform
