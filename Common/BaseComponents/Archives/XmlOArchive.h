#pragma once
#include <cstddef>
#include <ostream>
#include <string>

#include <boost/archive/basic_xml_oarchive.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/ArchiveRegistry.h"
#include "Common/BaseComponents/Archives/DeferredCasts.h"
#include "Common/BaseComponents/Archives/ItemNesting.h"

namespace poly {

// Writes an XML archive as the original program wrote it: the library's XML form with
// library version 4 in the header, UTF-8 throughout (wide strings included, whatever the C
// locale), and the text details of the library release of its time, so that re-saving a
// user's file changes no line whose data did not change:
// - floats with 8 and doubles with 17 significant digits in the shortest of fixed and
//   exponent notation ("0.5", "1e+010": exponents of at least three digits, as that
//   program's runtime wrote them);
// - binary objects in base64, on a line of their own, in lines of 72 characters, with one
//   "=" after a block whose byte count is a multiple of 3 and no other padding;
// - the closing "</boost_serialization>" and one line break, written by the destructor
//   (not when the archive is destroyed by an exception: the file is then incomplete).
// Element names, attributes, class ids and object ids are the library's own.
//
// A value that the original's 32-bit widths cannot hold (a long beyond 32 bits, a wide
// character above U+FFFF) gives the library's archive exception, as in the binary form.
class XmlOArchive : public boost::archive::basic_xml_oarchive<XmlOArchive> {
public:
    // Writes the header at once.
    explicit XmlOArchive(std::ostream& stream);
    ~XmlOArchive() override;

    boost::serialization::library_version_type get_library_version() const;

    // A binary object, in base64.
    void save_binary(const void* address, std::size_t count);

    // The library's entry points for objects and pointers, counted by their nesting (not for
    // callers).
    void save_object(const void* x, const boost::archive::detail::basic_oserializer& serializer);
    void save_pointer(const void* t,
                      const boost::archive::detail::basic_pointer_oserializer* serializer);

private:
    friend class boost::archive::detail::interface_oarchive<XmlOArchive>;
    friend class boost::archive::basic_xml_oarchive<XmlOArchive>;
    friend class boost::archive::save_access;

    // Every item is named here: a pointer saved through a base has its casts made.
    using boost::archive::basic_xml_oarchive<XmlOArchive>::save_override;
    template <class T>
    void save_override(const boost::serialization::nvp<T>& item) {
        detail::PrepareSavedItem(item.const_value());
        basic_xml_oarchive<XmlOArchive>::save_override(item);
    }

    // Unformatted text: the markup of the library's XML templates.
    void put(char c);
    void put(const char* text);

    void save(bool value);
    void save(char value) { SaveInteger(static_cast<short>(value)); }
    void save(signed char value) { SaveInteger(static_cast<short>(value)); }
    void save(unsigned char value) { SaveInteger(static_cast<unsigned short>(value)); }
    void save(wchar_t value);
    void save(short value) { SaveInteger(value); }
    void save(unsigned short value) { SaveInteger(value); }
    void save(int value) { SaveInteger(value); }
    void save(unsigned int value) { SaveInteger(value); }
    void save(long value);
    void save(unsigned long value);
    void save(long long value) { SaveInteger(value); }
    void save(unsigned long long value) { SaveInteger(value); }
    void save(float value);
    void save(double value);
    void save(const char* text);
    void save(const std::string& text);
    void save(const std::wstring& text);
    void save(const boost::archive::version_type& version) {
        SaveInteger(static_cast<unsigned int>(version));
    }
    void save(const boost::serialization::item_version_type& version) {
        SaveInteger(static_cast<unsigned int>(version));
    }
    void save(const boost::serialization::collection_size_type& count);

    void SaveInteger(long long value);
    void SaveInteger(unsigned long long value);
    void SaveInteger(int value) { SaveInteger(static_cast<long long>(value)); }
    void SaveInteger(unsigned int value) { SaveInteger(static_cast<unsigned long long>(value)); }
    void SaveInteger(short value) { SaveInteger(static_cast<long long>(value)); }
    void SaveInteger(unsigned short value) { SaveInteger(static_cast<unsigned long long>(value)); }
    void SaveEscaped(const char* text, std::size_t length);
    void Write(const char* text, std::size_t length);
    void WriteHeader();

    std::streambuf& buffer_;
    int uncaughtAtStart_;
    detail::ItemNesting nesting_{boost::archive::archive_exception::output_stream_error};
};

} // namespace poly

BOOST_SERIALIZATION_REGISTER_ARCHIVE(poly::XmlOArchive)
