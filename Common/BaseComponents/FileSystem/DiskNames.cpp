#include "Common/BaseComponents/FileSystem/DiskNames.h"

#include "Common/BaseComponents/Common/Exception.h"

#include <cerrno>

namespace poly {

void ThrowDiskError(const std::wstring& path, int error, int code) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            throw common::path_not_found_error(path, code);
        case EACCES:
        case EPERM:
        case EISDIR:
            // Windows refuses to remove a folder as a file with "access denied".
            throw common::access_violation_error(path, code);
        default:
            throw common::unknown_error(path, code);
    }
}

} // namespace poly
