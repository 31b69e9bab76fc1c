#include "Platform/Win32/DiskNames.h"

#include "Platform/Win32/CodePage.h"
#include "Platform/Win32/ThreadBlock.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <functional>
#include <locale>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::wstring FromUtf8(const std::string& text) {
    return text.empty() ? std::wstring() : MultiByteToWideChar(CP_UTF8_, text.data(), text.size());
}

std::size_t openFolders = 0;
std::size_t foldersRead = 0;

// A folder open for reading; closed when the scope ends, however it ends. Read with the
// system's own listing call: the C library's folder stream would look at the folder once more.
class OpenFolder {
public:
    explicit OpenFolder(const std::wstring& folder)
        : fd_(::open(folder.empty() ? "." : ToNativePath(folder).c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          error_(fd_ >= 0 ? 0 : errno) {
        if (fd_ >= 0) ++openFolders;
    }
    ~OpenFolder() {
        if (fd_ >= 0) {
            ::close(fd_);
            --openFolders;
        }
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    int GetError() const { return error_; }

    // The descriptor, no longer closed by this; -1 when the folder could not be opened.
    int Release() {
        const int fd = fd_;
        if (fd_ >= 0) --openFolders;
        fd_ = -1;
        return fd;
    }

    // The next entry other than "." and "..", in the wide form; false at the end (or on a
    // failed read, which ends the listing as the folder stream's did). Names that do not
    // survive the trip to wide characters and back are skipped: they could not be opened by
    // the name we would give them.
    bool Next(std::wstring& name) {
        const dirent64* entry = nullptr;
        return Next(name, entry);
    }
    // The same with the system's entry (its type and inode, as the listing tells them).
    bool Next(std::wstring& name, const dirent64*& entry) {
        while ((entry = Read()) != nullptr) {
            const std::string native = entry->d_name;
            if (native == "." || native == "..") continue;
            name = FromUtf8(native);
            if (ToNativePath(name) == native) return true;
        }
        return false;
    }
    // The next entry's name as the disk holds it, those the wide form cannot carry included;
    // valid until the next call.
    const char* NextNative() {
        while (const dirent64* entry = Read()) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            return name;
        }
        return nullptr;
    }

private:
    const dirent64* Read() {
        if (at_ == filled_) {
            if (fd_ < 0) return nullptr;
            if (!block_) block_.emplace();
            ssize_t read;
            do {
                read = ::getdents64(fd_, block_->Data(), block_->size);
            } while (read < 0 && errno == EINTR);
            if (read <= 0) return nullptr;
            at_ = 0;
            filled_ = static_cast<std::size_t>(read);
        }
        const auto* entry = reinterpret_cast<const dirent64*>(block_->Data() + at_);
        at_ += entry->d_reclen;
        return entry;
    }

    int fd_;
    int error_;
    // Taken at the first read: a folder that cannot be opened needs none.
    std::optional<ThreadBlock<32 * 1024>> block_;
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
};

bool Exists(const std::wstring& path, struct stat& status) {
    return ::lstat(ToNativePath(path).c_str(), &status) == 0;
}

bool Exists(const std::wstring& path) {
    struct stat status;
    return Exists(path, status);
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

const std::ctype<wchar_t>& NameFolding() {
    static const std::ctype<wchar_t>& ctype = std::use_facet<std::ctype<wchar_t>>(NameLocale());
    return ctype;
}

// Two names equal ignoring case have the same key.
std::wstring FoldName(const std::wstring& name) {
    std::wstring folded = name;
    if (!folded.empty()) NameFolding().tolower(&folded[0], &folded[0] + folded.size());
    return folded;
}

// Sorts entries ignoring case (names equal so are ordered by their characters), folding each
// name once rather than at every comparison: a listing of thousands of entries is sorted on
// each read.
void SortEntriesNoCase(std::vector<DiskEntry>& entries) {
    std::vector<std::pair<std::wstring, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index)
        keys.emplace_back(FoldName(entries[index].name), index);
    std::sort(keys.begin(), keys.end(), [&entries](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : entries[a.second].name < entries[b.second].name;
    });
    std::vector<DiskEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(entries[key.second]));
    entries.swap(sorted);
}

bool IsAscii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Whether a name on the disk comes back the same from the wide form: one that does not could
// not be opened by the name we would give it. Plain ASCII always does.
bool SurvivesWideForm(const std::string& native) {
    return IsAscii(native) || ToNativePath(FromUtf8(native)) == native;
}

// The key of a name in native bytes: two names equal ignoring case have the same key. Plain
// ASCII has its letters lowered in place, as the wide folding would; any other name is folded
// in the wide form.
std::string NameKey(const std::string& native) {
    if (!IsAscii(native)) return ToNativePath(FoldName(FromUtf8(native)));
    std::string key = native;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// The names of one folder by their key, in native bytes (a short name is held without a
// block of its own); each key's first name in listing order is the one lookups give, so that
// the choice is the same on every run. Names of one key differ only in letter case, and the
// listing orders them by their characters, as their bytes are ordered.
class FolderNames {
public:
    // The spellings of one key: one, but for names that differ only in letter case.
    struct Spellings {
        std::string first;
        std::vector<std::string> others; // sorted

        bool Has(const std::string& name) const {
            return name == first || std::binary_search(others.begin(), others.end(), name);
        }
    };

    void Add(const std::string& name) {
        Spellings& spellings = names_[NameKey(name)];
        if (spellings.first.empty()) {
            spellings.first = name;
            return;
        }
        if (spellings.Has(name)) return;
        std::string later = name;
        if (name < spellings.first) later = std::exchange(spellings.first, name);
        auto& others = spellings.others;
        others.insert(std::lower_bound(others.begin(), others.end(), later), std::move(later));
    }
    void Remove(const std::string& name) {
        const auto entry = names_.find(NameKey(name));
        if (entry == names_.end()) return;
        Spellings& spellings = entry->second;
        auto& others = spellings.others;
        if (name == spellings.first) {
            if (others.empty()) {
                names_.erase(entry);
                return;
            }
            spellings.first = std::move(others.front());
            others.erase(others.begin());
            return;
        }
        const auto other = std::lower_bound(others.begin(), others.end(), name);
        if (other != others.end() && *other == name) others.erase(other);
    }
    // The spellings of the key, or null.
    const Spellings* Find(const std::string& key) const {
        const auto entry = names_.find(key);
        return entry == names_.end() ? nullptr : &entry->second;
    }

private:
    std::unordered_map<std::string, Spellings> names_;
};

// Reads the folder's names; false when it cannot be read. The folder is left open for held,
// when given.
bool ReadFolderNames(const std::wstring& folder, FolderNames& names, int* held = nullptr) {
    ++foldersRead;
    OpenFolder dir(folder);
    if (dir.GetError()) return false;
    std::string entry;
    while (const char* native = dir.NextNative()) {
        entry = native;
        if (SurvivesWideForm(entry)) names.Add(entry);
    }
    if (held != nullptr) *held = dir.Release();
    return true;
}

// A name to look up: its native bytes and key. A name the native form cannot carry (a lone
// surrogate) matches nothing: no name listed holds one.
struct WantedName {
    explicit WantedName(const std::wstring& name) : native(ToNativePath(name)) {
        valid = IsAscii(native) || FromUtf8(native) == name;
        if (valid) key = NameKey(native);
    }
    std::string native;
    std::string key;
    bool valid = false;
};

// What a lookup in a folder found: the folder cannot be read (it is not there as spelled, or
// not a folder), it holds no such name, or it does.
enum class Lookup { NoFolder, NoName, Found };

// The names of the folders looked into lately, kept exact by the system's notices of every
// change in them (inotify), whoever makes it: a folder is read once, however many files are
// then written into it. Without notices (none left, or none in this system) every lookup
// reads its folder.
class FolderNameCache {
public:
    ~FolderNameCache() {
        if (notices_ >= 0) ::close(notices_);
    }

    // The name in the folder equal to name ignoring case, if the folder can be read and holds
    // one. A name to be written watches its folder if need be; a name to be
    // read only uses a folder watched already.
    // A folder looked at on the way is told to seen, when given.
    Lookup Find(const std::wstring& folder, const std::wstring& name, std::wstring& match,
                NameUse use, DiskLook* seen) {
        const std::string native = folder.empty() ? "." : ToNativePath(folder);
        const WantedName wanted(name);
        // No folder kept under this path: a name to be read needs no more than the reading
        // (one kept under another path, through a link, is read all the same).
        if (use == NameUse::Read && keptPaths_.find(native) == keptPaths_.end())
            return FindOnce(folder, wanted, match);
        const FolderNames* names = nullptr;
        if (!Current(native, use, folder.empty() ? nullptr : seen, names)) return Lookup::NoFolder;
        if (names == nullptr) return FindOnce(folder, wanted, match);
        return FindIn(names->Find(wanted.key), wanted, match);
    }

    // The same for a name to be written into a folder whose kept names lacked it as spelled
    // when last brought up to date: a new file, most likely, which the names brought up to
    // date tell without a look at the name itself. Nothing when they cannot tell (no names
    // kept under this path, the folder gone) or hold the name as spelled: the name itself is
    // then looked at first.
    std::optional<Lookup> FindNew(const std::wstring& folder, const std::wstring& name,
                                  std::wstring& match, DiskLook* seen) {
        const std::string native = folder.empty() ? "." : ToNativePath(folder);
        const auto kept = keptPaths_.find(native);
        if (kept == keptPaths_.end()) return std::nullopt;
        const auto last = folders_.find(kept->second.last);
        const WantedName wanted(name);
        if (last == folders_.end() || !wanted.valid || HasExactly(last->second.names, wanted))
            return std::nullopt;
        const FolderNames* names = nullptr;
        if (!Current(native, NameUse::Write, folder.empty() ? nullptr : seen, names) ||
            names == nullptr)
            return std::nullopt;
        const FolderNames::Spellings* found = names->Find(wanted.key);
        if (found != nullptr && found->Has(wanted.native)) return std::nullopt;
        return FindIn(found, wanted, match);
    }

private:
    // Looks at the folder: false when it is not there as a folder. Else its kept names, up to
    // date, or null without them (see Kept); the folder's identity is told to seen, when given.
    bool Current(const std::string& native, NameUse use, DiskLook* seen,
                 const FolderNames*& names) {
        struct stat status;
        if (::stat(native.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
        if (seen != nullptr) {
            seen->folder = native;
            seen->folderDevice = status.st_dev;
            seen->folderInode = status.st_ino;
        }
        const Folder* kept = Kept({status.st_dev, status.st_ino}, native, use);
        names = kept == nullptr ? nullptr : &kept->names;
        if (seen != nullptr && kept != nullptr) seen->heldFolder = kept->held;
        return true;
    }

    // The lookup in one reading of the folder, which keeps nothing: each name is compared
    // as it comes, the first of the key in listing order kept.
    static Lookup FindOnce(const std::wstring& folder, const WantedName& wanted,
                           std::wstring& match) {
        ++foldersRead;
        OpenFolder dir(folder);
        if (dir.GetError()) return Lookup::NoFolder;
        if (!wanted.valid) return Lookup::NoName;
        const bool asciiWanted = IsAscii(wanted.native);
        std::optional<std::string> first;
        std::string entry;
        while (const char* native = dir.NextNative()) {
            entry = native;
            // A plain ASCII key is as long as its name.
            const bool ascii = IsAscii(entry);
            if (ascii && asciiWanted && entry.size() != wanted.native.size()) continue;
            if (!ascii && !SurvivesWideForm(entry)) continue;
            if ((!first || entry < *first) && NameKey(entry) == wanted.key) first = entry;
        }
        if (!first) return Lookup::NoName;
        match = FromUtf8(*first);
        return Lookup::Found;
    }

    static bool HasExactly(const FolderNames& names, const WantedName& wanted) {
        const FolderNames::Spellings* found = names.Find(wanted.key);
        return found != nullptr && found->Has(wanted.native);
    }

    static Lookup FindIn(const FolderNames::Spellings* found, const WantedName& wanted,
                         std::wstring& match) {
        if (found == nullptr || !wanted.valid) return Lookup::NoName;
        match = FromUtf8(found->first);
        return Lookup::Found;
    }

    using FolderId = std::pair<dev_t, ino_t>;
    struct IdHash {
        std::size_t operator()(const FolderId& id) const {
            return std::hash<dev_t>()(id.first) * 31 + std::hash<ino_t>()(id.second);
        }
    };
    struct Folder {
        int watch = -1;
        std::string path; // as it was watched
        FolderNames names;
        std::shared_ptr<const HeldFolder> held; // null when it could not be kept open
    };

    // The kept folder and its names; for a name to be written, read and watched now if need
    // be. Null without them.
    const Folder* Kept(const FolderId& id, const std::string& native, NameUse use) {
        // A name to be read uses a folder kept already or none: notices only ever take kept
        // folders away, so one not kept now needs none read.
        if (use == NameUse::Read && folders_.find(id) == folders_.end()) return nullptr;
        if (!OpenNotices()) return nullptr;
        ReadNotices();
        const auto kept = folders_.find(id);
        if (kept != folders_.end()) return &kept->second;
        if (use == NameUse::Read) return nullptr;

        if (folders_.size() >= MaxFolders) ForgetAll();
        const int watch = ::inotify_add_watch(notices_, native.c_str(), WatchedChanges);
        if (watch < 0) return nullptr;
        // Watched before it is read: a change made meanwhile arrives as a notice, and
        // applying it to names read before or after it gives the same names.
        Folder& folder = folders_[id];
        folder.watch = watch;
        folder.path = native;
        KeptPath& path = keptPaths_[native];
        ++path.folders;
        path.last = id;
        watches_[watch] = id;
        int held = -1;
        if (!ReadFolderNames(FromUtf8(native), folder.names, &held)) {
            Forget(watch);
            return nullptr;
        }
        // Held only when the folder read is the one looked at (not one made at its path since).
        struct stat status;
        if (::fstat(held, &status) == 0 && FolderId{status.st_dev, status.st_ino} == id) {
            folder.held = std::make_shared<const HeldFolder>(held);
        } else {
            ::close(held);
        }
        ReadNotices();
        const auto read = folders_.find(id);
        return read == folders_.end() ? nullptr : &read->second;
    }

    bool OpenNotices() {
        // A forked child shares its parent's notices: it must not take them away. A fork is
        // told by the handler below rather than by asking the process id at every lookup.
        static const bool handlerSet = [] {
            ::pthread_atfork(nullptr, nullptr, [] { forked_ = true; });
            return true;
        }();
        static_cast<void>(handlerSet);
        if (!opened_ || forked_) {
            if (notices_ >= 0) ::close(notices_);
            forked_ = false;
            opened_ = true;
            notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            folders_.clear();
            keptPaths_.clear();
            watches_.clear();
        }
        return notices_ >= 0;
    }

    void ReadNotices() {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t length = ::read(notices_, buffer, sizeof buffer);
            if (length <= 0) return; // none waiting (EAGAIN)
            for (ssize_t at = 0; at < length;) {
                const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
                Apply(*notice);
                at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
            }
            // Room was left for another notice: every one waiting was read.
            if (static_cast<std::size_t>(length) + sizeof(inotify_event) + NAME_MAX + 1 <=
                sizeof buffer)
                return;
        }
    }

    void Apply(const inotify_event& notice) {
        if (notice.mask & IN_Q_OVERFLOW) {
            ForgetAll();
            return;
        }
        const auto watch = watches_.find(notice.wd);
        if (watch == watches_.end()) return;
        if (notice.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            Forget(notice.wd);
            return;
        }
        if (notice.len == 0) return;
        const std::string name = notice.name;
        if (!SurvivesWideForm(name)) return; // as listings skip it
        FolderNames& names = folders_[watch->second].names;
        if (notice.mask & (IN_CREATE | IN_MOVED_TO)) names.Add(name);
        if (notice.mask & (IN_DELETE | IN_MOVED_FROM)) names.Remove(name);
    }

    void Forget(int watch) {
        const auto found = watches_.find(watch);
        if (found == watches_.end()) return;
        ::inotify_rm_watch(notices_, watch);
        const auto folder = folders_.find(found->second);
        if (folder != folders_.end()) {
            const auto path = keptPaths_.find(folder->second.path);
            if (path != keptPaths_.end() && --path->second.folders == 0) keptPaths_.erase(path);
            folders_.erase(folder);
        }
        watches_.erase(found);
    }

    void ForgetAll() {
        for (const auto& watch : watches_)
            ::inotify_rm_watch(notices_, watch.first);
        folders_.clear();
        keptPaths_.clear();
        watches_.clear();
    }

    static constexpr std::size_t MaxFolders = 64;
    static constexpr std::uint32_t WatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                                    IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                                    IN_ONLYDIR;

    int notices_ = -1;
    bool opened_ = false;
    // Set in a child made by fork, which then opens notices of its own.
    static inline volatile std::sig_atomic_t forked_ = false;
    std::unordered_map<FolderId, Folder, IdHash> folders_;
    std::unordered_map<int, FolderId> watches_;
    // How many kept folders were watched under each path, and the last one.
    struct KeptPath {
        int folders = 0;
        FolderId last;
    };
    std::unordered_map<std::string, KeptPath> keptPaths_;
};

std::mutex& CacheMutex() {
    static std::mutex mutex;
    return mutex;
}

FolderNameCache& NameCache() {
    static FolderNameCache cache;
    return cache;
}

// The entry of the folder whose name equals name ignoring case.
Lookup FindNoCase(const std::wstring& folder, const std::wstring& name, std::wstring& match,
                  NameUse use, DiskLook* seen = nullptr) {
    const std::lock_guard<std::mutex> lock(CacheMutex());
    return NameCache().Find(folder, name, match, use, seen);
}

// An empty component, "." or "..": no name of a folder.
bool IsSpecialComponent(const std::wstring& component) {
    return component.empty() || component == L"." || component == L"..";
}

// A name to be written, resolved by its folder's kept names alone when they tell (see
// FolderNameCache::FindNew): a new file in a folder saved into before costs no look at it.
std::optional<std::wstring> ResolveNewName(const std::wstring& path, DiskLook* seen) {
    const std::wstring::size_type slash = path.rfind(L'/');
    const std::wstring component = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (IsSpecialComponent(component)) return std::nullopt;
    const std::wstring folder = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
    std::wstring match;
    std::optional<Lookup> look;
    {
        const std::lock_guard<std::mutex> lock(CacheMutex());
        look = NameCache().FindNew(folder, component, match, seen);
    }
    if (!look) return std::nullopt;
    if (*look == Lookup::Found) return folder + match;
    if (seen != nullptr) {
        seen->pathSeen = true;
        seen->pathExists = false;
    }
    return path;
}

// A name split at its separators, with its native bytes: the name up to the end of any of its
// components is looked at without being copied. The native separators stand where the wide ones
// do, since each character is encoded alone and only '/' gives the byte '/'.
class NameParts {
public:
    explicit NameParts(const std::wstring& name) : name_(name), native_(ToNativePath(name)) {
        for (std::size_t at = name.find(L'/'); at != std::wstring::npos;
             at = name.find(L'/', at + 1))
            ends_.push_back(at);
        ends_.push_back(name.size());
        for (std::size_t at = native_.find('/'); at != std::string::npos;
             at = native_.find('/', at + 1))
            nativeEnds_.push_back(at);
        nativeEnds_.push_back(native_.size());
    }

    std::size_t Count() const { return ends_.size(); }
    std::wstring Component(std::size_t index) const {
        return name_.substr(Start(index), ends_[index] - Start(index));
    }
    // The name before the component, with its separator ("" before the first).
    std::wstring Folder(std::size_t index) const { return name_.substr(0, Start(index)); }
    // The name from the separator before the component (not the first) on.
    std::wstring Rest(std::size_t index) const { return name_.substr(Start(index) - 1); }

    // Whether the name up to the end of the component is there, a last link not followed. The
    // empty name before a leading separator is the root, which is.
    bool IsThere(std::size_t index) {
        const std::size_t end = nativeEnds_[index];
        if (end == 0) return true;
        struct stat status;
        if (end == native_.size()) return ::lstat(native_.c_str(), &status) == 0;
        native_[end] = '\0';
        const bool there = ::lstat(native_.c_str(), &status) == 0;
        native_[end] = '/';
        return there;
    }

private:
    std::size_t Start(std::size_t index) const { return index == 0 ? 0 : ends_[index - 1] + 1; }

    const std::wstring& name_;
    std::string native_;
    std::vector<std::size_t> ends_;
    std::vector<std::size_t> nativeEnds_;
};

// The path with the components not there as spelled looked up ignoring case, in time linear in
// its length however deep it is. Nothing is there below a name that is not, so the first
// component not there as spelled is found by halving; it is looked up in its folder, which is
// there. Only when it takes another spelling are the components below it looked at, one by one
// (each there as given, or looked up in turn), up to the length the system takes. The first
// one found nowhere keeps the rest as given, and so does "." or ".." below a new spelling.
// Only the last component is looked up for the use; the folders above it are read. A path known
// missing as given (just looked at) is not looked at again. What the looks at the path as given
// and at its folder saw is told to seen, when given.
std::wstring Resolve(const std::wstring& path, NameUse use, bool knownMissing = false,
                     DiskLook* seen = nullptr) {
    if (path.empty()) return path;
    if (!knownMissing && use == NameUse::Write) {
        if (std::optional<std::wstring> resolved = ResolveNewName(path, seen)) return *resolved;
    }
    if (!knownMissing) {
        struct stat status;
        const bool exists = Exists(path, status);
        if (seen != nullptr) {
            seen->pathSeen = true;
            seen->pathExists = exists;
            if (exists) seen->status = status;
        }
        if (exists) return path;
    }
    NameParts parts(path);
    const std::size_t last = parts.Count() - 1;
    // The first `there` components are there as spelled; the first `missing` are not.
    std::size_t there = 0;
    std::size_t missing = parts.Count();
    while (missing - there > 1) {
        const std::size_t middle = there + (missing - there) / 2;
        (parts.IsThere(middle - 1) ? there : missing) = middle;
    }
    const std::size_t first = there;
    const std::wstring component = parts.Component(first);
    if (IsSpecialComponent(component)) return path;
    const bool isLast = first == last;
    std::wstring match;
    if (FindNoCase(parts.Folder(first), component, match, isLast ? use : NameUse::Read,
                   isLast ? seen : nullptr) != Lookup::Found)
        return path;
    if (match == component) return path;

    std::wstring resolved = parts.Folder(first) + match;
    std::size_t next = first + 1;
    for (; next <= last; ++next) {
        const std::wstring below = parts.Component(next);
        if (IsSpecialComponent(below)) {
            resolved += L'/' + below;
            if (below.empty()) continue;
            ++next;
            break;
        }
        // Each character takes a byte at least: no longer name can be looked at.
        if (resolved.size() + 1 >= PATH_MAX) break;
        std::wstring given = resolved + L'/' + below;
        if (Exists(given)) {
            resolved = std::move(given);
            continue;
        }
        if (FindNoCase(resolved + L'/', below, match, next == last ? use : NameUse::Read) !=
            Lookup::Found)
            break;
        resolved += L'/' + match;
    }
    if (next <= last) resolved += parts.Rest(next);
    return resolved;
}

} // namespace

HeldFolder::~HeldFolder() {
    ::close(descriptor_);
}

std::string ToNativePath(const std::wstring& path) {
    return path.empty() ? std::string() : WideCharToMultiByte(CP_UTF8_, path);
}

std::wstring ResolveDiskPath(const std::wstring& path, NameUse use) {
    return Resolve(path, use);
}

std::wstring ResolveMissingDiskPath(const std::wstring& path, NameUse use) {
    return Resolve(path, use, true);
}

DiskLook LookUpDiskPath(const std::wstring& path, NameUse use) {
    DiskLook look;
    look.path = Resolve(path, use, false, &look);
    // What was seen of the path as given says nothing of another spelling of it.
    if (look.path != path) look.pathSeen = look.pathExists = false;
    return look;
}

int ListDiskFolder(const std::wstring& folder, std::vector<DiskEntry>& entries,
                   FolderIdentity identity) {
    entries.clear();
    // Entries looked at one by one: those the listing cannot type (links, file systems that
    // do not say) and, when wanted, every folder for its identity.
    std::vector<std::size_t> looked;
    {
        OpenFolder dir(folder);
        if (dir.GetError()) return dir.GetError();
        std::wstring name;
        const dirent64* native = nullptr;
        while (dir.Next(name, native)) {
            if (name[0] == L'.') continue;
            DiskEntry entry;
            entry.name = name;
            const bool typed = native->d_type != DT_LNK && native->d_type != DT_UNKNOWN;
            entry.isDirectory = native->d_type == DT_DIR;
            if (!typed || (entry.isDirectory && identity == FolderIdentity::Wanted))
                looked.push_back(entries.size());
            entries.push_back(entry);
        }
    }
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'/') base += L'/';
    for (std::size_t index : looked) {
        DiskEntry& entry = entries[index];
        struct stat status;
        entry.isDirectory = ::stat(ToNativePath(base + entry.name).c_str(), &status) == 0 &&
                            S_ISDIR(status.st_mode);
        if (entry.isDirectory) {
            entry.device = status.st_dev;
            entry.inode = status.st_ino;
        }
    }
    SortEntriesNoCase(entries);
    return 0;
}

std::size_t GetOpenDiskFolderCount() {
    return openFolders;
}

std::size_t GetDiskFolderReadCount() {
    const std::lock_guard<std::mutex> lock(CacheMutex());
    return foldersRead;
}

} // namespace platform
