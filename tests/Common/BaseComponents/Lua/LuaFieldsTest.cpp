/*
 * Checks the mapping between C++ records and Lua tables, in which a list of fields is declared
 * once and used for both Push and Import. The fixture exports a record to the global "r", lets a
 * script inspect or change that table, and imports it into another record. What the table lacks or
 * holds in a wrong type leaves the record's value alone, apart from lists declared with
 * MissingList::Clear and custom keys, which follow their own function. The defaults of the sample
 * structs matter, since many expectations compare against them.
 */
#include "Common/BaseComponents/Lua/LuaFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LuaTestSupport.h"

namespace {

using namespace lua_fields;

// Tenths held, whole units shown.
struct Tenths {
    using LuaType = double;
    static double ToLua(int tenths) { return tenths / 10.0; }
    // The cast cuts toward zero: 0.37 gives 3.7 and so 3, while 2.5 gives 25 again.
    static int FromLua(double units) { return static_cast<int>(units * 10.0); }
};

struct Part {
    int count = 1;
    std::wstring label = L"part";
};

struct Entry {
    // The defaults differ from what the tests write, so that a value left untouched can be told
    // from one that was read.
    std::wstring name = L"new";
    int slot = -1;
};

// Holds one member for each kind of field the mapping offers: plain values, a converted value,
// lists, a nested struct, array elements and two lists of structs that differ only in what a
// missing table does.
struct Record {
    float speed = 1.5f;
    int length = 25; // tenths
    int whole = 3;
    bool on = false;
    std::wstring text = L"text";
    std::vector<std::wstring> names{L"a", L"b"};
    std::vector<int> numbers{4, 5};
    Part part;
    std::wstring voices[2] = {L"hello", L"bye"};
    std::vector<Entry> kept{{L"k", 1}};
    std::vector<Entry> cleared{{L"c", 2}};

    // Compares the nested part and both entry lists member by member, because Part and Entry have
    // no comparison of their own. A new member must be added here, or the round trip test will not
    // notice its loss.
    bool operator==(const Record& other) const {
        return speed == other.speed && length == other.length && whole == other.whole &&
               on == other.on && text == other.text && names == other.names &&
               numbers == other.numbers && part.count == other.part.count &&
               part.label == other.part.label && voices[0] == other.voices[0] &&
               voices[1] == other.voices[1] && SameEntries(kept, other.kept) &&
               SameEntries(cleared, other.cleared);
    }
    static bool SameEntries(const std::vector<Entry>& a, const std::vector<Entry>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].name != b[i].name || a[i].slot != b[i].slot) return false;
        return true;
    }
};

const Fields<Entry>& EntryFields() {
    static const Fields<Entry> fields = {Value("Name", &Entry::name), Value("Slot", &Entry::slot)};
    return fields;
}

// The Lua layout need not follow the C++ one. Part::label is written as the outer key "Label",
// while Record::whole goes inside the table "Part" beside Count. Both voices are elements of one
// array under separate keys.
const Fields<Record>& RecordFields() {
    static const Fields<Record> fields = {
        Value("Speed", &Record::speed),
        Value<Tenths>("Length", &Record::length),
        Value("On", &Record::on),
        Value("Text", &Record::text),
        Value("Names", &Record::names),
        Value("Numbers", &Record::numbers),
        Value("Label", &Record::part, &Part::label),
        Element("Hello", &Record::voices, 0),
        Element("Bye", &Record::voices, 1),
        Table("Part", &Record::part, {Value("Count", &Part::count)}),
        Extend("Part", Fields<Record>{Value("Whole", &Record::whole)}),
        TableList("Kept", &Record::kept, EntryFields(), MissingList::Keep),
        TableList("Cleared", &Record::cleared, EntryFields(), MissingList::Clear),
    };
    return fields;
}

class LuaFieldsTest : public ::testing::Test {
protected:
    // The check at the end shows that Push leaves just one value, the table, which SetGlobal takes
    // off again.
    void Export(const Record& record) {
        RecordFields().Push(lua_, record);
        lua_.SetGlobal("r");
        EXPECT_EQ(lua_.GetTop(), 0);
    }
    // Takes the record by value: the caller's copy supplies what the table does not, and the
    // result comes back for comparison.
    Record Import(Record record) {
        lua_.PushInteger(99); // something below the table, which must stay
        lua_.GetGlobal("r");
        RecordFields().Import(lua_, -1, record);
        // The number and the table must both still be there, so reading through the relative index
        // -1 has left nothing on the stack and removed nothing from it.
        EXPECT_EQ(lua_.GetTop(), 2);
        lua_.SetTop(0);
        return record;
    }

    lua_test::AlertingLua lua_;
};

TEST_F(LuaFieldsTest, ExportSetsEveryKeyInItsLuaForm) {
    // Lists count from 0 here, so two names fill the keys 0 and 1 and key 2 is nil. The last
    // assertion makes sure that the C++ member names do not become keys.
    Export(Record());
    lua_test::RunScript(lua_, R"(
        assert(r.Speed == 1.5 and r.Length == 2.5 and r.On == false and r.Text == "text")
        assert(r.Names[0] == "a" and r.Names[1] == "b" and r.Names[2] == nil)
        assert(r.Numbers[0] == 4 and r.Numbers[1] == 5)
        assert(r.Label == "part" and r.Hello == "hello" and r.Bye == "bye")
        assert(r.Part.Count == 1 and r.Part.Whole == 3 and r.Part.Label == nil)
        assert(r.Kept[0].Name == "k" and r.Kept[0].Slot == 1 and r.Kept[1] == nil)
        assert(r.Cleared[0].Name == "c")
        assert(r.length == nil and r.speed == nil))");
}

TEST_F(LuaFieldsTest, ImportReadsBackWhatExportWrote) {
    // Every mapped member differs from its default, or at least one element of it does, so a field
    // that Import skipped would show up in the comparison.
    Record changed;
    changed.speed = -0.25f;
    changed.length = 7;
    changed.whole = -4;
    changed.on = true;
    changed.text = L"caf\u00e9";
    // Exported as an empty table, which must replace the two default names on import. A missing
    // key would keep them.
    changed.names = {};
    changed.numbers = {-1};
    changed.part = Part{6, L"other"};
    changed.voices[1] = L"later";
    changed.kept = {{L"x", 3}, {L"y", 4}};
    // An empty list here must also win over the default entry of the record being read.
    changed.cleared = {};
    Export(changed);
    EXPECT_EQ(Import(Record()), changed);
}

// Each script changes the exported default record; reading keeps what the table does not
// give in the member's own Lua type.
TEST_F(LuaFieldsTest, ReadingTakesOnlyValuesOfTheFieldsType) {
    const struct {
        const char* script;
        // A lambda without captures converts to this plain function pointer. It returns void, as
        // the ASSERT macros need, and such a macro leaves only the lambda, not the loop over the
        // cases.
        void (*expect)(const Record&);
    } cases[] = {
        {"r.Speed = '2'; r.On = 1; r.Text = 5; r.Names = 'a'; r.Numbers = nil",
         [](const Record& read) { EXPECT_EQ(read, Record()); }},
        {"r.Length = 0.37; r.Part.Whole = 2.5; r.Part.Count = 3.5",
         [](const Record& read) {
             EXPECT_EQ(read.length, 3); // the conversion's own rule: truncated tenths
             EXPECT_EQ(read.whole, 2);  // integers round to nearest, ties to even
             EXPECT_EQ(read.part.count, 4);
         }},
        {"r.Part = 'gone'; r.Kept = nil; r.Cleared = nil",
         [](const Record& read) {
             // A string in place of the Part table reaches both fields mapped into it, Count and
             // Whole, and both keep their defaults.
             EXPECT_EQ(read.part.count, 1);
             EXPECT_EQ(read.whole, 3);
             // Both lists are nil in the script. Kept was declared with MissingList::Keep and
             // holds on to its default entry, while Cleared is emptied.
             EXPECT_EQ(read.kept.size(), 1u);
             EXPECT_TRUE(read.cleared.empty());
         }},
        {"r.Kept = { [0] = { Slot = 8 }, [1] = 'stop', [2] = { Slot = 9 } }; r.Cleared = {}",
         [](const Record& read) {
             // Reading stops at key 1, which is no table, so the entry at key 2 with slot 9 is
             // never reached.
             ASSERT_EQ(read.kept.size(), 1u);
             EXPECT_EQ(read.kept[0].name, L"new"); // entries start from their defaults
             EXPECT_EQ(read.kept[0].slot, 8);
             EXPECT_TRUE(read.cleared.empty());
         }},
        {"r.Names = { [0] = 'x', [1] = 2, [2] = 'z' }; r.Numbers = { 1, 2 }; r.Hello = 'hi'",
         [](const Record& read) {
             // The number at key 1 ends the list and is not turned into a string, so the 'z' at
             // key 2 is not read either.
             EXPECT_EQ(read.names, std::vector<std::wstring>{L"x"});
             EXPECT_TRUE(read.numbers.empty()); // a Lua array starts at key 1
             EXPECT_EQ(read.voices[0], L"hi");
             EXPECT_EQ(read.voices[1], L"bye");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Exported anew for each case, since the scripts change the global table in place.
        Export(Record());
        lua_test::RunScript(lua_, c.script);
        c.expect(Import(Record()));
    }
}

TEST_F(LuaFieldsTest, ACustomKeyHasItsOwnRules) {
    // The first function must leave one value on the stack for the key, and the second finds the
    // key's value at index -1. A whole of 3 is written as 6, and 10 is read back as 5.
    const Fields<Record> fields = {Custom<Record>(
        "Doubled", [](Lua& lua, const Record& record) { lua.PushInteger(record.whole * 2); },
        [](Lua& lua, Record& record) {
            record.whole = lua.IsNumber(-1) ? lua.ToInteger(-1) / 2 : -1;
        })};
    Record record;
    fields.Push(lua_, record);
    lua_.SetGlobal("r");
    lua_test::RunScript(lua_, "assert(r.Doubled == 6); r.Doubled = 10");
    lua_.GetGlobal("r");
    fields.Import(lua_, 1, record);
    EXPECT_EQ(record.whole, 5);
    lua_test::RunScript(lua_, "r.Doubled = nil");
    // The table has stayed at index 1 since GetGlobal, and the script changed that same table, so
    // it need not be fetched again.
    fields.Import(lua_, 1, record);
    EXPECT_EQ(record.whole, -1); // the take function sees every value, nil included
}

} // namespace
