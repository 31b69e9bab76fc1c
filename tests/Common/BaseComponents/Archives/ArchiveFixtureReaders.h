#pragma once
// Readers of the archive fixtures: each reads an archive as the values its fixture holds and
// drops them. The damage tests, the malformed-input test and the fuzzers share them.
#include <functional>
#include <string>
#include <vector>

#include "ArchiveTestSupport.h"

namespace archive_test {

struct FixtureReader {
    const char* fixture; // the file name below tests/data/archives/<form>/, without extension
    std::function<void(const std::string&)> read;
};

template <class T>
std::function<void(const std::string&)> BinaryReader(const char* root) {
    return [root](const std::string& bytes) {
        T value{};
        LoadBinary(bytes, root, value);
    };
}

template <class T>
std::function<void(const std::string&)> XmlReader(const char* root) {
    return [root](const std::string& bytes) {
        T value{};
        LoadXml(bytes, root, value);
    };
}

// A pointer that fails part way through its object still holds the object, as the library
// leaves it; these readers free it.
void ReadShapeBinary(const std::string& bytes);
void ReadPointersXml(const std::string& text);
void ReadBlobsXml(const std::string& text);

const std::vector<FixtureReader>& BinaryReaders();
const std::vector<FixtureReader>& XmlReaders();

} // namespace archive_test
