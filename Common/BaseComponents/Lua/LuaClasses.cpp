// Script classes: counted program objects held by full userdata.
#include "Common/BaseComponents/Lua/Lua.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include <lua.hpp>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/LuaErrors.h"

namespace {

using Held = boost::intrusive_ptr<common::basic_counted>;

// The userdata of a script object: the counted pointer after a mark that only NewHeld writes.
// Scripts reach the metatables (getmetatable) and may change anything in them, but never the
// bytes of a userdata: the mark is what tells ours from any other value.
struct HeldObject {
    const void* mark;
    Held object;
};
const char heldMark = 0;

// Pushes the key "_Class": the Lua string the wrapper keeps at its registry slot (0: none),
// found so at less cost than making it from its letters.
void PushClassFieldName(lua_State* state, int slot) {
    if (slot != 0) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, slot);
        if (lua_type(state, -1) == LUA_TSTRING) return;
        lua_pop(state, 1);
    }
    lua_pushliteral(state, "_Class");
}

// The counted pointer of a userdata made by PushObject or PushPointer, or null for any other
// value. The metamethods are reachable from scripts, so they never trust their argument.
Held* ToHeld(lua_State* state, int index) {
    // Null for any value but a userdata; a light one has no length.
    auto* held = static_cast<HeldObject*>(lua_touserdata(state, index));
    if (held == nullptr || lua_objlen(state, index) != sizeof(HeldObject)) return nullptr;
    return held->mark == &heldMark ? &held->object : nullptr;
}

// The same, only while the metatable names the class in "_Class" (a script may have changed
// it): what scripts hand back to the program and what tostring shows.
Held* ToNamedHeld(lua_State* state, int index, int classFieldSlot) {
    Held* held = ToHeld(state, index);
    if (held == nullptr || lua_getmetatable(state, index) == 0) return nullptr;
    PushClassFieldName(state, classFieldSlot);
    lua_rawget(state, -2);
    const bool named = lua_type(state, -1) == LUA_TSTRING;
    lua_pop(state, 2);
    return named ? held : nullptr;
}

void NewHeld(lua_State* state, const Held& object) {
    void* memory = lua_newuserdata(state, sizeof(HeldObject));
    new (memory) HeldObject{&heldMark, object};
}

// The hooks' names, both of this length: a key of another length is told apart at once.
const char* const kGetValueName = "__GetValue";
const char* const kSetValueName = "__SetValue";
constexpr std::size_t kHookNameLength = 10;

// A key whose text, up to its first zero byte, is a hook's name.
bool IsHookName(lua_State* state, int index) {
    if (lua_type(state, index) != LUA_TSTRING) return false;
    std::size_t length = 0;
    const char* key = lua_tolstring(state, index, &length);
    // Lua ends every string with a zero byte, so key[kHookNameLength] is there to read.
    return length >= kHookNameLength && key[kHookNameLength] == '\0' &&
           (std::memcmp(key, kGetValueName, kHookNameLength) == 0 ||
            std::memcmp(key, kSetValueName, kHookNameLength) == 0);
}

// The key as error messages show it, without touching the key on the stack.
const char* KeyText(lua_State* state, int index) {
    const int type = lua_type(state, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return luaL_typename(state, index);
    lua_pushvalue(state, index);
    const char* text = lua_tostring(state, -1);
    lua_replace(state, index); // keeps the text alive on the stack
    return text;
}

// The metamethods "__index" and "__newindex" hold the names they read as upvalues: made into
// Lua strings once, not on every access.
constexpr int kStaticName = 1;
constexpr int kHookName = 2;

// Pushes the class's method table ("Static" of the metatable at the index); false when none.
bool PushMethodsOf(lua_State* state, int metatableIndex) {
    lua_pushvalue(state, lua_upvalueindex(kStaticName));
    lua_gettable(state, metatableIndex);
    if (lua_type(state, -1) == LUA_TTABLE) return true;
    lua_pop(state, 1);
    return false;
}

// The same for the object's metatable.
bool PushMethods(lua_State* state, int objectIndex) {
    if (lua_getmetatable(state, objectIndex) == 0) return false;
    const bool found = PushMethodsOf(state, lua_gettop(state));
    lua_remove(state, found ? -2 : -1);
    return found;
}

// Fields that scripts store in an object live in the userdata's environment table. A new
// object's environment is its own metatable, which stands for "no fields yet".
bool PushOwnFields(lua_State* state, int objectIndex) {
    lua_getfenv(state, objectIndex);
    if (lua_type(state, -1) == LUA_TTABLE) {
        if (lua_getmetatable(state, objectIndex) == 0) return true;
        const bool none = lua_rawequal(state, -1, -2) != 0;
        lua_pop(state, 1);
        if (!none) return true;
    }
    lua_pop(state, 1);
    return false;
}

// The same for an object whose metatable is at the index.
bool PushOwnFieldsBeside(lua_State* state, int objectIndex, int metatableIndex) {
    lua_getfenv(state, objectIndex);
    if (lua_type(state, -1) == LUA_TTABLE && lua_rawequal(state, -1, metatableIndex) == 0)
        return true;
    lua_pop(state, 1);
    return false;
}

// __index (object, key)
int Index(lua_State* state) {
    lua_settop(state, 2);
    if (IsHookName(state, 2))
        return luaL_error(state, "protected field(%s)", lua_tostring(state, 2));
    // 3: the metatable, read once: scripts have no means to give a userdata another one, and
    // the fields are looked for only in a userdata's environment.
    if (lua_getmetatable(state, 1) == 0) return 0;
    if (!PushMethodsOf(state, 3)) return 0; // 4: method table
    lua_pushvalue(state, 2);
    lua_gettable(state, 4);
    if (!lua_isnil(state, -1)) return 1;
    lua_pop(state, 1);
    if (PushOwnFieldsBeside(state, 1, 3)) {
        lua_pushvalue(state, 2);
        lua_rawget(state, -2);
        if (!lua_isnil(state, -1)) return 1;
        lua_pop(state, 2);
    }
    lua_pushvalue(state, lua_upvalueindex(kHookName)); // "__GetValue"
    lua_gettable(state, 4);
    if (lua_type(state, -1) != LUA_TFUNCTION) return 0;
    lua_pushvalue(state, 1);
    lua_pushvalue(state, 2);
    lua_call(state, 2, 1);
    return 1;
}

// __newindex (object, key, value)
int NewIndex(lua_State* state) {
    lua_settop(state, 3);
    if (IsHookName(state, 2))
        return luaL_error(state, "protected field(%s)", lua_tostring(state, 2));
    if (PushMethods(state, 1)) { // 4: method table
        lua_pushvalue(state, 2);
        lua_gettable(state, 4);
        if (!lua_isnil(state, -1))
            return luaL_error(state, "write protected field(%s)", KeyText(state, 2));
        lua_pop(state, 1);
        lua_pushvalue(state, lua_upvalueindex(kHookName)); // "__SetValue"
        lua_gettable(state, 4);
        if (lua_type(state, -1) == LUA_TFUNCTION) {
            lua_pushvalue(state, 1);
            lua_pushvalue(state, 2);
            lua_pushvalue(state, 3);
            lua_call(state, 3, 1);
            // false: handled; true: the key is not one of the class.
            if (!lua_toboolean(state, -1)) return 0;
        }
        lua_settop(state, 3);
    }
    // Not a key of the class: kept as a field of this object.
    if (!PushOwnFields(state, 1)) {
        if (lua_type(state, 1) != LUA_TUSERDATA) return 0;
        lua_newtable(state);
        lua_pushvalue(state, -1);
        lua_setfenv(state, 1);
    }
    lua_pushvalue(state, 2);
    lua_pushvalue(state, 3);
    lua_rawset(state, -3);
    return 0;
}

// __gc (userdata): releases the held reference once, whatever the script did to the
// metatable; a second call finds it empty.
int Collect(lua_State* state) {
    if (Held* held = ToHeld(state, 1)) held->reset();
    return 0;
}

// __tostring (userdata): "<class>: <pointer>"
int ToText(lua_State* state) {
    Held* held = ToNamedHeld(state, 1, 0);
    if (held == nullptr) return 0;
    lua_getmetatable(state, 1);
    lua_getfield(state, -1, "_Class");
    lua_pushfstring(state, "%s: %p", lua_tostring(state, -1), static_cast<void*>(held->get()));
    return 1;
}

// A class's name as the registry keys it: in the ANSI code page. Every ANSI code page keeps
// ASCII as it is, so a plain ASCII name (as every class name is) is taken without asking
// which code page is set.
std::string ClassKey(const std::wstring& className) {
    const bool ascii = std::all_of(className.begin(), className.end(),
                                   [](wchar_t c) { return c > 0 && c < 0x80; });
    return ascii ? std::string(className.begin(), className.end()) : common::ToAnsi(className);
}

void SetFunction(lua_State* state, const char* name, lua_CFunction function) {
    lua_pushcfunction(state, function);
    lua_setfield(state, -2, name);
}

// A field of the table on top: the metamethod with its names "Static" and the hook's.
void SetAccessor(lua_State* state, const char* name, lua_CFunction function, const char* hook) {
    lua_pushstring(state, "Static");
    lua_pushstring(state, hook);
    lua_pushcclosure(state, function, 2);
    lua_setfield(state, -2, name);
}

} // namespace

void Lua::RegisterClass(const std::wstring& className, int expectedMethods) {
    const std::string name = ClassKey(className);
    lua_createtable(state_, 0, expectedMethods); // the method table, left for the caller
    lua_getfield(state_, LUA_REGISTRYINDEX, "_Classes");
    lua_createtable(state_, 0, 6);
    lua_pushvalue(state_, -3);
    lua_setfield(state_, -2, "Static");
    SetFunction(state_, "__gc", &lua_host::Protected<Collect>);
    SetAccessor(state_, "__index", &lua_host::Protected<Index>, kGetValueName);
    SetAccessor(state_, "__newindex", &lua_host::Protected<NewIndex>, kSetValueName);
    SetFunction(state_, "__tostring", &lua_host::Protected<ToText>);
    lua_pushlstring(state_, name.data(), name.size());
    lua_setfield(state_, -2, "_Class");
    lua_setfield(state_, -2, name.c_str());
    lua_pop(state_, 1);
}

bool Lua::PushObject(const boost::intrusive_ptr<common::basic_counted>& object,
                     const std::wstring& className) {
    lua_getfield(state_, LUA_REGISTRYINDEX, "_Classes");
    lua_getfield(state_, -1, ClassKey(className).c_str());
    if (lua_type(state_, -1) != LUA_TTABLE) {
        lua_pop(state_, 2);
        return false;
    }
    NewHeld(state_, object);
    lua_pushvalue(state_, -2);
    lua_setmetatable(state_, -2);
    lua_pushvalue(state_, -2);
    lua_setfenv(state_, -2);
    lua_replace(state_, -3);
    lua_pop(state_, 1);
    return true;
}

int Lua::PushPointer(const boost::intrusive_ptr<common::basic_counted>& object,
                     const std::wstring& className) {
    const std::string name = ClassKey(className);
    NewHeld(state_, object);
    lua_createtable(state_, 0, 4);
    SetFunction(state_, "__gc", &lua_host::Protected<Collect>);
    SetFunction(state_, "__tostring", &lua_host::Protected<ToText>);
    lua_pushlstring(state_, name.data(), name.size());
    lua_setfield(state_, -2, "_Class");
    lua_pushboolean(state_, 1);
    lua_setfield(state_, -2, "_IntrusivePtr");
    lua_pushvalue(state_, -1);
    lua_setmetatable(state_, -3);
    lua_setfenv(state_, -2);
    return 1;
}

boost::intrusive_ptr<common::basic_counted> Lua::ToObject(int index) const {
    return Held(HeldObjectAt(index));
}

common::basic_counted* Lua::HeldObjectAt(int index) const {
    const Held* held = ToNamedHeld(state_, index, classFieldSlot_);
    return held != nullptr ? held->get() : nullptr;
}

std::wstring Lua::GetObjectClass(int index) const {
    if (lua_type(state_, index) != LUA_TUSERDATA || lua_getmetatable(state_, index) == 0)
        return std::wstring();
    lua_pushstring(state_, "_IntrusivePtr");
    lua_rawget(state_, -2);
    lua_pushstring(state_, "_Class");
    lua_rawget(state_, -3);
    std::wstring result;
    if (lua_type(state_, -2) == LUA_TBOOLEAN && lua_toboolean(state_, -2) &&
        lua_type(state_, -1) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* name = lua_tolstring(state_, -1, &length);
        result = common::FromAnsi(name, length);
    }
    lua_pop(state_, 3);
    return result;
}
