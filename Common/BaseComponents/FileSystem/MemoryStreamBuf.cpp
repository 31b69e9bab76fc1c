/*
 * Serves a caller's memory block as the stream's get area, so reads come straight from the block
 * without a copy and end after its last byte, and both kinds of seek end in seekpos.
 */
#include "Common/BaseComponents/FileSystem/MemoryStreamBuf.h"

namespace poly {

MemoryStreamBuf::MemoryStreamBuf(const char* data, std::size_t size) {
    // The get area is only ever read; std::streambuf wants non-const pointers.
    char* begin = const_cast<char*>(data);
    setg(begin, begin, begin + size);
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekoff(off_type offset,
                                                   std::ios_base::seekdir direction,
                                                   std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type base = 0;
    if (direction == std::ios_base::cur)
        base = gptr() - eback();
    else if (direction == std::ios_base::end)
        base = egptr() - eback();
    return seekpos(pos_type(base + offset), which);
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekpos(pos_type position,
                                                   std::ios_base::openmode which) {
    const off_type target = off_type(position);
    // The size itself is a valid target, meaning end of data: with 10 bytes, 10 succeeds, while 11
    // or -1 fails and leaves the read position unchanged.
    if (!(which & std::ios_base::in) || target < 0 || target > egptr() - eback()) {
        return pos_type(off_type(-1));
    }
    setg(eback(), eback() + target, egptr());
    return position;
}

} // namespace poly
