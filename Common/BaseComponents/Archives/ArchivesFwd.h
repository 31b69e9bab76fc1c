#pragma once

// The four archive classes, for headers that only name them (friend declarations, declarations
// of serialize functions). Their definitions pull in the serialization library's archive
// templates and belong in .cpp files only.
namespace poly {
class BinaryOArchive;
class BinaryIArchive;
class XmlOArchive;
class XmlIArchive;
} // namespace poly
