#pragma once
// One profile ("ini") file held as its lines, with the lookups and edits that the
// profile functions need. Lines the functions do not change (comments, blank lines,
// spacing) are written back exactly as they were read.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ProfileFile {
public:
    // How the bytes of the file are encoded; a rewrite keeps the encoding it found.
    enum class Encoding { Ansi, Utf8Bom, Utf16LeBom };

    struct KeyLine {
        std::wstring name; // trimmed text before the first '=' (the whole line without one)
        std::optional<std::wstring> value; // trimmed text after '=', none for a line without '='
        std::size_t line = 0;              // index into the lines
    };

    struct Section {
        std::wstring name; // text between '[' and the last ']', as written
        std::size_t headerLine = 0;
        std::vector<KeyLine> keys; // non-blank lines of the section, in file order
        std::size_t endLine = 0;   // one past the section's last non-blank line
    };

    ProfileFile() = default;

    // Reads the file; a file that does not exist or cannot be read gives an empty profile.
    static ProfileFile Load(const std::string& nativePath);
    // For an update: a missing file gives an empty profile, a file that exists but cannot
    // be read gives none, so that it is never overwritten with the new key alone.
    static std::optional<ProfileFile> LoadForUpdate(const std::string& nativePath);
    // Decodes the bytes of a file (exposed for tests).
    static ProfileFile FromBytes(const std::string& bytes);

    // Writes the profile back through a temporary file renamed over the target, so a
    // failed write leaves the old file intact. False when the file cannot be written.
    bool Save(const std::string& nativePath) const;
    std::string ToBytes() const;

    // Named sections in file order (the lines before the first section header are not one).
    const std::vector<Section>& Sections() const { return sections_; }
    // First section whose name equals the given one ignoring case, or null.
    const Section* FindSection(const std::wstring& name) const;
    // First key of a section whose name equals the given one ignoring case, or null.
    static const KeyLine* FindKey(const Section& section, const std::wstring& key);

    void SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    void RemoveKey(const std::wstring& section, const std::wstring& key);
    void RemoveSection(const std::wstring& section);

    const std::vector<std::wstring>& Lines() const { return lines_; }
    Encoding GetEncoding() const { return encoding_; }

    static bool EqualNoCase(const std::wstring& first, const std::wstring& second);
    static bool IsBlank(wchar_t c);

private:
    void Parse();
    Section* FindSectionMutable(const std::wstring& name);

    std::vector<std::wstring> lines_;
    std::vector<Section> sections_;
    Encoding encoding_ = Encoding::Ansi;
};

} // namespace platform
