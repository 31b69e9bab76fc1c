/*
 * Checks how a path string splits into components, how those join back into text, and how dropping
 * the front one leaves the source path as it was. Slash and backslash both separate, a run of them
 * counts as one and outer ones vanish, while dots, letter case, spaces and drive letters come
 * through as plain text.
 */
#include "Common/BaseComponents/FileSystem/PolyPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the components into a vector, so that a mismatch is compared and printed as a whole list.
std::vector<std::wstring> Components(const poly::PolyPath& path) {
    return std::vector<std::wstring>(path.begin(), path.end());
}

TEST(PolyPathTest, ParsesSeparatorsDotsAndCase) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> components;
    };
    const Case cases[] = {
        {L"", {}},
        {L"/", {}},
        {L"\\", {}},
        {L"//\\//", {}},
        {L"a", {L"a"}},
        {L"/a//b/", {L"a", L"b"}},
        {L"Descs/sub\\x.dsc", {L"Descs", L"sub", L"x.dsc"}},
        {L"/Descs//sub/x.dsc", {L"Descs", L"sub", L"x.dsc"}},
        {L"\\\\server\\share\\f", {L"server", L"share", L"f"}},
        {L"./a/../b", {L".", L"a", L"..", L"b"}},
        {L"Models/../Descs/X.DSC", {L"Models", L"..", L"Descs", L"X.DSC"}},
        {L"C:/dir/file.txt", {L"C:", L"dir", L"file.txt"}},
        {L". /a b/", {L". ", L"a b"}},
    };
    for (const Case& c : cases) {
        const poly::PolyPath path(c.text);
        EXPECT_EQ(Components(path), c.components) << c.text;
        EXPECT_EQ(path.Size(), c.components.size()) << c.text;
        EXPECT_EQ(path.Empty(), c.components.empty()) << c.text;
    }
}

TEST(PolyPathTest, JoinsWithoutOuterSeparators) {
    EXPECT_EQ(poly::PolyPath(L"/Descs//sub\\x.dsc/").Join(), L"Descs/sub/x.dsc");
    EXPECT_EQ(poly::PolyPath(L"a/b").Join(L"\\"), L"a\\b");
    EXPECT_EQ(poly::PolyPath(L"//").Join(), L"");
    // A null pointer counts as empty text; the cast gives it the type of a wide string.
    EXPECT_EQ(poly::PolyPath(static_cast<const wchar_t*>(nullptr)).Join(), L"");
}

TEST(PolyPathTest, TailsShareTheParsedComponents) {
    const poly::PolyPath path(L"a/b/c");
    const poly::PolyPath tail = path.Tail();
    EXPECT_EQ(tail.Join(), L"b/c");
    EXPECT_EQ(tail.Front(), L"b");
    EXPECT_EQ(tail.Back(), L"c");
    EXPECT_EQ(tail.Tail().Tail().Join(), L"");
    EXPECT_TRUE(tail.Tail().Tail().Empty());
    // Three tails use up a/b/c; the fourth is taken of an empty path and is empty too.
    EXPECT_TRUE(tail.Tail().Tail().Tail().Empty());
    // The original is unchanged by taking tails.
    EXPECT_EQ(path.Join(), L"a/b/c");
    EXPECT_EQ(path.Front(), L"a");
}

} // namespace
