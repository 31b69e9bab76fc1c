// What the desc commands of the table "console" give scripts when the work succeeds, with a
// desc class of the test's own; and the table GetMissionDescList builds from an object list.
// (Argument rules and failures are checked end to end, on the built tool.)
#include "Applications/ConsoleCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/Descs/BasicDesc.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/World/Trigger.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Support/TempDir.h"

namespace console_test {

// A desc kind of one field, "Armor", shown in its Lua table.
class ArmorDesc : public descs::BasicDesc {
public:
    static descs::DescPtr Create() { return new ArmorDesc(); }

    const std::wstring& GetObjectTypeName() const override {
        static const std::wstring typeName = L"Armored";
        return typeName;
    }
    int ExportToLua(Lua& lua, const std::wstring& fileName) override {
        BasicDesc::ExportToLua(lua, fileName);
        lua.PushInteger(armor);
        lua.SetField("Armor", -2);
        return 1;
    }

    int armor = 5;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, const unsigned int) {
        archive& poly::BaseItem<descs::BasicDesc>(*this);
        archive& boost::serialization::make_nvp("Armor", armor);
    }
};

} // namespace console_test

BOOST_CLASS_EXPORT_KEY2(console_test::ArmorDesc, "ArmorDesc")
HV3_INSTANTIATE_SERIALIZE(console_test::ArmorDesc)

namespace console_test {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

class ConsoleDescCommands : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "Descs");
        fs::create_directories(dir_ / "Scripts");
        const std::wstring root = common::FromUtf8(dir_.Path().string()) + L"/";
        poly::CreateFileSystem();
        poly::GetFileSystem().Mount(L"Descs/", poly::CreateDiskContext(root + L"Descs/"));
        poly::GetFileSystem().Mount(L"Scripts", poly::CreateDiskContext(root + L"Scripts/"));
        // The archives find the class by its key; the key is left out of the program's list
        // of export keys, which another test of this program checks.
        poly::RegisterBaseClass<ArmorDesc, descs::BasicDesc>();
        poly::RegisterPointerClass<ArmorDesc>();
        DescManager::RegisterDescClass(L"Armored", &ArmorDesc::Create);
        DescManager::Instance().Init(true);
        DescManager::Instance().ReleaseAll();
        Mission::Instance().SetXmlMode(true);

        // Reports are collected in the script's table "reports".
        ASSERT_TRUE(lua_.DoString(L"reports = {}\n"
                                  L"function _ALERT(message) reports[#reports + 1] = message end\n",
                                  L"setup"));
        console::RegisterCommandTable(lua_);
    }

    void TearDown() override {
        DescManager::Instance().ReleaseAll();
        Mission::Instance().SetXmlMode(true);
        poly::CreateFileSystem();
    }

    // Runs a chunk that must succeed; "_ALERT" then has received nothing.
    void Script(const std::wstring& text) {
        ASSERT_TRUE(lua_.DoString(text, L"test")) << Report();
        EXPECT_EQ("", Report());
    }

    // Evaluates an expression to a string.
    std::string Eval(const std::wstring& expression) {
        Lua::StackTopGuard guard(lua_);
        EXPECT_TRUE(lua_.DoString(L"return tostring(" + expression + L")", L"eval"));
        return common::ToUtf8(lua_.ToString(-1));
    }

    std::string Report() { return Eval(L"table.concat(reports, '\\n')"); }

    // An armor desc saved below "Descs/" in the given form.
    void WriteArmorDesc(const std::wstring& fileName, int armor, bool xml) {
        fs::create_directories((dir_ / "Descs" / common::ToUtf8(fileName)).parent_path());
        boost::intrusive_ptr<ArmorDesc> desc(new ArmorDesc());
        desc->armor = armor;
        const poly::PolyContext folder = DescManager::Instance().GetDescsFolder();
        if (xml) {
            descs::SaveDescXml(desc, fileName, folder);
        } else {
            descs::SaveDescBinary(desc, fileName, folder);
        }
    }

    std::string DescBytes(const std::string& fileName) const {
        return ReadFileBytes(dir_ / "Descs" / fileName);
    }

    testing_support::TempDir dir_;
    Lua lua_;
};

TEST_F(ConsoleDescCommands, CreateDescGivesTheTableOfANewDefaultDesc) {
    Script(L"d = console.CreateDesc('Armored')");
    EXPECT_EQ("table", Eval(L"type(d)"));
    EXPECT_EQ("", Eval(L"d.DescFileName"));
    EXPECT_EQ("Armored", Eval(L"d.Class"));
    EXPECT_EQ("5", Eval(L"d.Armor"));
    // The table has the desc methods.
    EXPECT_EQ("function", Eval(L"type(d.Save)"));
    // Each call makes a new desc, and none is cached.
    Script(L"e = console.CreateDesc('Armored')");
    EXPECT_EQ("false", Eval(L"rawequal(d.Pointer, e.Pointer)"));
    EXPECT_FALSE(DescManager::Instance().IsCached(L""));
}

TEST_F(ConsoleDescCommands, LoadDescGivesTheCachedDescUnderItsFileName) {
    WriteArmorDesc(L"Units/heavy.dsc", 40, true);
    Script(L"d = console.LoadDesc('Units/heavy.dsc')");
    EXPECT_EQ("Units/heavy.dsc", Eval(L"d.DescFileName"));
    EXPECT_EQ("40", Eval(L"d.Armor"));
    EXPECT_TRUE(DescManager::Instance().IsCached(L"Units/heavy.dsc"));

    // Loaded again, it is the cached desc: a change made to it shows.
    dynamic_cast<ArmorDesc&>(*DescManager::Instance().GetDesc(L"Units/heavy.dsc")).armor = 41;
    Script(L"d = console.LoadDesc('Units/heavy.dsc')");
    EXPECT_EQ("41", Eval(L"d.Armor"));

    Script(L"console.ReleaseAllDescs()");
    EXPECT_FALSE(DescManager::Instance().IsCached(L"Units/heavy.dsc"));
}

TEST_F(ConsoleDescCommands, SetXmlModeSwitchesTheFormDescsAreReadIn) {
    WriteArmorDesc(L"binary.dsc", 12, false);
    WriteArmorDesc(L"xml.dsc", 13, true);
    Script(L"x = console.LoadDesc('binary.dsc')");
    EXPECT_EQ("nil", Eval(L"x"));

    Script(L"console.SetXmlMode(false)");
    EXPECT_FALSE(DescManager::Instance().GetXmlMode());
    Script(L"b = console.LoadDesc('binary.dsc') x = console.LoadDesc('xml.dsc')");
    EXPECT_EQ("12", Eval(L"b.Armor"));
    EXPECT_EQ("nil", Eval(L"x"));
}

TEST_F(ConsoleDescCommands, ResaveDescRewritesTheFileInTheCurrentFormWithoutTheCache) {
    WriteArmorDesc(L"a.dsc", 20, true);
    const std::string canonical = DescBytes("a.dsc");
    // The same desc as another writer may lay it out: the resave writes it in the tool's form.
    std::string loose = canonical;
    for (std::size_t at = loose.find(">\n<"); at != std::string::npos;
         at = loose.find(">\n<", at + 4)) {
        loose.replace(at, 3, ">\n\n<");
    }
    ASSERT_NE(canonical, loose);
    WriteFileBytes(dir_ / "Descs/a.dsc", loose);

    // A changed desc in the cache is not what gets written.
    Script(L"d = console.LoadDesc('a.dsc')");
    dynamic_cast<ArmorDesc&>(*DescManager::Instance().GetDesc(L"a.dsc")).armor = 99;

    Script(L"r = console.ResaveDesc('a.dsc')");
    EXPECT_EQ("true", Eval(L"r"));
    EXPECT_EQ(canonical, DescBytes("a.dsc"));

    // In binary mode an XML file is not read, and stays as it is.
    Script(L"console.SetXmlMode(false) r = console.ResaveDesc('a.dsc')");
    EXPECT_EQ("nil", Eval(L"r"));
    EXPECT_EQ(canonical, DescBytes("a.dsc"));

    WriteArmorDesc(L"b.dsc", 21, false);
    const std::string binary = DescBytes("b.dsc");
    Script(L"r = console.ResaveDesc('b.dsc')");
    EXPECT_EQ("true", Eval(L"r"));
    EXPECT_EQ(binary, DescBytes("b.dsc"));
}

TEST(ConsoleMissionDescList, KeysTheDescNamesByObjectIdAndALaterObjectWins) {
    Lua lua;
    // Objects as a read list leaves them: id and desc name, nothing initialised.
    auto listed = [](std::int32_t id, const wchar_t* descName) {
        boost::intrusive_ptr<objects::GameObject> object(new objects::Trigger);
        object->Id = id;
        object->DescName = descName;
        return object;
    };
    std::vector<boost::intrusive_ptr<objects::GameObject>> objects = {
        listed(1, L"Units/tank.dsc"),
        listed(7, L"Houses/h\u00e9.dsc"),
        listed(1, L"Units/truck.dsc"),
        listed(0, L"Trees/pine.dsc"),
    };
    ASSERT_EQ(1, console::PushMissionDescList(lua, objects));
    lua.SetGlobal("list");
    ASSERT_TRUE(lua.DoString(L"local keys = 0\n"
                             L"for _ in pairs(list) do keys = keys + 1 end\n"
                             L"return keys, list[0], list[1], list[7]\n",
                             L"test"));
    EXPECT_EQ(3, lua.ToInteger(-4));
    EXPECT_EQ(L"Trees/pine.dsc", lua.ToString(-3));
    EXPECT_EQ(L"Units/truck.dsc", lua.ToString(-2));
    EXPECT_EQ(L"Houses/h\u00e9.dsc", lua.ToString(-1));
}

} // namespace
} // namespace console_test
