#pragma once
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include <boost/archive/basic_binary_oarchive.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>

#include "Common/BaseComponents/Archives/ArchiveRegistry.h"
#include "Common/BaseComponents/Archives/DeferredCasts.h"
#include "Common/BaseComponents/Archives/ItemNesting.h"

namespace poly {

// Writes a binary archive in the layout of the original 32-bit Windows program (archive
// library version 4, little-endian): int, long and their unsigned forms, float, sizes, counts,
// item versions and object ids in 4 bytes; class ids in 2; class versions, bool and char in 1;
// double and long long in 8; strings as a 4-byte length and the bytes; wide strings as a 4-byte
// count of UTF-16 units and the units. Collections, vectors of numbers included, carry "count"
// and "item_version". Tracking, class information, pointers, export keys and collections are
// the library's own.
//
// A value that the original's widths cannot hold (a long or size beyond 32 bits, a wide
// character above U+FFFF, a class version above 255) gives the library's archive exception.
// Note: std::int64_t is long here and is written in 4 bytes like the original's long; use
// long long for a 64-bit item.
class BinaryOArchive : public boost::archive::basic_binary_oarchive<BinaryOArchive> {
public:
    // Writes the header at once; the stream's buffer receives every byte as it is saved.
    explicit BinaryOArchive(std::ostream& stream);
    ~BinaryOArchive() override;

    // The library version this archive writes; the library's collection serializers ask it.
    boost::serialization::library_version_type get_library_version() const;

    // Raw bytes of a binary object.
    void save_binary(const void* address, std::size_t count);

    // The library's entry points for objects and pointers, counted by their nesting (not for
    // callers).
    void save_object(const void* x, const boost::archive::detail::basic_oserializer& serializer);
    void save_pointer(const void* t,
                      const boost::archive::detail::basic_pointer_oserializer* serializer);

private:
    friend class boost::archive::detail::interface_oarchive<BinaryOArchive>;
    friend class boost::archive::basic_binary_oarchive<BinaryOArchive>;
    friend class boost::archive::save_access;

    // Every item passes here first: a pointer saved through a base has its casts made.
    using boost::archive::basic_binary_oarchive<BinaryOArchive>::save_override;
    template <class T>
    void save_override(const T& item) {
        detail::PrepareSavedItem(item);
        basic_binary_oarchive<BinaryOArchive>::save_override(item);
    }

    void save(bool value);
    void save(char value) { WriteLittleEndian<1>(static_cast<unsigned char>(value)); }
    void save(signed char value) { WriteLittleEndian<1>(static_cast<unsigned char>(value)); }
    void save(unsigned char value) { WriteLittleEndian<1>(value); }
    void save(wchar_t value);
    void save(short value) { WriteLittleEndian<2>(static_cast<std::uint16_t>(value)); }
    void save(unsigned short value) { WriteLittleEndian<2>(value); }
    void save(int value) { WriteLittleEndian<4>(static_cast<std::uint32_t>(value)); }
    void save(unsigned int value) { WriteLittleEndian<4>(value); }
    void save(long value);
    void save(unsigned long value);
    void save(long long value) { WriteLittleEndian<8>(static_cast<std::uint64_t>(value)); }
    void save(unsigned long long value) { WriteLittleEndian<8>(value); }
    void save(float value);
    void save(double value);
    void save(const std::string& text);
    void save(const std::wstring& text);

    void save(const boost::archive::version_type& version);
    void save(const boost::archive::class_id_type& id) { save(static_cast<short>(id)); }
    void save(const boost::archive::class_id_reference_type& id) { save(static_cast<short>(id)); }
    void save(const boost::archive::object_id_type& id) { save(static_cast<unsigned int>(id)); }
    void save(const boost::archive::object_reference_type& id) {
        save(static_cast<unsigned int>(id));
    }
    void save(const boost::archive::tracking_type& tracking) { save(tracking.t); }
    void save(const boost::serialization::collection_size_type& count);
    void save(const boost::serialization::item_version_type& version) {
        save(static_cast<unsigned int>(version));
    }

    template <std::size_t Bytes, class Unsigned>
    void WriteLittleEndian(Unsigned value) {
        unsigned char bytes[Bytes];
        for (std::size_t i = 0; i < Bytes; ++i) {
            bytes[i] = static_cast<unsigned char>(value >> (8 * i));
        }
        Write(bytes, Bytes);
    }
    void Write(const void* bytes, std::size_t count);
    void WriteHeader();

    std::streambuf& buffer_;
    detail::ItemNesting nesting_{boost::archive::archive_exception::output_stream_error};
};

} // namespace poly

BOOST_SERIALIZATION_REGISTER_ARCHIVE(poly::BinaryOArchive)
