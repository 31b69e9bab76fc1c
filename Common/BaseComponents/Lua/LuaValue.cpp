#include "Common/BaseComponents/Lua/LuaValue.h"

#include <algorithm>

#include <lua.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Lua/Lua.h"

namespace scripts {

namespace {

// How far a number key may reach past the numbered part read so far: {[1e9] = true} would
// otherwise take a billion nils.
constexpr int kMaxNumberedGap = 1 << 20;
// Nested tables read at most; far beyond what script data needs, well within the native stack.
constexpr std::size_t kMaxDepth = 200;
// Values one copy makes at most. A table reached twice is copied twice, so a few tables each
// holding the next twice would otherwise ask for more values than memory holds.
constexpr std::size_t kMaxValues = 1000000;

void RequireStack(lua_State* state, int slots) {
    if (!lua_checkstack(state, slots)) {
        throw COMMON_FAILURE(L"The Lua stack cannot take a script value nested this deep");
    }
}

class LuaValueReader {
public:
    explicit LuaValueReader(Lua& lua) : lua_(lua), state_(lua.GetState()) {}

    // False for userdata and threads, which have no form outside Lua: the value is left as
    // it was.
    bool Read(LuaValue& value, int index) {
        if (++made_ > kMaxValues) {
            throw COMMON_FAILURE(L"A Lua value holds more than %u values") % kMaxValues;
        }
        switch (lua_type(state_, index)) {
            case LUA_TNIL:
                value.SetNil();
                return true;
            case LUA_TBOOLEAN:
                value.SetBoolean(lua_.ToBoolean(index));
                return true;
            case LUA_TNUMBER:
                value.SetNumber(lua_.ToNumber(index));
                return true;
            case LUA_TSTRING:
                value.SetString(lua_.ToString(index));
                return true;
            case LUA_TFUNCTION:
                lua_.DumpFunction(value.SetFunction(), index);
                return true;
            case LUA_TTABLE:
                ReadTable(value, index);
                return true;
            default:
                return false;
        }
    }

private:
    void ReadTable(LuaValue& value, int index) {
        const void* table = lua_topointer(state_, index);
        if (std::find(path_.begin(), path_.end(), table) != path_.end()) {
            throw COMMON_FAILURE(L"A Lua table reaches itself through another table");
        }
        if (path_.size() >= kMaxDepth) {
            throw COMMON_FAILURE(L"Lua tables nested deeper than %u levels") % kMaxDepth;
        }
        RequireStack(state_, 3);
        path_.push_back(table);
        LuaValue::TableType& out = value.SetTable();
        lua_pushnil(state_);
        while (lua_next(state_, index) != 0) {
            const int entry = lua_gettop(state_);
            if (LuaValue* element = Element(out, entry - 1, entry, index)) Read(*element, entry);
            lua_pop(state_, 1);
        }
        path_.pop_back();
    }

    // Where the entry whose key and value lie at the given positions goes; null to skip it.
    LuaValue* Element(LuaValue::TableType& out, int key, int entry, int table) {
        if (lua_rawequal(state_, entry, table)) return nullptr; // the table holding itself
        switch (lua_type(state_, key)) {
            case LUA_TNUMBER: {
                const int number = lua_.ToInteger(key);
                if (number <= 0) return nullptr;
                if (number - kMaxNumberedGap > static_cast<long long>(out.Numbered.size())) {
                    throw COMMON_FAILURE(
                        L"Lua table key %d lies too far past the %u numbered values before it") %
                        number % out.Numbered.size();
                }
                return &out.GetNumbered(number);
            }
            case LUA_TSTRING:
                return &out.GetKeyed(lua_.ToString(key));
            default:
                return nullptr;
        }
    }

    Lua& lua_;
    lua_State* state_;
    // The tables being read, outermost first.
    std::vector<const void*> path_;
    std::size_t made_ = 0;
};

} // namespace

LuaValue::TableType& LuaValue::SetTable() {
    value_ = TableType();
    return boost::get<TableType>(value_);
}

LuaByteArray& LuaValue::SetFunction() {
    value_ = LuaByteArray();
    return boost::get<LuaByteArray>(value_);
}

void LuaValue::FromLua(Lua& lua, int index) {
    Lua::StackTopGuard guard(lua);
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua.GetTop() + 1 + index;
    // Read aside: a failure part way leaves this value as it was.
    LuaValue read;
    if (LuaValueReader(lua).Read(read, index)) value_.swap(read.value_);
}

int LuaValue::Push(Lua& lua) const {
    switch (GetWhich()) {
        case Nil:
            return lua.PushNil();
        case Boolean:
            return lua.PushBoolean(GetBoolean());
        case Number:
            return lua.PushNumber(GetNumber());
        case String:
            return lua.PushString(GetString());
        case Table:
            return GetTable().Push(lua);
        case Function:
            lua.LoadChunk(GetFunction(), L"?");
            return 1;
    }
    return lua.PushNil();
}

template <>
int LuaTableType<LuaValue>::Push(Lua& lua) const {
    RequireStack(lua.GetState(), 3);
    lua.CreateTable(static_cast<int>(Numbered.size()), static_cast<int>(Keyed.size()));
    for (std::size_t i = 0; i < Numbered.size(); ++i) {
        Numbered[i].Push(lua);
        lua.RawSetI(static_cast<int>(i + 1), -2);
    }
    for (const KeyValuePair& pair : Keyed) {
        pair.Value.Push(lua);
        lua.SetField(pair.Key, -2);
    }
    return 1;
}

} // namespace scripts
