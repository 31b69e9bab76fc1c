#pragma once
// One root item written and read in both archive forms, against hand-made fixtures under
// tests/data/<folder>/ (hex text for binary archives, plain XML).
#include <sstream>
#include <stdexcept>
#include <string>

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Support/HexText.h"
#include "Support/TempDir.h"

namespace record_forms {

enum class Form { Binary, Xml };

inline const char* FormName(Form form) {
    return form == Form::Binary ? "Binary" : "Xml";
}

// <folder>/<name>.hex decoded, or <folder>/<name>.xml as it is.
inline std::string ReadFixture(Form form, const std::string& folder, const std::string& name) {
    const std::string path = std::string(HV3_TEST_DATA_DIR) + "/" + folder + "/" + name +
                             (form == Form::Binary ? ".hex" : ".xml");
    const std::string text = testing_support::ReadFileBytes(path);
    if (text.empty()) throw std::runtime_error("missing fixture " + path);
    return form == Form::Binary ? testing_support::DecodeHexText(text, path) : text;
}

template <class T>
std::string Save(Form form, const char* name, const T& value) {
    std::ostringstream out;
    if (form == Form::Binary) {
        poly::BinaryOArchive archive(out);
        archive << boost::serialization::make_nvp(name, value);
    } else {
        poly::XmlOArchive archive(out);
        archive << boost::serialization::make_nvp(name, value);
    }
    return out.str();
}

template <class T>
void Load(Form form, const std::string& bytes, const char* name, T& value) {
    if (form == Form::Binary) {
        poly::BinaryIArchive archive(bytes.data(), bytes.size());
        archive >> boost::serialization::make_nvp(name, value);
    } else {
        poly::XmlIArchive archive(bytes.data(), bytes.size());
        archive >> boost::serialization::make_nvp(name, value);
    }
}

// The text with the first occurrence of from replaced by to; throws when it is not there, so
// that a damaged-input case cannot silently test the undamaged file.
inline std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture lacks " + from);
    return text.replace(at, from.size(), to);
}

} // namespace record_forms
