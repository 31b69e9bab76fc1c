#pragma once
// The process log sent to a file of its own while a test runs.
#include <fstream>
#include <string>
#include <vector>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Support/TempDir.h"

namespace testing_support {

// Lines() gives what was written so far, each without the leading space the log puts before
// a line; Text() gives the file as written.
class LogCapture {
public:
    LogCapture() {
        debug::LogFile& log = debug::LogFile::Instance();
        log.SetFlags(debug::LogFile::FileOutput);
        log.Open(Path().wstring());
    }
    ~LogCapture() { debug::LogFile::Instance().close(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const {
        debug::LogFile::Instance().flush();
        std::ifstream in(Path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(!line.empty() && line[0] == ' ' ? line.substr(1) : line);
        return lines;
    }
    std::string Text() const {
        debug::LogFile::Instance().flush();
        return ReadFileBytes(Path());
    }

private:
    std::filesystem::path Path() const { return dir_ / "test.log"; }

    TempDir dir_;
};

} // namespace testing_support
