/*
 * Turns a call's name and arguments into one line of journal text. CallText feeds the arguments
 * from left to right into a single stream, and overload resolution on call_text::Append picks the
 * form of each: text, window name, number or object label.
 */
#pragma once
// How the fakes write a call to their journals: "Name(argument, argument)", numbers in
// decimal unless marked as hexadecimal, objects by their labels.
#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

#include "Platform/Direct3D9/FakeD3D9.h"
#include "Platform/Win32/CodePage.h"

namespace platform {

// A number written in hexadecimal ("0x42").
struct Hex {
    std::uint32_t value;
};

namespace call_text {

inline void Append(std::ostringstream& text, Hex value) {
    // Goes back to decimal because later arguments share the stream: Hex{66} followed by 10 gives
    // "0x42, 10".
    text << "0x" << std::hex << value.value << std::dec;
}
inline void Append(std::ostringstream& text, const std::string& value) {
    text << value;
}
inline void Append(std::ostringstream& text, const char* value) {
    text << value;
}
inline void Append(std::ostringstream& text, float value) {
    text << value;
}
inline void Append(std::ostringstream& text, HWND window) {
    text << (window != nullptr ? WideCharToMultiByte(CP_UTF8_, window->Name) : "null");
}
template <class T>
std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>> Append(std::ostringstream& text,
                                                                    T value) {
    if constexpr (std::is_enum_v<T>) {
        // Adding 0 promotes an 8-bit value to int; without it the stream would print a character,
        // so 65 would appear as A.
        text << static_cast<std::underlying_type_t<T>>(value) + 0;
    } else {
        text << value + 0;
    }
}
template <class T>
void Append(std::ostringstream& text, T* object) {
    text << LabelOf(object);
}

} // namespace call_text

template <class... Arguments>
std::string CallText(const char* name, const Arguments&... arguments) {
    std::ostringstream text;
    text << name << '(';
    bool first = true;
    auto one = [&](const auto& argument) {
        if (!first) text << ", ";
        first = false;
        call_text::Append(text, argument);
    };
    (one(arguments), ...);
    text << ')';
    return text.str();
}

} // namespace platform
