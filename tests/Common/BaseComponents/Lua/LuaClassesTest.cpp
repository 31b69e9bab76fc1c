#include "Common/BaseComponents/Lua/Lua.h"

#include <gtest/gtest.h>

#include "Common/BaseComponents/Lua/LuaTestSupport.h"

namespace {

using lua_test::AlertingLua;
using lua_test::Alerts;
using lua_test::RunScript;

int deletedUnits = 0;

class Unit : public common::basic_counted {
public:
    ~Unit() override { ++deletedUnits; }
    double health = 100;
};

boost::intrusive_ptr<Unit> ToUnit(Lua& lua, int index) {
    return boost::intrusive_ptr<Unit>(dynamic_cast<Unit*>(lua.ToObject(index).get()));
}

// unit:Heal(amount)
int Heal(Lua& lua) {
    boost::intrusive_ptr<Unit> unit = ToUnit(lua, 1);
    if (!unit) lua.RaiseError("incorrect object", 1);
    unit->health += lua.ToNumber(2);
    return 0;
}

// Properties: "Health" reads and writes; "Id" is read-only; other keys are not the class's.
int GetValue(Lua& lua) {
    if (lua.ToString(2) == L"Health") return lua.PushNumber(ToUnit(lua, 1)->health);
    if (lua.ToString(2) == L"Id") return lua.PushInteger(7);
    return 0;
}

int SetValue(Lua& lua) {
    const std::wstring key = lua.ToString(2);
    if (key == L"Health") {
        ToUnit(lua, 1)->health = lua.ToNumber(3);
        return lua.PushBoolean(false);
    }
    if (key == L"Id") lua.RaiseError(L"write protected value(" + key + L")", 2);
    return lua.PushBoolean(true);
}

class LuaClasses : public ::testing::Test {
protected:
    LuaClasses() {
        deletedUnits = 0;
        lua.RegisterClass(L"Unit", 4);
        lua.RegisterFunction("Heal", &Heal);
        lua.RegisterFunction("__GetValue", &GetValue);
        lua.RegisterFunction("__SetValue", &SetValue);
        lua.PushInteger(3);
        lua.SetField("MaxCrew", -2);
        lua.Pop(1);
        unit = new Unit;
        EXPECT_TRUE(lua.PushObject(unit, L"Unit"));
        lua.SetGlobal("unit");
    }

    std::string ErrorOf(const std::string& statement) {
        RunScript(lua, "e = select(2, pcall(function()\n" + statement + "\nend))");
        return lua_test::GlobalString(lua, "e");
    }

    AlertingLua lua;
    boost::intrusive_ptr<Unit> unit;
};

TEST_F(LuaClasses, HookNamesAndMethodsAreProtected) {
    EXPECT_EQ(ErrorOf("local x = unit.__GetValue"),
              "[string \"test\"]:2: protected field(__GetValue)");
    EXPECT_EQ(ErrorOf("unit.__SetValue = 1"), "[string \"test\"]:2: protected field(__SetValue)");
    EXPECT_EQ(ErrorOf("unit.Heal = 1"), "[string \"test\"]:2: write protected field(Heal)");
    EXPECT_EQ(ErrorOf("unit.MaxCrew = 1"), "[string \"test\"]:2: write protected field(MaxCrew)");
    EXPECT_EQ(ErrorOf("unit.Id = 1"), "[string \"test\"]:2: write protected value(Id)");
}

// A key is a hook's name when its text up to a zero byte is one; a key spelled otherwise, or
// longer or shorter, is a field of the object like any other.
TEST_F(LuaClasses, OnlyTheHooksNamesAreProtected) {
    EXPECT_EQ(ErrorOf("unit['__GetValue\\0x'] = 1"),
              "[string \"test\"]:2: protected field(__GetValue)");
    EXPECT_EQ(ErrorOf("local x = unit['__SetValue\\0']"),
              "[string \"test\"]:2: protected field(__SetValue)");
    for (const char* key :
         {"__GetValueX", "__GetValu", "__getValue", "__SetValue_", "_GetValue", "x__SetValue"}) {
        RunScript(lua, std::string("unit['") + key + "'] = 5  v = unit['" + key + "']");
        EXPECT_EQ(lua_test::GlobalNumber(lua, "v"), 5) << key;
    }
}

TEST_F(LuaClasses, MethodsAndPropertiesReachTheObject) {
    RunScript(lua,
              "unit:Heal(5)  h = unit.Health  crew = unit.MaxCrew  unit.Health = 12  id = unit.Id\n"
              "same = tostring(unit.Heal == getmetatable(unit).Static.Heal)  none = unit.Unknown");
    EXPECT_EQ(lua_test::GlobalNumber(lua, "h"), 105);
    EXPECT_EQ(lua_test::GlobalNumber(lua, "crew"), 3);
    EXPECT_EQ(lua_test::GlobalNumber(lua, "id"), 7);
    EXPECT_EQ(unit->health, 12);
    EXPECT_EQ(lua_test::GlobalString(lua, "same"), "true");
    EXPECT_EQ(lua_test::GlobalType(lua, "none"), LUA_TNIL);
}

TEST_F(LuaClasses, KeysTheClassDoesNotKnowAreKeptOnTheObject) {
    ASSERT_TRUE(lua.PushObject(unit, L"Unit"));
    lua.SetGlobal("other");
    RunScript(lua, "unit.note = 'scout'  unit[1] = 'first'\n"
                   "a, b, c = unit.note, unit[1], other.note\n"
                   "unit.note = nil  d = unit.note");
    EXPECT_EQ(lua_test::GlobalString(lua, "a"), "scout");
    EXPECT_EQ(lua_test::GlobalString(lua, "b"), "first");
    EXPECT_EQ(lua_test::GlobalType(lua, "c"), LUA_TNIL) << "fields belong to one script object";
    EXPECT_EQ(lua_test::GlobalType(lua, "d"), LUA_TNIL);

    // A class without property handlers keeps every new key the same way.
    lua.RegisterClass(L"Plain", 0);
    lua.Pop(1);
    ASSERT_TRUE(lua.PushObject(unit, L"Plain"));
    lua.SetGlobal("plain");
    RunScript(lua, "plain.x = 4  x = plain.x");
    EXPECT_EQ(lua_test::GlobalNumber(lua, "x"), 4);
}

TEST_F(LuaClasses, GarbageCollectionReleasesEachReferenceOnce) {
    lua.CollectGarbage();
    EXPECT_EQ(unit->GetRefCount(), 2) << "survives a full collection while referenced";
    RunScript(lua, "unit:Heal(1)");
    EXPECT_EQ(unit->health, 101);

    // Calling the finalizer by hand releases the reference; the collector finds it empty.
    RunScript(lua, "local gc = getmetatable(unit).__gc  gc(unit)  gc(unit)  gc(5)  gc({})");
    EXPECT_EQ(unit->GetRefCount(), 1);
    RunScript(lua, "unit = nil");
    lua.CollectGarbage();
    EXPECT_EQ(unit->GetRefCount(), 1);

    ASSERT_TRUE(lua.PushObject(unit, L"Unit"));
    lua.SetGlobal("again");
    unit.reset();
    EXPECT_EQ(deletedUnits, 0);
    RunScript(lua, "again = nil");
    lua.CollectGarbage();
    EXPECT_EQ(deletedUnits, 1);
}

TEST_F(LuaClasses, ClosingTheStateReleasesHeldObjects) {
    unit.reset();
    EXPECT_EQ(deletedUnits, 0);
    lua.Close();
    EXPECT_EQ(deletedUnits, 1);
}

// Scripts may change anything in the metatables, but not what the finalizer goes by.
TEST_F(LuaClasses, ObjectsWhoseMetatablesAScriptChangedAreReleased) {
    EXPECT_EQ(lua.PushPointer(new Unit, L"Model"), 1);
    lua.SetGlobal("model");
    unit.reset();
    RunScript(lua, "getmetatable(unit)._Class = false\n"
                   "getmetatable(model)._Class, getmetatable(model)._IntrusivePtr = nil, nil\n"
                   "unit, model = nil, nil");
    lua.CollectGarbage();
    EXPECT_EQ(deletedUnits, 2);
}

TEST_F(LuaClasses, PointerObjectsNameTheirClass) {
    boost::intrusive_ptr<Unit> model(new Unit);
    EXPECT_EQ(lua.PushPointer(model, L"Model"), 1);
    EXPECT_EQ(lua.GetObjectClass(-1), L"Model");
    EXPECT_EQ(lua.ToObject(-1).get(), model.get());
    lua.SetGlobal("model");
    RunScript(lua, "text = tostring(model)");
    char expected[64];
    std::snprintf(expected, sizeof expected, "Model: %p", static_cast<void*>(model.get()));
    EXPECT_EQ(lua_test::GlobalString(lua, "text"), expected);

    // Class objects, numbers, tables and foreign userdata have no pointer class.
    lua.GetGlobal("unit");
    EXPECT_EQ(lua.GetObjectClass(-1), L"");
    EXPECT_EQ(lua.ToObject(-1).get(), unit.get());
    lua.PushNumber(1);
    EXPECT_EQ(lua.GetObjectClass(-1), L"");
    EXPECT_FALSE(lua.ToObject(-1));
    lua.CreateTable(0, 0);
    EXPECT_EQ(lua.GetObjectClass(-1), L"");
    lua_newuserdata(lua.GetState(), 32);
    EXPECT_EQ(lua.GetObjectClass(-1), L"");
    EXPECT_FALSE(lua.ToObject(-1));
    lua.SetTop(0);

    RunScript(lua, "model = nil");
    lua.CollectGarbage();
    EXPECT_EQ(model->GetRefCount(), 1);
}

TEST_F(LuaClasses, UnknownClassPushesNothing) {
    const int top = lua.GetTop();
    EXPECT_FALSE(lua.PushObject(unit, L"Nobody"));
    EXPECT_EQ(lua.GetTop(), top);
}

TEST_F(LuaClasses, RegisteringAgainReplacesTheClassForNewObjectsOnly) {
    lua.RegisterClass(L"Unit", 0);
    lua.Pop(1);
    ASSERT_TRUE(lua.PushObject(unit, L"Unit"));
    lua.SetGlobal("fresh");
    RunScript(lua, "old = unit.MaxCrew  new = fresh.MaxCrew  text = tostring(fresh)");
    EXPECT_EQ(lua_test::GlobalNumber(lua, "old"), 3);
    EXPECT_EQ(lua_test::GlobalType(lua, "new"), LUA_TNIL);
    EXPECT_EQ(lua_test::GlobalString(lua, "text").rfind("Unit: ", 0), 0u);
}

// A class whose hooks never trust the object: "Weight" reads 5 and any other key is none of
// the class's; an object that fails the "_Class" check reads "unnamed". Every key a script
// sets is kept on the object.
class Crate : public common::basic_counted {};

int CrateGetValue(Lua& lua) {
    if (!lua.ToObject(1)) return lua.PushString(L"unnamed");
    return lua.ToString(2) == L"Weight" ? lua.PushInteger(5) : 0;
}

int CrateSetValue(Lua& lua) {
    return lua.PushBoolean(true);
}

// Check (object): true, or the error "incorrect object" for anything that is no Crate.
int CheckCrate(Lua& lua) {
    lua.ToObjectOf<Crate>(1, 1);
    return lua.PushBoolean(true);
}

// A read goes through the metatable's "Static", the class's methods, the object's own fields,
// the property hook and the "_Class" check of the native functions. After each edit a script
// can make to the metatable, every step answers as it always has: what a script saw before is
// what it sees now.
TEST(LuaClassReads, FollowWhatAScriptDidToTheMetatable) {
    const struct {
        const char* edit; // `mt` is the objects' metatable, `o` the object read
        const char* seen; // Weight, MaxCrew, note, missing, a fresh object's _Class, check, text
    } cases[] = {
        {"", "5 3 own nil nil true Crate"},
        {"mt._Class = 5", "unnamed 3 own unnamed unnamed incorrect none"},
        {"mt._Class = nil", "unnamed 3 own unnamed unnamed incorrect none"},
        {"mt._Class = 'Other'", "5 3 own nil nil true Other"},
        // The class's name counts only as the metatable holds it itself.
        {"setmetatable(mt, {__index = {_Class = 'Crate'}})  mt._Class = nil",
         "unnamed 3 own unnamed unnamed incorrect none"},
        // Without a method table nothing is read, not even the object's own fields.
        {"mt.Static = nil", "nil nil nil nil nil true Crate"},
        {"mt.Static = 5", "nil nil nil nil nil true Crate"},
        {"setmetatable(mt, {__index = {Static = mt.Static}})  mt.Static = nil",
         "5 3 own nil nil true Crate"},
        {"mt.Static = {MaxCrew = 9}", "nil 9 own nil nil true Crate"},
        {"setmetatable(mt.Static, {__index = function(t, k)\n"
         "  if k == 'missing' or k == 'note' then return 'class' end end})",
         "5 3 class class nil true Crate"},
        {"rawset(mt.Static, 'note', 'method')", "5 3 method nil nil true Crate"},
        {"mt.Static.__GetValue = function(o, k) return 'lua ' .. k end",
         "lua Weight 3 own lua missing lua _Class true Crate"},
        // The metamethods called by hand on a table that borrows the metatable: it has no
        // fields of its own and fails the "_Class" check.
        {"o = setmetatable({}, mt)  o.note = 'own'",
         "unnamed 3 unnamed unnamed nil incorrect none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        lua_test::AlertingLua lua;
        lua.RegisterClass(L"Crate", 3);
        lua.RegisterFunction("__GetValue", &CrateGetValue);
        lua.RegisterFunction("__SetValue", &CrateSetValue);
        lua.PushInteger(3);
        lua.SetField("MaxCrew", -2);
        lua.Pop(1);
        lua.RegisterGlobalFunction("Check", &CheckCrate);
        const boost::intrusive_ptr<Crate> crate(new Crate);
        for (const char* name : {"o", "fresh"}) {
            ASSERT_TRUE(lua.PushObject(crate, L"Crate"));
            lua.SetGlobal(name);
        }
        RunScript(lua,
                  std::string("o.note = 'own'  mt = getmetatable(o)\n") + c.edit +
                      "\nlocal ok, e = pcall(Check, o)\n"
                      "local text = tostring(o)\n"
                      "seen = table.concat({tostring(o.Weight), tostring(o.MaxCrew),\n"
                      "  tostring(o.note), tostring(o.missing), tostring(fresh._Class),\n"
                      "  ok and 'true' or e:match('incorrect'), text and text:match('^%a+') or "
                      "'none'}, ' ')");
        EXPECT_EQ(lua_test::GlobalString(lua, "seen"), c.seen);
    }
}

} // namespace
