// The script classes of a mission's state: one per object type name with its set, "Player",
// "Group" and "MissionObjective".
#include "Common/GameComponents/Scripts/ScriptClasses.h"

#include <string>
#include <vector>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

#include <gtest/gtest.h>

namespace {

// The entries of a class's method table that are functions, and the number of others.
struct ScClassEntries {
    // Stays false when the class has no table, which tells a missing class from one whose method
    // table is empty.
    bool registered = false;
    std::vector<std::string> functions;
    int others = 0;
};

// Walks from the registry's "_Classes" to the class's table and on to its "Static" table, then
// sorts that table's entries by the type of their values. Nothing here pops the tables it pushes,
// so both returns rely on the guard.
ScClassEntries ScEntriesOf(Lua& lua, const std::wstring& className) {
    const Lua::StackTopGuard guard(lua);
    ScClassEntries entries;
    lua.GetRegistryField(L"_Classes");
    lua.GetField(className, -1);
    if (!lua.IsTable(-1)) return entries;
    entries.registered = true;
    lua.GetField("Static", -1);
    // An absolute index, because the keys and values pushed during the walk shift what -1 refers
    // to.
    const int methods = lua.GetTop();
    lua.PushNil();
    while (lua.Next(methods)) {
        if (lua.IsFunction(-1)) {
            // During the walk the value is at -1 and its key, the function's name, at -2.
            entries.functions.push_back(common::ToAnsi(lua.ToString(-2)));
        } else {
            ++entries.others;
        }
        // Drops the value but leaves the key, from which the next step continues.
        lua.Pop(1);
    }
    return entries;
}

bool ScHas(const ScClassEntries& entries, const std::string& name) {
    for (const std::string& function : entries.functions)
        if (function == name) return true;
    return false;
}

TEST(ScriptClasses, EveryObjectTypeHasItsClassBesideThePlayersGroupsAndObjectives) {
    Lua lua;
    lua.PushInteger(7); // the stack top stays as it was
    RegisterScriptClasses(lua);
    EXPECT_EQ(lua.GetTop(), 1);

    // A minimum for each object type: further methods pass, since no count is checked for these
    // classes.
    const std::vector<std::string> generic = {"__GetValue", "__SetValue",    "Die",
                                              "Disappear",  "SetSelectable", "SetStrategic"};
    // Starts empty, so the first name must not be empty; the strict comparison also rejects a name
    // listed twice.
    std::wstring previous;
    for (const scripts::ObjectTypeClass& type : scripts::ObjectTypeNames) {
        SCOPED_TRACE(common::ToAnsi(type.name));
        EXPECT_LT(previous, type.name) << "alphabetical";
        previous = type.name;
        const ScClassEntries entries = ScEntriesOf(lua, type.name);
        ASSERT_TRUE(entries.registered);
        for (const std::string& method : generic)
            EXPECT_TRUE(ScHas(entries, method)) << method;
    }

    const ScClassEntries player = ScEntriesOf(lua, L"Player");
    // The count includes "__GetValue" and "__SetValue", so adding or removing a method changes it:
    // 2 + 25 = 27.
    EXPECT_EQ(player.functions.size(), 27u) << "the handlers and 25 methods";
    EXPECT_TRUE(ScHas(player, "Spawn"));
    EXPECT_EQ(player.others, 2) << "the tables color and country";
    const ScClassEntries group = ScEntriesOf(lua, L"Group");
    EXPECT_EQ(group.functions.size(), 27u) << "the handlers and 25 methods";
    EXPECT_EQ(group.others, 4) << "the MAIB_ constants";
    const ScClassEntries objective = ScEntriesOf(lua, L"MissionObjective");
    EXPECT_EQ(objective.functions.size(), 13u) << "the handlers and 11 methods";
    EXPECT_EQ(objective.others, 5) << "the state names";
    // No class under a generic name.
    EXPECT_FALSE(ScEntriesOf(lua, L"GameObject").registered);
    EXPECT_FALSE(ScEntriesOf(lua, L"Unit").registered);
}

TEST(ScriptClasses, TheTypeNamesAreThoseOfTheDescKinds) {
    // Comes before the loop because CreateDesc is given only a type name to find the class by.
    objects::RegisterDescClasses();
    for (const scripts::ObjectTypeClass& type : scripts::ObjectTypeNames) {
        const descs::DescPtr desc = DescManager::Instance().CreateDesc(type.name);
        ASSERT_NE(desc, nullptr) << common::ToAnsi(type.name);
        // The round trip: the desc made from a name must report that same name.
        EXPECT_EQ(desc->GetObjectTypeName(), type.name);
    }
}

} // namespace
