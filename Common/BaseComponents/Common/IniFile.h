#pragma once
#include <string>
#include <vector>

namespace common {

// One section of one profile ("ini") file. Reads never fail: a missing file, section or
// key gives empty results or the default. The file name is a native path, found ignoring
// letter case; one without a leading '/' is relative to the working directory.
class IniFile {
public:
    explicit IniFile(const std::wstring& fileName);
    IniFile(const std::wstring& fileName, const std::wstring& sectionName);
    virtual ~IniFile();

    // Names of every section, in file order.
    virtual void GetSectionNames(std::vector<std::wstring>& names);
    // The section's lines, each cut before its first '=' (a line without one whole).
    virtual void GetKeyNames(std::vector<std::wstring>& names);
    // The section's lines as "key=value", in file order.
    virtual void GetSectionLines(std::vector<std::wstring>& lines);
    virtual std::wstring GetString(const std::wstring& key, const std::wstring& defaultValue);
    // Throws common::exception "IniFile: Unable to set string" when the file cannot be written.
    virtual void SetString(const std::wstring& key, const std::wstring& value);

    // "0" or "1" only: any other text throws boost::bad_lexical_cast.
    void GetBool(const std::wstring& key, bool& value, bool defaultValue);

    const std::wstring& GetFileName() const { return fileName_; }
    const std::wstring& GetSectionName() const { return sectionName_; }

    // Every read takes at most this many characters, as the profile functions cut them.
    static constexpr unsigned BufferSize = 65356;

private:
    std::wstring GetDiskPath() const;

    std::wstring fileName_;
    std::wstring sectionName_;
};

} // namespace common
