#include "Common/BaseComponents/Locale/StringTable.h"

#include <gtest/gtest.h>

namespace {

// The table is process-wide: each test leaves it empty, as the tool has it.
class StringTableTest : public ::testing::Test {
protected:
    ~StringTableTest() override { StringTable::Instance().SetEntries({}); }
};

TEST_F(StringTableTest, TheToolsEmptyTableGivesEmptyTexts) {
    const StringTable& table = StringTable::Instance();
    for (int id : {-1, 0, 1, 7, 2147483647})
        EXPECT_EQ(L"", table.GetString(id)) << id;
    EXPECT_EQ(&table, &StringTable::Instance());
}

TEST_F(StringTableTest, OnlyAnIdOfTheTableFindsAText) {
    // Given out of order: lookups need the table sorted by id.
    StringTable::Instance().SetEntries({{9, L"nine"}, {3, L"three"}, {7, L"seven"}});
    const struct {
        int id;
        const wchar_t* text;
    } cases[] = {{3, L"three"}, {7, L"seven"}, {9, L"nine"}, {2, L""},
                 {8, L""},      {10, L""},     {-7, L""}};
    for (const auto& c : cases)
        EXPECT_EQ(c.text, StringTable::Instance().GetString(c.id)) << c.id;
}

TEST_F(StringTableTest, ARepeatedIdFindsItsFirstEntry) {
    StringTable::Instance().SetEntries({{5, L"first"}, {1, L"one"}, {5, L"second"}});
    EXPECT_EQ(L"first", StringTable::Instance().GetString(5));
    EXPECT_EQ(L"one", StringTable::Instance().GetString(1));
}

} // namespace
