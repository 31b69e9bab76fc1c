#pragma once
// Saving and loading one root item through the four archives, and reading the fixtures.
#include <sstream>
#include <stdexcept>
#include <string>

#include <boost/serialization/nvp.hpp>

#include "ArchiveTestTypes.h"
#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Support/HexText.h"
#include "Support/TempDir.h"

namespace archive_test {

inline std::string FixturePath(const std::string& name) {
    return std::string(HV3_TEST_DATA_DIR) + "/archives/" + name;
}

inline std::string ReadFixture(const std::string& name) {
    const std::string bytes = testing_support::ReadFileBytes(FixturePath(name));
    if (bytes.empty()) throw std::runtime_error("missing fixture " + name);
    return bytes;
}

// Pairs of hex digits, "quoted" ASCII runs, # comments to the end of the line.
inline std::string ReadHexFixture(const std::string& name) {
    return testing_support::DecodeHexText(ReadFixture(name), name);
}

// The circle of the fixtures "pointer-polymorphic" and "pointers".
inline Circle MakeCircle() {
    Circle circle;
    circle.Id = 5;
    circle.Radius = 2.5f;
    return circle;
}

// The registrations a program makes at start-up, made once before the first archive.
inline void EnsureRegistered() {
    static const bool registered = (RegisterArchiveTypes(), true);
    (void)registered;
}

template <class Archive, class T>
std::string Save(const char* name, const T& value) {
    EnsureRegistered();
    std::ostringstream out;
    {
        Archive archive(out);
        archive << boost::serialization::make_nvp(name, value);
    }
    return out.str();
}

template <class Archive, class T>
void Load(const std::string& bytes, const char* name, T& value) {
    EnsureRegistered();
    Archive archive(bytes.data(), bytes.size());
    archive >> boost::serialization::make_nvp(name, value);
}

template <class T>
std::string SaveBinary(const char* name, const T& value) {
    return Save<poly::BinaryOArchive>(name, value);
}
template <class T>
std::string SaveXml(const char* name, const T& value) {
    return Save<poly::XmlOArchive>(name, value);
}
template <class T>
void LoadBinary(const std::string& bytes, const char* name, T& value) {
    Load<poly::BinaryIArchive>(bytes, name, value);
}
template <class T>
void LoadXml(const std::string& bytes, const char* name, T& value) {
    Load<poly::XmlIArchive>(bytes, name, value);
}

} // namespace archive_test
