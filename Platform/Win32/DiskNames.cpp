#include "Platform/Win32/DiskNames.h"

#include "Platform/Win32/CodePage.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <locale>
#include <stdexcept>

namespace platform {

namespace {

std::wstring FromUtf8(const std::string& text) {
    return text.empty() ? std::wstring() : MultiByteToWideChar(CP_UTF8_, text.data(), text.size());
}

std::size_t openFolders = 0;

// A folder open for reading; closed when the scope ends, however it ends.
class OpenFolder {
public:
    explicit OpenFolder(const std::wstring& folder)
        : dir_(::opendir(folder.empty() ? "." : ToNativePath(folder).c_str())),
          error_(dir_ ? 0 : errno) {
        if (dir_) ++openFolders;
    }
    ~OpenFolder() {
        if (dir_) {
            ::closedir(dir_);
            --openFolders;
        }
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    int GetError() const { return error_; }

    // The next entry other than "." and "..", in the wide form; false at the end. Names
    // that do not survive the trip to wide characters and back are skipped: they could
    // not be opened by the name we would give them.
    bool Next(std::wstring& name) {
        while (dirent* entry = ::readdir(dir_)) {
            const std::string native = entry->d_name;
            if (native == "." || native == "..") continue;
            name = FromUtf8(native);
            if (ToNativePath(name) == native) return true;
        }
        return false;
    }

private:
    DIR* dir_;
    int error_;
};

bool Exists(const std::wstring& path) {
    struct stat status;
    return ::lstat(ToNativePath(path).c_str(), &status) == 0;
}

// Windows folds the case of every letter in a file name, not only of ASCII ones; the
// "C" locale folds ASCII alone, the built-in UTF-8 one all of Unicode.
const std::locale& NameLocale() {
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) { return std::locale::classic(); }
    }();
    return locale;
}

int CompareNames(const std::wstring& a, const std::wstring& b) {
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(NameLocale());
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const wchar_t first = ctype.tolower(a[i]);
        const wchar_t second = ctype.tolower(b[i]);
        if (first != second) return first < second ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool OrderNoCase(const std::wstring& a, const std::wstring& b) {
    const int order = CompareNames(a, b);
    return order != 0 ? order < 0 : a < b;
}

// The entry of the folder whose name equals name ignoring case; the first in listing
// order when several do, so that the choice is the same on every run.
bool FindNoCase(const std::wstring& folder, const std::wstring& name, std::wstring& match) {
    OpenFolder dir(folder);
    if (dir.GetError()) return false;
    bool found = false;
    std::wstring entry;
    while (dir.Next(entry)) {
        if (CompareNames(entry, name) == 0 && (!found || OrderNoCase(entry, match))) {
            match = entry;
            found = true;
        }
    }
    return found;
}

} // namespace

std::string ToNativePath(const std::wstring& path) {
    return path.empty() ? std::string() : WideCharToMultiByte(CP_UTF8_, path);
}

std::wstring ResolveDiskPath(const std::wstring& path) {
    if (path.empty() || Exists(path)) return path;

    std::wstring resolved;
    bool matching = true;
    std::wstring::size_type start = 0;
    for (;;) {
        std::wstring::size_type stop = path.find(L'/', start);
        if (stop == std::wstring::npos) stop = path.size();
        std::wstring component = path.substr(start, stop - start);
        if (matching && !component.empty() && !Exists(resolved + component)) {
            std::wstring match;
            if (component != L"." && component != L".." && FindNoCase(resolved, component, match))
                component = match;
            else
                matching = false;
        }
        resolved += component;
        if (stop == path.size()) break;
        resolved += L'/';
        start = stop + 1;
    }
    return resolved;
}

int ListDiskFolder(const std::wstring& folder, std::vector<DiskEntry>& entries) {
    entries.clear();
    {
        OpenFolder dir(folder);
        if (dir.GetError()) return dir.GetError();
        std::wstring name;
        while (dir.Next(name)) {
            if (name[0] != L'.') {
                DiskEntry entry;
                entry.name = name;
                entries.push_back(entry);
            }
        }
    }
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'/') base += L'/';
    for (DiskEntry& entry : entries) {
        struct stat status;
        if (::stat(ToNativePath(base + entry.name).c_str(), &status) == 0 &&
            S_ISDIR(status.st_mode)) {
            entry.isDirectory = true;
            entry.device = status.st_dev;
            entry.inode = status.st_ino;
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const DiskEntry& a, const DiskEntry& b) { return OrderNoCase(a.name, b.name); });
    return 0;
}

std::size_t GetOpenDiskFolderCount() {
    return openFolders;
}

} // namespace platform
