/*
 * Checks which path spellings count as lying in the game's folders and which merely as staying
 * below the folder they are joined to. One table holds both answers for each path, and a loop
 * compares them with IsGameFolderPath and with the two checks that throw common::failure. A last
 * test reads the text of such a failure.
 */
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/BaseComponents/Common/Exception.h"

namespace {

// The first answer is the stricter one: "FS/tmp/x.lua" does not climb out, yet it is no game
// folder path.
struct GameFolderCase {
    std::wstring path;
    bool gameFolder;     // IsGameFolderPath
    bool belowItsFolder; // CheckNameBelowFolder passes
};

// The row with the NUL passes its length, 13 + 1 + 2 = 16, because a plain literal would end at
// the NUL.
const GameFolderCase kGameFolderCases[] = {
    {L"Scripts/ai.lua", true, true},
    {L"Missions/Single/M1/extra.lua", true, true},
    {L"Scripts\\sub\\mod.lua", true, true},
    {L"Data.pack/Scripts/x.lua", true, true},
    {L"", true, true},
    // Mounts of the machine rather than of the game.
    {L"FS//etc/passwd", false, true},
    {L"FS/tmp/x.lua", false, true},
    {L"./secret.lua", false, true},
    {L".\\secret.lua", false, true},
    // Climbing out, absolute, drives, and a NUL that would cut the path short.
    {L"Scripts/../outside.lua", false, false},
    {L"Scripts\\..\\outside.lua", false, false},
    {L"/etc/passwd", false, false},
    {L"\\etc\\passwd", false, false},
    {L"C:/x.lua", false, false},
    {L"Scripts/x.lua:stream", false, false},
    {std::wstring(L"Scripts/x.lua\0/y", 16), false, true},
    // Only the whole first component names a mount: these are game folders.
    {L"FSx/a.lua", true, true},
    {L"Media/./a.lua", true, true},
};

TEST(NameBelowFolder, GameFolderPathsTable) {
    for (const GameFolderCase& c : kGameFolderCases) {
        const std::string shown(c.path.begin(), c.path.end());
        EXPECT_EQ(poly::IsGameFolderPath(c.path), c.gameFolder) << shown;
        if (c.gameFolder) {
            EXPECT_NO_THROW(poly::CheckGameFolderPath(c.path)) << shown;
        } else {
            EXPECT_THROW(poly::CheckGameFolderPath(c.path), common::failure) << shown;
        }
        if (c.belowItsFolder) {
            EXPECT_NO_THROW(poly::CheckNameBelowFolder(c.path)) << shown;
        } else {
            EXPECT_THROW(poly::CheckNameBelowFolder(c.path), common::failure) << shown;
        }
    }
}

TEST(NameBelowFolder, TheRefusalNamesThePath) {
    try {
        poly::CheckGameFolderPath(L"FS//etc/passwd");
        FAIL() << "accepted";
    } catch (const common::failure& error) {
        // The path must appear as it was given, with its double slash.
        EXPECT_NE(error.GetText().find(L"\"FS//etc/passwd\""), std::wstring::npos);
    }
}

} // namespace
