/*
 * Answers ini lookups and edits through a ProfileFile loaded for the call, with nothing kept
 * between calls. Reads find a section, then a key, and pass the result to a copier that cuts it to
 * the caller's buffer; GetPrivateProfileValue returns a string instead. A write loads, edits and
 * saves in that order, and gives up before the edit when a file that exists could not be read.
 */
#include "Platform/Win32/Profile.h"

#include <optional>
#include <string>
#include <vector>

#include "Platform/Win32/CodePage.h"
#include "Platform/Win32/ProfileFile.h"

namespace platform {

namespace {

// A null name becomes an empty path, since building a wstring from a null pointer is undefined.
std::string NativePath(const wchar_t* fileName) {
    return WideCharToMultiByte(CP_UTF8_,
                               fileName != nullptr ? std::wstring(fileName) : std::wstring());
}

// Copies one text NUL-terminated, cut to fit.
std::uint32_t CopyText(const std::wstring& text, wchar_t* buffer, std::uint32_t size) {
    if (buffer == nullptr || size == 0) { return 0; }
    // The size counts the final NUL: "abcdef" into a buffer of 5 copies 4 characters and returns
    // 4. Size 0 has returned above, so size - 1 cannot wrap.
    const std::size_t count = text.size() < size - 1 ? text.size() : size - 1;
    text.copy(buffer, count);
    buffer[count] = L'\0';
    return static_cast<std::uint32_t>(count);
}

// Copies a list of texts, each NUL-terminated, with one more NUL after the last. A list
// that does not fit is cut inside a text, which still ends with two NULs.
std::uint32_t CopyList(const std::vector<std::wstring>& items, wchar_t* buffer,
                       std::uint32_t size) {
    if (buffer == nullptr || size == 0) { return 0; }
    // One slot holds a single NUL, not the pair that ends a list.
    if (size == 1) {
        buffer[0] = L'\0';
        return 0;
    }
    std::size_t used = 0;
    for (const auto& item : items) {
        if (used + item.size() + 2 > size) {
            const std::size_t room = size - 2 - used;
            item.copy(buffer + used, room);
            buffer[size - 2] = L'\0';
            buffer[size - 1] = L'\0';
            return size - 2;
        }
        item.copy(buffer + used, item.size());
        used += item.size();
        buffer[used++] = L'\0';
    }
    buffer[used] = L'\0';
    // An empty list has written one NUL so far; this adds the second of the closing pair.
    if (used == 0 && size >= 2) { buffer[1] = L'\0'; }
    return static_cast<std::uint32_t>(used);
}

// The parser stores lines starting with ';' among a section's keys, so the listings must leave
// them out themselves.
bool IsComment(const std::wstring& name) {
    return !name.empty() && name[0] == L';';
}

std::wstring StripQuotes(const std::wstring& value) {
    // One pair at most is removed. The size test keeps a lone quote, which is its own front and
    // back, as it stands.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The key's value in the section (null: none), or the default without its trailing blanks.
std::wstring KeyValue(const ProfileFile::Section* section, const wchar_t* key,
                      const wchar_t* defaultValue) {
    if (section != nullptr) {
        // A key present but empty, as in "key=", gives an empty value and not the default. A line
        // without '=' is passed over by FindKey, so it does fall back.
        if (const ProfileFile::KeyLine* line = ProfileFile::FindKey(*section, key)) {
            return StripQuotes(*line->value);
        }
    }
    std::wstring fallback = defaultValue != nullptr ? defaultValue : L"";
    while (!fallback.empty() && (fallback.back() == L' ' || fallback.back() == L'\t')) {
        fallback.pop_back();
    }
    return fallback;
}

} // namespace

std::uint32_t GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key,
                                       const wchar_t* defaultValue, wchar_t* buffer,
                                       std::uint32_t size, const wchar_t* fileName) {
    const ProfileFile file = ProfileFile::Load(NativePath(fileName));
    if (section == nullptr) {
        std::vector<std::wstring> names;
        for (const auto& found : file.Sections()) {
            names.push_back(found.name);
        }
        return CopyList(names, buffer, size);
    }
    const ProfileFile::Section* found = file.FindSection(section);
    if (key == nullptr) {
        std::vector<std::wstring> names;
        if (found != nullptr) {
            for (const auto& line : found->keys) {
                // Both tests are needed: a bare line has no value, while a comment such as ";a=1"
                // parses with one.
                if (line.value && !IsComment(line.name)) { names.push_back(line.name); }
            }
        }
        return CopyList(names, buffer, size);
    }
    return CopyText(KeyValue(found, key, defaultValue), buffer, size);
}

std::wstring GetPrivateProfileValue(const wchar_t* section, const wchar_t* key,
                                    const wchar_t* defaultValue, std::uint32_t maxLength,
                                    const wchar_t* fileName) {
    const ProfileFile file = ProfileFile::Load(NativePath(fileName));
    std::wstring value = KeyValue(file.FindSection(section), key, defaultValue);
    // Here the limit leaves out the NUL, unlike the buffer sizes above.
    if (value.size() > maxLength) value.resize(maxLength);
    return value;
}

std::uint32_t GetPrivateProfileSectionW(const wchar_t* section, wchar_t* buffer, std::uint32_t size,
                                        const wchar_t* fileName) {
    std::vector<std::wstring> lines;
    if (section != nullptr) {
        const ProfileFile file = ProfileFile::Load(NativePath(fileName));
        if (const ProfileFile::Section* found = file.FindSection(section)) {
            for (const auto& line : found->keys) {
                if (IsComment(line.name)) { continue; }
                // Blanks around '=' are gone but quotes stay, unlike in a lookup by key: "a = 'b'"
                // is listed as "a='b'".
                lines.push_back(line.value ? line.name + L"=" + *line.value : line.name);
            }
        }
    }
    return CopyList(lines, buffer, size);
}

std::uint32_t GetPrivateProfileSectionNamesW(wchar_t* buffer, std::uint32_t size,
                                             const wchar_t* fileName) {
    return GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, size, fileName);
}

bool WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* fileName) {
    if (section == nullptr || fileName == nullptr || *fileName == L'\0') { return false; }
    const std::string path = NativePath(fileName);
    std::optional<ProfileFile> loaded = ProfileFile::LoadForUpdate(path);
    if (!loaded) { return false; }
    ProfileFile& file = *loaded;
    // The key is tested first, because a null key drops the whole section whatever the value is.
    // Removing something that is not there still reaches Save, so the file is rewritten, or
    // created when missing.
    if (key == nullptr) {
        file.RemoveSection(section);
    } else if (value == nullptr) {
        file.RemoveKey(section, key);
    } else {
        file.SetValue(section, key, value);
    }
    return file.Save(path);
}

} // namespace platform
