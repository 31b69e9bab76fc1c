/*
 * Narrows values to the widths the files hold, testing the range before each cast, so that a value
 * that does not fit throws instead of losing its high bits.
 */
#include "Common/BaseComponents/Archives/ArchiveOutput.h"

#include <limits>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/throw_exception.hpp>

namespace poly::detail {

void ThrowOutputError(const char* detail) {
    boost::serialization::throw_exception(boost::archive::archive_exception(
        boost::archive::archive_exception::output_stream_error, detail));
}

std::streambuf& OutputBufferOf(std::ostream& stream) {
    if (stream.rdbuf() == nullptr || !stream.good()) ThrowOutputError(nullptr);
    return *stream.rdbuf();
}

std::int32_t ToSignedWidth32(long value) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        ThrowOutputError("value does not fit in 32 bits");
    }
    return static_cast<std::int32_t>(value);
}

std::uint32_t ToWidth32(std::uint64_t value) {
    // 4294967295 passes; 4294967296 would otherwise be written as 0.
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        ThrowOutputError("value does not fit in 32 bits");
    }
    return static_cast<std::uint32_t>(value);
}

std::uint16_t ToUtf16Unit(wchar_t value) {
    // Where wchar_t is signed, the cast turns a negative value into a large one, which is refused
    // too. U+1F600 needs two units and cannot pass as one.
    if (static_cast<std::uint32_t>(value) > 0xFFFF) ThrowOutputError("wide character above U+FFFF");
    return static_cast<std::uint16_t>(value);
}

} // namespace poly::detail
