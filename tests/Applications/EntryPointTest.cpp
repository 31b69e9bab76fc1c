#include "Applications/EntryPoint.h"

#include <gtest/gtest.h>

#include <ostream>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "Applications/ConsoleApplication.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelManager.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Support/ChildProcess.h"
#include "Support/TempDir.h"
#include "Support/WorkingDirectory.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::RunInChild;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

void MakeMediaTree(const TempDir& dir) {
    std::filesystem::create_directories(dir / "Media/Descs/Detonations");
    std::filesystem::create_directories(dir / "Media/Descs/Effects");
}

// Probes run from the exit list; they report into a file of their own, as the log is the
// thing under test.
std::FILE* report = nullptr;

template <class T>
bool IsDead(T& (*instance)()) {
    try {
        instance();
        return false;
    } catch (const std::logic_error&) { return true; }
}

// Whether start-up came as far as the particle-system manager (asking for it would make it).
bool partSysMade = false;

// Registered after the log was created and before the application: runs once every
// singleton made later is gone and while the log still lives.
void ProbeAfterSingletons() {
    std::fprintf(report, "mission %d\n", IsDead(&Mission::Instance));
    if (partSysMade) std::fprintf(report, "partsys %d\n", IsDead(&PartSysManager::Instance));
    std::fprintf(report, "timer %d\n", IsDead(&GameTimer::Instance));
    std::fprintf(report, "objects %d\n", IsDead(&managers::ObjectManager::Instance));
    std::fprintf(report, "map %d\n", IsDead(&map::GameMap::Instance));
    std::fprintf(report, "models %d\n", IsDead(&ModelManager::Instance));
    std::fprintf(report, "descs %d\n", IsDead(&DescManager::Instance));
    std::fprintf(report, "renderer %d\n", GetRenderer() == nullptr);
    std::fprintf(report, "log %d\n", IsDead(&debug::LogFile::Instance));
}

// Registered before the log was created: runs after it.
void ProbeAfterLog() {
    std::fprintf(report, "log %d\n", IsDead(&debug::LogFile::Instance));
    std::fclose(report);
}

int CallEntry(std::vector<std::wstring> arguments) {
    std::vector<wchar_t*> argv;
    for (std::wstring& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    wchar_t* environment[] = {nullptr};
    return wmain(static_cast<int>(arguments.size()), argv.data(), environment);
}

struct LifetimeCase {
    const char* name;
    bool breakStartUp;
    int expectedExit;
    const char* expectedProbes;
};

// Test names in listings show the case, not its bytes.
void PrintTo(const LifetimeCase& c, std::ostream* out) {
    *out << c.name;
}

// The test needs a process in which no singleton exists yet: its child is a fresh run of this
// program that runs only this test, with the variable below naming the working directory.
constexpr const char* ChildDirectoryVariable = "HV3_LIFETIME_TEST_DIR";

class ProcessLifetime : public ::testing::TestWithParam<LifetimeCase> {
protected:
    void RunAsChild(const char* folder) {
        std::filesystem::current_path(folder);
        partSysMade = !GetParam().breakStartUp;
        report = std::fopen("probes.txt", "w");
        std::atexit(&ProbeAfterLog);
        debug::LogFile::Instance();
        std::atexit(&ProbeAfterSingletons);
        // Leaves through the exit list, as the process does when the entry returns.
        std::exit(CallEntry({L"HV3Console", L"./t.lua"}));
    }
};

TEST_P(ProcessLifetime, SingletonsGoAfterTheApplicationAndTheLogGoesLast) {
    if (const char* folder = std::getenv(ChildDirectoryVariable)) RunAsChild(folder);

    TempDir dir;
    MakeMediaTree(dir);
    if (GetParam().breakStartUp) std::filesystem::remove(dir / "Media/Descs/Effects");
    WriteFileBytes(dir / "t.lua", "_ALERT('ran')\n");
    const std::string filter =
        std::string("--gtest_filter=") +
        ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const testing_support::ChildResult result = RunInChild(
        [&] {
            setenv(ChildDirectoryVariable, dir.Path().c_str(), 1);
            // The child runs this one test whichever share of the program the parent runs.
            unsetenv("GTEST_TOTAL_SHARDS");
            unsetenv("GTEST_SHARD_INDEX");
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            execl("/proc/self/exe", "ApplicationsTests", filter.c_str(),
                  static_cast<char*>(nullptr));
            return 127;
        },
        dir / "stderr.txt");

    EXPECT_EQ(GetParam().expectedExit, result.ExitCode()) << ReadFileBytes(dir / "stderr.txt");
    EXPECT_EQ(GetParam().expectedProbes, ReadFileBytes(dir / "probes.txt"));
    const std::string log = ReadFileBytes(dir / "HV3Console.log");
    if (GetParam().breakStartUp) {
        // The unfinished line was written out when the log closed, last of all.
        EXPECT_EQ(0u, log.rfind(" Exception: ", 0)) << log;
        EXPECT_EQ('!', log.back()) << log;
    } else {
        EXPECT_EQ(" ran\n", log);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessLifetime,
    ::testing::Values(
        LifetimeCase{"NormalRun", false, 0,
                     "mission 1\npartsys 1\ntimer 1\nobjects 1\nmap 1\nmodels 1\ndescs 1\n"
                     "renderer 1\nlog 0\nlog 1\n"},
        // Start-up stopped before the particle-system manager was made; the renderer that
        // Finish did not delete is gone all the same.
        LifetimeCase{"FailedStartUp", true, 1,
                     "mission 1\ntimer 1\nobjects 1\nmap 1\nmodels 1\ndescs 1\nrenderer 1\n"
                     "log 0\nlog 1\n"}),
    [](const ::testing::TestParamInfo<LifetimeCase>& info) { return info.param.name; });

class ConsoleApplicationTest : public ::testing::Test {
protected:
    ConsoleApplicationTest() { MakeMediaTree(dir_); }
    ~ConsoleApplicationTest() override { DeleteRenderer(); }

    TempDir dir_;
    testing_support::ScopedWorkingDirectory cwd_{dir_.Path()};
};

TEST_F(ConsoleApplicationTest, InitPreparesEverythingAndFinishPutsItBack) {
    ConsoleApplication application({L"HV3Console"});
    EXPECT_EQ(nullptr, application.GetRenderer());
    EXPECT_TRUE(application.GetLua().IsOpen()) << "opened at construction";

    application.Init();
    EXPECT_EQ(std::filesystem::current_path().wstring(), application.GetBaseFolder());
    ASSERT_NE(nullptr, application.GetRenderer());
    EXPECT_EQ(GetRenderer(), application.GetRenderer());
    EXPECT_FALSE(Mission::Instance().GetErrorMessageBox()) << "errors go to the log";
    EXPECT_EQ(&Mission::Instance().GetReinstancer(), GetRenderer()->GetRestoreHandler());

    application.Run();
    EXPECT_EQ(0, application.Finish());
    EXPECT_EQ(nullptr, application.GetRenderer());
    EXPECT_EQ(nullptr, GetRenderer());
    EXPECT_FALSE(application.GetLua().IsOpen());
}

} // namespace
