/*
 * Converts wide text to and from code-page bytes and UTF-16 units. The ANSI and UTF-8 functions
 * only choose a code page and meet in ToMultiByte and FromMultiByte, which settle empty input
 * themselves and leave the rest to the platform layer. The UTF-16 functions wrap the header's
 * unit-by-unit templates with a string as target or source.
 */
#include "Common/BaseComponents/Common/TextConversion.h"

#include "Platform/Win32/CodePage.h"

namespace common {

std::string ToMultiByte(const std::wstring& text, unsigned codePage) {
    if (text.empty()) return {};
    return platform::WideCharToMultiByte(codePage, text);
}

std::string ToAnsi(const std::wstring& text) {
    return ToMultiByte(text, CP_ACP_);
}

std::string ToUtf8(const std::wstring& text) {
    return ToMultiByte(text, CP_UTF8_);
}

void FromMultiByte(const char* bytes, std::size_t count, std::wstring& out, unsigned codePage) {
    if (count == 0 || !bytes) {
        out.clear();
        return;
    }
    out = platform::MultiByteToWideChar(codePage, bytes, count);
}

std::wstring FromAnsi(const char* text) {
    if (!text) return {};
    return FromAnsi(text, std::char_traits<char>::length(text));
}

std::wstring FromAnsi(const char* bytes, std::size_t count) {
    std::wstring out;
    FromMultiByte(bytes, count, out, CP_ACP_);
    return out;
}

std::wstring FromAnsi(const std::string& text) {
    return FromAnsi(text.data(), text.size());
}

std::wstring FromUtf8(const std::string& text) {
    std::wstring out;
    FromMultiByte(text.data(), text.size(), out, CP_UTF8_);
    return out;
}

std::u16string ToUtf16(const std::wstring& text) {
    std::u16string out;
    // A lower bound only: each surrogate pair adds one unit more.
    out.reserve(text.size());
    ForEachUtf16Unit(text, [&out](char16_t unit) { out += unit; });
    return out;
}

std::size_t Utf16Length(const std::wstring& text) {
    std::size_t length = text.size();
    for (wchar_t wc : text) {
        const char32_t c = static_cast<char32_t>(wc);
        // "a" with U+1F600 has size 2 and length 3. A value above 0x10FFFF stays at one unit,
        // matching the single U+FFFD that ForEachUtf16Unit emits.
        if (c >= 0x10000 && c <= 0x10FFFF) ++length; // a surrogate pair
    }
    return length;
}

std::wstring FromUtf16(const std::u16string& text) {
    std::wstring out;
    AssignFromUtf16(out, text.size(), [&text](std::size_t i) { return text[i]; });
    return out;
}

} // namespace common
