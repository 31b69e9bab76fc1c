/*
 * Turns every saved value into fixed-width little-endian bytes and puts them straight into the
 * stream's buffer. The constructor writes the header, so it precedes all items; after that the
 * library drives the save overloads. Each overload narrows or reinterprets its value, then goes
 * through WriteLittleEndian or Write, where a short write becomes an error. Objects and pointers
 * pass through nesting_ on their way to the library's code.
 */
#include "Common/BaseComponents/Archives/BinaryOArchive.h"

#include <cstring>
#include <limits>

#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_oarchive.ipp>

#include "Common/BaseComponents/Archives/ArchiveFormat.h"
#include "Common/BaseComponents/Archives/ArchiveOutput.h"
#include "Common/BaseComponents/Common/TextConversion.h"

namespace poly {

using detail::ThrowOutputError;
using detail::ToWidth32;

BinaryOArchive::BinaryOArchive(std::ostream& stream)
    : basic_binary_oarchive<BinaryOArchive>(0), buffer_(detail::OutputBufferOf(stream)) {
    WriteHeader();
}

BinaryOArchive::~BinaryOArchive() = default;

boost::serialization::library_version_type BinaryOArchive::get_library_version() const {
    // The same constant goes into the header, so what serializers are told and what a reader finds
    // agree.
    return boost::serialization::library_version_type(archive_format::kLibraryVersion);
}

void BinaryOArchive::WriteHeader() {
    save(ToWidth32(archive_format::kSignatureLength));
    Write(archive_format::kSignature, archive_format::kSignatureLength);
    save(static_cast<unsigned char>(archive_format::kLibraryVersion));
    save(archive_format::kSizeOfInt);
    save(archive_format::kSizeOfLong);
    save(archive_format::kSizeOfFloat);
    save(archive_format::kSizeOfDouble);
    // The int literal selects the four-byte overload: 01 00 00 00.
    save(1);
}

void BinaryOArchive::Write(const void* bytes, std::size_t count) {
    // Going to the buffer directly leaves the stream's own state flags untouched, so the returned
    // count is the only sign of failure.
    const std::streamsize written =
        buffer_.sputn(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    if (written != static_cast<std::streamsize>(count)) ThrowOutputError(nullptr);
}

void BinaryOArchive::save_binary(const void* address, std::size_t count) {
    if (count != 0) Write(address, count);
}

void BinaryOArchive::save_object(const void* x,
                                 const boost::archive::detail::basic_oserializer& serializer) {
    // The call must name the base class: unqualified, it would enter this function again without
    // end.
    nesting_.Nest([&] { basic_binary_oarchive<BinaryOArchive>::save_object(x, serializer); });
}

void BinaryOArchive::save_pointer(
    const void* t, const boost::archive::detail::basic_pointer_oserializer* serializer) {
    nesting_.Nest([&] { basic_binary_oarchive<BinaryOArchive>::save_pointer(t, serializer); });
}

void BinaryOArchive::save(bool value) {
    WriteLittleEndian<1>(static_cast<unsigned char>(value ? 1 : 0));
}

void BinaryOArchive::save(wchar_t value) {
    // One unit is all a single character gets; only the string overload can store a surrogate
    // pair.
    WriteLittleEndian<2>(detail::ToUtf16Unit(value));
}

void BinaryOArchive::save(long value) {
    // The range check comes before the unsigned cast, which keeps the bit pattern: -2 becomes FE
    // FF FF FF.
    WriteLittleEndian<4>(static_cast<std::uint32_t>(detail::ToSignedWidth32(value)));
}

void BinaryOArchive::save(unsigned long value) {
    WriteLittleEndian<4>(ToWidth32(value));
}

void BinaryOArchive::save(float value) {
    static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);
    std::uint32_t bits;
    // Shifting needs an integer, so the bits are copied unchanged: 1.0f is 0x3F800000, written 00
    // 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    WriteLittleEndian<4>(bits);
}

void BinaryOArchive::save(double value) {
    static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteLittleEndian<8>(bits);
}

void BinaryOArchive::save(const std::string& text) {
    WriteLittleEndian<4>(ToWidth32(text.size()));
    Write(text.data(), text.size());
}

void BinaryOArchive::save(const std::wstring& text) {
    // This count must equal the units produced below, or a reader loses its place.
    WriteLittleEndian<4>(ToWidth32(common::Utf16Length(text)));
    // Encoded through a small block on the stack: a file holds dozens of texts, and two
    // copies of each on the heap cost more than writing them.
    char block[256];
    std::size_t held = 0;
    common::ForEachUtf16Unit(text, [&](char16_t unit) {
        // Units add two bytes and the block size is even, so held meets it exactly; 300 units go
        // out as 256, 256 and 88 bytes.
        if (held == sizeof block) {
            Write(block, held);
            held = 0;
        }
        block[held++] = static_cast<char>(unit & 0xFF);
        block[held++] = static_cast<char>(unit >> 8);
    });
    if (held != 0) Write(block, held);
}

void BinaryOArchive::save(const boost::archive::version_type& version) {
    const auto value = static_cast<std::uint32_t>(version);
    // Without this check 256 would be stored as 0.
    if (value > 0xFF) ThrowOutputError("class version above 255");
    WriteLittleEndian<1>(static_cast<unsigned char>(value));
}

void BinaryOArchive::save(const boost::serialization::collection_size_type& count) {
    WriteLittleEndian<4>(ToWidth32(static_cast<std::size_t>(count)));
}

} // namespace poly

// The library's archive templates, instantiated once for this archive.
template class boost::archive::basic_binary_oarchive<poly::BinaryOArchive>;
template class boost::archive::detail::archive_serializer_map<poly::BinaryOArchive>;
