/*
 * Decodes an ini file into lines of wide text, indexes them as sections and keys, and writes them
 * back in the encoding it found. The lines are the data; the sections refer to them by line
 * number, which an inserted or erased line makes stale. An edit therefore finds its target,
 * changes the lines and runs Parse again, so pointers from FindSection or FindKey must not be used
 * after it. Saving writes a temporary file and renames it over the target.
 */
#include "Platform/Win32/ProfileFile.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <locale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Win32/CodePage.h"

namespace platform {

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";
const char kUtf16LeBom[] = "\xFF\xFE";

// Reads units low byte first. An odd last byte is dropped, and a surrogate without its partner is
// kept as one character.
std::wstring DecodeUtf16Le(const std::string& bytes, std::size_t start) {
    std::wstring text;
    text.reserve((bytes.size() - start) / 2);
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        const unsigned unit =
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 in one wchar_t,
        // which is 32 bits wide on Linux.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const unsigned low = static_cast<unsigned char>(bytes[i + 2]) |
                                 (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                text.push_back(
                    static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                i += 2;
                continue;
            }
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

void AppendUtf16Le(std::string& bytes, const std::wstring& text) {
    auto put = [&bytes](unsigned unit) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
    };
    for (wchar_t c : text) {
        const auto code = static_cast<unsigned long>(c);
        // The decoder's sum undone: 0x1F600 less 0x10000 is 0xF600, whose bits above the lowest
        // ten give D83D and whose lowest ten give DE00. A lone surrogate is below this range and
        // goes out as it came in.
        if (code > 0xFFFF && code <= 0x10FFFF) {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else if (code > 0x10FFFF) {
            put('?');
        } else {
            put(static_cast<unsigned>(code));
        }
    }
}

// Splits at "\r\n", "\n" and a lone "\r"; a final line break does not start another line.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::wstring line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            lines.push_back(line);
            line.clear();
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') { ++i; }
        } else {
            line.push_back(c);
        }
    }
    // A text ending in a break leaves nothing here, so "a\r\n" is one line and a save, which ends
    // each line with a break, does not add an empty line each time.
    if (!line.empty()) { lines.push_back(line); }
    return lines;
}

std::wstring Trim(const std::wstring& text, std::size_t begin, std::size_t end) {
    while (begin < end && ProfileFile::IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && ProfileFile::IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

} // namespace

bool ProfileFile::IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

bool ProfileFile::EqualNoCase(const std::wstring& first, const std::wstring& second) {
    if (first.size() != second.size()) { return false; }
    // A default-built locale is a copy of the global one, so which letters match depends on the
    // process's setting. The variable keeps the facet alive while the reference is in use.
    const std::locale locale;
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i] != second[i] && ctype.tolower(first[i]) != ctype.tolower(second[i])) {
            return false;
        }
    }
    return true;
}

namespace {

enum class ReadResult { Read, Missing, Failed };

ReadResult ReadBytes(const std::string& nativePath, std::string& bytes) {
    const int descriptor = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) { return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed; }
    struct stat status {};
    // A folder opens for reading without an error, so the kind is checked first.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return ReadResult::Failed;
    }
    char block[16384];
    for (;;) {
        const ssize_t count = ::read(descriptor, block, sizeof block);
        if (count == 0) { break; }
        if (count < 0) {
            if (errno == EINTR) { continue; }
            ::close(descriptor);
            return ReadResult::Failed;
        }
        bytes.append(block, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return ReadResult::Read;
}

} // namespace

ProfileFile ProfileFile::Load(const std::string& nativePath) {
    std::string bytes;
    if (ReadBytes(nativePath, bytes) != ReadResult::Read) { return ProfileFile(); }
    return FromBytes(bytes);
}

std::optional<ProfileFile> ProfileFile::LoadForUpdate(const std::string& nativePath) {
    std::string bytes;
    switch (ReadBytes(nativePath, bytes)) {
        case ReadResult::Read:
            return FromBytes(bytes);
        case ReadResult::Missing:
            return ProfileFile();
        case ReadResult::Failed:
            break;
    }
    return std::nullopt;
}

ProfileFile ProfileFile::FromBytes(const std::string& bytes) {
    ProfileFile file;
    std::wstring text;
    // The marker is cut off here and put back by ToBytes; left in the text it would stand before a
    // first-line '[' and Parse would miss that header. Without a marker encoding_ stays Ansi.
    if (bytes.compare(0, 2, kUtf16LeBom) == 0) {
        file.encoding_ = Encoding::Utf16LeBom;
        text = DecodeUtf16Le(bytes, 2);
    } else if (bytes.compare(0, 3, kUtf8Bom) == 0) {
        file.encoding_ = Encoding::Utf8Bom;
        text = MultiByteToWideChar(CP_UTF8_, bytes.data() + 3, bytes.size() - 3);
    } else {
        text = MultiByteToWideChar(CP_ACP_, bytes.data(), bytes.size());
    }
    file.lines_ = SplitLines(text);
    file.Parse();
    return file;
}

std::string ProfileFile::ToBytes() const {
    std::wstring text;
    for (const auto& line : lines_) {
        text += line;
        // The breaks found on reading are not kept, so a file with "\n" comes back with "\r\n".
        text += L"\r\n";
    }
    switch (encoding_) {
        case Encoding::Utf16LeBom: {
            std::string bytes(kUtf16LeBom);
            AppendUtf16Le(bytes, text);
            return bytes;
        }
        case Encoding::Utf8Bom:
            return kUtf8Bom + WideCharToMultiByte(CP_UTF8_, text);
        case Encoding::Ansi:
            break;
    }
    return WideCharToMultiByte(CP_ACP_, text);
}

bool ProfileFile::Save(const std::string& nativePath) const {
    // It lies in the target's own folder, because rename cannot cross file systems; the process id
    // keeps two processes from sharing one temporary.
    const std::string temporary = nativePath + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) { return false; }
        const std::string bytes = ToBytes();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // The flush makes a full disk show here, while the old file is still in place.
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    // The block above has closed the stream. rename swaps the name in one step, so a reader finds
    // the whole old file or the whole new one.
    if (std::rename(temporary.c_str(), nativePath.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void ProfileFile::Parse() {
    sections_.clear();
    Section* current = nullptr;
    for (std::size_t index = 0; index < lines_.size(); ++index) {
        const std::wstring& line = lines_[index];
        std::size_t begin = 0;
        while (begin < line.size() && IsBlank(line[begin])) {
            ++begin;
        }
        if (begin == line.size()) {
            continue; // blank lines belong to no key and do not extend a section
        }
        if (line[begin] == L'[') {
            // The last ']' ends the name: "[a]b] x" names "a]b", and the text after it is ignored.
            const std::size_t close = line.rfind(L']');
            if (close != std::wstring::npos && close > begin) {
                Section section;
                section.name = line.substr(begin + 1, close - begin - 1);
                section.headerLine = index;
                // A section without keys ends right after its header, so a first key goes directly
                // under it.
                section.endLine = index + 1;
                sections_.push_back(std::move(section));
                // Taken again after each push, since growing the vector may move the earlier
                // sections.
                current = &sections_.back();
                continue;
            }
            // Without a closing bracket the line is an ordinary line of the section.
        }
        if (current == nullptr) {
            continue; // lines before the first header belong to no named section
        }
        KeyLine key;
        key.line = index;
        // The first '=' splits the line: "a = b=c" gives the name "a" and the value "b=c".
        const std::size_t equal = line.find(L'=', begin);
        if (equal == std::wstring::npos) {
            key.name = Trim(line, begin, line.size());
        } else {
            key.name = Trim(line, begin, equal);
            key.value = Trim(line, equal + 1, line.size());
        }
        // Comments land here too, so they count towards endLine and new keys go after them.
        current->keys.push_back(std::move(key));
        current->endLine = index + 1;
    }
}

const ProfileFile::Section* ProfileFile::FindSection(const std::wstring& name) const {
    for (const auto& section : sections_) {
        if (EqualNoCase(section.name, name)) { return &section; }
    }
    return nullptr;
}

ProfileFile::Section* ProfileFile::FindSectionMutable(const std::wstring& name) {
    return const_cast<Section*>(static_cast<const ProfileFile*>(this)->FindSection(name));
}

const ProfileFile::KeyLine* ProfileFile::FindKey(const Section& section, const std::wstring& key) {
    for (const auto& line : section.keys) {
        // A bare "a" has no value and is passed over, so setting "a" adds a new line "a=..." and
        // leaves the bare one.
        if (line.value && EqualNoCase(line.name, key)) { return &line; }
    }
    return nullptr;
}

void ProfileFile::SetValue(const std::wstring& sectionName, const std::wstring& key,
                           const std::wstring& value) {
    Section* section = FindSectionMutable(sectionName);
    if (section == nullptr) {
        lines_.push_back(L"[" + sectionName + L"]");
        lines_.push_back(key + L"=" + value);
    } else if (const KeyLine* existing = FindKey(*section, key)) {
        // The key keeps the spelling it has in the file.
        lines_[existing->line] = existing->name + L"=" + value;
    } else {
        // New keys go after the section's last line, ahead of the blank lines that
        // separate it from the next section.
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(section->endLine),
                      key + L"=" + value);
    }
    Parse();
}

void ProfileFile::RemoveKey(const std::wstring& sectionName, const std::wstring& key) {
    const Section* section = FindSection(sectionName);
    if (section == nullptr) { return; }
    if (const KeyLine* existing = FindKey(*section, key)) {
        // existing points into sections_, which Parse rebuilds, so its line number is used first.
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(existing->line));
        Parse();
    }
}

void ProfileFile::RemoveSection(const std::wstring& sectionName) {
    const Section* section = FindSection(sectionName);
    if (section == nullptr) { return; }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(section->headerLine),
                 lines_.begin() + static_cast<std::ptrdiff_t>(section->endLine));
    Parse();
}

} // namespace platform
