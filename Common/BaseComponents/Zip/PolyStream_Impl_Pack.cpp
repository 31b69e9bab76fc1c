/*
 * Gives stream access to one package entry. The constructor reads the whole entry into bytes_, and
 * Read and Seek then move position_ over that copy, keeping it between 0 and the size. Write
 * accepts nothing, and there is no C file behind the stream.
 */
#include "Common/BaseComponents/Zip/PolyStream_Impl_Pack.h"

#include <cstring>
#include <utility>

namespace poly {

// Reads through package_ because the parameter has been moved from; package_ must therefore be
// declared before bytes_.
PolyStream_Impl_Pack::PolyStream_Impl_Pack(boost::intrusive_ptr<zip::ZipFile> package,
                                           const zip::ZipEntry& entry)
    : package_(std::move(package)), bytes_(package_->ReadEntry(entry)) {}

std::size_t PolyStream_Impl_Pack::Read(void* destination, std::size_t count) {
    if (bytes_.empty()) { return 0; }
    // Subtracting cannot wrap, as position_ never passes the size, whereas position_ + count
    // could. At position 8 of 10, a request for 5 gives 2.
    if (count > bytes_.size() - position_) { count = bytes_.size() - position_; }
    if (count != 0) { std::memcpy(destination, bytes_.data() + position_, count); }
    position_ += count;
    return count;
}

std::size_t PolyStream_Impl_Pack::Write(const void*, std::size_t) {
    return 0;
}

std::int64_t PolyStream_Impl_Pack::Seek(std::int32_t offset, int origin) {
    if (bytes_.empty()) { return 0; }
    const auto size = static_cast<std::int64_t>(bytes_.size());
    std::int64_t target = 0;
    switch (origin) {
        case SeekBegin:
            target = offset;
            break;
        case SeekCurrent:
            target = static_cast<std::int64_t>(position_) + offset;
            break;
        case SeekEnd:
            // Counts back from the end: offset 10 in 100 bytes gives 90.
            target = size - offset;
            break;
        default:
            // An unknown origin leaves the position unchanged.
            return static_cast<std::int64_t>(position_);
    }
    if (target < 0) {
        target = 0;
    } else if (target > size) {
        target = size;
    }
    position_ = static_cast<std::size_t>(target);
    return target;
}

std::int64_t PolyStream_Impl_Pack::Tell() {
    return static_cast<std::int64_t>(position_);
}

std::int64_t PolyStream_Impl_Pack::GetSize() {
    return static_cast<std::int64_t>(bytes_.size());
}

std::FILE* PolyStream_Impl_Pack::GetFile() {
    return nullptr;
}

} // namespace poly
