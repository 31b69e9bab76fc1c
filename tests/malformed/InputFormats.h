#pragma once
// The readers of the program's input formats, as the malformed-input test and the fuzzers
// run them: one row per folder of tests/data/malformed/.
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace input_formats {

struct Format {
    const char* folder;    // below tests/data/malformed/
    const char* extension; // of the files the fuzzer writes
    // Reads the file as the program reads files of this format; throws that reader's error.
    void (*read)(const std::filesystem::path& file);
    // True for the errors by which this reader reports damage.
    bool (*isClearError)(const std::exception& error);
};

const std::vector<Format>& Formats();
// The row of the folder, or null.
const Format* FindFormat(const std::string& folder);

// How a run of a reader ended.
struct Outcome {
    enum Kind { Read, Refused, OtherError } kind = Read;
    std::string what; // the error's type and text
};

// Runs the reader on the file; the types the readers need are registered first, once.
Outcome Run(const Format& format, const std::filesystem::path& file);

} // namespace input_formats
