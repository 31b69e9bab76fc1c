/*
 * Checks what a crashing process leaves behind: its end signal, the dump file, the log line and
 * the message on stderr. The crashes happen in a child process, which opens the log, installs the
 * handler and then runs the test's body. The parent survives and afterwards reads the files from a
 * temporary folder both processes use. A separate set of cases crashes nothing and only compares
 * the dump path and tag formed at installation.
 */
#include "Common/BaseComponents/Debug/CrashHandler.h"

#include <gtest/gtest.h>

#include <ostream>

#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "Common/BaseComponents/Common/ProgramConstants.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Support/ChildProcess.h"
#include "Support/TempDir.h"

namespace {

using testing_support::ChildResult;
using testing_support::ReadFileBytes;
using testing_support::RunInChild;
using testing_support::TempDir;

// Volatile keeps the compiler from seeing a constant bad address and reshaping the write. The dump
// must report this value, as 0x0000000000000008.
volatile std::uintptr_t badAddress = 8;

// A real invalid access; the sanitizers must not catch it before the crash handler does.
__attribute__((noinline, no_sanitize("address", "undefined"))) void AccessViolation() {
    *reinterpret_cast<volatile int*>(badAddress) = 1;
}

// With file output as the only flag, lines carry no date, time or tick prefix, so the tests can
// compare the whole log text exactly.
void OpenLog(const TempDir& dir) {
    debug::LogFile::Instance().SetFlags(debug::LogFile::FileOutput);
    debug::LogFile::Instance().Open((dir / "crash.log").wstring());
}

class CrashHandlerTest : public ::testing::Test {
protected:
    // Runs body in a child that has the log open and the handler installed with the name
    // and tag given.
    ChildResult RunCrashing(const std::wstring& dumpName, const wchar_t* tag,
                            const std::function<void()>& body) {
        // The final 0 is reached only when the body returns, so an exit code of 0 tells a handled
        // call apart from a death by signal.
        return RunInChild(
            [&] {
                OpenLog(dir_);
                debug::InstallCrashHandler(dumpName.c_str(), tag);
                body();
                return 0;
            },
            dir_ / "stderr.txt");
    }

    std::string Log() const { return ReadFileBytes(dir_ / "crash.log"); }
    std::string Error() const { return ReadFileBytes(dir_ / "stderr.txt"); }
    std::string DumpedMessage(const std::string& path) const {
        return "Unknown error: Error dumped.\nPlease, send file \"" + path + "\" to " +
               common::ToUtf8(common::SupportAddress) + "\n";
    }

    TempDir dir_;
};

TEST_F(CrashHandlerTest, AccessViolationWritesTheDumpLogsAndTellsWhereItIs) {
    const std::string dump = (dir_ / "HV3Console.dmp").string();
    const ChildResult result = RunCrashing(common::FromUtf8(dump), nullptr, AccessViolation);

    // Writing the dump must not swallow the crash: whoever started the process still sees SIGSEGV.
    EXPECT_EQ(SIGSEGV, result.Signal()) << "the process still ends by its crash";
    const std::string content = ReadFileBytes(dump);
    // A find result of 0 means the content begins with this text, not merely that it contains it.
    EXPECT_EQ(0u, content.find("HV3 crash dump 1\nsignal: 11 SIGSEGV\n")) << content;
    EXPECT_NE(std::string::npos, content.find("address: 0x0000000000000008\n")) << content;
    const std::size_t trace = content.find("backtrace:\n");
    ASSERT_NE(std::string::npos, trace) << content;
    // The heading "backtrace:\n" is 11 characters long, so this asks for at least two more
    // characters after it.
    EXPECT_GT(content.size(), trace + 12) << "the backtrace has frames";
    EXPECT_EQ(std::string::npos, content.find("comment:")) << "no tag, no comment";
    // The whole log is compared, so a second report of the same crash would fail too.
    EXPECT_EQ(" Unhandled exception (\"" + dump + "\" dumped)\n", Log());
    EXPECT_EQ(DumpedMessage(dump), Error());
}

// After an overflow the ordinary stack has no room left for a handler call. The dump can only
// appear if the handler runs on a separate stack.
TEST_F(CrashHandlerTest, StackOverflowIsCaughtOnTheHandlersOwnStack) {
    const std::string dump = (dir_ / "overflow.dmp").string();
    const ChildResult result = RunCrashing(common::FromUtf8(dump), nullptr, [] {
        struct Recurse {
            __attribute__((noinline)) static int Down(volatile int depth) {
                // The volatile array makes each level take at least 4096 bytes, and reading it
                // after the inner call prevents that call from becoming a jump that reuses the
                // frame. An 8 MiB stack would be used up within 2048 levels.
                volatile char frame[4096];
                frame[0] = static_cast<char>(depth);
                if (depth < 0) return 0; // never: keeps the recursion unbounded but not endless
                return Down(depth + 1) + frame[0];
            }
        };
        Recurse::Down(0);
    });
    EXPECT_EQ(SIGSEGV, result.Signal());
    EXPECT_EQ(0u, ReadFileBytes(dump).find("HV3 crash dump 1\nsignal: 11 SIGSEGV\n"));
    EXPECT_EQ(" Unhandled exception (\"" + dump + "\" dumped)\n", Log());
}

TEST_F(CrashHandlerTest, UncaughtExceptionIsDumpedOnceWithItsText) {
    const std::string dump = (dir_ / "HV3Console.dmp").string();
    const ChildResult result = RunCrashing(common::FromUtf8(dump), nullptr, [] {
        // Calling terminate inside the catch block keeps the exception current, so its text can
        // still be fetched. The line break in the text becomes a space in the dump, which keeps
        // the entry on one line.
        try {
            throw std::runtime_error("no handler\nfor this");
        } catch (...) { std::terminate(); }
    });

    EXPECT_EQ(SIGABRT, result.Signal());
    const std::string content = ReadFileBytes(dump);
    EXPECT_EQ(0u, content.find("HV3 crash dump 1\nsignal: 6 SIGABRT\n")) << content;
    EXPECT_NE(std::string::npos, content.find("\nuncaught exception: no handler for this\n"))
        << content;
    // The abort that ends the process is not a second crash.
    EXPECT_EQ(" Unhandled exception (\"" + dump + "\" dumped)\n", Log());
    EXPECT_EQ(DumpedMessage(dump), Error());
}

struct UnwritableCase {
    const char* name;
    const char* blocker; // a regular file made before the crash, relative to the folder
    const char* dump;    // the dump name, relative to the folder
};

// Test names in listings show the case, not its bytes.
void PrintTo(const UnwritableCase& c, std::ostream* out) {
    *out << c.name;
}

class CrashWithoutDump : public CrashHandlerTest,
                         public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(CrashWithoutDump, ReportsThatNoDumpExistsInsteadOfNamingOne) {
    // With "plain" written as a regular file, "plain/HV3Console.dmp" has no folder to go into. An
    // empty blocker writes nothing, and the folder "missing" simply does not exist.
    if (*GetParam().blocker != '\0')
        testing_support::WriteFileBytes(dir_ / GetParam().blocker, "x");
    const std::filesystem::path dump = dir_ / GetParam().dump;
    const ChildResult result = RunCrashing(dump.wstring(), nullptr, AccessViolation);

    EXPECT_EQ(SIGSEGV, result.Signal());
    // This also fails if the handler creates the missing folder and writes the dump there, which
    // would contradict the message expected below.
    EXPECT_FALSE(std::filesystem::is_directory(dump.parent_path()) &&
                 std::filesystem::exists(dump));
    EXPECT_EQ(" Unhandled exception (without dump)\n", Log());
    EXPECT_EQ("Unknown error: Dump can not be created.\n", Error());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CrashWithoutDump,
    ::testing::Values(UnwritableCase{"FolderMissing", "", "missing/HV3Console.dmp"},
                      UnwritableCase{"FolderIsAFile", "plain", "plain/HV3Console.dmp"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return info.param.name; });

// The filter is called directly with a record filled in by hand. No signal is raised, so the child
// can go on to the second call and exit normally. Both calls answer 1, but the log line and the
// message appear once.
TEST_F(CrashHandlerTest, SecondCrashAfterTheFirstReturnsAtOnce) {
    const std::string dump = (dir_ / "HV3Console.dmp").string();
    const ChildResult result = RunCrashing(common::FromUtf8(dump), nullptr, [] {
        platform::CrashRecord record;
        record.signal = SIGSEGV;
        EXPECT_EQ(1, debug::CrashFilter(record));
        EXPECT_EQ(1, debug::CrashFilter(record));
    });

    EXPECT_EQ(0, result.ExitCode());
    EXPECT_EQ(" Unhandled exception (\"" + dump + "\" dumped)\n", Log());
    EXPECT_EQ(DumpedMessage(dump), Error());
}

// Hook and message both write to stderr, so the order of the text in that file is the order in
// which they ran.
TEST_F(CrashHandlerTest, ReleaseHookRunsBeforeTheMessage) {
    const std::string dump = (dir_ / "HV3Console.dmp").string();
    const ChildResult result = RunCrashing(common::FromUtf8(dump), nullptr, [] {
        debug::SetCrashReleaseHook([] { std::fputs("released\n", stderr); });
        AccessViolation();
    });

    EXPECT_EQ(SIGSEGV, result.Signal());
    EXPECT_EQ("released\n" + DumpedMessage(dump), Error());
}

// The dump's path and comment as installation forms them; read in a child so that this
// process keeps its own signal handling.
struct PathCase {
    const char* name;
    // Empty stands for no name: the test then passes a null pointer to the installation.
    std::wstring dumpName;
    const wchar_t* tag;
    std::wstring expectedPath;
    std::wstring expectedTag;
};

// Test names in listings show the case, not its bytes.
void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

class CrashDumpPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(CrashDumpPath, IsFormedFromTheNameAndTheTag) {
    TempDir dir;
    const PathCase& c = GetParam();
    const ChildResult result = RunInChild(
        [&] {
            debug::InstallCrashHandler(c.dumpName.empty() ? nullptr : c.dumpName.c_str(), c.tag);
            const bool same = debug::GetCrashDumpPath() == c.expectedPath &&
                              debug::GetCrashNameTag() == c.expectedTag;
            // Only the exit code returns to the parent, so the child prints the path and tag it
            // got; the parent adds that text to the failure message.
            if (!same) {
                std::fprintf(stderr, "%s | %s\n", common::ToUtf8(debug::GetCrashDumpPath()).c_str(),
                             common::ToUtf8(debug::GetCrashNameTag()).c_str());
            }
            return same ? 0 : 1;
        },
        dir / "stderr.txt");
    EXPECT_EQ(0, result.ExitCode()) << ReadFileBytes(dir / "stderr.txt");
}

// 40 characters, longer than the 31 kept for the comment. The LongTag case stores only a pointer
// into this string, so it must live as long as the cases do, as a namespace constant does.
const std::wstring Tag40 = L"abcdefghijklmnopqrstuvwxyz0123456789ABCD";
const std::wstring LongName = std::wstring(300, L'n');

// The limits show in the numbers. In TagShortenedToFit the name has 2 + 253 = 255 characters,
// which leaves 4 of the 259: three for "run" and one for the underscore. The tag kept for the
// comment is not shortened with it and stays "run7". In NoRoomForTheTag the cut name already fills
// all 259, so nothing is inserted.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrashDumpPath,
    ::testing::Values(
        PathCase{"NoNameKeepsTheDefault", L"", nullptr, L"crash.dmp", L""},
        PathCase{"NameWithoutTag", L"HV3Console.dmp", nullptr, L"HV3Console.dmp", L""},
        PathCase{"BackslashesBecomeSlashes", L"dumps\\sub\\HV3Console.dmp", nullptr,
                 L"dumps/sub/HV3Console.dmp", L""},
        PathCase{"TagGoesBeforeTheFilePart", L"dumps/x.dmp", L"run7", L"dumps/run7_x.dmp", L"run7"},
        PathCase{"TagWithoutFolder", L"x.dmp", L"run7", L"run7_x.dmp", L"run7"},
        // The path takes the whole tag, the comment its first 31 characters.
        PathCase{"LongTag", L"dumps/x.dmp", Tag40.c_str(), L"dumps/" + Tag40 + L"_x.dmp",
                 Tag40.substr(0, 31)},
        PathCase{"EmptyTagAddsNothing", L"dumps/x.dmp", L"", L"dumps/x.dmp", L""},
        PathCase{"NameIsCutTo259", LongName, nullptr, LongName.substr(0, 259), L""},
        PathCase{"TagShortenedToFit", L"d/" + std::wstring(253, L'n'), L"run7",
                 L"d/run_" + std::wstring(253, L'n'), L"run7"},
        // No room left for a tag: the path stays the name.
        PathCase{"NoRoomForTheTag", LongName, L"run7", LongName.substr(0, 259), L"run7"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

} // namespace
