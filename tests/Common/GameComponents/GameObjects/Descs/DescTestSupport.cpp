/*
 * Turns descs into archive bytes in memory and back, reads and edits the XML text by plain string
 * search, and evaluates Lua expressions on exported desc tables. The XML and binary functions
 * share two templates and differ just in the archive type. On the Lua side the global "d" joins
 * the steps: export fills it, test chunks may change it, and import reads it. The value readers
 * pass their result through the scratch global "__value" and leave the stack at the height they
 * found.
 */
#include "DescTestSupport.h"

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"

#include <boost/serialization/nvp.hpp>
#include <gtest/gtest.h>

#include <sstream>

namespace desc_testing {

namespace {

template <class OArchive>
std::string Save(const descs::DescPtr& desc) {
    std::ostringstream out;
    {
        // The inner scope destroys the archive before the text is taken, so anything it writes on
        // destruction is part of the result.
        OArchive archive(out);
        // The name-value pair binds to a variable, so the pointer is copied into a local first. It
        // is stored by base pointer, the form Load reads back.
        descs::BasicDesc* raw = desc.get();
        archive << boost::serialization::make_nvp("Desc", raw);
    }
    return out.str();
}

template <class IArchive>
descs::DescPtr Load(const std::string& bytes) {
    std::istringstream in(bytes);
    IArchive archive(in);
    descs::BasicDesc* raw = nullptr;
    archive >> boost::serialization::make_nvp("Desc", raw);
    // Loading creates the object, and this smart pointer takes the first reference to it, so the
    // caller owns the result.
    return descs::DescPtr(raw);
}

} // namespace

void RegisterDescTypes() {
    // A static local is initialised once per process, so any number of fixtures can call this
    // without registering twice.
    static const bool registered = [] {
        objects::RegisterDescArchiveTypes();
        objects::RegisterDescClasses();
        return true;
    }();
    (void)registered;
}

std::string SaveXml(const descs::DescPtr& desc) {
    return Save<poly::XmlOArchive>(desc);
}
std::string SaveBinary(const descs::DescPtr& desc) {
    return Save<poly::BinaryOArchive>(desc);
}
descs::DescPtr LoadXml(const std::string& text) {
    return Load<poly::XmlIArchive>(text);
}
descs::DescPtr LoadBinary(const std::string& bytes) {
    return Load<poly::BinaryIArchive>(bytes);
}

// Matches an opening tag without attributes, and the first one in the text wins: "Speed" on
// "<Speed>2</Speed>" gives "2". A missing element and an empty one both give an empty string.
std::string ElementText(const std::string& xml, const std::string& element) {
    const std::string open = "<" + element + ">";
    const std::size_t begin = xml.find(open);
    if (begin == std::string::npos) return std::string();
    const std::size_t end = xml.find("</" + element + ">", begin);
    return xml.substr(begin + open.size(), end - begin - open.size());
}

std::string ReplaceElementText(const std::string& xml, const std::string& element,
                               const std::string& text) {
    const std::string open = "<" + element + ">";
    const std::size_t begin = xml.find(open);
    EXPECT_NE(begin, std::string::npos) << element;
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // above and the text goes back unchanged.
    if (begin == std::string::npos) return xml;
    const std::size_t end = xml.find("</" + element + ">", begin);
    std::string result = xml;
    result.replace(begin + open.size(), end - begin - open.size(), text);
    return result;
}

std::vector<std::string> ChildElements(const std::string& xml, const std::string& element) {
    std::vector<std::string> names;
    // The search leaves out the closing bracket so that tags with attributes are found too. A
    // longer name that begins with the same letters would match as well.
    std::size_t position = xml.find("<" + element);
    if (position == std::string::npos) return names;
    position = xml.find('>', position) + 1;
    // Counts the open tags below the element, and names are taken at depth 0. For
    // "<A><B><C/></B><D/></A>" and "A" the result is B and D: C is met at depth 1, and "</A>" at
    // depth 0 ends the scan.
    int depth = 0;
    while (true) {
        position = xml.find('<', position);
        if (position == std::string::npos) break;
        if (xml[position + 1] == '/') {
            if (depth == 0) break; // the element's own end
            --depth;
            position = xml.find('>', position) + 1;
            continue;
        }
        const std::size_t nameEnd = xml.find_first_of(" >/", position + 1);
        const std::size_t tagEnd = xml.find('>', position);
        if (depth == 0) names.push_back(xml.substr(position + 1, nameEnd - position - 1));
        // A self-closing tag has no end tag that would lower the depth again, so it must not raise
        // it.
        if (xml[tagEnd - 1] != '/') ++depth;
        position = tagEnd + 1;
    }
    return names;
}

void RunLua(Lua& lua, const std::string& chunk) {
    const int top = lua.GetTop();
    EXPECT_TRUE(lua.DoString(common::FromAnsi(chunk), L"test")) << chunk;
    // Drops whatever the chunk or a failed run left on the stack, so callers can count on an
    // unchanged height.
    lua.SetTop(top);
}

double LuaNumber(Lua& lua, const std::string& expression) {
    // Lua itself resolves the path, so "d.Sounds.Idle" needs no parsing here. Indexing a table
    // that is not there is a Lua error and fails the test in RunLua.
    RunLua(lua, "__value = " + expression);
    lua.GetGlobal("__value");
    EXPECT_TRUE(lua.IsNumber(-1)) << expression;
    const double value = lua.ToNumber(-1);
    lua.Pop(1);
    return value;
}

std::string LuaString(Lua& lua, const std::string& expression) {
    RunLua(lua, "__value = " + expression);
    lua.GetGlobal("__value");
    EXPECT_TRUE(lua.IsString(-1)) << expression;
    const std::string value = common::ToAnsi(lua.ToString(-1));
    lua.Pop(1);
    return value;
}

bool LuaIsNil(Lua& lua, const std::string& expression) {
    RunLua(lua, "__value = " + expression);
    lua.GetGlobal("__value");
    const bool isNil = lua.IsNil(-1);
    lua.Pop(1);
    return isNil;
}

void ExportToGlobal(Lua& lua, descs::BasicDesc& desc) {
    const int top = lua.GetTop();
    // The desc must report exactly one value, its table, because SetGlobal then takes that value
    // from the top of the stack.
    ASSERT_EQ(desc.ExportToLua(lua, L""), 1);
    lua.SetGlobal("d");
    lua.SetTop(top);
}

void ImportFromGlobal(Lua& lua, descs::BasicDesc& desc) {
    // Descs read their table at stack index 1.
    const int top = lua.GetTop();
    // Emptying the stack puts "d" at index 1. The last SetTop restores the height but not the old
    // values, so callers should keep nothing there that they still need.
    lua.SetTop(0);
    lua.GetGlobal("d");
    desc.ImportFromLua(lua);
    // The import has to pop everything it pushes, leaving just the table.
    EXPECT_EQ(lua.GetTop(), 1);
    lua.SetTop(top);
}

} // namespace desc_testing
