#pragma once
#include <cstddef>
#include <cstdint>

// The on-disk form of every archive of the game's data: the one the original 32-bit Windows
// program wrote with archive library version 4. Kept in one place so that the four archive
// classes and their tests agree on it.
namespace poly::archive_format {

// Written in every header, binary and XML.
constexpr unsigned kLibraryVersion = 4;

// Binary files of library versions 3 to 5 share every width below (only the collections of
// version 3 lack "item_version", which the library's own serializers handle); newer versions
// changed widths, so they are refused.
constexpr unsigned kOldestBinaryVersion = 3;
constexpr unsigned kNewestBinaryVersion = 5;

constexpr char kSignature[] = "serialization::archive";
constexpr std::size_t kSignatureLength = sizeof(kSignature) - 1;

// The native sizes the original recorded in the binary header: int, long, float, double.
constexpr std::uint8_t kSizeOfInt = 4;
constexpr std::uint8_t kSizeOfLong = 4;
constexpr std::uint8_t kSizeOfFloat = 4;
constexpr std::uint8_t kSizeOfDouble = 8;

// Length field, signature, library version, four sizes, the int 1.
constexpr std::size_t kBinaryHeaderSize = 4 + kSignatureLength + 1 + 4 + 4;

constexpr char kXmlDeclaration[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<!DOCTYPE boost_serialization>\n";
constexpr char kXmlClosingTag[] = "</boost_serialization>";

// Binary objects in XML: base64 in lines of this many characters.
constexpr std::size_t kBase64LineLength = 72;

// Item names of the conventions every saved class follows.
constexpr char kBaseItemName[] = "_Base";
constexpr char kLeafItemName[] = "Leaf";
constexpr char kIntrusivePtrItemName[] = "intrusive_ptr";

} // namespace poly::archive_format
