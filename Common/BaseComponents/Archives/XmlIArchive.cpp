/*
 * Loads serialized objects from XML text, with the library's grammar parsing tags and strings
 * while numbers and base64 are read by hand. The constructors end in Open, which looks for the
 * closing tag, parses the header and sets the library version before an item can be read. After
 * that the library drives: load_start parses a tag and leaves its attributes in the grammar's rv,
 * the load and load_override functions take the value or those attributes, and load_end consumes
 * the end tag. stream_ and streamBuffer_ share one read position, so both ways of reading can
 * alternate freely. Class and object references pass through guard_ before the library acts on
 * them.
 */
#include "Common/BaseComponents/Archives/XmlIArchive.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>

#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_xml_grammar.hpp>
#include <boost/archive/impl/basic_xml_iarchive.ipp>
#include <boost/archive/xml_archive_exception.hpp>

#include "Common/BaseComponents/Archives/ArchiveFormat.h"
#include "Common/BaseComponents/Common/TextConversion.h"

namespace poly {

namespace {

using boost::archive::archive_exception;

// Does not return, so callers need no value or branch after it. The detail may be left out, as it
// is for a bad tag or an unsupported version.
[[noreturn]] void Refuse(archive_exception::exception_code code, const char* detail = nullptr) {
    boost::serialization::throw_exception(archive_exception(code, detail));
}

// The XML exception derives from archive_exception, so a caller that catches the base type
// receives this one too.
[[noreturn]] void RefuseParse() {
    boost::serialization::throw_exception(boost::archive::xml_archive_exception(
        boost::archive::xml_archive_exception::xml_archive_parsing_error));
}

// The XML white space and the C locale's, independent of the process's locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Gives 0 to 63 for a base64 digit and -1 for anything else, padding included: 'A' is 0, 'a' is
// 26, '0' is 52. load_binary therefore refuses a "=" that comes before it has all its bytes.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Characters of base64 text that a binary object of byteCount bytes needs at least.
std::size_t Base64Length(std::size_t byteCount) {
    // Keeps the product below from wrapping round to a small number, which would let a huge size
    // pass RequireInput. The largest value is returned instead, as a length no input can hold.
    if (byteCount > std::numeric_limits<std::size_t>::max() / 4) {
        return std::numeric_limits<std::size_t>::max();
    }
    // Rounds up to whole characters without counting padding: 1 byte needs 2, 2 bytes need 3 and 3
    // bytes need 4.
    return (byteCount * 4 + 2) / 3;
}

} // namespace

// The stream buffer is built on input_ and the stream on that buffer, so the three members must
// stay declared in this order. Open comes last because it already reads through all of them.
XmlIArchive::XmlIArchive(std::istream& stream)
    : basic_xml_iarchive<XmlIArchive>(0), input_(stream), streamBuffer_(input_),
      stream_(&streamBuffer_),
      guard_(&boost::archive::detail::archive_serializer_map<XmlIArchive>::find) {
    Open();
}

XmlIArchive::XmlIArchive(const char* data, std::size_t size)
    : basic_xml_iarchive<XmlIArchive>(0), input_(data, size), streamBuffer_(input_),
      stream_(&streamBuffer_),
      guard_(&boost::archive::detail::archive_serializer_map<XmlIArchive>::find) {
    Open();
}

XmlIArchive::XmlIArchive(std::size_t size, detail::ArchiveInput::Reader read,
                         detail::ArchiveInput::ReaderAt readAt)
    : basic_xml_iarchive<XmlIArchive>(0), input_(size, std::move(read), std::move(readAt)),
      streamBuffer_(input_), stream_(&streamBuffer_),
      guard_(&boost::archive::detail::archive_serializer_map<XmlIArchive>::find) {
    Open();
}

// The library's reader checks the closing tag here and throws from its destructor when the
// input ends early, which ends the process; the tag was checked on opening instead.
XmlIArchive::~XmlIArchive() = default;

// Whether the input ends with the closing tag, white space after it aside. A small file's end is
// in the first window; a larger one's is read by position.
bool XmlIArchive::EndsWithClosingTag() const {
    const std::size_t tagLength = std::strlen(archive_format::kXmlClosingTag);
    char block[256];
    // From here on, whatever lies at or after end is known to be white space; end only moves down.
    std::size_t end = input_.Size();
    for (;;) {
        if (end < tagLength) return false;
        const std::size_t count = std::min(end, sizeof block);
        // Reads by position, so the place where parsing will start is not disturbed.
        if (!input_.ReadAt(end - count, block, count)) {
            Refuse(archive_exception::input_stream_error, "input ends early");
        }
        std::size_t kept = count;
        while (kept != 0 && IsSpace(block[kept - 1]))
            --kept;
        // For 500 bytes ending in 250 spaces, the first block covers 244 to 500, kept becomes 6
        // and end becomes 250.
        end -= count - kept;
        // A block of nothing but white space decides nothing, so the one before it is looked at
        // next.
        if (kept == 0) continue;
        if (kept >= tagLength) {
            return std::memcmp(block + kept - tagLength, archive_format::kXmlClosingTag,
                               tagLength) == 0;
        }
        // The tag crosses the block's start: read it whole.
        if (end < tagLength) return false;
        // The closing tag must be no longer than the block for this buffer to hold it.
        char tag[sizeof block];
        if (!input_.ReadAt(end - tagLength, tag, tagLength)) {
            Refuse(archive_exception::input_stream_error, "input ends early");
        }
        return std::memcmp(tag, archive_format::kXmlClosingTag, tagLength) == 0;
    }
}

void XmlIArchive::Open() {
    // Errors the stream buffer throws (a file that ends early) reach the caller rather than
    // ending a parse as a mere failure.
    stream_.exceptions(std::ios_base::badbit);
    streamBuffer_.sgetc(); // the first window: a small file's end is then in memory
    // Must come before the grammar sees any input, since nothing later checks that the file is
    // whole unless the caller uses RequireEnd.
    if (!EndsWithClosingTag()) {
        Refuse(archive_exception::input_stream_error, "no closing </boost_serialization>");
    }
    stream_.imbue(std::locale::classic());
    gimpl = detail::TakeXmlGrammar();
    // Parses the header and leaves its version in rv. Both uses below come before the first item,
    // because a start tag with a version attribute writes to the same field.
    gimpl->init(stream_);
    if (boost::serialization::library_version_type(gimpl->rv.version) >
        boost::archive::BOOST_ARCHIVE_VERSION()) {
        Refuse(archive_exception::unsupported_version);
    }
    // The library chooses how to read older layouts by this number, so it has to be set before any
    // object is loaded.
    set_library_version(boost::serialization::library_version_type(gimpl->rv.version));
}

// An item without a name has no element of its own: neither tag is read and depth_ is left alone,
// here and in load_end alike. The attributes found stay in rv until a later parse replaces them,
// so they must be fetched before a nested element starts.
void XmlIArchive::load_start(const char* name) {
    if (name == nullptr) return;
    if (!gimpl->parse_start_tag(stream_)) Refuse(archive_exception::input_stream_error);
    ++depth_;
}

void XmlIArchive::load_end(const char* name) {
    if (name == nullptr) return;
    if (!gimpl->parse_end_tag(stream_)) Refuse(archive_exception::input_stream_error);
    // An element at the top level brings the depth from 1 back to 0 and its name is not compared;
    // one nested in it goes from 2 to 1 and is. The end tag has been consumed in both cases.
    if (--depth_ == 0) return;
    // Whole strings are compared, so "count" and "counter" differ whichever of them is in the
    // file.
    if ((get_flags() & boost::archive::no_xml_tag_checking) == 0 && gimpl->rv.object_name != name) {
        boost::serialization::throw_exception(boost::archive::xml_archive_exception(
            boost::archive::xml_archive_exception::xml_archive_tag_mismatch, name));
    }
}

// Peeks before it advances, so the first character that is not white space is still there for the
// next read.
void XmlIArchive::SkipSpace() {
    using Traits = std::char_traits<char>;
    for (int c = streamBuffer_.sgetc(); c != Traits::eof() && IsSpace(Traits::to_char_type(c));
         c = streamBuffer_.snextc()) {}
}

// Copies the characters up to white space or "<" and returns their number; no terminator is added.
// The delimiter stays unread because load_end needs the "<" of the end tag. An empty element is
// refused, not read as zero.
std::size_t XmlIArchive::ReadToken(char* out, std::size_t capacity) {
    using Traits = std::char_traits<char>;
    SkipSpace();
    std::size_t length = 0;
    for (int next = streamBuffer_.sgetc(); next != Traits::eof(); next = streamBuffer_.snextc()) {
        const char c = Traits::to_char_type(next);
        if (c == '<' || IsSpace(c)) break;
        // Tested before the store, so a token of exactly capacity characters still fits and one
        // more is refused.
        if (length == capacity) Refuse(archive_exception::input_stream_error, "number too long");
        out[length++] = c;
    }
    if (length == 0) Refuse(archive_exception::input_stream_error, "number expected");
    return length;
}

template <class Integer>
Integer XmlIArchive::LoadInteger() {
    char text[64];
    const std::size_t length = ReadToken(text, sizeof text);
    const char* first = text;
    const char* last = text + length;
    // from_chars does not accept a leading plus sign, so it is stepped over here; LoadFloat does
    // the same.
    if (*first == '+') ++first;
    Integer value{};
    const auto result = std::from_chars(first, last, value);
    // The whole token must be used up and fit the type: "12x" is refused for what follows the
    // digits, and "70000" is refused for a short instead of being cut down.
    if (result.ec != std::errc() || result.ptr != last) {
        Refuse(archive_exception::input_stream_error, "invalid number");
    }
    return value;
}

template <class Float>
Float XmlIArchive::LoadFloat() {
    char text[128];
    const std::size_t length = ReadToken(text, sizeof text);
    const char* first = text;
    const char* last = text + length;
    const bool negative = *first == '-';
    // from_chars would stop at the "#" of these words, so they are recognised first. The sign is
    // kept for infinity and dropped for a NaN.
    if (std::memchr(first, '#', length) != nullptr) {
        // The original's runtime wrote "1.#INF", "-1.#INF", "1.#QNAN" and "-1.#IND".
        const std::string word(first, last);
        if (word.find("INF") != std::string::npos) {
            return negative ? -std::numeric_limits<Float>::infinity()
                            : std::numeric_limits<Float>::infinity();
        }
        if (word.find("NAN") != std::string::npos || word.find("IND") != std::string::npos) {
            return std::numeric_limits<Float>::quiet_NaN();
        }
        Refuse(archive_exception::input_stream_error, "invalid number");
    }
    if (*first == '+') ++first;
    Float value{};
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != last) {
        Refuse(archive_exception::input_stream_error, "invalid number");
    }
    return value;
}

void XmlIArchive::load(bool& value) {
    // Read as a number so that "2" is seen and refused, not taken for true.
    const int number = LoadInteger<int>();
    if (number != 0 && number != 1)
        Refuse(archive_exception::input_stream_error, "invalid boolean");
    value = number != 0;
}

// Characters are written as numbers; the library keeps the low byte.
void XmlIArchive::load(char& value) {
    // 300 fits a short and is stored as 44, its low byte.
    value = static_cast<char>(LoadInteger<short>());
}
void XmlIArchive::load(signed char& value) {
    value = static_cast<signed char>(LoadInteger<short>());
}
void XmlIArchive::load(unsigned char& value) {
    value = static_cast<unsigned char>(LoadInteger<unsigned short>());
}

void XmlIArchive::load(wchar_t& value) {
    const int number = LoadInteger<int>();
    // One UTF-16 unit is the most a wide character may hold, even where wchar_t is wider.
    if (number < 0 || number > 0xFFFF)
        Refuse(archive_exception::input_stream_error, "invalid wide character");
    value = static_cast<wchar_t>(number);
}

void XmlIArchive::load(short& value) {
    value = LoadInteger<short>();
}
void XmlIArchive::load(unsigned short& value) {
    value = LoadInteger<unsigned short>();
}
void XmlIArchive::load(int& value) {
    value = LoadInteger<int>();
}
void XmlIArchive::load(unsigned int& value) {
    value = LoadInteger<unsigned int>();
}
// The original's long is 32 bits wide.
void XmlIArchive::load(long& value) {
    // 3000000000 is refused here even where long has 64 bits, while the unsigned overload below
    // accepts it.
    value = LoadInteger<std::int32_t>();
}
void XmlIArchive::load(unsigned long& value) {
    value = LoadInteger<std::uint32_t>();
}
void XmlIArchive::load(long long& value) {
    value = LoadInteger<long long>();
}
void XmlIArchive::load(unsigned long long& value) {
    value = LoadInteger<unsigned long long>();
}
void XmlIArchive::load(float& value) {
    value = LoadFloat<float>();
}
void XmlIArchive::load(double& value) {
    value = LoadFloat<double>();
}

void XmlIArchive::load(std::string& text) {
    if (!gimpl->parse_string(stream_, text)) RefuseParse();
}

void XmlIArchive::load(std::wstring& text) {
    std::string utf8;
    if (!gimpl->parse_string(stream_, utf8)) RefuseParse();
    // The grammar has already turned entities such as "&lt;" into characters, so only the encoding
    // is left to convert.
    text = common::FromUtf8(utf8);
}

void XmlIArchive::load(boost::serialization::item_version_type& version) {
    version = boost::serialization::item_version_type(LoadInteger<unsigned int>());
}

void XmlIArchive::load(boost::serialization::collection_size_type& count) {
    // Read at full width, so that the comparison sees the true number before it is converted to
    // size_t.
    const auto value = LoadInteger<unsigned long long>();
    // Every item takes more than one character, so a larger count cannot be true; refusing it
    // here keeps the collection from reserving room for it.
    if (value > streamBuffer_.Remaining()) {
        Refuse(archive_exception::input_stream_error, "count larger than the rest of the input");
    }
    count = boost::serialization::collection_size_type(static_cast<std::size_t>(value));
}

void XmlIArchive::load_override(boost::archive::class_name_type& name) {
    const std::string& key = gimpl->rv.class_name;
    // One place is kept for the terminator. The name comes from the file, so its length must be
    // checked before it is copied into the library's fixed buffer.
    if (key.size() > BOOST_SERIALIZATION_MAX_KEY_SIZE - 1) {
        Refuse(archive_exception::invalid_class_name);
    }
    std::memcpy(static_cast<char*>(name), key.data(), key.size());
    static_cast<char*>(name)[key.size()] = '\0';
    guard_.CheckClassName(name);
}

// Read for pointers only; the class ids of objects are ignored when loading.
void XmlIArchive::load_override(boost::archive::class_id_type& id) {
    // The library fills the id from the attributes in rv; the guard then sees it before the
    // library uses it to look up a class.
    basic_xml_iarchive<XmlIArchive>::load_override(id);
    guard_.CheckClassId(static_cast<int>(id));
}

void XmlIArchive::load_override(boost::archive::object_id_type& id) {
    basic_xml_iarchive<XmlIArchive>::load_override(id);
    guard_.CheckObjectId(static_cast<std::uint32_t>(id));
}

void XmlIArchive::load_object(void* t,
                              const boost::archive::detail::basic_iserializer& serializer) {
    guard_.BeginObject(serializer);
    nesting_.Nest([&] { basic_xml_iarchive<XmlIArchive>::load_object(t, serializer); });
}

const boost::archive::detail::basic_pointer_iserializer*
XmlIArchive::load_pointer(void*& t,
                          const boost::archive::detail::basic_pointer_iserializer* declared,
                          const boost::archive::detail::basic_pointer_iserializer* (*finder)(
                              const boost::serialization::extended_type_info&)) {
    // A named local, so that it lives until the nested load returns or throws; as a temporary it
    // would end before the pointer is read.
    const detail::ReferenceGuard::PointerLoad pointer(guard_, declared);
    return nesting_.Nest(
        [&] { return basic_xml_iarchive<XmlIArchive>::load_pointer(t, declared, finder); });
}

void XmlIArchive::register_basic_serializer(
    const boost::archive::detail::basic_iserializer& serializer) {
    guard_.RegisterClass(serializer);
    basic_xml_iarchive<XmlIArchive>::register_basic_serializer(serializer);
}

void XmlIArchive::RequireInput(std::size_t byteCount) const {
    // The rest of the input includes the tags that follow, so passing this does not prove that the
    // data is complete. load_binary still refuses text that ends too soon.
    if (Base64Length(byteCount) > streamBuffer_.Remaining()) {
        Refuse(archive_exception::input_stream_error, "size larger than the rest of the input");
    }
}

// Consumes the closing tag, so no item can be read afterwards. At the end of the input sbumpc
// returns eof, which matches no character of the tag and is refused like any other mismatch.
void XmlIArchive::RequireEnd() {
    SkipSpace();
    for (const char* tag = archive_format::kXmlClosingTag; *tag != '\0'; ++tag) {
        if (streamBuffer_.sbumpc() != std::char_traits<char>::to_int_type(*tag)) {
            Refuse(archive_exception::input_stream_error, "data after the last item");
        }
    }
    SkipSpace();
    if (streamBuffer_.Remaining() != 0 || !input_.NothingFollows()) {
        Refuse(archive_exception::input_stream_error, "data after the last item");
    }
}

void XmlIArchive::load_binary(void* address, std::size_t count) {
    // Nothing is read or written for an empty object, so the address is not used.
    if (count == 0) return;
    RequireInput(count);
    auto* out = static_cast<unsigned char*>(address);
    std::size_t produced = 0;
    unsigned bits = 0;
    int bitCount = 0;
    using Traits = std::char_traits<char>;
    while (produced < count) {
        const int next = streamBuffer_.sbumpc();
        if (next == Traits::eof())
            Refuse(archive_exception::input_stream_error, "input ends early");
        const char c = Traits::to_char_type(next);
        if (IsSpace(c)) continue;
        const int sextet = Base64Value(c);
        if (sextet < 0) Refuse(archive_exception::input_stream_error, "invalid base64 text");
        // Each digit adds six bits at the low end, and a byte is taken from the top of those
        // waiting once there are eight. For "TWFu", T and W give 12 bits, of which the upper 8 are
        // 77 ("M") and 4 wait; F makes 10 and yields 97 ("a"); u makes 8 and yields 110 ("n"). The
        // mask drops bits long since written.
        bits = ((bits << 6) | static_cast<unsigned>(sextet)) & 0xFFFFFF;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out[produced++] = static_cast<unsigned char>(bits >> bitCount);
        }
    }
    // Whatever ends the text (the rest of a group, padding) is skipped, as the library does.
    for (int next = streamBuffer_.sgetc(); next != Traits::eof(); next = streamBuffer_.snextc()) {
        const char c = Traits::to_char_type(next);
        if (c == '<' || IsSpace(c)) break;
    }
}

} // namespace poly

// The member definitions come from the .ipp files included above, and this instantiates them for
// this archive; without it, other files that use the archive would not link.
template class boost::archive::basic_xml_iarchive<poly::XmlIArchive>;
// The map of this archive's registered serializers, whose find function the constructors hand to
// guard_.
template class boost::archive::detail::archive_serializer_map<poly::XmlIArchive>;
