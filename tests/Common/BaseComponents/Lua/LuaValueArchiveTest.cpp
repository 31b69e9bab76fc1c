// Script values in both archive forms: the hand-made fixtures byte for byte, every kind read
// back equal, and damaged files refused.
#include <string>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/variant.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/ArchiveTestSupport.h"
#include "Common/BaseComponents/Lua/LuaValue.h"
#include "LuaValueMakers.h"

namespace scripts {
namespace {

using lua_value_test::Number;
using lua_value_test::Text;
using archive_exception = boost::archive::archive_exception;

// {10, 20, x = "y"}: the fixtures' value.
LuaValue FixtureValue() {
    // SetTable makes the value a table and hands back a reference to the table inside it, so the
    // three entries written through that reference are part of the value returned.
    LuaValue value;
    LuaValue::TableType& table = value.SetTable();
    table.GetNumbered(1) = Number(10);
    table.GetNumbered(2) = Number(20);
    table.GetKeyed(L"x") = Text(L"y");
    return value;
}

std::string BinaryFixture() {
    return archive_test::ReadHexFixture("binary/lua-value.hex");
}

// Saving is compared with the fixtures byte for byte and loading starts from those same fixtures,
// so an error made alike by the writer and the reader still shows up.
TEST(LuaValueArchiveTest, WritesTheFixturesAndReadsThemBack) {
    const LuaValue value = FixtureValue();
    EXPECT_EQ(archive_test::SaveBinary("Value", value), BinaryFixture());
    const std::string xml = archive_test::ReadFixture("xml/lua-value.xml");
    EXPECT_EQ(archive_test::SaveXml("Value", value), xml);

    LuaValue fromBinary, fromXml;
    archive_test::LoadBinary(BinaryFixture(), "Value", fromBinary);
    archive_test::LoadXml(xml, "Value", fromXml);
    EXPECT_EQ(fromBinary, value);
    EXPECT_EQ(fromXml, value);
}

// The sample of the kind numbered which. Nil needs no call because a new LuaValue already is nil.
LuaValue Sample(int which) {
    LuaValue value;
    switch (which) {
        case LuaValue::Nil:
            break;
        case LuaValue::Boolean:
            value.SetBoolean(true);
            break;
        case LuaValue::Number:
            // -0.1 has no exact binary form, so the XML text must carry enough digits to give back
            // the same double.
            value.SetNumber(-0.1);
            break;
        case LuaValue::String:
            // Letters outside ASCII, the euro sign beyond Latin-1, and the characters XML has to
            // escape.
            value.SetString(L"Gr\u00fc\u00dfe \u20ac <&>");
            break;
        case LuaValue::Table: {
            LuaValue::TableType& table = value.SetTable();
            table.GetNumbered(3).SetBoolean(false); // two nils before it
            // The inner table is filled completely before the outer one gets its next key, so
            // nothing relies on this reference outliving a growth of the outer table.
            LuaValue::TableType& inner = table.GetKeyed(L"inner").SetTable();
            // The zero byte and 0xff make this raw data: a form that stopped at a terminator or
            // changed high bytes would not read back equal.
            inner.GetKeyed(L"f").SetFunction().Bytes = {'\x1b', 'L', 'u', 'a', '\0', '\xff'};
            inner.GetKeyed(L"empty").SetTable();
            table.GetKeyed(L"n") = Number(1e300);
            break;
        }
        case LuaValue::Function:
            value.SetFunction().Bytes = {'\x1b', 'L', 'u', 'a', 'Q', '\0', 1};
            break;
    }
    return value;
}

// The loop counts from Nil to Function, so it relies on the kinds being consecutive numbers. The
// assertion on GetWhich stops the test if Sample has no case for one of them.
TEST(LuaValueArchiveTest, EveryKindRoundTripsInBothForms) {
    for (int which = LuaValue::Nil; which <= LuaValue::Function; ++which) {
        const LuaValue value = Sample(which);
        ASSERT_EQ(value.GetWhich(), which);
        // Both targets start as the number 7, so a load that left its target untouched would fail
        // even for the nil sample.
        LuaValue fromBinary = Number(7), fromXml = Number(7);
        archive_test::LoadBinary(archive_test::SaveBinary("Value", value), "Value", fromBinary);
        archive_test::LoadXml(archive_test::SaveXml("Value", value), "Value", fromXml);
        EXPECT_EQ(fromBinary, value) << which;
        EXPECT_EQ(fromXml, value) << which;
    }
    // A native function's empty chunk: "Size" 0 and no "Data".
    LuaValue empty;
    // SetFunction alone gives the function kind with no bytes.
    empty.SetFunction();
    const std::string xml = archive_test::SaveXml("Value", empty);
    EXPECT_NE(xml.find("<Size>0</Size>"), std::string::npos);
    EXPECT_EQ(xml.find("<Data>"), std::string::npos);
    LuaValue loaded;
    archive_test::LoadXml(xml, "Value", loaded);
    EXPECT_EQ(loaded, empty);
}

// The closing tag must follow "Which" directly, which shows that no element for a value is
// written. The target then starts as a number, so loading has to turn it back into nil.
TEST(LuaValueArchiveTest, NilIsTheKindAlone) {
    const std::string xml = archive_test::SaveXml("Value", LuaValue());
    EXPECT_NE(xml.find("<Value class_id=\"0\" tracking_level=\"0\" version=\"0\">\n"
                       "\t<Which>0</Which>\n</Value>"),
              std::string::npos)
        << xml;
    LuaValue value = Number(1);
    archive_test::LoadXml(xml, "Value", value);
    EXPECT_EQ(value, LuaValue());
}

// Returns a copy with the four bytes from offset on replaced by the value, lowest byte first:
// 0x10000000 becomes 00 00 00 10. All four bytes must lie inside the string.
std::string Patched(std::string bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

TEST(LuaValueArchiveTest, DamagedFilesAreRefused) {
    const std::string bytes = BinaryFixture();
    // After the 35-byte header: the root's class record, its "Which", the table's and the
    // numbered part's class records, the numbered part's count.
    const std::size_t whichOffset = 37;
    // A class record takes two bytes here and a number four: 35 + 2 gives 37 for "Which", and 37 +
    // 4 + 2 + 2 gives 45 for the count.
    const std::size_t countOffset = 45;
    // The kinds run from 0 to 5, so 6 is the first unknown one, and 0xffffffff is -1 when taken as
    // signed. The count claims 268435456 entries, far more than the bytes that follow could hold.
    for (const std::string& damaged :
         {Patched(bytes, whichOffset, 6), Patched(bytes, whichOffset, 0xffffffff),
          Patched(bytes, countOffset, 0x10000000)}) {
        LuaValue value;
        EXPECT_THROW(archive_test::LoadBinary(damaged, "Value", value), archive_exception);
    }
    // Every proper prefix is tried, from the empty input up to one byte short. The full length is
    // left out because it loads.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        LuaValue value;
        EXPECT_THROW(archive_test::LoadBinary(bytes.substr(0, size), "Value", value),
                     archive_exception)
            << size << " bytes";
    }

    // A byte array longer than the rest of the input.
    LuaValue function;
    function.SetFunction().Bytes = {1, 2, 3};
    std::string xml = archive_test::SaveXml("Value", function);
    // The eight characters "<Size>3<" are swapped for a size of 3000 while the data keeps its
    // three bytes. If the text were not found, replace would throw std::out_of_range and the test
    // would fail.
    xml.replace(xml.find("<Size>3<"), 8, "<Size>3000<");
    LuaValue value;
    EXPECT_THROW(archive_test::LoadXml(xml, "Value", value), archive_exception);
}

TEST(LuaValueArchiveTest, TablesNestedBeyondTheLimitAreRefused) {
    // Only made in C++: reading from Lua refuses such nesting already.
    auto nested = [](int depth) {
        LuaValue root;
        // Each step turns the current level into a table and moves to its entry 1, so depth counts
        // the tables: nested(2) is {{true}}.
        LuaValue* level = &root;
        for (int i = 0; i < depth; ++i)
            level = &level->SetTable().GetNumbered(1);
        level->SetBoolean(true);
        return root;
    };
    LuaValue value;
    // 200 tables inside each other are the deepest that must still load; the two cases below have
    // just one more.
    archive_test::LoadBinary(archive_test::SaveBinary("Value", nested(200)), "Value", value);
    EXPECT_EQ(value, nested(200));
    EXPECT_THROW(
        archive_test::LoadBinary(archive_test::SaveBinary("Value", nested(201)), "Value", value),
        archive_exception);
    EXPECT_THROW(archive_test::LoadXml(archive_test::SaveXml("Value", nested(201)), "Value", value),
                 archive_exception);
}

// The serialization library's own recursive form: "which" and "value".
LuaVariant VariantSample() {
    // The table is built on its own first and then copied into the variant.
    LuaTableType<LuaVariant> table;
    table.GetNumbered(1) = 1.5;
    table.GetKeyed(L"x") = LuaNil();
    return LuaVariant(table);
}

// The XML must match its fixture exactly. The binary form is only saved and read back, and both
// loaded variants then pass through the same checks.
TEST(LuaValueArchiveTest, TheLibrarysVariantFormSharesTheLayouts) {
    const LuaVariant variant = VariantSample();
    EXPECT_EQ(archive_test::SaveXml("Variant", variant),
              archive_test::ReadFixture("xml/lua-variant.xml"));

    LuaVariant fromXml, fromBinary;
    archive_test::LoadXml(archive_test::ReadFixture("xml/lua-variant.xml"), "Variant", fromXml);
    archive_test::LoadBinary(archive_test::SaveBinary("Variant", variant), "Variant", fromBinary);
    for (const LuaVariant* loaded : {&fromXml, &fromBinary}) {
        // boost::get on a reference throws if the variant holds another kind, so a wrong kind
        // fails here before any entry is looked at.
        const auto& table = boost::get<LuaTableType<LuaVariant>>(*loaded);
        ASSERT_EQ(table.Numbered.size(), 1u);
        EXPECT_EQ(boost::get<double>(table.Numbered[0]), 1.5);
        ASSERT_EQ(table.Keyed.size(), 1u);
        EXPECT_EQ(table.Keyed[0].Key, L"x");
        // Index 0 is the variant's first alternative, the nil stored under "x".
        EXPECT_EQ(table.Keyed[0].Value.which(), 0);
    }
}

} // namespace
} // namespace scripts
