/*
 * Cuts wide path strings at their last separator or last dot and compares text without regard to
 * case. The path functions work on the text alone; only the working directory is asked of the
 * system, then decoded from UTF-8 and given '/' separators. HasExtension goes through
 * CompareNoCase with the default locale.
 */
#include "Common/BaseComponents/Common/StringHelpers.h"

#include <unistd.h>

#include <vector>

#include "Common/BaseComponents/Common/TextConversion.h"

namespace common {

std::wstring GetFileName(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"/\\");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::wstring GetFileExtension(const std::wstring& path) {
    const std::size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : path.substr(dot);
}

std::wstring RemoveFileExtension(const std::wstring& path) {
    // The search does not stop at a separator: "a.b/c" becomes "a".
    const std::size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? path : path.substr(0, dot);
}

bool HasExtension(const std::wstring& path, const std::wstring& extension) {
    // The dot takes part in the comparison, so "A.TXT" matches ".txt" but not "txt".
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) return false;
    return CompareNoCase(path.substr(dot), extension) == 0;
}

std::wstring GetWorkingDirectory() {
    std::vector<char> buffer(256);
    while (!getcwd(buffer.data(), buffer.size())) {
        // ERANGE means the path did not fit, so the buffer doubles (256, 512, ...); another
        // failure gives an empty string.
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    std::wstring directory = FromUtf8(buffer.data());
    return ReplaceChar(directory, L'\\', L'/');
}

std::wstring& ReplaceChar(std::wstring& text, wchar_t from, wchar_t to) {
    for (wchar_t& c : text) {
        if (c == from) c = to;
    }
    return text;
}

int CompareNoCase(const std::wstring& first, const std::wstring& second,
                  const std::locale& locale) {
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
    std::size_t i = 0;
    for (; i < first.size() && i < second.size(); ++i) {
        const wchar_t a = ctype.tolower(first[i]);
        const wchar_t b = ctype.tolower(second[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    // The common part is equal, so length decides: "ab" against "abc" gives -1.
    if (i == first.size()) return i == second.size() ? 0 : -1;
    return 1;
}

} // namespace common
