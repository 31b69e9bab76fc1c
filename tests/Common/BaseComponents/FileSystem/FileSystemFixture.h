#pragma once

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace poly_test {

inline std::wstring Wide(const std::filesystem::path& path) {
    return common::FromUtf8(path.string());
}

// A fresh folder that is also the working directory while the test runs.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    const std::filesystem::path& Dir() const { return dir_.Path(); }
    // The folder as a disk context root: absolute, ending in '/'.
    std::wstring Root() const { return Wide(dir_.Path()) + L"/"; }
    void Write(const std::string& relative, const std::string& bytes) const {
        testing_support::WriteFileBytes(dir_ / relative, bytes);
    }
    std::string Read(const std::string& relative) const {
        return testing_support::ReadFileBytes(dir_ / relative);
    }
    bool Exists(const std::string& relative) const {
        return std::filesystem::exists(dir_ / relative);
    }

private:
    testing_support::TempDir dir_;
    std::filesystem::path previous_;
};

} // namespace poly_test
