/*
 * Lends the input's window to std::streambuf as its get area, without copying a byte: when the
 * area runs out, underflow moves the window on and takes it again.
 */
#include "Common/BaseComponents/Archives/ArchiveInputStreamBuf.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/throw_exception.hpp>

namespace poly::detail {

ArchiveInputStreamBuf::ArchiveInputStreamBuf(ArchiveInput& input) : input_(input) {
    TakeWindow();
}

void ArchiveInputStreamBuf::TakeWindow() {
    // Only ever read; std::streambuf wants non-const pointers.
    char* const begin = const_cast<char*>(input_.Data());
    setg(begin, begin, begin + (input_.End() - input_.Start()));
}

ArchiveInputStreamBuf::int_type ArchiveInputStreamBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Taken before Extend, since Position() counts from the window's Start().
    const std::size_t position = Position();
    if (position >= input_.Size()) return traits_type::eof();
    if (!input_.Extend(position, 1)) {
        boost::serialization::throw_exception(boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error, "input ends early"));
    }
    // Extend may have refilled the buffer, so the old pointers are stale until this call.
    TakeWindow();
    return traits_type::to_int_type(*gptr());
}

} // namespace poly::detail
