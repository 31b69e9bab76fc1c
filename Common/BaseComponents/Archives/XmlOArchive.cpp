#include "Common/BaseComponents/Archives/XmlOArchive.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>

#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_xml_oarchive.ipp>

#include "Common/BaseComponents/Archives/ArchiveFormat.h"
#include "Common/BaseComponents/Archives/ArchiveOutput.h"
#include "Common/BaseComponents/Common/TextConversion.h"

namespace poly {

using detail::ThrowOutputError;

namespace {

// The shortest of fixed and exponent notation with the given significant digits, as printf's
// "%g" does, but with exponents of at least three digits ("1e+010") as the original's runtime
// wrote them, and independent of the C locale.
template <class Float>
std::size_t FormatFloat(Float value, int precision, char* out, std::size_t capacity) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
    std::size_t length = static_cast<std::size_t>(result.ptr - text);
    const char* exponent = static_cast<const char*>(std::memchr(text, 'e', length));
    if (exponent == nullptr) {
        std::memcpy(out, text, length);
        return length;
    }
    // Mantissa, 'e', sign, then the digits padded to three.
    const std::size_t head = static_cast<std::size_t>(exponent - text) + 2;
    const std::size_t digits = length - head;
    const std::size_t padding = digits < 3 ? 3 - digits : 0;
    if (head + padding + digits > capacity) ThrowOutputError(nullptr);
    std::memcpy(out, text, head);
    std::memset(out + head, '0', padding);
    std::memcpy(out + head + padding, text + head, digits);
    return head + padding + digits;
}

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

XmlOArchive::XmlOArchive(std::ostream& stream)
    : basic_xml_oarchive<XmlOArchive>(0), buffer_(detail::OutputBufferOf(stream)),
      uncaughtAtStart_(std::uncaught_exceptions()) {
    WriteHeader();
}

XmlOArchive::~XmlOArchive() {
    // An archive left by an exception stays without its closing tag, so that no reader takes
    // the half-written file for a whole one. A failing stream cannot be reported from here;
    // the missing tag makes the reader refuse the file.
    if (std::uncaught_exceptions() > uncaughtAtStart_) return;
    static constexpr char kClosing[] = "</boost_serialization>\n";
    try {
        buffer_.sputn(kClosing, sizeof kClosing - 1);
    } catch (...) {
        // A buffer that throws on a failed write keeps the failure for its owner to report
        // when the file is closed; a destructor cannot.
    }
}

boost::serialization::library_version_type XmlOArchive::get_library_version() const {
    return boost::serialization::library_version_type(archive_format::kLibraryVersion);
}

void XmlOArchive::WriteHeader() {
    put(archive_format::kXmlDeclaration);
    put("<boost_serialization");
    write_attribute("signature", archive_format::kSignature);
    write_attribute("version", static_cast<int>(archive_format::kLibraryVersion));
    put(">\n");
}

void XmlOArchive::Write(const char* text, std::size_t length) {
    if (buffer_.sputn(text, static_cast<std::streamsize>(length)) !=
        static_cast<std::streamsize>(length)) {
        ThrowOutputError(nullptr);
    }
}

void XmlOArchive::put(char c) {
    if (buffer_.sputc(c) == std::streambuf::traits_type::eof()) ThrowOutputError(nullptr);
}

void XmlOArchive::put(const char* text) {
    Write(text, std::strlen(text));
}

void XmlOArchive::SaveEscaped(const char* text, std::size_t length) {
    const char* run = text;
    const char* end = text + length;
    for (const char* p = text; p != end; ++p) {
        const char* entity = nullptr;
        switch (*p) {
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '&':
                entity = "&amp;";
                break;
            case '"':
                entity = "&quot;";
                break;
            case '\'':
                entity = "&apos;";
                break;
            default:
                continue;
        }
        Write(run, static_cast<std::size_t>(p - run));
        put(entity);
        run = p + 1;
    }
    Write(run, static_cast<std::size_t>(end - run));
}

void XmlOArchive::SaveInteger(long long value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    Write(text, static_cast<std::size_t>(result.ptr - text));
}

void XmlOArchive::SaveInteger(unsigned long long value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    Write(text, static_cast<std::size_t>(result.ptr - text));
}

void XmlOArchive::save(bool value) {
    put(value ? '1' : '0');
}

void XmlOArchive::save(wchar_t value) {
    SaveInteger(static_cast<int>(detail::ToUtf16Unit(value)));
}

void XmlOArchive::save(long value) {
    SaveInteger(static_cast<long long>(detail::ToSignedWidth32(value)));
}

void XmlOArchive::save(unsigned long value) {
    SaveInteger(static_cast<unsigned long long>(detail::ToWidth32(value)));
}

void XmlOArchive::save(const boost::serialization::collection_size_type& count) {
    save(static_cast<unsigned long>(static_cast<std::size_t>(count)));
}

void XmlOArchive::save(float value) {
    char text[64];
    Write(text, FormatFloat(value, std::numeric_limits<float>::digits10 + 2, text, sizeof text));
}

void XmlOArchive::save(double value) {
    char text[64];
    Write(text, FormatFloat(value, std::numeric_limits<double>::digits10 + 2, text, sizeof text));
}

void XmlOArchive::save(const char* text) {
    SaveEscaped(text, std::strlen(text));
}

void XmlOArchive::save(const std::string& text) {
    SaveEscaped(text.data(), text.size());
}

void XmlOArchive::save(const std::wstring& text) {
    const std::string utf8 = common::ToUtf8(text);
    SaveEscaped(utf8.data(), utf8.size());
}

void XmlOArchive::save_binary(const void* address, std::size_t count) {
    end_preamble();
    if (count != 0) {
        const auto* bytes = static_cast<const unsigned char*>(address);
        std::string text;
        text.reserve(1 +
                     (count + 2) / 3 * 4 * (archive_format::kBase64LineLength + 1) /
                         archive_format::kBase64LineLength +
                     2);
        text += '\n';
        std::size_t onLine = 0;
        auto emit = [&](unsigned sextet) {
            if (onLine == archive_format::kBase64LineLength) {
                text += '\n';
                onLine = 0;
            }
            text += kBase64Digits[sextet & 0x3F];
            ++onLine;
        };
        std::size_t i = 0;
        for (; i + 3 <= count; i += 3) {
            const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
            emit(group >> 18);
            emit(group >> 12);
            emit(group >> 6);
            emit(group);
        }
        // A partial group ends the text without padding; a block of whole groups ends in
        // one "=" instead. Files of the original program look like this, and a reader skips
        // what follows the last byte it needs.
        const std::size_t tail = count - i;
        if (tail == 1) {
            const unsigned group = bytes[i] << 16;
            emit(group >> 18);
            emit(group >> 12);
        } else if (tail == 2) {
            const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8);
            emit(group >> 18);
            emit(group >> 12);
            emit(group >> 6);
        } else {
            text += '=';
        }
        Write(text.data(), text.size());
    }
    indent_next = true;
}

void XmlOArchive::save_object(const void* x,
                              const boost::archive::detail::basic_oserializer& serializer) {
    nesting_.Nest([&] { basic_xml_oarchive<XmlOArchive>::save_object(x, serializer); });
}

void XmlOArchive::save_pointer(
    const void* t, const boost::archive::detail::basic_pointer_oserializer* serializer) {
    nesting_.Nest([&] { basic_xml_oarchive<XmlOArchive>::save_pointer(t, serializer); });
}

} // namespace poly

template class boost::archive::basic_xml_oarchive<poly::XmlOArchive>;
template class boost::archive::detail::archive_serializer_map<poly::XmlOArchive>;
