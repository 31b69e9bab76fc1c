/*
 * Builds the wide texts of the program's errors and their narrow form. GetText is the one source
 * of the text: what() keeps a converted copy of its result, and copying an error stores that
 * result as the plain message. Formatted errors fill a boost format as arguments arrive, while
 * file errors join path, kind and system code on each call.
 */
#include "Common/BaseComponents/Common/Exception.h"

#include <cstring>

#include "Common/BaseComponents/Common/TextConversion.h"

namespace common {

exception::exception(const std::wstring& message) : message_(message) {}

exception::exception(const wchar_t* message) : message_(message ? message : L"") {}

exception::exception(const exception& other) : std::exception(other), message_(other.GetText()) {}

exception::~exception() = default;

const char* exception::what() const noexcept {
    if (narrow_.empty()) {
        try {
            const std::wstring text = GetText();
            if (!text.empty()) narrow_ = ToAnsi(text);
        } catch (...) {
            // what() must not throw; an error without a text reads as empty.
        }
    }
    return narrow_.c_str();
}

std::wstring exception::GetText() const {
    return message_;
}

namespace {
boost::wformat MakeFormatter(const std::wstring& format) {
    boost::wformat formatter;
    // A text must come out even when the thrower fed too few or too many arguments.
    formatter.exceptions(boost::io::no_error_bits);
    try {
        formatter.parse(format);
    } catch (...) {
        // A format that cannot be parsed is replaced by an empty one, so it gives an empty text
        // instead of a second exception.
        formatter.parse(std::wstring());
        formatter.clear();
    }
    return formatter;
}
} // namespace

formated_exception::formated_exception(const std::wstring& format)
    : exception(L"unknown"), formatter_(MakeFormatter(format)) {}

std::wstring formated_exception::GetText() const {
    try {
        return formatter_.str();
    } catch (...) { return exception::GetText(); }
}

failure::failure(const std::wstring& sourceFile, int line, const std::wstring& format)
    : formated_exception(L"%s(%d): " + format) {
    // Fed as arguments, so a '%' in the path never disturbs the format.
    formated_exception::operator%(sourceFile);
    formated_exception::operator%(line);
}

failure::failure(const std::wstring& format) : formated_exception(format) {}

io_error::io_error(const std::wstring& path, int systemCode)
    : exception(L"unknown"), path_(path), code_(systemCode) {}

std::wstring io_error::GetText() const {
    if (code_ != 0) {
        // The system message ends with a line break, so the code in parentheses starts a line of
        // its own.
        return path_ + L"\n" + GetKindText() + L"\n" + GetSystemMessage(code_) + L" (" +
               std::to_wstring(code_) + L")";
    }
    return path_ + L"\n" + GetKindText();
}

std::wstring GetSystemMessage(int systemCode) {
    char buffer[256];
    // This form of strerror_r returns the text, which may lie outside buffer, so only the returned
    // pointer is read.
    const char* text = strerror_r(systemCode, buffer, sizeof buffer);
    return FromAnsi(text) + L"\n";
}

} // namespace common
