#include "Common/BaseComponents/FileSystem/DiskReplacement.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/DiskNames.h"
#include "Platform/Win32/ThreadBlock.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace poly {

class DiskReplacement::WriteBuffer : public std::streambuf {
public:
    WriteBuffer(int file, std::wstring shownPath) : file_(file), shownPath_(std::move(shownPath)) {
        setp(buffer_.Data(), buffer_.Data() + BufferSize);
    }
    ~WriteBuffer() override { Abandon(); }
    WriteBuffer(const WriteBuffer&) = delete;
    WriteBuffer& operator=(const WriteBuffer&) = delete;

    // Writes out what the buffer holds and closes the file; a failure now or earlier is
    // thrown.
    void Close() {
        if (file_ < 0) return;
        if (error_ == 0) {
            try {
                WriteHeld();
            } catch (const common::read_write_error&) {
                // Kept in error_, thrown below once the file is closed.
            }
        }
        if (::close(file_) != 0 && error_ == 0) error_ = errno;
        file_ = -1;
        if (error_ != 0) throw common::read_write_error(shownPath_, error_);
    }

    // Writes out what the buffer holds, the file staying open; a failure now or earlier is
    // thrown.
    void Flush() {
        if (error_ != 0) throw common::read_write_error(shownPath_, error_);
        WriteHeld();
    }

    int Descriptor() const { return file_; }

    // Closes the file without writing out what the buffer holds.
    void Abandon() noexcept {
        if (file_ >= 0) ::close(file_);
        file_ = -1;
    }

protected:
    int_type overflow(int_type c) override {
        WriteHeld();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* data, std::streamsize count) override {
        const auto size = static_cast<std::size_t>(count);
        if (size <= static_cast<std::size_t>(epptr() - pptr())) {
            std::memcpy(pptr(), data, size);
            pbump(static_cast<int>(size));
            return count;
        }
        WriteHeld();
        if (size >= BufferSize) {
            Write(data, size);
        } else {
            std::memcpy(pptr(), data, size);
            pbump(static_cast<int>(size));
        }
        return count;
    }

    int sync() override {
        try {
            WriteHeld();
            return 0;
        } catch (const common::read_write_error&) { return -1; }
    }

private:
    static constexpr std::size_t BufferSize = 64 * 1024;

    void WriteHeld() {
        const std::size_t held = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_.Data(), buffer_.Data() + BufferSize);
        Write(buffer_.Data(), held);
    }

    // The whole block or the error: a short write is retried, a failure (a full disk, a file
    // size limit) is kept and thrown, now and at every later write.
    void Write(const char* data, std::size_t size) {
        if (error_ != 0) throw common::read_write_error(shownPath_, error_);
        while (size != 0) {
            const ssize_t written = ::write(file_, data, size);
            if (written < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                throw common::read_write_error(shownPath_, error_);
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }

    int file_;
    std::wstring shownPath_;
    // The thread's, left uninitialised: a save writes only what it puts there, and a fresh
    // 64 KiB block (or zeroing one) cost more than writing a small file.
    platform::ThreadBlock<BufferSize> buffer_;
    int error_ = 0;
};

namespace {

constexpr int MaxLinks = 40; // as the system's own limit of links followed in one path
constexpr std::size_t MaxNameStart = 32;

std::string FileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder part with its final '/', or empty for a name in the working directory.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What a symbolic link points to, relative targets taken from the link's folder; empty
// when the link cannot be read.
std::string LinkTarget(const std::string& link) {
    std::vector<char> text(256);
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
        if (length < 0) return std::string();
        if (static_cast<std::size_t>(length) < text.size()) {
            const std::string target(text.data(), static_cast<std::size_t>(length));
            return target.empty() || target[0] == '/' ? target : FolderOf(link) + target;
        }
        text.resize(text.size() * 2);
    }
}

// The start of a file name for its temporary file, at most MaxNameStart bytes and never
// cut inside a UTF-8 character.
std::string NameStart(const std::string& name) {
    if (name.size() <= MaxNameStart) return name;
    std::size_t length = MaxNameStart;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return name.substr(0, length);
}

// The process of a temporary file's name "<...>.~<process>-<n>.tmp"; false for any other.
bool TemporaryFileProcess(const std::string& name, pid_t& process) {
    static const std::string suffix = ".tmp";
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::size_t end = name.size() - suffix.size();
    const auto digitsBefore = [&](std::size_t stop) {
        std::size_t start = stop;
        while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
            --start;
        return start;
    };
    std::size_t start = digitsBefore(end);
    if (start == end || start == 0 || name[start - 1] != '-') return false;
    end = start - 1;
    start = digitsBefore(end);
    if (start == end || end - start > 9 || start < 2 || name.compare(start - 2, 2, ".~") != 0)
        return false;
    process = static_cast<pid_t>(std::stol(name.substr(start, end - start)));
    return process > 0;
}

// This process's number, asked once and again only in a child made by fork: every save of
// an existing file names its temporary file by it.
pid_t ThisProcess() {
    static pid_t process = [] {
        ::pthread_atfork(nullptr, nullptr, [] { process = ::getpid(); });
        return ::getpid();
    }();
    return process;
}

bool ProcessIsAlive(pid_t process) {
    return ::kill(process, 0) == 0 || errno != ESRCH;
}

// Removes, once per folder and process, the temporary files of processes that are gone:
// a run killed during a save leaves its temporary file behind.
// seen: what the resolving of the target saw of a folder, used when it is this one.
void RemoveStaleTemporaries(const std::string& folder, const DiskLook* seen) {
    // By name and identity: a folder removed and made again may get the same identity.
    static std::mutex mutex;
    static std::set<std::tuple<std::string, dev_t, ino_t>> cleaned;
    const std::string path = folder.empty() ? "." : folder;
    struct stat status;
    if (seen != nullptr && !folder.empty() && seen->folder == folder) {
        status.st_dev = seen->folderDevice;
        status.st_ino = seen->folderInode;
    } else if (::stat(path.c_str(), &status) != 0) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!cleaned.emplace(path, status.st_dev, status.st_ino).second) return;
    }
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        pid_t process = 0;
        if (TemporaryFileProcess(entry->d_name, process) && process != ThisProcess() &&
            !ProcessIsAlive(process))
            stale.push_back(folder + entry->d_name);
    }
    ::closedir(dir);
    for (const std::string& file : stale) {
        struct stat fileStatus;
        if (::lstat(file.c_str(), &fileStatus) == 0 && S_ISREG(fileStatus.st_mode))
            ::unlink(file.c_str());
    }
}

// Whether the file's status alone gives the answer the system would give asked whether this
// process may write it: its owner may write it, and this process's real user (the one such a
// question is answered for) is its owner. A file resaved by its owner, the usual case, is then
// not looked up by its path once more. The user is asked each time: a process may change it.
bool OwnerMayWrite(const struct stat& status) {
    return (status.st_mode & S_IWUSR) != 0 && status.st_uid == ::getuid();
}

// Files without a name can be given one in this system: a new file is written as one and
// named only once complete.
bool CanNameAnonymousFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

std::string DescriptorPath(int file) {
    return "/proc/self/fd/" + std::to_string(file);
}

// Gives a file written without a name the name: true, or false with errno set. Named by its
// descriptor where the system lets this process (it opened the file itself, or may search
// any folder), which spares the walk through "/proc"; else by its entry there, which an older
// system requires. An older system's refusal is remembered.
// folder: the folder the name is taken from (AT_FDCWD: the working directory).
bool NameAnonymousFile(int file, int folder, const std::string& name) {
    static std::atomic<bool> byDescriptor{true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(file, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
        // A refusal shows as a missing file, which a missing folder of the name gives too.
        if (errno != ENOENT && errno != EPERM && errno != EINVAL) return false;
    }
    if (::linkat(AT_FDCWD, DescriptorPath(file).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) !=
        0)
        return false;
    byDescriptor.store(false, std::memory_order_relaxed);
    return true;
}

} // namespace

DiskReplacement::DiskReplacement(const std::wstring& target, const std::wstring& shownPath)
    : target_(ToNativePath(target)), shownPath_(shownPath) {
    Open(nullptr);
}

DiskReplacement::DiskReplacement(const DiskLook& target, const std::wstring& shownPath)
    : target_(ToNativePath(target.path)), shownPath_(shownPath) {
    Open(&target);
}

DiskReplacement::~DiskReplacement() {
    Discard();
}

void DiskReplacement::Open(const DiskLook* seen) {
    struct stat status;
    bool exists = false;
    for (int links = 0;; ++links) {
        // The target as resolved was looked at just now: what it was is not asked again (one
        // made meanwhile is replaced by the commit, as one found here would be).
        if (links == 0 && seen != nullptr && seen->pathSeen) {
            if (!seen->pathExists) break;
            status = seen->status;
        } else if (::lstat(target_.c_str(), &status) != 0) {
            break; // new, or the open tells why not
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            break;
        }
        const std::string pointed = LinkTarget(target_);
        if (links == MaxLinks || pointed.empty())
            throw common::file_open_error(shownPath_, links == MaxLinks ? ELOOP : errno);
        target_ = pointed;
    }
    folder_ = FolderOf(target_);

    if (exists) {
        if (S_ISDIR(status.st_mode)) throw common::file_open_error(shownPath_, EISDIR);
        if (!S_ISREG(status.st_mode)) {
            OpenInPlace();
            return;
        }
        // Checked by the bits too: root may write anything, but a read-only file is kept.
        if ((status.st_mode & 0222) == 0) throw common::file_open_error(shownPath_, EACCES);
        if (!OwnerMayWrite(status) && ::access(target_.c_str(), W_OK) != 0)
            throw common::file_open_error(shownPath_, errno);
    }

    RemoveStaleTemporaries(folder_, seen);
    // A new file is written without a name, which nobody sees before the commit gives it
    // the target's: no temporary file to name, rename or leave behind.
    if (!exists && CanNameAnonymousFiles()) {
        // Made and named through the target's folder when the lookup held it open (the folder
        // it found at the path just now): its path is not walked twice more.
        if (seen != nullptr && seen->heldFolder && !folder_.empty() && seen->folder == folder_)
            heldFolder_ = seen->heldFolder;
        const int flags = O_WRONLY | O_TMPFILE | O_CLOEXEC;
        const int anonymous = heldFolder_
                                  ? ::openat(heldFolder_->Descriptor(), ".", flags, 0666)
                                  : ::open(folder_.empty() ? "." : folder_.c_str(), flags, 0666);
        if (anonymous >= 0) {
            buffer_ = std::make_unique<WriteBuffer>(anonymous, shownPath_);
            anonymous_ = true;
            open_ = true;
            return;
        }
    }
    const int file = CreateTemporary();
    if (file < 0) {
        const int error = errno;
        // A file that may be written in a folder that may not: written in place, as an
        // open for writing would.
        if (exists && (error == EACCES || error == EPERM)) {
            OpenInPlace();
            return;
        }
        throw common::file_open_error(shownPath_, error);
    }
    // The new file keeps the old one's permissions, as writing over it would.
    if (exists) ::fchmod(file, status.st_mode & 07777);
    buffer_ = std::make_unique<WriteBuffer>(file, shownPath_);
    open_ = true;
}

int DiskReplacement::CreateTemporary() {
    int file = -1;
    NameTemporary([&](const std::string& name) {
        file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return file >= 0;
    });
    return file;
}

bool DiskReplacement::NameTemporary(const std::function<bool(const std::string&)>& make) {
    static std::atomic<unsigned> counter{0};
    const std::string start =
        folder_ + NameStart(FileName(target_)) + ".~" + std::to_string(ThisProcess()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = start + std::to_string(++counter) + ".tmp";
        if (make(name)) {
            temporary_ = name;
            return true;
        }
        // A file of that name left by an earlier process of the same number: the next one.
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

void DiskReplacement::CommitAnonymous() {
    try {
        buffer_->Flush();
    } catch (...) {
        Discard();
        throw;
    }
    const int self = buffer_->Descriptor();
    int error = 0;
    const bool named = heldFolder_
                           ? NameAnonymousFile(self, heldFolder_->Descriptor(), FileName(target_))
                           : NameAnonymousFile(self, AT_FDCWD, target_);
    if (!named) {
        error = errno;
        // Someone made the target meanwhile: it is replaced, as a save of an existing file
        // replaces it, through a temporary name.
        if (error == EEXIST && NameTemporary([&](const std::string& name) {
                return NameAnonymousFile(self, AT_FDCWD, name);
            })) {
            error = ::rename(temporary_.c_str(), target_.c_str()) == 0 ? 0 : errno;
            if (error != 0) ::unlink(temporary_.c_str());
            temporary_.clear();
        }
    }
    if (error != 0) {
        Discard();
        throw common::read_write_error(shownPath_, error);
    }
    open_ = false;
    try {
        buffer_->Close();
    } catch (...) {
        // Named already, but not known complete: the new file goes again.
        ::unlink(target_.c_str());
        throw;
    }
}

void DiskReplacement::OpenInPlace() {
    const int file = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) throw common::file_open_error(shownPath_, errno);
    buffer_ = std::make_unique<WriteBuffer>(file, shownPath_);
    open_ = true;
}

std::streambuf* DiskReplacement::GetStreamBuf() {
    return buffer_.get();
}

void DiskReplacement::Commit() {
    if (!open_) return;
    if (anonymous_) {
        CommitAnonymous();
        return;
    }
    try {
        buffer_->Close();
    } catch (...) {
        Discard();
        throw;
    }
    open_ = false;
    if (temporary_.empty()) return;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        temporary_.clear();
        throw common::read_write_error(shownPath_, error);
    }
    temporary_.clear();
}

void DiskReplacement::Discard() noexcept {
    if (buffer_) buffer_->Abandon();
    open_ = false;
    if (temporary_.empty()) return;
    ::unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace poly
