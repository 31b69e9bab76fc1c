#include "Common/GameComponents/Scripts/UtilityFunctions.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Support/TempDir.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

// Points the process log at a fresh file for one test.
class ProcessLog : public ::testing::Test {
protected:
    ProcessLog() {
        debug::LogFile& log = debug::LogFile::Instance();
        log.SetFlags(debug::LogFile::FileOutput);
        log.Open(path.wstring());
    }
    ~ProcessLog() override { debug::LogFile::Instance().close(); }

    std::string Content() { return ReadFileBytes(path); }

    TempDir dir;
    std::filesystem::path path = dir / "test.log";
};

TEST_F(ProcessLog, AlertWritesAStringAsALineOfItsOwn) {
    Lua lua;
    RegisterUtilityFunctions(lua);
    EXPECT_EQ(lua.GetTop(), 0);
    debug::LogFile::Instance().Stream() << L"pending";
    ASSERT_TRUE(lua.DoString(
        L"r1 = _ALERT('hello')  r2 = _ALERT(5)  r3 = _ALERT({})  r4 = select('#', _ALERT())\n"
        L"r5 = _ALERT('first', 'last')",
        L"t"));
    EXPECT_EQ(Content(), " pending\n hello\n first\n");

    lua.GetGlobal("r1");
    EXPECT_EQ(lua.ToString(-1), L"hello");
    lua.GetGlobal("r2");
    EXPECT_EQ(lua.ToNumber(-1), 5);
    lua.GetGlobal("r4");
    EXPECT_EQ(lua.ToInteger(-1), 0);
    lua.GetGlobal("r5");
    EXPECT_EQ(lua.ToString(-1), L"last");
}

TEST_F(ProcessLog, ReportsOfTheDispatcherAndScriptErrorsReachTheLog) {
    Lua lua;
    RegisterUtilityFunctions(lua);
    lua.RegisterGlobalFunction("Save", [](Lua&) -> int { throw std::runtime_error("disk full"); });
    EXPECT_TRUE(lua.DoString(L"Save()", L"t"));
    EXPECT_FALSE(lua.DoString(L"error('stopped', 0)", L"t"));
    EXPECT_EQ(Content(), " Save: Error in Lua(disk full)\n stopped\n");
}

} // namespace
