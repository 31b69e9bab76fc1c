#pragma once
#include <locale>
#include <string>

namespace common {

// Paths are wide strings in which both '/' and '\' separate components.
std::wstring GetFileName(const std::wstring& path);
// The text from the last '.', the dot included (it may stand in a folder name); empty without one.
std::wstring GetFileExtension(const std::wstring& path);
std::wstring RemoveFileExtension(const std::wstring& path);
bool HasExtension(const std::wstring& path, const std::wstring& extension);
// The current directory with '/' separators and no trailing '/'.
std::wstring GetWorkingDirectory();
std::wstring& ReplaceChar(std::wstring& text, wchar_t from, wchar_t to);

// -1, 0 or 1 by the lower-case forms of the characters; a proper prefix orders first.
int CompareNoCase(const std::wstring& first, const std::wstring& second,
                  const std::locale& locale = std::locale());

} // namespace common
