#pragma once
// Saving and loading one root item through the four archives, and reading the fixtures.
#include <cctype>
#include <sstream>
#include <stdexcept>
#include <string>

#include <boost/serialization/nvp.hpp>

#include "ArchiveTestTypes.h"
#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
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
    const std::string text = ReadFixture(name);
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '"') {
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string::npos) throw std::runtime_error("open quote in " + name);
            bytes.append(text, i + 1, end - i - 1);
            i = end + 1;
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            if (i + 1 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
                throw std::runtime_error("odd hex digit in " + name);
            }
            bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
            i += 2;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else {
            throw std::runtime_error("unexpected character in " + name);
        }
    }
    return bytes;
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
