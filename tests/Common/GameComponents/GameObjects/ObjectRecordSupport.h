#pragma once
// Saving and loading one root item of the object world through the four archives, and its
// hand-made fixtures under tests/data/objects/.
#include <sstream>
#include <stdexcept>
#include <string>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/nvp.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/World/Trigger.h"
#include "Support/HexText.h"
#include "Support/TempDir.h"

namespace object_testing {

enum class Form { Binary, Xml };

inline const char* FormName(Form form) {
    return form == Form::Binary ? "binary" : "xml";
}

inline void EnsureRegistered() {
    static const bool registered = (objects::RegisterArchiveTypes(), true);
    (void)registered;
}

// The bytes with the one place holding `find` replaced; a target found twice or not at all is
// a fault of the test itself.
inline std::string PatchOnce(std::string bytes, const std::string& find,
                             const std::string& replace) {
    const std::size_t at = bytes.find(find);
    if (at == std::string::npos || bytes.find(find, at + 1) != std::string::npos)
        throw std::runtime_error("patch target must occur once");
    return bytes.replace(at, find.size(), replace);
}

// Where a truncation sweep of a record stops: the whole binary record, or the XML up to the
// object's closing tag (the archive's trailer follows it).
inline std::size_t RecordEnd(Form form, const std::string& bytes) {
    static const std::string closing = "</Object>";
    return form == Form::Binary ? bytes.size() : bytes.find(closing) + closing.size();
}

// Where a truncation sweep of a whole root item stops: the whole binary record, or the XML up to
// the end of the root item's closing tag.
inline std::size_t RootEnd(Form form, const std::string& bytes) {
    return form == Form::Binary ? bytes.size()
                                : bytes.rfind('>', bytes.rfind("</boost_serialization>")) + 1;
}

// Loads each cut of bytes short of end, every one of which must fail with the archive's error;
// the sweep stops at the first that does not.
template <class LoadCut>
void ExpectEveryCutFails(const std::string& bytes, std::size_t end, LoadCut load) {
    for (std::size_t size = 0; size < end; ++size) {
        EXPECT_THROW(load(bytes.substr(0, size)), boost::archive::archive_exception)
            << "cut at " << size;
        if (::testing::Test::HasFailure()) break;
    }
}

// binary/<name>.hex (hex text) or xml/<name>.xml.
inline std::string ReadFixture(Form form, const std::string& name) {
    const std::string path = std::string(HV3_TEST_DATA_DIR) + "/objects/" + FormName(form) + "/" +
                             name + (form == Form::Binary ? ".hex" : ".xml");
    const std::string text = testing_support::ReadFileBytes(path);
    if (text.empty()) throw std::runtime_error("missing fixture " + path);
    return form == Form::Binary ? testing_support::DecodeHexText(text, path) : text;
}

template <class T>
std::string Save(Form form, const char* name, const T& value) {
    EnsureRegistered();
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
    EnsureRegistered();
    if (form == Form::Binary) {
        poly::BinaryIArchive archive(bytes.data(), bytes.size());
        archive >> boost::serialization::make_nvp(name, value);
    } else {
        poly::XmlIArchive archive(bytes.data(), bytes.size());
        archive >> boost::serialization::make_nvp(name, value);
    }
}

// The trigger the hand-made fixtures hold: owned by player 2, with one order available and
// enabled, placed upright at the position given.
inline boost::intrusive_ptr<objects::Trigger>
MakeFixtureTrigger(const wchar_t* name, std::int32_t id, const math::vec3& position) {
    boost::intrusive_ptr<objects::Trigger> trigger(new objects::Trigger);
    trigger->Name = name;
    trigger->DescName = L"Triggers/mark.dsc";
    trigger->Id = id;
    trigger->PlayerId = 2;
    trigger->Health = 100.0f;
    trigger->AvailableOrders = 1;
    trigger->EnabledOrders = 1;
    trigger->CurrentStateRef().Transformation.Set(position, math::vec3::UNIT_Y, 0.0f);
    trigger->CurrentStateRef().Epoch = 7;
    return trigger;
}

} // namespace object_testing
