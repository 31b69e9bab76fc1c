#pragma once
// The process log sent to a file of its own while a test runs.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogFile.h"

namespace map_test {

// Lines() gives what was written so far, each without its leading space.
class LogCapture {
public:
    LogCapture()
        : path_((std::filesystem::temp_directory_path() /
                 ("hv3-log-" + std::to_string(::getpid()) + ".log"))
                    .string()) {
        debug::LogFile& log = debug::LogFile::Instance();
        log.SetFlags(debug::LogFile::FileOutput);
        log.Open(common::FromAnsi(path_));
    }
    ~LogCapture() {
        debug::LogFile::Instance().close();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const {
        debug::LogFile::Instance().flush();
        std::ifstream in(path_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(!line.empty() && line[0] == ' ' ? line.substr(1) : line);
        return lines;
    }

private:
    std::string path_;
};

} // namespace map_test
