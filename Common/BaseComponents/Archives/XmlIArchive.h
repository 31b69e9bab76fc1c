#pragma once
#include <cstddef>
#include <istream>
#include <string>

#include <boost/archive/basic_xml_iarchive.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/ArchiveInput.h"
#include "Common/BaseComponents/Archives/ArchiveInputStreamBuf.h"
#include "Common/BaseComponents/Archives/DeferredCasts.h"
#include "Common/BaseComponents/Archives/ItemNesting.h"
#include "Common/BaseComponents/Archives/ReferenceGuard.h"
#include "Common/BaseComponents/Archives/XmlGrammars.h"

namespace poly {

// Reads an XML archive: the form XmlOArchive writes and the library's newer text alike
// (numbers in either notation, base64 with any line length or padding). Text is UTF-8,
// whatever the C locale. Parsing of markup is the library's own grammar.
//
// The input is held whole, or a disk file is read in order through a window. Before anything
// is parsed it must end with "</boost_serialization>" (the library's own reader would end the
// process on a file cut short); then the header is read and checked. A collection count larger than
// the rest of the input is refused before anything is allocated for it (a loader checks the size of
// a binary object with RequireInput before allocating its buffer); class and object references are
// checked before the library follows them (ReferenceGuard). Every refusal is the library's
// archive exception.
class XmlIArchive : public boost::archive::basic_xml_iarchive<XmlIArchive> {
public:
    // Reads the rest of the stream into memory first.
    explicit XmlIArchive(std::istream& stream);
    // Reads a block in place; it must outlive the archive.
    XmlIArchive(const char* data, std::size_t size);
    // Reads a file of size bytes (as it was opened) in order, a window at a time; its end is
    // read first, by position. A file that changes meanwhile fails as input that ends early,
    // or, when it has grown, as data after the last item (RequireEnd).
    XmlIArchive(std::size_t size, detail::ArchiveInput::Reader read,
                detail::ArchiveInput::ReaderAt readAt);
    ~XmlIArchive() override;

    // A binary object, from base64.
    void load_binary(void* address, std::size_t count);

    // Throws the library's archive exception unless byteCount bytes of binary data can still
    // follow: call it before allocating the buffer of a binary object whose size the file gives.
    void RequireInput(std::size_t byteCount) const;
    // Throws the library's archive exception unless the items read so far are the whole
    // archive: call it after the root item, where nothing but the archive's end may follow (a
    // list whose count is lower than its items leaves the others there).
    void RequireEnd();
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
    friend class boost::archive::detail::interface_iarchive<XmlIArchive>;
    friend class boost::archive::basic_xml_iarchive<XmlIArchive>;
    friend class boost::archive::load_access;

    template <class T>
    void load_override(T& t) {
        basic_xml_iarchive<XmlIArchive>::load_override(t);
    }
    // A pointer item: the guard learns its declared type before the library reads it.
    template <class T>
    void load_override(const boost::serialization::nvp<T*>& item) {
        guard_.DeclarePointer(detail::TypeInfoOf<T>());
        basic_xml_iarchive<XmlIArchive>::load_override(item);
    }
    void load_override(boost::archive::class_name_type& name);
    void load_override(boost::archive::class_id_type& id);
    void load_override(boost::archive::object_id_type& id);

    void load(bool& value);
    void load(char& value);
    void load(signed char& value);
    void load(unsigned char& value);
    void load(wchar_t& value);
    void load(short& value);
    void load(unsigned short& value);
    void load(int& value);
    void load(unsigned int& value);
    void load(long& value);
    void load(unsigned long& value);
    void load(long long& value);
    void load(unsigned long long& value);
    void load(float& value);
    void load(double& value);
    void load(std::string& text);
    void load(std::wstring& text);
    void load(boost::serialization::item_version_type& version);
    void load(boost::serialization::collection_size_type& count);

    // The library's XML templates read through these two.
    std::istream& get_is() { return stream_; }

    // The library's element start and end, with the end tag checked against the element's name
    // without reading past either (the library's own check reads the name for as many
    // characters as the tag has).
    void load_start(const char* name);
    void load_end(const char* name);

    template <class Integer>
    Integer LoadInteger();
    template <class Float>
    Float LoadFloat();
    std::size_t ReadToken(char* out, std::size_t capacity);
    void SkipSpace();
    bool EndsWithClosingTag() const;
    void Open();

    detail::ArchiveInput input_;
    detail::ArchiveInputStreamBuf streamBuffer_;
    std::istream stream_;
    detail::ReferenceGuard guard_;
    detail::ItemNesting nesting_{boost::archive::archive_exception::input_stream_error};
    unsigned int depth_ = 0;        // of elements; the root element's end tag is not compared
    detail::XmlGrammarHandle gimpl; // named as the library's templates expect
};

} // namespace poly

BOOST_SERIALIZATION_REGISTER_ARCHIVE(poly::XmlIArchive)
