/*
 * Checks the helpers for paths and for comparing text without regard to case, together with
 * OffsetIndices, which adds a base to 16-bit indices.
 */
#include "Common/BaseComponents/Common/StringHelpers.h"

#include <gtest/gtest.h>

#include "Common/BaseComponents/Geometry/OffsetIndices.h"

namespace {

TEST(PathHelpers, FileNameAndExtension) {
    // Both kinds of slash separate folders, also when mixed in one path.
    EXPECT_EQ(common::GetFileName(L"Media\\Descs/Tanks\\t34.dsc"), L"t34.dsc");
    EXPECT_EQ(common::GetFileName(L"t34.dsc"), L"t34.dsc");
    EXPECT_EQ(common::GetFileExtension(L"Models/TANK.XMDL"), L".XMDL");
    EXPECT_EQ(common::GetFileExtension(L"Models/tank"), L"");
    // The extension starts at the last dot of the whole path, so a dot in a folder's name counts
    // when the file has none.
    EXPECT_EQ(common::GetFileExtension(L"my.folder/file"), L".folder/file");
    EXPECT_EQ(common::RemoveFileExtension(L"a/b.c.dsc"), L"a/b.c");
    EXPECT_EQ(common::RemoveFileExtension(L"a/b"), L"a/b");
    EXPECT_TRUE(common::HasExtension(L"Models/TANK.XMDL", L".xmdl"));
    EXPECT_FALSE(common::HasExtension(L"Models/tank", L".xmdl"));
    EXPECT_FALSE(common::HasExtension(L"Models/tank.mdl", L".xmdl"));
}

TEST(PathHelpers, ReplaceCharAndWorkingDirectory) {
    std::wstring path = L"a\\b\\c";
    EXPECT_EQ(common::ReplaceChar(path, L'\\', L'/'), L"a/b/c");
    const std::wstring cwd = common::GetWorkingDirectory();
    ASSERT_FALSE(cwd.empty());
    EXPECT_EQ(cwd.front(), L'/');
    // Only the root directory itself may end in a slash.
    EXPECT_TRUE(cwd.size() == 1 || cwd.back() != L'/');
}

struct CompareCase {
    const wchar_t* first;
    const wchar_t* second;
    int expected;
};

TEST(CompareNoCase, Table) {
    // The answer is exactly -1, 0 or 1, not just a sign. A text that begins another one sorts
    // before it: "abc" before "abcd".
    const CompareCase cases[] = {
        {L"abc", L"abcd", -1}, {L"abcd", L"abc", 1}, {L"ABC", L"abc", 0},  {L"", L"", 0},
        {L"", L"a", -1},       {L"abd", L"ABC", 1},  {L"Abc", L"abd", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::CompareNoCase(c.first, c.second), c.expected)
            << c.first << " " << c.second;
    }
}

TEST(OffsetIndices, AddsTheBase) {
    const std::uint16_t input[] = {0, 1, 2, 65000};
    std::uint16_t output[4] = {};
    // The base is 100 and the count 4; the largest sum, 65000 + 100 = 65100, still fits into 16
    // bits.
    geometry::OffsetIndices(output, input, 100, 4);
    EXPECT_EQ(output[0], 100);
    EXPECT_EQ(output[2], 102);
    EXPECT_EQ(output[3], 65100);
}

} // namespace
