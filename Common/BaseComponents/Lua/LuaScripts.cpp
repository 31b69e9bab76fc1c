// Running scripts: texts, precompiled chunks, dumped functions and the replaced loaders.
#include "Common/BaseComponents/Lua/Lua.h"

#include <memory>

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
int LoadStringGlobal(lua_State* state) {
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

// Opens a file loader; when opening throws, pushes the error text after the position of the
// calling script and gives null.
std::unique_ptr<FileLoader> OpenFile(lua_State* state, const std::wstring& path) {
    std::string message;
    try {
        return std::make_unique<FileLoader>(path);
    } catch (...) { message = lua_host::CurrentErrorText(); }
    luaL_where(state, 1);
    lua_pushlstring(state, message.data(), message.size());
    lua_concat(state, 2);
    return nullptr;
}

std::wstring PathArgument(lua_State* state) {
    std::size_t length = 0;
    const char* path = lua_tolstring(state, 1, &length);
    return common::FromAnsi(path, length);
}

bool HasAlertFunction(lua_State* state) {
    lua_getfield(state, LUA_GLOBALSINDEX, "_ALERT");
    const bool found = lua_type(state, -1) == LUA_TFUNCTION;
    lua_pop(state, 1);
    return found;
}

// dofile (path): runs a file of the virtual file system; returns what the chunk returned.
// Load and run errors go to "_ALERT"; a file that cannot be opened stops the caller.
int DoFileGlobal(lua_State* state) {
    if (lua_type(state, 1) != LUA_TSTRING) return ReportIncorrectArgument(state);
    const std::wstring path = PathArgument(state);
    lua_settop(state, 0);
    std::unique_ptr<FileLoader> loader = OpenFile(state, path);
    if (!loader) return lua_error(state);
    const int status = loader->Load(state);
    loader.reset();
    if (status != 0 || lua_pcall(state, 0, LUA_MULTRET, 0) != 0) {
        Lua::CallAlert(state);
        // A file that runs itself without end fails when Lua's nested C calls run out; then
        // "_ALERT" cannot run here either. The error goes on to the caller's protected call,
        // which has room to report it.
        if (!lua_isnil(state, -1) && HasAlertFunction(state)) return lua_error(state);
    }
    return lua_gettop(state);
}

// loadfile (path): the compiled function, or no values.
int LoadFileGlobal(lua_State* state) {
    if (lua_type(state, 1) != LUA_TSTRING) return ReportIncorrectArgument(state);
    std::unique_ptr<FileLoader> loader = OpenFile(state, PathArgument(state));
    if (!loader) return lua_error(state);
    if (loader->Load(state) != 0) {
        lua_pop(state, 1);
        return ReportIncorrectArgument(state);
    }
    return 1;
}

} // namespace

void Lua::ReplaceLoaders() {
    lua_pushcfunction(state_, &lua_host::Protected<DoFileGlobal>);
    lua_setfield(state_, LUA_GLOBALSINDEX, "dofile");
    lua_pushcfunction(state_, &lua_host::Protected<LoadFileGlobal>);
    lua_setfield(state_, LUA_GLOBALSINDEX, "loadfile");
    lua_pushcfunction(state_, &lua_host::Protected<LoadStringGlobal>);
    lua_setfield(state_, LUA_GLOBALSINDEX, "loadstring");
}

bool Lua::DoFile(const std::wstring& path) {
    std::unique_ptr<FileLoader> loader = OpenFile(state_, path);
    if (!loader) {
        CallAlert(state_);
        return false;
    }
    const int status = loader->Load(state_);
    loader.reset();
    if (status != 0 || lua_pcall(state_, 0, LUA_MULTRET, 0) != 0) {
        CallAlert(state_);
        return false;
    }
    return true;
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
