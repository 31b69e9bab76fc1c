#pragma once
// What the two output archives share: the stream buffer they write to and the checks of the
// values the original's 32-bit files can hold. Every failure is the library's archive
// exception output_stream_error.
#include <cstdint>
#include <ostream>
#include <streambuf>

namespace poly::detail {

[[noreturn]] void ThrowOutputError(const char* detail);
// The stream's buffer; a stream without one, or one that is not good, cannot be written.
std::streambuf& OutputBufferOf(std::ostream& stream);
// A long, a size or a count in the original's 32 bits.
std::int32_t ToSignedWidth32(long value);
std::uint32_t ToWidth32(std::uint64_t value);
// A wide character as the original's one UTF-16 unit.
std::uint16_t ToUtf16Unit(wchar_t value);

} // namespace poly::detail
