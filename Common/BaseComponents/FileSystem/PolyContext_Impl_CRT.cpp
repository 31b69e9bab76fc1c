#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/DiskNames.h"
#include "Common/BaseComponents/FileSystem/DiskReplacement.h"
#include "Common/BaseComponents/FileSystem/MemoryStreamBuf.h"
#include "Common/BaseComponents/FileSystem/PolyStream_Impl_CRT.h"

#include <ext/stdio_filebuf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace poly {

class PolyContext_Impl_CRT::FileBuffer_Impl_CRT : public PolyContext::BufferImpl {
public:
    FileBuffer_Impl_CRT(FileHandle file, std::ios_base::openmode mode)
        : file_(std::move(file)), buffer_(file_.get(), mode) {}

    std::streambuf* GetStreamBuf() override { return &buffer_; }

private:
    FileHandle file_; // closed after the buffer below has written out what it holds
    __gnu_cxx::stdio_filebuf<char> buffer_;
};

namespace {

// Bytes read from a file, left unfilled until read: a large file is written into once.
class RawBlock {
public:
    std::size_t size() const { return size_; }
    char& operator[](std::size_t index) { return data_[index]; }
    void resize(std::size_t size) {
        if (size > capacity_) {
            std::unique_ptr<char[]> grown(new char[size]);
            if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
            data_ = std::move(grown);
            capacity_ = size;
        }
        size_ = size;
    }
    std::unique_ptr<char[]>& Data() { return data_; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Closes a descriptor when the scope ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

bool StatPath(const std::wstring& path, struct stat& status) {
    return ::stat(ToNativePath(path.empty() ? L"." : path).c_str(), &status) == 0;
}

bool IsDirectoryOnDisk(const std::wstring& resolved) {
    struct stat status;
    return StatPath(resolved, status) && S_ISDIR(status.st_mode);
}

// Whether the path is there as the kind of file asked (S_IFREG, S_IFDIR), and the path as the
// disk spells it: as given when anything is there so (one look), else looked up ignoring case.
bool ThereOnDisk(std::wstring& native, mode_t kind, NameUse use) {
    struct stat status;
    if (StatPath(native, status)) return (status.st_mode & S_IFMT) == kind;
    std::wstring resolved = ResolveMissingDiskPath(native, use);
    if (resolved == native) return false;
    native = std::move(resolved);
    return StatPath(native, status) && (status.st_mode & S_IFMT) == kind;
}

// The system error codes of a failed open, where a caller reports the open's own: errno.
constexpr int kSystemCode = -1;

// Whether the caller needs a descriptor whose reads wait (one handed out), or reads it to its
// end itself.
enum class Blocking { Needed, NotNeeded };

// What an open of a file that is not there (nothing of that name, a folder, a device) gives:
// the error, or no descriptor (-1).
enum class Missing { Fails, NoFile };

// Opens a file for reading (O_RDONLY or O_RDWR). Only regular files are read: a device
// ("/dev/zero") never ends, a named pipe blocks until some writer comes, and both would take
// the tool with them. The open itself does not wait (O_NONBLOCK, cleared once the file proved
// regular, unless the caller reads it through itself). Failures are the file error naming the
// file, with the code given for a failed open (or errno) and for a folder, EINVAL for anything
// else that is not a regular file. The file's status, looked at once, is left in status.
int OpenRegularFile(const std::wstring& native, int access, int failedCode, int folderCode,
                    struct stat& status, Blocking blocking = Blocking::Needed,
                    Missing missing = Missing::Fails) {
    // Opened as spelled first: a lookup ignoring case only for a name not there as given.
    const int flags = access | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(ToNativePath(native).c_str(), flags);
    int openError = fd < 0 ? errno : 0;
    if (openError == ENOENT || openError == ENOTDIR) {
        const std::wstring resolved = ResolveMissingDiskPath(native);
        if (resolved != native) {
            fd = ::open(ToNativePath(resolved).c_str(), flags);
            openError = fd < 0 ? errno : 0;
        }
    }
    if (fd < 0) {
        if (missing == Missing::NoFile) {
            if (openError == ENOENT || openError == ENOTDIR) return -1;
            // Refused for another reason: there or not as a look at it tells.
            std::wstring looked = native;
            if (!ThereOnDisk(looked, S_IFREG, NameUse::Read)) return -1;
        }
        throw common::file_open_error(native, failedCode == kSystemCode ? openError : failedCode);
    }
    int error = 0;
    if (::fstat(fd, &status) != 0) {
        error = failedCode == kSystemCode ? errno : failedCode;
    } else if (!S_ISREG(status.st_mode) && missing == Missing::NoFile) {
        ::close(fd);
        return -1;
    } else if (S_ISDIR(status.st_mode)) {
        error = folderCode;
    } else if (!S_ISREG(status.st_mode)) {
        error = EINVAL;
    } else if (blocking == Blocking::NotNeeded || ::fcntl(fd, F_SETFL, access) == 0) {
        // O_NONBLOCK goes: of the status flags one call sets, the only one opened with.
        return fd;
    } else {
        error = errno;
    }
    ::close(fd);
    throw common::file_open_error(native, error);
}

// The whole of a file opened to read, which is closed. Straight into the result, one copy;
// read until the end rather than trusting the size, which may change meanwhile. An empty
// file is simply empty.
template <class Result>
Result ReadOpenedFile(int fd, const struct stat& status, const std::wstring& native) {
    const Descriptor file(fd);
    Result result;
    result.resize(status.st_size > 0 ? static_cast<std::size_t>(status.st_size) + 1 : 4096);
    std::size_t have = 0;
    for (;;) {
        if (have == result.size()) result.resize(result.size() * 2);
        const ssize_t count = ::read(file.Get(), &result[have], result.size() - have);
        if (count < 0) {
            if (errno == EINTR) continue;
            // Opened not to wait, which a regular file seldom heeds; one that does waits now.
            if (errno == EAGAIN && ::fcntl(file.Get(), F_SETFL, O_RDONLY) == 0) continue;
            throw common::read_write_error(native, errno);
        }
        if (count == 0) break;
        have += static_cast<std::size_t>(count);
    }
    result.resize(have);
    return result;
}

// A file opened to read. Archives read it in order (ReadNext, and ReadAt for an XML archive's
// end) and never hold it whole; the file stays open until the buffer goes. Asked for its bytes
// or its stream instead, it is read whole, and closed.
class DiskReadBuffer : public PolyContext::BufferImpl {
public:
    DiskReadBuffer(int fd, const struct stat& status, std::wstring native)
        : fd_(fd), status_(status), native_(std::move(native)) {}
    ~DiskReadBuffer() override {
        if (fd_ >= 0) ::close(fd_);
    }
    DiskReadBuffer(const DiskReadBuffer&) = delete;
    DiskReadBuffer& operator=(const DiskReadBuffer&) = delete;

    std::streambuf* GetStreamBuf() override {
        Hold();
        return &*area_;
    }
    bool GetHeldBytes(const char*& data, std::size_t& size) const override {
        Hold();
        data = size_ != 0 ? data_.get() : "";
        size = size_;
        return true;
    }
    bool GetSequentialSize(std::size_t& size) const override {
        size = status_.st_size > 0 ? static_cast<std::size_t>(status_.st_size) : 0;
        return true;
    }
    std::size_t ReadNext(char* into, std::size_t count) override {
        return Read([&] { return ::read(fd_, into, count); });
    }
    std::size_t ReadAt(std::size_t position, char* into, std::size_t count) override {
        return Read([&] { return ::pread(fd_, into, count, static_cast<off_t>(position)); });
    }

private:
    // One read of the open file by readOnce, waited out past interruptions; 0 once the file is
    // closed.
    template <class ReadOnce>
    std::size_t Read(ReadOnce readOnce) {
        while (fd_ >= 0) {
            const ssize_t got = readOnce();
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno == EINTR) continue;
            // Opened not to wait, which a regular file seldom heeds; one that does waits now.
            if (errno == EAGAIN && ::fcntl(fd_, F_SETFL, O_RDONLY) == 0) continue;
            throw common::read_write_error(native_, errno);
        }
        return 0;
    }

    void Hold() const {
        if (area_) return;
        const int fd = fd_;
        fd_ = -1; // closed by the read, also when it fails
        RawBlock block = ReadOpenedFile<RawBlock>(fd, status_, native_);
        size_ = block.size();
        data_ = std::move(block.Data());
        area_.emplace(size_ != 0 ? data_.get() : "", size_);
    }

    mutable int fd_;
    struct stat status_;
    std::wstring native_;
    mutable std::size_t size_ = 0;
    mutable std::unique_ptr<char[]> data_;
    mutable std::optional<MemoryStreamBuf> area_;
};

std::wstring WithSlash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'/') folder += L'/';
    return folder;
}

} // namespace

PolyContext_Impl_CRT::PolyContext_Impl_CRT(std::wstring root) : root_(std::move(root)) {}

PolyContext::ImplPtr CreateDiskContext(const std::wstring& folder) {
    return new PolyContext_Impl_CRT(folder);
}

std::wstring PolyContext_Impl_CRT::GetNativePath(const PolyPath& path) const {
    return root_ + path.Join(L"/");
}

std::wstring PolyContext_Impl_CRT::GetFullPath(const PolyPath& path) {
    return GetNativePath(path);
}

std::wstring PolyContext_Impl_CRT::GetInnerPath(const PolyPath& path) {
    return GetNativePath(path);
}

PolyContext::ImplPtr PolyContext_Impl_CRT::OpenListedDirectory(const std::wstring& name) {
    // The listing spelled it as the disk does: nothing to look up.
    if (name.empty() || name == L"." || name == L".." ||
        name.find_first_of(L"/\\") != std::wstring::npos)
        return OpenDirectory(PolyPath(name), false);
    return new PolyContext_Impl_CRT(root_ + name + L'/');
}

PolyContext::ImplPtr PolyContext_Impl_CRT::OpenDirectory(const PolyPath& path, bool create) {
    if (path.Empty()) return this;
    // One level at a time, so that creation makes every missing folder along the path. Nothing
    // is there below a folder that is not (nor can be made there): the first one ends the walk,
    // however deep the path.
    std::wstring folder = root_;
    bool found = false;
    for (const std::wstring& component : path) {
        folder += component;
        found = ThereOnDisk(folder, S_IFDIR, create ? NameUse::Write : NameUse::Read);
        if (!found && create) {
            ::mkdir(ToNativePath(folder).c_str(), 0777);
            found = IsDirectoryOnDisk(folder);
        }
        if (!found) break;
        folder += L'/';
    }
    if (!found) throw common::path_not_found_error(path.Join(L"/"), 0);
    return new PolyContext_Impl_CRT(folder);
}

void PolyContext_Impl_CRT::Mount(const std::wstring& name, const ImplPtr&) {
    throw common::unsupported_error(name, 0);
}

void PolyContext_Impl_CRT::Unmount(const std::wstring& name) {
    throw common::unsupported_error(name, 0);
}

bool PolyContext_Impl_CRT::IsFile(const PolyPath& path) {
    std::wstring native = GetNativePath(path);
    return ThereOnDisk(native, S_IFREG, NameUse::Read);
}

bool PolyContext_Impl_CRT::IsDirectory(const PolyPath& path) {
    std::wstring native = GetNativePath(path);
    return ThereOnDisk(native, S_IFDIR, NameUse::Read);
}

FileHandle PolyContext_Impl_CRT::OpenFile(const PolyPath& path, unsigned mode) {
    const std::wstring native = GetNativePath(path);
    // The share bits of the mode word (8-11) are not enforced: POSIX files have no share
    // modes, and this program is the only writer of its data.
    const char* modeText;
    switch (mode & PolyStreamDefs::OpenModeMask) {
        case PolyStreamDefs::OpenRead:
            modeText = "rbe";
            break;
        case PolyStreamDefs::OpenUpdate:
            modeText = "r+be";
            break;
        case PolyStreamDefs::OpenWrite:
        case PolyStreamDefs::OpenCreate:
            modeText = "wbe";
            break;
        default:
            throw common::file_open_error(native, 0);
    }
    if ((mode & PolyStreamDefs::OpenModeMask) == PolyStreamDefs::OpenRead ||
        (mode & PolyStreamDefs::OpenModeMask) == PolyStreamDefs::OpenUpdate) {
        // Linux opens a folder for reading; Windows does not, and neither does this program.
        const int access =
            (mode & PolyStreamDefs::OpenModeMask) == PolyStreamDefs::OpenRead ? O_RDONLY : O_RDWR;
        struct stat status;
        const int fd = OpenRegularFile(native, access, 0, 0, status);
        FileHandle file(::fdopen(fd, access == O_RDONLY ? "rb" : "r+b"));
        if (!file) {
            const int code = errno;
            ::close(fd);
            throw common::file_open_error(native, code);
        }
        return file;
    }
    FileHandle file(
        std::fopen(ToNativePath(ResolveDiskPath(native, NameUse::Write)).c_str(), modeText));
    if (!file) throw common::file_open_error(native, 0);
    return file;
}

PolyContext::BufferPtr PolyContext_Impl_CRT::OpenBuffer(const PolyPath& path, unsigned mode) {
    if ((mode & PolyStreamDefs::OpenModeMask) == PolyStreamDefs::OpenRead) {
        const std::wstring native = GetNativePath(path);
        struct stat status;
        const int fd = OpenRegularFile(native, O_RDONLY, 0, 0, status, Blocking::NotNeeded);
        return new DiskReadBuffer(fd, status, native);
    }
    const std::ios_base::openmode streamMode =
        (mode & PolyStreamDefs::OpenModeMask) == PolyStreamDefs::OpenUpdate
            ? std::ios_base::in | std::ios_base::out
            : std::ios_base::out;
    return new FileBuffer_Impl_CRT(OpenFile(path, mode), streamMode);
}

PolyContext::BufferPtr PolyContext_Impl_CRT::OpenBufferIfFile(const PolyPath& path, unsigned mode) {
    if ((mode & PolyStreamDefs::OpenModeMask) != PolyStreamDefs::OpenRead)
        return Impl::OpenBufferIfFile(path, mode);
    // Opened at once: only a failed open looks further.
    const std::wstring native = GetNativePath(path);
    struct stat status;
    const int fd =
        OpenRegularFile(native, O_RDONLY, 0, 0, status, Blocking::NotNeeded, Missing::NoFile);
    if (fd < 0) return nullptr;
    return new DiskReadBuffer(fd, status, native);
}

PolyStream::ImplPtr PolyContext_Impl_CRT::OpenStream(const PolyPath& path, unsigned mode) {
    return new PolyStream_Impl_CRT(OpenFile(path, mode));
}

PolyContext::ReplacementPtr PolyContext_Impl_CRT::OpenReplacement(const PolyPath& path) {
    const std::wstring native = GetNativePath(path);
    if (path.Empty()) throw common::file_open_error(native, EISDIR);
    return new DiskReplacement(LookUpDiskPath(native, NameUse::Write), native);
}

template <class Result>
Result PolyContext_Impl_CRT::ReadWhole(const PolyPath& path, int failedCode, int folderCode) {
    const std::wstring native = GetNativePath(path);
    struct stat status;
    const int fd =
        OpenRegularFile(native, O_RDONLY, failedCode, folderCode, status, Blocking::NotNeeded);
    return ReadOpenedFile<Result>(fd, status, native);
}

void PolyContext_Impl_CRT::ReadBytes(const PolyPath& path, std::vector<std::uint8_t>& bytes) {
    bytes = ReadWhole<std::vector<std::uint8_t>>(path, kSystemCode, EISDIR);
}

std::string PolyContext_Impl_CRT::ReadString(const PolyPath& path) {
    return ReadWhole<std::string>(path, kSystemCode, EISDIR);
}

void PolyContext_Impl_CRT::Enumerate(const PolyContext::EnumSink& sink,
                                     const std::wstring& prefix) {
    EnumerateTree(sink, prefix, PolyContext::Depth::ThisFolder);
}

void PolyContext_Impl_CRT::EnumerateRecursive(const PolyContext::EnumSink& sink,
                                              const std::wstring& prefix) {
    EnumerateTree(sink, prefix, PolyContext::Depth::WithSubfolders);
}

namespace {

// One folder being listed during a walk.
struct WalkLevel {
    std::vector<DiskEntry> entries;
    std::size_t next = 0;
    std::wstring folder; // resolved, ending in '/' unless empty
    std::wstring prefix;
    std::pair<dev_t, ino_t> id;
};

// Lists the folder into a new level; a folder that is not there lists nothing, as
// Windows' find does. Other failures are errors.
void PushLevel(std::vector<WalkLevel>& levels, const std::wstring& folder,
               const std::wstring& prefix, PolyContext::Depth depth) {
    WalkLevel level;
    const std::wstring resolved = ResolveDiskPath(folder);
    // Only a walk into sub-folders compares them with the folders it is in.
    const int error =
        ListDiskFolder(resolved, level.entries,
                       depth == PolyContext::Depth::WithSubfolders ? FolderIdentity::Wanted
                                                                   : FolderIdentity::NotWanted);
    if (error == ENOENT || error == ENOTDIR) return;
    if (error) ThrowDiskError(folder.empty() ? L"." : folder, error, error);
    struct stat status;
    if (StatPath(resolved, status)) level.id = {status.st_dev, status.st_ino};
    level.folder = WithSlash(resolved);
    level.prefix = prefix;
    levels.push_back(std::move(level));
}

} // namespace

void PolyContext_Impl_CRT::EnumerateTree(const PolyContext::EnumSink& sink,
                                         const std::wstring& prefix, PolyContext::Depth depth) {
    // Pre-order, depth first, with the folders being walked kept on the heap rather than
    // in nested calls: the walk runs on a coroutine's small stack, and a deep tree must
    // not overflow it. Each listing is read whole and its folder closed before the first
    // entry is handed over, so a suspended walk holds no open folder, and the order is
    // sorted.
    std::vector<WalkLevel> levels;
    PushLevel(levels, root_, prefix, depth);
    while (!levels.empty()) {
        WalkLevel& level = levels.back();
        if (level.next == level.entries.size()) {
            levels.pop_back();
            continue;
        }
        const DiskEntry entry = level.entries[level.next++];
        const std::wstring folder = level.folder + entry.name + L"/";
        const PolyContext::EnumValue value{level.prefix + entry.name, entry.isDirectory};
        sink(value);
        if (depth == PolyContext::Depth::ThisFolder || !entry.isDirectory) continue;
        // A link back to a folder being walked is listed but not walked again, so a cycle
        // of links cannot make the walk endless.
        const std::pair<dev_t, ino_t> id(entry.device, entry.inode);
        const bool cycle = std::any_of(levels.begin(), levels.end(),
                                       [&](const WalkLevel& walked) { return walked.id == id; });
        if (!cycle) PushLevel(levels, folder, value.name + L"/", depth);
    }
}

void PolyContext_Impl_CRT::RemoveFile(const PolyPath& path) {
    const std::wstring native = GetNativePath(path);
    if (::unlink(ToNativePath(ResolveDiskPath(native)).c_str()) != 0)
        ThrowDiskError(native, errno, 0);
}

void PolyContext_Impl_CRT::RemoveDirectory(const PolyPath& path) {
    const std::wstring native = GetNativePath(path);
    if (::rmdir(ToNativePath(ResolveDiskPath(native)).c_str()) != 0)
        ThrowDiskError(native, errno, 0);
}

std::uint32_t PolyContext_Impl_CRT::GetFileCrc(const PolyPath& path) {
    FileHandle file;
    try {
        file = OpenFile(path, PolyStreamDefs::OpenRead);
    } catch (const common::io_error&) { return 0; }
    std::vector<unsigned char> block(0x8000);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t count;
    while ((count = std::fread(block.data(), 1, block.size(), file.get())) > 0)
        crc = crc32(crc, block.data(), static_cast<uInt>(count));
    if (std::ferror(file.get())) return 0;
    return static_cast<std::uint32_t>(crc);
}

} // namespace poly
