/*
 * Implements a stream over one owned C runtime file. Closing empties the handle, and the other
 * operations test for that, so a closed stream moves no bytes, reports size 0 and answers -1 to
 * Seek and Tell.
 */
#include "Common/BaseComponents/FileSystem/PolyStream_Impl_CRT.h"

#include <stdio_ext.h>
#include <sys/stat.h>

#include <utility>

namespace poly {

PolyStream_Impl_CRT::PolyStream_Impl_CRT(FileHandle file) : file_(std::move(file)) {}

std::size_t PolyStream_Impl_CRT::Read(void* destination, std::size_t count) {
    return file_ ? std::fread(destination, 1, count, file_.get()) : 0;
}

std::size_t PolyStream_Impl_CRT::Write(const void* source, std::size_t count) {
    return file_ ? std::fwrite(source, 1, count, file_.get()) : 0;
}

std::int64_t PolyStream_Impl_CRT::Seek(std::int32_t offset, int origin) {
    if (!file_) return -1;
    int whence;
    switch (origin) {
        case SeekBegin:
            whence = SEEK_SET;
            break;
        case SeekCurrent:
            whence = SEEK_CUR;
            break;
        case SeekEnd:
            whence = SEEK_END;
            break;
        // An unknown origin fails without moving the file position.
        default:
            return -1;
    }
    return std::fseek(file_.get(), offset, whence);
}

std::int64_t PolyStream_Impl_CRT::Tell() {
    return file_ ? std::ftell(file_.get()) : -1;
}

std::int64_t PolyStream_Impl_CRT::GetSize() {
    if (!file_) return 0;
    // The descriptor knows nothing of what the C runtime still buffers for writing.
    if (__fwriting(file_.get())) std::fflush(file_.get());
    struct stat status;
    if (::fstat(fileno(file_.get()), &status) != 0) return 0;
    return status.st_size;
}

std::FILE* PolyStream_Impl_CRT::GetFile() {
    return file_.get();
}

bool PolyStream_Impl_CRT::Close() {
    if (!file_) return true;
    // The handle gives up the file before fclose, since the destructor would otherwise close it a
    // second time. fclose also flushes, so a write that fails only at that point shows up in the
    // result; a repeated Close returns true.
    return std::fclose(file_.release()) == 0;
}

} // namespace poly
