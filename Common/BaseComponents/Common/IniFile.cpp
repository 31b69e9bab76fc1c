#include "Common/BaseComponents/Common/IniFile.h"

#include <memory>

#include <boost/lexical_cast.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Platform/Win32/DiskNames.h"
#include "Platform/Win32/Profile.h"

namespace common {

namespace {

// Splits a NUL-separated list at its NULs, up to the first empty item or the length.
void SplitList(const wchar_t* buffer, std::uint32_t length, std::vector<std::wstring>& items) {
    std::uint32_t position = 0;
    while (position < length && buffer[position] != L'\0') {
        std::wstring item(buffer + position);
        position += static_cast<std::uint32_t>(item.size()) + 1;
        items.push_back(std::move(item));
    }
}

// A list's buffer is left unfilled: the profile functions end what they write with NULs.
using ListBuffer = std::unique_ptr<wchar_t[]>;
ListBuffer NewListBuffer() {
    return ListBuffer(new wchar_t[IniFile::BufferSize]);
}

} // namespace

IniFile::IniFile(const std::wstring& fileName) : fileName_(fileName) {}

IniFile::IniFile(const std::wstring& fileName, const std::wstring& sectionName)
    : fileName_(fileName), sectionName_(sectionName) {}

// Ini files are named as Windows names files, ignoring letter case; a file that does not
// exist yet keeps the spelling it was given.
std::wstring IniFile::GetDiskPath() const {
    return platform::ResolveDiskPath(fileName_);
}

IniFile::~IniFile() = default;

void IniFile::GetSectionNames(std::vector<std::wstring>& names) {
    names.clear();
    ListBuffer buffer = NewListBuffer();
    const std::uint32_t length =
        platform::GetPrivateProfileSectionNamesW(buffer.get(), BufferSize, GetDiskPath().c_str());
    SplitList(buffer.get(), length, names);
}

void IniFile::GetSectionLines(std::vector<std::wstring>& lines) {
    lines.clear();
    ListBuffer buffer = NewListBuffer();
    const std::uint32_t length = platform::GetPrivateProfileSectionW(
        sectionName_.c_str(), buffer.get(), BufferSize, GetDiskPath().c_str());
    SplitList(buffer.get(), length, lines);
}

void IniFile::GetKeyNames(std::vector<std::wstring>& names) {
    GetSectionLines(names);
    for (auto& line : names) {
        const std::size_t equal = line.find(L'=');
        if (equal != std::wstring::npos) { line.erase(equal); }
    }
}

std::wstring IniFile::GetString(const std::wstring& key, const std::wstring& defaultValue) {
    return platform::GetPrivateProfileValue(sectionName_.c_str(), key.c_str(), defaultValue.c_str(),
                                            BufferSize - 1, GetDiskPath().c_str());
}

void IniFile::SetString(const std::wstring& key, const std::wstring& value) {
    if (!platform::WritePrivateProfileStringW(sectionName_.c_str(), key.c_str(), value.c_str(),
                                              GetDiskPath().c_str())) {
        throw exception(L"IniFile: Unable to set string");
    }
}

void IniFile::GetBool(const std::wstring& key, bool& value, bool defaultValue) {
    const std::wstring text = GetString(key, boost::lexical_cast<std::wstring>(defaultValue));
    value = boost::lexical_cast<bool>(text);
}

} // namespace common
