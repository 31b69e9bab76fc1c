#pragma once
#include <cstddef>
#include <string>

namespace common {

constexpr unsigned CP_ACP_ = 0;
constexpr unsigned CP_UTF8_ = 65001;

// Wide strings hold code points. The narrow side is a code page: the ANSI one for Lua strings
// and what() texts, UTF-8 for text files. None of these throws: a character the code page
// cannot hold becomes '?'.
std::string ToMultiByte(const std::wstring& text, unsigned codePage);
std::string ToAnsi(const std::wstring& text);
std::string ToUtf8(const std::wstring& text);

// A count of 0 clears the output.
void FromMultiByte(const char* bytes, std::size_t count, std::wstring& out, unsigned codePage);
std::wstring FromAnsi(const char* text); // a null pointer gives an empty string
std::wstring FromAnsi(const char* bytes, std::size_t count);
std::wstring FromAnsi(const std::string& text);
std::wstring FromUtf8(const std::string& text);

// UTF-16 code units, as binary files and the GUI store them; code points above U+FFFF
// become surrogate pairs, and pairs join again on the way back.
std::u16string ToUtf16(const std::wstring& text);
std::wstring FromUtf16(const std::u16string& text);

// The same unit by unit, unit(c) for each in order: a writer encodes straight into its
// output, without a string of units between. Utf16Length counts them.
template <class Unit>
void ForEachUtf16Unit(const std::wstring& text, Unit unit) {
    for (wchar_t wc : text) {
        const char32_t c = static_cast<char32_t>(wc);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            const char32_t v = c - 0x10000;
            unit(static_cast<char16_t>(0xD800 + (v >> 10)));
            unit(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else if (c > 0x10FFFF) {
            unit(u'\xFFFD');
        } else {
            unit(static_cast<char16_t>(c));
        }
    }
}
std::size_t Utf16Length(const std::wstring& text);

// The same from units read one by one, unit(i) for i below count, into out (replaced): a
// reader decodes straight from its input, without a string of units between.
template <class Unit>
void AssignFromUtf16(std::wstring& out, std::size_t count, Unit unit) {
    out.clear();
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
            const char16_t next = unit(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        // A lone surrogate is kept as it stands: the file said so, and saving it again gives
        // the same units back.
        out += static_cast<wchar_t>(c);
    }
}

} // namespace common
