/*
 * Converts text between wide strings of code points and bytes in a code page. Both public
 * functions first turn CP_ACP_ into the real page, then pick the UTF-8 coder, the built-in
 * Windows-1252 table, or iconv for other numbers; a page iconv cannot open falls back to
 * Windows-1252. The coders replace what they cannot convert and go on, so there is no error to
 * report. GetAnsiCodePage reads the environment on each call, so a changed setting counts from the
 * next CP_ACP_ conversion.
 */
#include "Platform/Win32/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <iconv.h>
#include <string>

namespace platform {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the C1 controls as Windows does.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr wchar_t kReplacement = 0xFFFD;

// UTF-8 has no form for the surrogates, 0xD800 to 0xDFFF, or for values above 0x10FFFF.
bool IsValidCodePoint(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The bytes of one character, invalid ones replaced.
std::size_t Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

char32_t EncodedCodePoint(wchar_t wc) {
    const char32_t c = static_cast<char32_t>(wc);
    return IsValidCodePoint(c) ? c : kReplacement;
}

bool IsAscii(wchar_t wc) {
    return static_cast<char32_t>(wc) < 0x80;
}

// Measured first and written in place: every path handed to the system passes here, most of
// them plain ASCII, which is copied as it is.
std::string EncodeUtf8(const std::wstring& text) {
    if (std::all_of(text.begin(), text.end(), IsAscii))
        return std::string(text.begin(), text.end());
    // Both passes go through EncodedCodePoint, so the length measured is the length written; if
    // they differed, the writes could run past the end of out. A surrogate counts 3, as U+FFFD.
    std::size_t length = 0;
    for (wchar_t wc : text)
        length += Utf8Length(EncodedCodePoint(wc));
    std::string out(length, '\0');
    char* at = &out[0];
    for (wchar_t wc : text) {
        // U+20AC takes the three-byte branch: 0x20AC >> 12 is 2, giving 0xE2; the middle six bits
        // are 2, giving 0x82; the low six are 0x2C, giving 0xAC.
        const char32_t c = EncodedCodePoint(wc);
        if (c < 0x80) {
            *at++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *at++ = static_cast<char>(0xC0 | (c >> 6));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *at++ = static_cast<char>(0xE0 | (c >> 12));
            *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *at++ = static_cast<char>(0xF0 | (c >> 18));
            *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring DecodeUtf8(const unsigned char* p, std::size_t count) {
    // A leading run of ASCII, most often the whole text, is copied as it is.
    std::size_t i = 0;
    while (i < count && p[i] < 0x80)
        ++i;
    std::wstring out(p, p + i);
    if (i == count) return out;
    out.reserve(count);
    while (i < count) {
        const unsigned char lead = p[i];
        std::size_t length = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            out += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        // The lead byte gives the length, the first value bits and the smallest value allowed for
        // that length. Stray continuation bytes, 0xC0, 0xC1 and leads above 0xF4 match no branch
        // and leave length 0, which fails below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
            minimum = 0x10000;
        }
        // Counts the bytes accepted so far. In E2 82 41 the third byte is no continuation, so
        // taken is 2: one U+FFFD stands for two bytes and 41 is read next as 'A'.
        std::size_t taken = 1;
        // A sequence cut off by the end of the input fails here, before a byte past it is read.
        bool good = length != 0 && i + length <= count;
        for (; good && taken < length; ++taken) {
            const unsigned char next = p[i + taken];
            if ((next & 0xC0) != 0x80) {
                good = false;
                break;
            }
            value = (value << 6) | (next & 0x3F);
        }
        // The minimum refuses overlong forms: E0 80 80 gives value 0, below 0x800, and becomes one
        // U+FFFD.
        if (good && value >= minimum && IsValidCodePoint(value)) {
            out += static_cast<wchar_t>(value);
            i += length;
        } else {
            out += kReplacement;
            i += taken > 1 ? taken : 1;
        }
    }
    return out;
}

std::string EncodeCp1252(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const char32_t c = static_cast<char32_t>(wc);
        // These ranges have the same numbers in Windows-1252 and Unicode. The 32 bytes between
        // them need the table, searched by value: U+20AC is entry 0, so it becomes byte 0x80.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char encoded = '?';
        for (int k = 0; k < 32; ++k) {
            if (kCp1252High[k] == c) {
                encoded = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += encoded;
    }
    return out;
}

std::wstring DecodeCp1252(const unsigned char* p, std::size_t count) {
    std::wstring out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char b = p[i];
        out += static_cast<wchar_t>(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

// Other code pages through glibc's iconv, one character at a time, so a character that does
// not convert becomes '?' (or U+FFFD when decoding) instead of ending the conversion.
class Iconv {
public:
    Iconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Iconv() {
        if (Valid()) iconv_close(handle_);
    }
    // A copy would close the same handle twice.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    // Converts the whole input; returns false at the first unconvertible sequence.
    bool Convert(const char* in, std::size_t inSize, std::string& out) {
        // Resets the conversion state, since one handle serves many characters and an earlier one
        // may have failed midway.
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char buffer[64];
        char* src = const_cast<char*>(in);
        while (inSize > 0) {
            char* dst = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t r = iconv(handle_, &src, &inSize, &dst, &room);
            out.append(buffer, dst - buffer);
            // E2BIG only means the 64-byte buffer is full, so the loop goes on. An incomplete
            // sequence at the end also returns false, which DecodeIconv relies on.
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
        }
        return true;
    }

private:
    iconv_t handle_;
};

std::string IconvName(unsigned codePage) {
    return "CP" + std::to_string(codePage);
}

std::string EncodeIconv(unsigned codePage, const std::wstring& text) {
    Iconv converter(IconvName(codePage).c_str(), "WCHAR_T");
    if (!converter.Valid()) return EncodeCp1252(text);
    std::string out;
    for (wchar_t c : text) {
        std::string piece;
        if (converter.Convert(reinterpret_cast<const char*>(&c), sizeof c, piece))
            out += piece;
        else
            out += '?';
    }
    return out;
}

std::wstring DecodeIconv(unsigned codePage, const char* bytes, std::size_t count) {
    Iconv converter("WCHAR_T", IconvName(codePage).c_str());
    if (!converter.Valid())
        return DecodeCp1252(reinterpret_cast<const unsigned char*>(bytes), count);
    std::wstring out;
    std::size_t i = 0;
    while (i < count) {
        // Single-byte code pages dominate; try one byte, then two for double-byte pages.
        bool done = false;
        for (std::size_t length = 1; length <= 2 && i + length <= count && !done; ++length) {
            std::string piece;
            // In CP932 the byte 82 alone is incomplete and fails, then 82 A0 gives U+3042. The
            // size check accepts exactly one wide character.
            if (converter.Convert(bytes + i, length, piece) && piece.size() == sizeof(wchar_t)) {
                wchar_t c;
                std::copy(piece.data(), piece.data() + sizeof c, reinterpret_cast<char*>(&c));
                out += c;
                i += length;
                done = true;
            }
        }
        if (!done) {
            out += kReplacement;
            // Only one byte is skipped, so a good character starting at the next one is kept.
            ++i;
        }
    }
    return out;
}

unsigned Resolve(unsigned codePage) {
    return codePage == CP_ACP_ ? GetAnsiCodePage() : codePage;
}

} // namespace

unsigned GetAnsiCodePage() {
    const char* setting = std::getenv("HV3_CODEPAGE");
    if (setting && *setting) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(setting, &end, 10);
        // The whole text must be a number above 0: "932" is taken, while "932x" and "0" give 1252.
        // Zero is refused because it is CP_ACP_ itself.
        if (end && *end == '\0' && value > 0) return static_cast<unsigned>(value);
    }
    return 1252;
}

std::string WideCharToMultiByte(unsigned codePage, const std::wstring& text) {
    // Resolved before the switch, so CP_ACP_ with a setting of 65001 reaches the UTF-8 coder.
    switch (const unsigned cp = Resolve(codePage)) {
        case CP_UTF8_:
            return EncodeUtf8(text);
        case 1252:
            return EncodeCp1252(text);
        default:
            return EncodeIconv(cp, text);
    }
}

std::wstring MultiByteToWideChar(unsigned codePage, const char* bytes, std::size_t count) {
    // The length comes from count alone, so no terminator is needed and zero bytes inside the text
    // are converted too.
    if (!bytes || count == 0) return {};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    switch (const unsigned cp = Resolve(codePage)) {
        case CP_UTF8_:
            return DecodeUtf8(p, count);
        case 1252:
            return DecodeCp1252(p, count);
        default:
            return DecodeIconv(cp, bytes, count);
    }
}

} // namespace platform
