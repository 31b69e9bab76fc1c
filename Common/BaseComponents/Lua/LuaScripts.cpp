// Running scripts: texts, precompiled chunks, dumped functions and the replaced loaders.
#include "Common/BaseComponents/Lua/Lua.h"

#include <lua.hpp>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/LuaErrors.h"
#include "Common/BaseComponents/Lua/LuaLoader.h"

namespace {

// The replaced loaders report a wrong argument through "_ALERT" and give no values.
int ReportIncorrectArgument(lua_State* state) {
    lua_pushstring(state, "Incorrect argument");
    Lua::CallAlert(state);
    return 0;
}

// loadstring (text): the compiled function, or no values. The compiler's message is not
// passed on: scripts test the result.
int LoadString(lua_State* state) {
    if (lua_type(state, 1) != LUA_TSTRING) return ReportIncorrectArgument(state);
    std::size_t length = 0;
    const char* text = lua_tolstring(state, 1, &length);
    StringLoader loader(std::string_view(text, length), "?");
    if (loader.Load(state) != 0) {
        lua_pop(state, 1);
        return ReportIncorrectArgument(state);
    }
    return 1;
}

}  // namespace

void Lua::ReplaceLoaders() {
    lua_pushcfunction(state_, &lua_host::Protected<LoadString>);
    lua_setfield(state_, LUA_GLOBALSINDEX, "loadstring");
}

bool Lua::DoString(const std::wstring& text, const std::wstring& chunkName) {
    const std::string bytes = common::ToAnsi(text);
    {
        StringLoader loader(bytes, common::ToAnsi(chunkName));
        if (loader.Load(state_) != 0) {
            CallAlert(state_);
            return false;
        }
    }
    if (lua_pcall(state_, 0, LUA_MULTRET, 0) != 0) {
        CallAlert(state_);
        return false;
    }
    return true;
}

bool Lua::LoadChunk(const ByteVector& chunk, const std::wstring& chunkName) {
    ChunkLoader loader(chunk, common::ToAnsi(chunkName));
    return loader.Load(state_) == 0;
}

void Lua::DumpFunction(ByteVector& out, int index) {
    out.clear();
    if (lua_type(state_, index) != LUA_TFUNCTION || lua_iscfunction(state_, index)) return;
    lua_pushvalue(state_, index);
    ChunkSaver saver;
    const int status = lua_dump(state_, saver.GetWriter(), &saver);
    lua_pop(state_, 1);
    if (status == 0) out.swap(saver.GetBytes());
}
