// Every file below tests/data/malformed/<format>/ through the reader of its format: refused
// with that reader's clear error (or read, where its name says so), never another error or a
// crash; the sanitizer build watches for bad reads and leaks. See tests/data/malformed/README.md.
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "InputFormats.h"

namespace {

namespace fs = std::filesystem;
using input_formats::Outcome;

const fs::path kMalformed = fs::path(HV3_TEST_DATA_DIR) / "malformed";

bool StartsWith(const fs::path& file, const char* prefix) {
    return file.filename().string().rfind(prefix, 0) == 0;
}

TEST(MalformedInput, EveryFileIsRefusedWithItsReadersClearError) {
    std::set<std::string> folders;
    for (const auto& folder : fs::directory_iterator(kMalformed)) {
        if (!folder.is_directory()) continue;
        const std::string name = folder.path().filename().string();
        folders.insert(name);
        const input_formats::Format* format = input_formats::FindFormat(name);
        if (format == nullptr) {
            ADD_FAILURE() << "no reader for the folder " << name;
            continue;
        }
        for (const auto& file : fs::directory_iterator(folder.path())) {
            if (!file.is_regular_file()) continue;
            SCOPED_TRACE(name + "/" + file.path().filename().string());
            const Outcome outcome = input_formats::Run(*format, file.path());
            if (StartsWith(file.path(), "read-")) {
                // Damage the reader is meant to get past, keeping what it can.
                EXPECT_EQ(Outcome::Read, outcome.kind) << outcome.what;
            } else if (StartsWith(file.path(), "crash-")) {
                // Found by a fuzzer: sound once mended, which for some input is to read it.
                EXPECT_NE(Outcome::OtherError, outcome.kind) << outcome.what;
            } else {
                EXPECT_EQ(Outcome::Refused, outcome.kind)
                    << (outcome.kind == Outcome::Read ? "read without error" : outcome.what);
            }
        }
    }
    for (const auto& format : input_formats::Formats()) {
        EXPECT_EQ(1u, folders.count(format.folder)) << "no inputs for " << format.folder;
    }
}

} // namespace
