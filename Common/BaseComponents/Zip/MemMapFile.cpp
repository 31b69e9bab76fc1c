#include "Common/BaseComponents/Zip/MemMapFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/DiskNames.h"

namespace zip {

MemMapFile::MemMapFile(const std::wstring& path) : path_(path) {
    // Packages are named as Windows names files, ignoring letter case.
    const std::string native = poly::ToNativePath(poly::ResolveDiskPath(path));
    const int descriptor = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) { throw common::file_open_error(path, errno); }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        // Only a regular file can be mapped whole; a folder or a device is refused.
        int code = errno;
        if (S_ISDIR(status.st_mode)) {
            code = EISDIR;
        } else if (status.st_mode != 0 && !S_ISREG(status.st_mode)) {
            code = EINVAL;
        }
        ::close(descriptor);
        throw common::file_open_error(path, code);
    }
    size_ = static_cast<std::size_t>(status.st_size);
    if (size_ != 0) {
        void* view = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (view == MAP_FAILED) {
            const int code = errno;
            ::close(descriptor);
            throw common::file_open_error(path, code);
        }
        view_ = static_cast<const unsigned char*>(view);
    }
    // The mapping stays valid without the descriptor.
    ::close(descriptor);
}

MemMapFile::~MemMapFile() {
    if (view_ != nullptr) { ::munmap(const_cast<unsigned char*>(view_), size_); }
}

} // namespace zip
