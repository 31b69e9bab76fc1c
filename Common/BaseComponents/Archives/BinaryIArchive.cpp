/*
 * Decodes the little-endian fields of a binary archive and hands them to the library's loading
 * code, refusing impossible values on the way. Construction reads the header; after that the
 * library drives, calling back into load_object, load_pointer and the load_override overloads.
 * Bytes are consumed through Take, which advances position_ and turns to ExtendInput when the
 * window runs short. The ids, class names, versions and tracking flags read here are also shown to
 * guard_ or plain_, which must hear of an object or pointer before the library starts on it.
 */
#include "Common/BaseComponents/Archives/BinaryIArchive.h"

#include <cstring>
#include <limits>
#include <utility>

#include <boost/archive/impl/archive_serializer_map.ipp>

#include "Common/BaseComponents/Archives/ArchiveFormat.h"
#include "Common/BaseComponents/Common/TextConversion.h"

namespace poly {

namespace {

using boost::archive::archive_exception;

[[noreturn]] void Refuse(archive_exception::exception_code code, const char* detail = nullptr) {
    boost::serialization::throw_exception(archive_exception(code, detail));
}

} // namespace

BinaryIArchive::BinaryIArchive(std::istream& stream)
    : basic_binary_iarchive<BinaryIArchive>(0), input_(stream),
      guard_(&boost::archive::detail::archive_serializer_map<BinaryIArchive>::find) {
    ReadHeader();
}

BinaryIArchive::BinaryIArchive(const char* data, std::size_t size)
    : basic_binary_iarchive<BinaryIArchive>(0), input_(data, size),
      guard_(&boost::archive::detail::archive_serializer_map<BinaryIArchive>::find) {
    ReadHeader();
}

// No ReaderAt is passed on: this archive only moves forward and never looks ahead of its window.
BinaryIArchive::BinaryIArchive(std::size_t size, detail::ArchiveInput::Reader read)
    : basic_binary_iarchive<BinaryIArchive>(0), input_(size, std::move(read)),
      guard_(&boost::archive::detail::archive_serializer_map<BinaryIArchive>::find) {
    ReadHeader();
}

BinaryIArchive::~BinaryIArchive() = default;

void BinaryIArchive::ReadHeader() {
    // Checked field by field before anything else is read: a file of another kind stops here.
    if (ReadLittleEndian<4>() != archive_format::kSignatureLength ||
        std::memcmp(Take(archive_format::kSignatureLength), archive_format::kSignature,
                    archive_format::kSignatureLength) != 0) {
        Refuse(archive_exception::invalid_signature);
    }
    const unsigned version = static_cast<unsigned>(ReadLittleEndian<1>());
    if (version < archive_format::kOldestBinaryVersion ||
        version > archive_format::kNewestBinaryVersion) {
        Refuse(archive_exception::unsupported_version);
    }
    struct SizeCheck {
        std::uint8_t expected;
        const char* what;
    };
    static constexpr SizeCheck kSizes[] = {{archive_format::kSizeOfInt, "size of int"},
                                           {archive_format::kSizeOfLong, "size of long"},
                                           {archive_format::kSizeOfFloat, "size of float"},
                                           {archive_format::kSizeOfDouble, "size of double"}};
    // One byte is read per entry, so the order of kSizes is the order of the fields in the file.
    for (const SizeCheck& size : kSizes) {
        if (ReadLittleEndian<1>() != size.expected) {
            Refuse(archive_exception::incompatible_native_format, size.what);
        }
    }
    // The bytes 01 00 00 00 give 1; written the other way round, 00 00 00 01 gives 0x01000000 and
    // is refused.
    if (ReadLittleEndian<4>() != 1) {
        Refuse(archive_exception::incompatible_native_format, "endian setting");
    }
    // The library chooses some of its reading rules by this version, so it is set before the first
    // item is read.
    set_library_version(boost::serialization::library_version_type(version));
}

void BinaryIArchive::ExtendInput(std::size_t count) {
    // Extend takes a range within Size() only, so the count is compared first. With position_ at
    // 90 of 100 bytes, a count of 10 goes on to Extend and 11 throws.
    if (count > Remaining() || !input_.Extend(position_, count)) RefuseEarlyEnd();
}

void BinaryIArchive::RefuseEarlyEnd() {
    Refuse(archive_exception::input_stream_error, "input ends early");
}

void BinaryIArchive::RequireInput(std::size_t byteCount) const {
    // An equal size passes: the object may be the last thing in the input.
    if (byteCount > Remaining()) {
        Refuse(archive_exception::input_stream_error, "size larger than the rest of the input");
    }
}

void BinaryIArchive::RequireEnd() const {
    // Remaining() knows only the size given on opening; NothingFollows() finds what a file has
    // gained since.
    if (Remaining() != 0 || !input_.NothingFollows()) {
        Refuse(archive_exception::input_stream_error, "data after the last item");
    }
}

void BinaryIArchive::load_binary(void* address, std::size_t count) {
    // An empty object may come with a null address, which memcpy must not be given even for zero
    // bytes.
    if (count == 0) return;
    std::memcpy(address, Take(count), count);
}

void BinaryIArchive::load_object(void* t,
                                 const boost::archive::detail::basic_iserializer& serializer) {
    // Both are told the class first, because the base call reads the object's tracking flag,
    // version and id through the overloads below. Members that are objects come back here, so the
    // nesting is counted around the whole call.
    guard_.BeginObject(serializer);
    plain_.BeginObject(serializer);
    nesting_.Nest([&] { basic_binary_iarchive<BinaryIArchive>::load_object(t, serializer); });
}

const boost::archive::detail::basic_pointer_iserializer*
BinaryIArchive::load_pointer(void*& t,
                             const boost::archive::detail::basic_pointer_iserializer* declared,
                             const boost::archive::detail::basic_pointer_iserializer* (*finder)(
                                 const boost::serialization::extended_type_info&)) {
    // A named object, so that it lives until the nested load has returned or thrown.
    const detail::ReferenceGuard::PointerLoad pointer(guard_, declared);
    plain_.BeginPointer();
    return nesting_.Nest(
        [&] { return basic_binary_iarchive<BinaryIArchive>::load_pointer(t, declared, finder); });
}

void BinaryIArchive::register_basic_serializer(
    const boost::archive::detail::basic_iserializer& serializer) {
    // The guard is told first, and so meets the classes in the order in which the library numbers
    // them.
    guard_.RegisterClass(serializer);
    basic_binary_iarchive<BinaryIArchive>::register_basic_serializer(serializer);
}

// Class ids are read for pointers only; binary archives leave them out for objects.
void BinaryIArchive::load_override(boost::archive::class_id_type& id) {
    // Signed on purpose: the bytes FF FF give -1, the library's class id for a null pointer.
    short value;
    load(value);
    guard_.CheckClassId(value);
    id = boost::archive::class_id_type(static_cast<int>(value));
}

void BinaryIArchive::load_override(boost::archive::class_id_reference_type& id) {
    load_override(static_cast<boost::archive::class_id_type&>(id));
}

void BinaryIArchive::load_override(boost::archive::object_id_type& id) {
    unsigned int value;
    load(value);
    // Checked before the library can use the id to look up an object read earlier.
    guard_.CheckObjectId(value);
    id = boost::archive::object_id_type(value);
}

void BinaryIArchive::load_override(boost::archive::version_type& version) {
    unsigned char value;
    load(value);
    version = boost::archive::version_type(value);
    // plain_ sees the version here and the tracking flag below as the library reads them. Once it
    // has a ready version for a plain item's class, the load_override template reads the item's
    // data directly, without these steps.
    plain_.SeeVersion(value);
}

void BinaryIArchive::load_override(boost::archive::tracking_type& tracking) {
    bool value;
    load(value);
    tracking = boost::archive::tracking_type(value);
    plain_.SeeTracking(value);
}

void BinaryIArchive::load_override(boost::archive::class_name_type& name) {
    std::string key;
    load(key);
    // The library's name buffer holds BOOST_SERIALIZATION_MAX_KEY_SIZE characters, and one is kept
    // for the terminator: with a limit of 128, a key of 127 passes and one of 128 is refused.
    if (key.size() > BOOST_SERIALIZATION_MAX_KEY_SIZE - 1) {
        Refuse(archive_exception::invalid_class_name);
    }
    std::memcpy(static_cast<char*>(name), key.data(), key.size());
    static_cast<char*>(name)[key.size()] = '\0';
    guard_.CheckClassName(name);
}

void BinaryIArchive::load_override(boost::serialization::collection_size_type& count) {
    unsigned int value;
    load(value);
    // Every item takes at least one byte, so a larger count cannot be true; refusing it here
    // keeps the collection from reserving room for it.
    if (value > Remaining()) {
        Refuse(archive_exception::input_stream_error, "count larger than the rest of the input");
    }
    count = boost::serialization::collection_size_type(value);
}

void BinaryIArchive::load_override(boost::serialization::item_version_type& version) {
    // Four bytes, unlike the single byte of a class version above.
    unsigned int value;
    load(value);
    version = boost::serialization::item_version_type(value);
}

void BinaryIArchive::load(bool& value) {
    const auto byte = ReadLittleEndian<1>();
    if (byte > 1) Refuse(archive_exception::input_stream_error, "invalid boolean");
    value = byte != 0;
}

void BinaryIArchive::load(std::string& text) {
    unsigned int length;
    load(length);
    // Take checks the length against the input before assign allocates, so a huge length in a
    // short file throws without reserving memory.
    const unsigned char* bytes = Take(length);
    text.assign(reinterpret_cast<const char*>(bytes), length);
}

void BinaryIArchive::load(std::wstring& text) {
    unsigned int length;
    load(length);
    // The length counts UTF-16 units of two bytes, low byte first: 41 00 gives U+0041. The pointer
    // stays valid because nothing else is taken during the conversion.
    const unsigned char* bytes = Take(std::size_t(length) * 2);
    common::AssignFromUtf16(text, length, [bytes](std::size_t i) {
        return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    });
}

} // namespace poly

// Compiles the map's members for this archive from the .ipp included above; without it, the find
// passed to guard_ would have no definition to link to.
template class boost::archive::detail::archive_serializer_map<poly::BinaryIArchive>;
