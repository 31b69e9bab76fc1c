#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <string>

#include <boost/archive/basic_binary_iarchive.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>

#include "Common/BaseComponents/Archives/ArchiveInput.h"
#include "Common/BaseComponents/Archives/DeferredCasts.h"
#include "Common/BaseComponents/Archives/ItemNesting.h"
#include "Common/BaseComponents/Archives/PlainItems.h"
#include "Common/BaseComponents/Archives/ReferenceGuard.h"

namespace poly {

// Reads a binary archive in the layout BinaryOArchive writes (see there), as the original
// 32-bit Windows program wrote it. The header is read and checked on construction: a wrong
// signature, a library version other than 3 to 5 (their widths are the same), or native sizes
// other than the original's (a header recording an 8-byte long, say) give the library's
// archive exception.
//
// The input's whole size is known (held in memory, or a file read in order), so every
// collection count and string length is checked against what is left before anything is
// allocated for it (a loader checks the size of a binary object with RequireInput before
// allocating its buffer); class and object references are checked before the library follows
// them (ReferenceGuard). Input that ends early or holds an impossible value gives the library's
// archive exception.
class BinaryIArchive : public boost::archive::basic_binary_iarchive<BinaryIArchive> {
public:
    // Reads the rest of the stream into memory first.
    explicit BinaryIArchive(std::istream& stream);
    // Reads a block in place; it must outlive the archive.
    BinaryIArchive(const char* data, std::size_t size);
    // Reads a file of size bytes, as it was opened, in order (see ArchiveInput): one that ends
    // earlier fails as input that ends early, one that has grown as data after the last item.
    BinaryIArchive(std::size_t size, detail::ArchiveInput::Reader read);
    ~BinaryIArchive() override;

    // Raw bytes of a binary object.
    void load_binary(void* address, std::size_t count);

    // Throws the library's archive exception unless byteCount bytes can still follow: call it
    // before allocating the buffer of a binary object whose size the file gives.
    void RequireInput(std::size_t byteCount) const;
    // Throws the library's archive exception unless the items read so far are the whole
    // archive: call it after the root item, where nothing but the archive's end may follow (a
    // list whose count is lower than its items leaves the others there).
    void RequireEnd() const;
    // Whether the pointer read last (the outermost, after a nested one) named an object read
    // before it: that object has an owner already, which may have freed it since.
    bool LastPointerNamedAnEarlierObject() const {
        return guard_.LastPointerNamedAnEarlierObject();
    }

    // The library's entry points for objects and pointers, seen first by the guard of class
    // and object references and counted by their nesting (not for callers).
    void load_object(void* t, const boost::archive::detail::basic_iserializer& serializer);
    const boost::archive::detail::basic_pointer_iserializer*
    load_pointer(void*& t, const boost::archive::detail::basic_pointer_iserializer* declared,
                 const boost::archive::detail::basic_pointer_iserializer* (*finder)(
                     const boost::serialization::extended_type_info&));
    void register_basic_serializer(const boost::archive::detail::basic_iserializer& serializer);

private:
    friend class boost::archive::detail::interface_iarchive<BinaryIArchive>;
    friend class boost::archive::basic_binary_iarchive<BinaryIArchive>;
    friend class boost::archive::load_access;

    // Everything but the special types below goes through the library; plain items (see
    // PlainItems.h) only until their class is known to be read straight.
    template <class T>
    void load_override(T& t) {
        if constexpr (detail::kPlainItem<T>) {
            static_assert(boost::serialization::implementation_level<T>::value ==
                          boost::serialization::object_class_info);
            const boost::archive::detail::basic_iserializer& serializer =
                boost::serialization::singleton<
                    boost::archive::detail::iserializer<BinaryIArchive, T>>::get_const_instance();
            if (const unsigned* version = plain_.ReadyVersion(serializer)) {
                serializer.load_object_data(*this, &t, *version);
                return;
            }
            const detail::PlainClasses::Expectation expectation(plain_, serializer);
            basic_binary_iarchive<BinaryIArchive>::load_override(t);
        } else {
            basic_binary_iarchive<BinaryIArchive>::load_override(t);
        }
    }
    // A pointer: the guard learns its declared type before the library reads it.
    template <class T>
    void load_override(T*& pointer) {
        guard_.DeclarePointer(detail::TypeInfoOf<T>());
        basic_binary_iarchive<BinaryIArchive>::load_override(pointer);
    }
    void load_override(boost::archive::class_id_optional_type&) {}
    void load_override(boost::archive::class_id_type& id);
    void load_override(boost::archive::class_id_reference_type& id);
    void load_override(boost::archive::object_id_type& id);
    void load_override(boost::archive::version_type& version);
    void load_override(boost::archive::tracking_type& tracking);
    void load_override(boost::archive::class_name_type& name);
    void load_override(boost::serialization::collection_size_type& count);
    void load_override(boost::serialization::item_version_type& version);

    void load(bool& value);
    void load(char& value) { value = static_cast<char>(ReadLittleEndian<1>()); }
    void load(signed char& value) { value = static_cast<signed char>(ReadLittleEndian<1>()); }
    void load(unsigned char& value) { value = static_cast<unsigned char>(ReadLittleEndian<1>()); }
    void load(wchar_t& value) { value = static_cast<wchar_t>(ReadLittleEndian<2>()); }
    void load(short& value) { value = static_cast<short>(ReadLittleEndian<2>()); }
    void load(unsigned short& value) { value = static_cast<unsigned short>(ReadLittleEndian<2>()); }
    void load(int& value) { value = static_cast<std::int32_t>(ReadLittleEndian<4>()); }
    void load(unsigned int& value) { value = static_cast<std::uint32_t>(ReadLittleEndian<4>()); }
    void load(long& value) { value = static_cast<std::int32_t>(ReadLittleEndian<4>()); }
    void load(unsigned long& value) { value = static_cast<std::uint32_t>(ReadLittleEndian<4>()); }
    void load(long long& value) { value = static_cast<long long>(ReadLittleEndian<8>()); }
    void load(unsigned long long& value) { value = ReadLittleEndian<8>(); }
    // Inline, as the bounds check of Take: a list of vectors reads little else.
    void load(float& value) {
        const auto bits = static_cast<std::uint32_t>(ReadLittleEndian<4>());
        std::memcpy(&value, &bits, sizeof value);
    }
    void load(double& value) {
        const std::uint64_t bits = ReadLittleEndian<8>();
        std::memcpy(&value, &bits, sizeof value);
    }
    void load(std::string& text);
    void load(std::wstring& text);

    template <std::size_t Bytes>
    std::uint64_t ReadLittleEndian() {
        const unsigned char* bytes = Take(Bytes);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < Bytes; ++i)
            value |= std::uint64_t(bytes[i]) << (8 * i);
        return value;
    }
    // The next count bytes, valid until the next call.
    const unsigned char* Take(std::size_t count) {
        if (count > input_.End() - position_) ExtendInput(count);
        const auto* bytes =
            reinterpret_cast<const unsigned char*>(input_.Data()) + (position_ - input_.Start());
        position_ += count;
        return bytes;
    }
    void ExtendInput(std::size_t count);
    [[noreturn]] static void RefuseEarlyEnd();
    std::size_t Remaining() const { return input_.Size() - position_; }
    void ReadHeader();

    detail::ArchiveInput input_;
    std::size_t position_ = 0;
    detail::ReferenceGuard guard_;
    detail::PlainClasses plain_;
    detail::ItemNesting nesting_{boost::archive::archive_exception::input_stream_error};
};

} // namespace poly

BOOST_SERIALIZATION_REGISTER_ARCHIVE(poly::BinaryIArchive)
