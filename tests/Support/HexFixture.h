/*
 * Decodes the text in one left-to-right pass: the current character alone picks the rule, and each
 * branch moves the index past what it used. Input outside the rules throws with the fixture's
 * name.
 */
#pragma once
// Binary fixtures written as text: pairs of hex digits, "quoted" ASCII runs, # comments to the
// end of the line.
#include <cctype>
#include <stdexcept>
#include <string>

namespace testing_support {

inline std::string ParseHexFixture(const std::string& text, const std::string& name) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '"') {
            // The run is copied raw, so a # or a line break inside it is data; with no escapes, a
            // quote character has to be written as 22.
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string::npos) throw std::runtime_error("open quote in " + name);
            bytes.append(text, i + 1, end - i - 1);
            i = end + 1;
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            // Both digits of a byte must touch: "41 42" gives "AB", but "4 1" throws.
            if (i + 1 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
                throw std::runtime_error("odd hex digit in " + name);
            }
            bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
            i += 2;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else {
            throw std::runtime_error("unexpected character in " + name);
        }
    }
    return bytes;
}

} // namespace testing_support
