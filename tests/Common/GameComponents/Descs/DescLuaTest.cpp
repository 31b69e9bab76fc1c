/*
 * Exercises the Lua view of a desc: PushToLua makes a table with the desc's values, its file name,
 * its class and a Pointer that keeps the desc alive, and scripts then call Release and Save on it.
 * The fixture puts such tables into globals, runs small scripts and reads the results back as
 * strings. The tables work on the program's one DescManager, so its cache and archive mode are
 * shared state that the fixture resets around each test. Errors inside the methods do not stop a
 * script but arrive at _ALERT, where they are collected in a global list.
 */
#include "DescTestSupport.h"

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/Descs/DescLua.h"

#include <string>
#include <vector>

namespace descs_test {
namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// Global because CollectAlert is registered as a plain function and cannot reach the fixture.
// SetUp empties it for each test.
std::vector<std::wstring> alerts;

int CollectAlert(Lua& lua) {
    alerts.push_back(lua.ToString(1));
    // The number of results handed back to Lua.
    return 0;
}

// Desc tables in a Lua state, with the program's desc manager on a fresh "Descs/".
class DescLuaTest : public DescFolderTest {
protected:
    void SetUp() override {
        DescFolderTest::SetUp();
        // The manager outlives a single test, so descs cached by an earlier one must go. Init then
        // opens the folders that the base SetUp has just prepared, which is why the base runs
        // first.
        DescManager::Instance().ReleaseAll();
        DescManager::Instance().Init(true);
        alerts.clear();
        lua_.RegisterGlobalFunction("_ALERT", &CollectAlert);
    }
    void TearDown() override {
        // The Lua state goes first, since its Pointer objects hold references to descs. Init(true)
        // brings back XML mode after a test that switched it off, and it needs the "Scripts"
        // mount, so it comes before the base class cleans up.
        lua_.Close();
        DescManager::Instance().ReleaseAll();
        DescManager::Instance().Init(true);
        DescFolderTest::TearDown();
    }

    // The desc's table as the global `name`.
    void PushGlobal(const descs::DescPtr& desc, const std::wstring& fileName, const char* name) {
        const int top = lua_.GetTop();
        // The return value and the stack height must agree on exactly one pushed value. SetGlobal
        // then takes it off again.
        EXPECT_EQ(1, desc->PushToLua(lua_, fileName));
        EXPECT_EQ(top + 1, lua_.GetTop());
        lua_.SetGlobal(name);
    }
    void Run(const std::wstring& script) {
        // ASSERT_TRUE needs a function without a return value, and on failure it leaves Run but
        // not the calling test. The last alert, if there is one, is shown as the reason.
        ASSERT_TRUE(lua_.DoString(script, L"test"))
            << common::ToUtf8(alerts.empty() ? L"" : alerts.back());
        lua_.SetTop(0);
    }
    // The value of a Lua expression, as a string ("nil", "true", numbers as Lua writes them).
    std::wstring Eval(const std::wstring& expression) {
        // The value goes through a global because DoString hands nothing back here. As tostring is
        // applied in Lua, nil comes back as the text "nil".
        Run(L"result = tostring(" + expression + L")");
        lua_.GetGlobal("result");
        const std::wstring value = lua_.ToString(-1);
        lua_.Pop(1);
        return value;
    }

    Lua lua_{true};
};

TEST_F(DescLuaTest, TheTableShowsTheDescAndSharesOneMetatable) {
    WriteProbe(L"a.dsc", 42);
    PushGlobal(DescManager::Instance().GetDesc(L"a.dsc"), L"a.dsc", "a");
    PushGlobal(DescManager::Instance().CreateDesc(L"Probe"), L"", "b");
    EXPECT_EQ(L"a.dsc", Eval(L"a.DescFileName"));
    // Class holds the object type name that CreateDesc takes, not the C++ class name ProbeDesc.
    EXPECT_EQ(L"Probe", Eval(L"a.Class"));
    EXPECT_EQ(L"42", Eval(L"a.Health"));
    EXPECT_EQ(L"userdata", Eval(L"type(a.Pointer)"));
    EXPECT_EQ(L"", Eval(L"b.DescFileName"));
    EXPECT_EQ(L"true", Eval(L"getmetatable(a) == getmetatable(b)"));
    // The metatable is its own __index, so a:Save() finds the method there when the table has no
    // such key.
    EXPECT_EQ(L"true", Eval(L"getmetatable(a).__index == getmetatable(a)"));
    EXPECT_EQ(L"function", Eval(L"type(a.Release)"));
    EXPECT_EQ(L"function", Eval(L"type(a.Save)"));
}

TEST_F(DescLuaTest, ReleaseDropsTheCacheEntryAndEmptiesTheTable) {
    WriteProbe(L"a.dsc", 1);
    const int liveBefore = ProbeDesc::live;
    PushGlobal(DescManager::Instance().GetDesc(L"a.dsc"), L"a.dsc", "a");
    // The pointer returned by GetDesc was a temporary, so the one new desc is now held by the
    // cache and by the table's Pointer.
    EXPECT_EQ(liveBefore + 1, ProbeDesc::live);

    EXPECT_EQ(L"true", Eval(L"a:Release()"));
    EXPECT_FALSE(DescManager::Instance().IsCached(L"a.dsc"));
    EXPECT_EQ(L"nil", Eval(L"a.Pointer"));
    EXPECT_EQ(L"nil", Eval(L"a.Class"));
    EXPECT_EQ(L"nil", Eval(L"a.DescFileName"));
    // Release clears the identity fields and leaves the plain values in the table.
    EXPECT_EQ(L"1", Eval(L"a.Health"));
    // Here select('#', ...) counts results, which tells "returned nothing" from "returned nil".
    // The second Release finds no Pointer and gives up without a result.
    EXPECT_EQ(L"0", Eval(L"select('#', a:Release())"));

    // Only the pointer object still holds the desc; collecting it frees the desc.
    EXPECT_EQ(liveBefore + 1, ProbeDesc::live);
    lua_.CollectGarbage();
    EXPECT_EQ(liveBefore, ProbeDesc::live);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DescLuaTest, AReleasedDescLivesOnWhileAnObjectHoldsIt) {
    WriteProbe(L"a.dsc", 1);
    const descs::DescPtr held = DescManager::Instance().GetDesc(L"a.dsc");
    PushGlobal(held, L"a.dsc", "a");
    Run(L"a:Release() a = nil");
    lua_.CollectGarbage();
    // The cache entry, the table and its Pointer are gone, so held is the last owner and the desc
    // must still be readable.
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(1, HealthOf(held));
}

TEST_F(DescLuaTest, ReleaseAndSaveIgnoreWhatIsNoDescTable) {
    WriteProbe(L"a.dsc", 1);
    PushGlobal(DescManager::Instance().GetDesc(L"a.dsc"), L"a.dsc", "a");
    // The calls pass no argument, a value that is no table, a table without Pointer, and one whose
    // Pointer is a number. Each must return nothing, touch neither cache nor disk and raise no
    // alert.
    for (const std::wstring call :
         {L"a.Release()", L"a.Release(5)", L"a.Release({})", L"a.Release({Pointer = 1})",
          L"a.Save()", L"a.Save('x')", L"a.Save({DescFileName = 'x.dsc'}, 'y.dsc')"})
        EXPECT_EQ(L"0", Eval(L"select('#', " + call + L")")) << common::ToUtf8(call);
    EXPECT_TRUE(DescManager::Instance().IsCached(L"a.dsc"));
    EXPECT_FALSE(std::filesystem::exists(DescPath("x.dsc")));
    EXPECT_FALSE(std::filesystem::exists(DescPath("y.dsc")));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DescLuaTest, SaveWithANameAndTheBinaryFlagWritesBinaryAndChangesTheCachedDesc) {
    WriteProbe(L"a.dsc", 1);
    const descs::DescPtr cached = DescManager::Instance().GetDesc(L"a.dsc");
    PushGlobal(cached, L"a.dsc", "a");
    // The function wrapper lets the script change the fields first and then pass on whatever Save
    // returns, so that the results can be counted inside one expression.
    EXPECT_EQ(L"0", Eval(L"select('#', (function() a.Health = 42 a.Name = 'Tiger' "
                         L"return a:Save('b.dsc', true) end)())"));

    const descs::DescPtr binary = descs::LoadDescBinary(L"b.dsc", DescsFolder());
    EXPECT_EQ(42, HealthOf(binary));
    EXPECT_EQ(L"Tiger", dynamic_cast<const ProbeDesc&>(*binary).name);
    // The cache entry is the same desc, changed in place; its own file is untouched.
    EXPECT_EQ(cached, DescManager::Instance().GetDesc(L"a.dsc"));
    // Save carries the table's values into the desc itself, so every holder of the cached desc
    // sees 42, although a.dsc still says 1.
    EXPECT_EQ(42, HealthOf(cached));
    EXPECT_EQ(1, HealthOf(descs::LoadDescXml(L"a.dsc", DescsFolder())));
}

TEST_F(DescLuaTest, SaveOfABinaryDescWithoutTheFlagWritesXml) {
    WriteProbe(L"a.dsc", 3, false);
    // Needed to load the binary a.dsc at all. Save does not follow this mode: with false or nil as
    // its flag it writes XML.
    DescManager::Instance().SetXmlMode(false);
    PushGlobal(DescManager::Instance().GetDesc(L"a.dsc"), L"a.dsc", "a");
    Run(L"a:Save('c.dsc', false) a:Save('d.dsc', nil)");
    EXPECT_EQ(3, HealthOf(descs::LoadDescXml(L"c.dsc", DescsFolder())));
    EXPECT_EQ(3, HealthOf(descs::LoadDescXml(L"d.dsc", DescsFolder())));
}

TEST_F(DescLuaTest, SaveWithoutANameUsesTheTablesFileNameAndACreatedDescHasNone) {
    WriteProbe(L"a.dsc", 1);
    PushGlobal(DescManager::Instance().GetDesc(L"a.dsc"), L"a.dsc", "a");
    // An empty name and a number both count as no name given, so the save goes to the DescFileName
    // in the table. The values 7 and 8 tell the two saves apart.
    Run(L"a.Health = 7 a:Save('')");
    EXPECT_EQ(7, HealthOf(descs::LoadDescXml(L"a.dsc", DescsFolder())));
    Run(L"a.Health = 8 a:Save(12)");
    EXPECT_EQ(8, HealthOf(descs::LoadDescXml(L"a.dsc", DescsFolder())));

    PushGlobal(DescManager::Instance().CreateDesc(L"Probe"), L"", "created");
    Run(L"created:Save() created:Save('')");
    // With no name in the call or in the table, Save writes nothing, so a.dsc is still the one
    // entry in the folder.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir_ / "Descs"),
                               std::filesystem::directory_iterator()));
    Run(L"created:Save('new.dsc')");
    EXPECT_EQ(100, HealthOf(descs::LoadDescXml(L"new.dsc", DescsFolder())));
}

TEST_F(DescLuaTest, AFailedSaveIsReportedUnderTheMethodsNameAndKeepsTheFile) {
    WriteProbe(L"a.dsc", 1);
    const std::string old = ReadFileBytes(DescPath("a.dsc"));
    // A plain file in the place of the folder makes the save to Units/tank.dsc fail on opening.
    WriteFileBytes(DescPath("Units"), "a file");
    PushGlobal(DescManager::Instance().GetDesc(L"a.dsc"), L"a.dsc", "a");
    Run(L"a:Save('Units/tank.dsc') after = true");
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ(0u, alerts[0].find(L"BasicDesc:Save: Error in Lua(")) << common::ToUtf8(alerts[0]);
    EXPECT_NE(std::wstring::npos, alerts[0].find(L"FileOpen error")) << common::ToUtf8(alerts[0]);
    // The statement after the failed Save has run, so the error was reported without ending the
    // script.
    EXPECT_EQ(L"true", Eval(L"after"));

    // The second failure comes from within the writing, after the file name was accepted, and must
    // leave the old a.dsc as it was. The static member is reset straight after the script.
    ProbeDesc::failAfterItems = 1;
    Run(L"a:Save()");
    ProbeDesc::failAfterItems = -1;
    ASSERT_EQ(2u, alerts.size());
    EXPECT_EQ(0u, alerts[1].find(L"BasicDesc:Save: Error in Lua(")) << common::ToUtf8(alerts[1]);
    EXPECT_EQ(old, ReadFileBytes(DescPath("a.dsc")));
    EXPECT_EQ("a file", ReadFileBytes(DescPath("Units")));
}

} // namespace
} // namespace descs_test
