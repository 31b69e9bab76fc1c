/*
 * Turns a message box into one UTF-8 line on standard error and answers at once, ignoring the
 * owner and flags.
 */
#include "Platform/Win32/MessageBox.h"

#include <cstdio>

#include "Platform/Win32/CodePage.h"

namespace platform {

int MessageBoxW(void*, const std::wstring& text, const std::wstring& caption, unsigned) {
    const std::string line = WideCharToMultiByte(CP_UTF8_, caption + L": " + text + L"\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return IDOK_;
}

} // namespace platform
