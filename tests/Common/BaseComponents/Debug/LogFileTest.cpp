/*
 * Checks how LogFile turns streamed wide text into lines of a UTF-8 file: which prefixes a line
 * gets, when it is written and what happens to an unfinished one. Text goes in through Stream()
 * and the tests read the file back as bytes. Most of them use a log object of their own; the last
 * one uses the process-wide instance, in a child process.
 */
#include "Common/BaseComponents/Debug/LogFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include <boost/format.hpp>

#include "Platform/Win32/Clock.h"
#include "Support/TempDir.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

class FixedClock : public platform::Clock {
public:
    std::int64_t PerformanceCounter() override { return 0; }
    std::int64_t PerformanceFrequency() override { return 1000000000; }
    // The fixed value makes the tick prefix predictable; date and time are matched only by their
    // digits.
    std::uint32_t TimeGetTime() override { return 4242; }
};

struct PrefixCase {
    std::uint32_t flags;
    const char* pattern; // the whole file, as a regular expression
};

class LogPrefixes : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(LogPrefixes, LineStartsWithTheSelectedPrefixesThenOneSpace) {
    FixedClock clock;
    platform::SetClock(&clock);
    TempDir dir;
    {
        // The block closes the log before the file is read, and the clock is reset while the local
        // object it points to still exists.
        debug::LogFile log;
        log.SetFlags(GetParam().flags);
        log.Open((dir / "a.log").wstring());
        log.Stream() << L"text " << 12 << L'\n';
    }
    platform::SetClock(nullptr);
    const std::string content = ReadFileBytes(dir / "a.log");
    EXPECT_TRUE(std::regex_match(content, std::regex(GetParam().pattern))) << content;
}

// Flags combine by bits: 0x1 adds the date, 0x2 the time, 0x4 the tick value and 0x100 writes to
// the file, so 0x107 has them all. The tick value is padded to ten columns, hence six spaces
// before 4242. Of the two spaces after it, one ends the prefix and one starts the text.
INSTANTIATE_TEST_SUITE_P(
    Flags, LogPrefixes,
    ::testing::Values(PrefixCase{0x100, " text 12\n"},
                      PrefixCase{0x101, R"(\d\d/\d\d/\d{4}  text 12\n)"},
                      PrefixCase{0x102, R"(\d\d:\d\d:\d\d  text 12\n)"},
                      PrefixCase{0x104, "      4242  text 12\n"},
                      PrefixCase{0x107, R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d       4242  text 12\n)"},
                      // File output off: lines are dropped.
                      PrefixCase{0x004, ""}));

// A log with the tool's flags (file output alone) writing "a.log" in a fresh folder.
class ToolLog : public ::testing::Test {
protected:
    std::unique_ptr<debug::LogFile> OpenLog() {
        auto log = std::make_unique<debug::LogFile>();
        log->SetFlags(0x100);
        log->Open((dir / "a.log").wstring());
        return log;
    }
    std::string Written() const { return ReadFileBytes(dir / "a.log"); }

    TempDir dir;
};

TEST_F(ToolLog, PendingTextWaitsForTheLineEnd) {
    auto log = OpenLog();
    log->Stream() << L"first";
    // Without a line end nothing has reached the file yet. The next write completes this line and
    // brings a second, and each gets its own leading space.
    EXPECT_EQ(Written(), "");
    log->Stream() << L" part\nsecond\n";
    EXPECT_EQ(Written(), " first part\n second\n");
}

TEST_F(ToolLog, FormattedMessageStandsOnALineOfItsOwn) {
    auto log = OpenLog();
    log->Stream() << L"pending";
    // The pending text is ended first. The following call finds the log at a line start and adds
    // no blank line.
    debug::WriteFormatLine(log->Stream(), boost::wformat(L"value %d of %s") % 3 % L"x");
    debug::WriteFormatLine(log->Stream(), boost::wformat(L"next"));
    EXPECT_EQ(Written(), " pending\n value 3 of x\n next\n");
}

TEST_F(ToolLog, EndLineReportsWhetherTheLogWasAtALineStart) {
    auto log = OpenLog();
    // At a line start the call writes nothing: the file later holds no empty line.
    EXPECT_TRUE(log->EndLine());
    log->Stream() << L"x";
    EXPECT_FALSE(log->EndLine());
    EXPECT_EQ(Written(), " x\n");
}

TEST_F(ToolLog, UnfinishedLineIsWrittenWithoutLineEndWhenTheLogCloses) {
    {
        auto log = OpenLog();
        log->Stream() << L"done\nunfinished";
    }
    EXPECT_EQ(Written(), " done\n unfinished");
}

TEST_F(ToolLog, FileIsUtf8) {
    {
        auto log = OpenLog();
        // The characters need two, three and four bytes in UTF-8; the last lies beyond the 16-bit
        // range.
        log->Stream() << L"caf\u00e9 \u20ac \U0001F600\n";
    }
    EXPECT_EQ(Written(), " caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n");
}

TEST(LogFile, ProcessLogWritesItsPendingLineAtExit) {
    TempDir dir;
    const std::wstring path = (dir / "exit.log").wstring();
    // The exit runs in a child process, so this process's own log stays untouched. "tail" has no
    // line end and is never flushed here, so only the shutdown work of std::exit can write it.
    EXPECT_EXIT(
        {
            debug::LogFile& log = debug::LogFile::Instance();
            log.SetFlags(0x100);
            log.Open(path);
            debug::LogLine(L"line");
            log.Stream() << L"tail";
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFileBytes(dir / "exit.log"), " line\n tail");
}

} // namespace
