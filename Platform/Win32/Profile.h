#pragma once
// The Win32 profile ("ini") functions, over our own engine (ProfileFile).
//
// Sections and keys compare ignoring case; values are trimmed, and a value in matching
// quotes loses them; lists keep file order. A file name is used as a native path: a name
// without a leading '/' is taken relative to the working directory (Windows would look in
// its own folder; the tool's ini files live in the working directory). Each call reads the
// file afresh; a write creates the file when it is missing.

#include <cstdint>
#include <string>

namespace platform {

// section null: the section names; key null: the key names of the section (lines with
// '='); otherwise the key's value or the default (trailing blanks removed). Lists are
// NUL-separated and end with an extra NUL. Returns the characters copied without the
// final NUL; a result cut to fit returns size - 1 (size - 2 for a list).
std::uint32_t GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key,
                                       const wchar_t* defaultValue, wchar_t* buffer,
                                       std::uint32_t size, const wchar_t* fileName);

// The key's value or the default as GetPrivateProfileStringW gives it, at most maxLength
// characters, in a string of its own size (no caller's buffer to allocate and fill).
// section and key must not be null.
std::wstring GetPrivateProfileValue(const wchar_t* section, const wchar_t* key,
                                    const wchar_t* defaultValue, std::uint32_t maxLength,
                                    const wchar_t* fileName);

// The lines of the first section of that name as "key=value" (a line without '=' as it
// stands), comments and blank lines left out; the list as above.
std::uint32_t GetPrivateProfileSectionW(const wchar_t* section, wchar_t* buffer, std::uint32_t size,
                                        const wchar_t* fileName);

std::uint32_t GetPrivateProfileSectionNamesW(wchar_t* buffer, std::uint32_t size,
                                             const wchar_t* fileName);

// key null removes the section, value null removes the key. False when section is null
// or the file cannot be written (its folder missing, no permission).
bool WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* fileName);

} // namespace platform
