/*
 * Binds each archive fixture to code that loads it and throws the values away, once for the binary
 * form and once for XML. Two tables pair a fixture's file name with a callable. The one-value
 * templates fill many entries; the hand-written readers handle a raw pointer that needs freeing
 * and XML files with several root items. An archive exception passes through every reader to the
 * caller, which is how a test sees a refusal.
 */
#include "ArchiveFixtureReaders.h"

#include <memory>

#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Locale/LocaleText.h"

namespace archive_test {

using boost::serialization::make_nvp;

void ReadShapeBinary(const std::string& bytes) {
    Shape* shape = nullptr;
    try {
        LoadBinary(bytes, "Shape", shape);
    } catch (...) {
        delete shape;
        throw;
    }
    delete shape;
}

void ReadPointersXml(const std::string& text) {
    EnsureRegistered();
    poly::XmlIArchive archive(text.data(), text.size());
    Shape* shape = nullptr;
    try {
        archive >> make_nvp("Shape", shape);
    } catch (...) {
        delete shape;
        throw;
    }
    // Takes the shape over once its load has succeeded, so that an exception from the two pairs
    // below still frees it.
    const std::unique_ptr<Shape> owner(shape);
    NodePair pair;
    NodePair empty;
    archive >> make_nvp("Pair", pair) >> make_nvp("Empty", empty);
}

void ReadBlobsXml(const std::string& text) {
    EnsureRegistered();
    poly::XmlIArchive archive(text.data(), text.size());
    Blob blob;
    Blob tail;
    archive >> make_nvp("Blob", blob) >> make_nvp("Tail", tail);
}

const std::vector<FixtureReader>& BinaryReaders() {
    // Built on the first call and shared afterwards. The two NodePair fixtures can use one reader
    // type because null members are values of the pair like others.
    static const std::vector<FixtureReader> readers = {
        {"header", [](const std::string& b) { poly::BinaryIArchive archive(b.data(), b.size()); }},
        {"string", BinaryReader<std::string>("Text")},
        {"wide-string", BinaryReader<std::wstring>("Text")},
        {"vector-int", BinaryReader<std::vector<int>>("Values")},
        {"vector-records", BinaryReader<std::vector<Point>>("Points")},
        {"pointer-twice", BinaryReader<NodePair>("Pair")},
        {"pointer-null", BinaryReader<NodePair>("Pair")},
        {"pointer-polymorphic", ReadShapeBinary},
        {"base-part", BinaryReader<Point3>("Point")},
        {"counted-pointer", BinaryReader<SharedPair>("Shared")},
        {"binary-object", BinaryReader<Blob>("Blob")},
        {"locale-text", BinaryReader<common::LocaleText>("LocaleText")},
    };
    return readers;
}

const std::vector<FixtureReader>& XmlReaders() {
    static const std::vector<FixtureReader> readers = {
        {"header", [](const std::string& t) { poly::XmlIArchive archive(t.data(), t.size()); }},
        {"record", XmlReader<Primitives>("Record")},
        {"pointers", ReadPointersXml},
        {"binary-object", ReadBlobsXml},
        {"locale-text", XmlReader<common::LocaleText>("LocaleText")},
    };
    return readers;
}

} // namespace archive_test
