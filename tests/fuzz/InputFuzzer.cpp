// A libFuzzer target for one input format (HV3_FUZZ_FORMAT, a folder of
// tests/data/malformed/): each input goes through the format's reader as a file; anything but
// a read or the reader's clear error is a find, as are the sanitizers' reports.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Support/TempDir.h"
#include "malformed/InputFormats.h"

namespace {

const input_formats::Format& TheFormat() {
    static const input_formats::Format* format = [] {
        const input_formats::Format* found = input_formats::FindFormat(HV3_FUZZ_FORMAT);
        if (found == nullptr) {
            std::fprintf(stderr, "no reader for the format %s\n", HV3_FUZZ_FORMAT);
            std::abort();
        }
        return found;
    }();
    return *format;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const testing_support::TempDir scratch;
    // "input" starts no archive fixture's name: archives are read by every fixture's reader.
    static const std::filesystem::path file =
        scratch / (std::string("input") + TheFormat().extension);
    testing_support::WriteFileBytes(file, std::string(reinterpret_cast<const char*>(data), size));
    const input_formats::Outcome outcome = input_formats::Run(TheFormat(), file);
    if (outcome.kind == input_formats::Outcome::OtherError) {
        std::fprintf(stderr, "%s: not the reader's clear error: %s\n", HV3_FUZZ_FORMAT,
                     outcome.what.c_str());
        std::abort();
    }
    return 0;
}
