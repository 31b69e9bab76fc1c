#pragma once
#include <cstddef>
#include <string>

namespace platform {

constexpr unsigned CP_ACP_ = 0;
constexpr unsigned CP_UTF8_ = 65001;

// The process's "ANSI code page": Windows-1252 unless the environment variable HV3_CODEPAGE
// names another Windows code page (a number glibc's iconv knows as "CP<n>", or 65001).
unsigned GetAnsiCodePage();

// Code-page conversions in the manner of the Win32 functions, on wide strings that hold code
// points. They never fail: a character the code page cannot hold becomes '?', and undecodable
// bytes become U+FFFD.
std::string WideCharToMultiByte(unsigned codePage, const std::wstring& text);
std::wstring MultiByteToWideChar(unsigned codePage, const char* bytes, std::size_t count);

} // namespace platform
