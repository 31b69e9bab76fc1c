#pragma once

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/Descs/BasicDesc.h"

#include <boost/serialization/nvp.hpp>

#include <sstream>
#include <string>
#include <vector>

class Lua;

// Helpers of the desc tests: archives in memory, XML text surgery, Lua tables.
namespace desc_testing {

// The start-up registrations the tests rely on (export keys, casts and creators), made once.
void RegisterDescTypes();

// A desc file's contents: the root item "Desc" holding the desc by base pointer.
std::string SaveXml(const descs::DescPtr& desc);
std::string SaveBinary(const descs::DescPtr& desc);
descs::DescPtr LoadXml(const std::string& text);
descs::DescPtr LoadBinary(const std::string& bytes);

// Typed loads: the desc must come back as T.
template <class T>
boost::intrusive_ptr<T> LoadXmlAs(const std::string& text) {
    return boost::intrusive_ptr<T>(dynamic_cast<T*>(LoadXml(text).get()));
}
template <class T>
boost::intrusive_ptr<T> LoadBinaryAs(const std::string& bytes) {
    return boost::intrusive_ptr<T>(dynamic_cast<T*>(LoadBinary(bytes).get()));
}

// A desc stored by value rather than through a pointer. Reading a broken file this way
// allocates nothing, so a test of a refused file leaves nothing behind (the serialization
// library does not free an object whose body fails to read through a pointer).
template <class OArchive, class T>
std::string SaveValue(const T& object) {
    std::ostringstream out;
    {
        OArchive archive(out);
        T& item = const_cast<T&>(object);
        archive << boost::serialization::make_nvp("Desc", item);
    }
    return out.str();
}
template <class IArchive, class T>
void LoadValue(const std::string& bytes, T& object) {
    std::istringstream in(bytes);
    IArchive archive(in);
    archive >> boost::serialization::make_nvp("Desc", object);
}

// The text of the first element of that name, and the same with it replaced.
std::string ElementText(const std::string& xml, const std::string& element);
std::string ReplaceElementText(const std::string& xml, const std::string& element,
                               const std::string& text);
// The names of the child elements of the first element of that name, in order.
std::vector<std::string> ChildElements(const std::string& xml, const std::string& element);

// Runs a chunk; fails the test on a Lua error.
void RunLua(Lua& lua, const std::string& chunk);
// The number at a path of keys ("Sounds.Idle" style, dots only) of the global table.
double LuaNumber(Lua& lua, const std::string& expression);
std::string LuaString(Lua& lua, const std::string& expression);
bool LuaIsNil(Lua& lua, const std::string& expression);

// Exports the desc into the global "d" (a desc table), and imports "d" back into it.
void ExportToGlobal(Lua& lua, descs::BasicDesc& desc);
void ImportFromGlobal(Lua& lua, descs::BasicDesc& desc);

} // namespace desc_testing

namespace desc_testing {

using testing_support::LogCapture;

} // namespace desc_testing
