// A class's property lookup finds what a plain walk of its table finds, for the table it keeps
// by key length and for another table of the same type.
#include "Common/GameComponents/GameObjects/ScriptSupport.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

// An empty type of its own gives the test its own ScriptProperty type, so a table kept per type is
// not shared with a real script class.
struct LookupHolder {};
using LookupProperty = objects::ScriptProperty<LookupHolder>;

// Only fills the getter slot of the table entries; the lookups compare entry addresses and never
// need its result.
int ReadNothing(Lua&, LookupHolder&) {
    return 0;
}

// Keys of one length and of many, a key twice (the first counts) and one far longer.
const LookupProperty kFirstTable[] = {
    {"Id", &ReadNothing, nullptr},       {"Name", &ReadNothing, nullptr},
    {"Fuel", &ReadNothing, nullptr},     {"Ammo", &ReadNothing, nullptr},
    {"Health", &ReadNothing, nullptr},   {"Player", &ReadNothing, nullptr},
    {"Fuel", &ReadNothing, nullptr},     {"Ammo1Percent", &ReadNothing, nullptr},
    {"A", &ReadNothing, nullptr},        {"AVeryLongPropertyNameIndeed", &ReadNothing, nullptr},
    {"Position", &ReadNothing, nullptr}, {"Angle", &ReadNothing, nullptr},
};
// Shares keys with the first table but at other places: "Id" is at 0 there and 2 here, "Fuel" at 2
// and 4. Both tables have twelve entries and so the same array type; only their addresses tell
// them apart, and an answer from the wrong one fails the comparison.
const LookupProperty kSecondTable[] = {
    {"Room", &ReadNothing, nullptr},  {"Crowd", &ReadNothing, nullptr},
    {"Id", &ReadNothing, nullptr},    {"Depth", &ReadNothing, nullptr},
    {"Fuel", &ReadNothing, nullptr},  {"X", &ReadNothing, nullptr},
    {"Group", &ReadNothing, nullptr}, {"Parent", &ReadNothing, nullptr},
    {"Angle", &ReadNothing, nullptr}, {"Name", &ReadNothing, nullptr},
    {"Ammo", &ReadNothing, nullptr},  {"Z", &ReadNothing, nullptr},
};

// The reference search: the first entry with an equal key wins, and nullptr means there is none.
// Taking the array by reference lets Count be deduced.
template <std::size_t Count>
const LookupProperty* PlainWalk(const LookupProperty (&table)[Count], std::string_view key) {
    for (const LookupProperty& property : table)
        if (property.key == key) return &property;
    return nullptr;
}

TEST(ScriptPropertyLookup, FindsWhatAPlainWalkFinds) {
    // Besides keys of either table, the probes hold near misses: "Healtg" has the length of
    // "Health" and differs only in its last letter, "Fue" and "Fuell" are one character off in
    // length, and the longest probe exceeds every key. The explicit length 5 keeps the trailing
    // zero character, so that probe must not match "Fuel".
    const std::string_view probes[] = {"Id",
                                       "Name",
                                       "Fuel",
                                       "Ammo",
                                       "Health",
                                       "Player",
                                       "A",
                                       "Angle",
                                       "Room",
                                       "Crowd",
                                       "Depth",
                                       "Z",
                                       "",
                                       "B",
                                       "id",
                                       "Fuell",
                                       "Fue",
                                       "Healtg",
                                       "Ammo1",
                                       "Ammo1Percent",
                                       "Ammo1PercenT",
                                       "AVeryLongPropertyNameIndeed",
                                       "AVeryLongPropertyNameIndeedAndLonger",
                                       std::string_view("Fuel\0", 5)};
    // The first table of the type looked into is kept by length; the second is walked.
    for (std::string_view key : probes)
        EXPECT_EQ(objects::FindScriptProperty(kFirstTable, key), PlainWalk(kFirstTable, key))
            << std::string(key);
    // Has to run after the first loop, which makes kFirstTable the table that is kept; in the
    // other order the roles of the two would be swapped.
    for (std::string_view key : probes)
        EXPECT_EQ(objects::FindScriptProperty(kSecondTable, key), PlainWalk(kSecondTable, key))
            << std::string(key);
    // "Fuel" stands at 2 and 6. The fixed index checks the rule without PlainWalk, and also that
    // the first table still answers correctly after the second was searched.
    EXPECT_EQ(objects::FindScriptProperty(kFirstTable, "Fuel"), &kFirstTable[2])
        << "a key twice in a table is found where it first stands";
}

} // namespace
