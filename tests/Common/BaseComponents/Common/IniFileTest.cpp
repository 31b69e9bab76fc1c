/*
 * Checks reading and writing of ini files through IniFile, which is given a path and, for most
 * calls, a section. The fixture writes a small file afresh for each test, and the tests then list,
 * read, cut or change its values. Names of sections and keys match without regard to case. Missing
 * files and keys give empty lists or the caller's default, while a failed write throws.
 */
#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/IniFile.h"
#include "Support/TempDir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileBytes;

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The text covers the odd forms: sections without lines at the start and the end, equals
        // signs with and without spaces around them, and a line that has no equals sign.
        WriteFileBytes(path_, "[Sounds]\r\n"
                              "[Options]\r\n"
                              "Verbose = 1\r\n"
                              "Quiet=0\r\n"
                              "Wordy=true\r\n"
                              "Models = Media/Models/\r\n"
                              "JustAName\r\n"
                              "[Mounts]\r\n");
    }
    // The order of these members counts: path_ is built from dir_ and file_ from path_, and
    // members are initialised in the order of their declaration.
    TempDir dir_;
    std::filesystem::path path_ = dir_ / "Common.ini";
    std::wstring file_ = path_.wstring();
};

TEST_F(IniFileTest, ListsSectionsLinesAndKeys) {
    // The stale entry shows that the list is replaced, not added to.
    std::vector<std::wstring> items{L"stale"};
    common::IniFile(file_).GetSectionNames(items);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"Sounds", L"Options", L"Mounts"}));

    common::IniFile options(file_, L"options");
    options.GetSectionLines(items);
    // Spaces around the equals sign are dropped, so "Verbose = 1" comes back as "Verbose=1", and a
    // line without the sign comes back whole.
    EXPECT_EQ(items, (std::vector<std::wstring>{L"Verbose=1", L"Quiet=0", L"Wordy=true",
                                                L"Models=Media/Models/", L"JustAName"}));
    options.GetKeyNames(items);
    EXPECT_EQ(items,
              (std::vector<std::wstring>{L"Verbose", L"Quiet", L"Wordy", L"Models", L"JustAName"}));

    common::IniFile(file_, L"Mounts").GetSectionLines(items);
    EXPECT_TRUE(items.empty());
    common::IniFile((dir_ / "missing.ini").wstring(), L"Mounts").GetSectionLines(items);
    EXPECT_TRUE(items.empty());
}

TEST_F(IniFileTest, ReadsStringsAndBoolsByTheirRule) {
    common::IniFile options(file_, L"OPTIONS");
    EXPECT_EQ(options.GetString(L"models", L"x"), L"Media/Models/");
    EXPECT_EQ(options.GetString(L"absent", L"x"), L"x");

    // Each expected result below is the opposite of what value held before, so a call that left it
    // untouched would be noticed.
    bool value = false;
    options.GetBool(L"Verbose", value, false);
    EXPECT_TRUE(value);
    options.GetBool(L"Quiet", value, true);
    EXPECT_FALSE(value);
    options.GetBool(L"absent", value, true);
    EXPECT_TRUE(value);
    options.GetBool(L"absent", value, false);
    EXPECT_FALSE(value);
    // lexical_cast to bool takes 0 and 1 but no words, so "true" throws and does not fall back to
    // the default.
    EXPECT_THROW(options.GetBool(L"Wordy", value, false), boost::bad_lexical_cast);
}

// A read takes at most BufferSize - 1 characters, as the profile functions' buffer held.
TEST_F(IniFileTest, LongValuesAreCutAtTheReadLimit) {
    constexpr std::size_t limit = common::IniFile::BufferSize - 1;
    const std::string text(limit + 10, 'v');
    WriteFileBytes(path_, "[Long]\r\nKey=" + text + "\r\nExact=" + text.substr(0, limit) + "\r\n");
    common::IniFile section(file_, L"Long");
    EXPECT_EQ(section.GetString(L"Key", L""), std::wstring(limit, L'v'));
    EXPECT_EQ(section.GetString(L"Exact", L""), std::wstring(limit, L'v'));
    // The limit holds for the default too: one character too many is cut although the key does not
    // exist.
    EXPECT_EQ(section.GetString(L"Absent", std::wstring(limit + 1, L'd')),
              std::wstring(limit, L'd'));
}

TEST_F(IniFileTest, WritesAndReadsBack) {
    common::IniFile mounts(file_, L"Mounts");
    mounts.SetString(L"Descs", L"Other/Descs/");
    // The same key in other letters has to replace the first value. A second IniFile on the same
    // path then reads it back under a third spelling.
    mounts.SetString(L"descs", L"Final/");
    EXPECT_EQ(common::IniFile(file_, L"mounts").GetString(L"DESCS", L""), L"Final/");

    // Neither the file nor the section exists yet; the first write creates both.
    common::IniFile fresh((dir_ / "new.ini").wstring(), L"Section");
    fresh.SetString(L"Flag", L"1");
    bool flag = false;
    fresh.GetBool(L"Flag", flag, false);
    EXPECT_TRUE(flag);

    // The folder is missing and SetString does not create it, so the write has to fail.
    common::IniFile unwritable((dir_ / "missing-folder" / "x.ini").wstring(), L"Section");
    try {
        unwritable.SetString(L"Key", L"Value");
        FAIL() << "no error";
    } catch (const common::exception& error) {
        EXPECT_EQ(error.GetText(), L"IniFile: Unable to set string");
    }
}

} // namespace
