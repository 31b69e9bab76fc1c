// Running scripts: texts, precompiled chunks, dumped functions and the replaced loaders.
#include "Common/BaseComponents/Lua/Lua.h"

#include <memory>

#include <lua.hpp>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Lua/LuaErrors.h"
#include "Common/BaseComponents/Lua/LuaLoader.h"
#include "Common/BaseComponents/Lua/LuaValue.h"

namespace {

constexpr ChunkKinds ChunksOf(Lua::Profile profile) {
    return profile == Lua::Profile::Restricted ? ChunkKinds::TextOnly
                                               : ChunkKinds::TextOrPrecompiled;
}

// The replaced loaders report a wrong argument through "_ALERT" and give no values.
int ReportIncorrectArgument(lua_State* state) {
    lua_pushstring(state, "Incorrect argument");
    Lua::CallAlert(state);
    return 0;
}

// loadstring (text): the compiled function, or no values. The compiler's message is not
// passed on: scripts test the result.
template <Lua::Profile profile>
int LoadStringGlobal(lua_State* state) {
    if (lua_type(state, 1) != LUA_TSTRING) return ReportIncorrectArgument(state);
    std::size_t length = 0;
    const char* text = lua_tolstring(state, 1, &length);
    StringLoader loader(std::string_view(text, length), "?");
    if (loader.Load(state, ChunksOf(profile)) != 0) {
        lua_pop(state, 1);
        return ReportIncorrectArgument(state);
    }
    return 1;
}

// Opens a file loader; when opening throws, pushes the error text after the position of the
// calling script and gives null. A restricted state opens only paths of the game's folders.
std::unique_ptr<FileLoader> OpenFile(lua_State* state, const std::wstring& path,
                                     Lua::Profile profile) {
    std::string message;
    try {
        if (profile == Lua::Profile::Restricted) poly::CheckGameFolderPath(path);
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
template <Lua::Profile profile>
int DoFileGlobal(lua_State* state) {
    if (lua_type(state, 1) != LUA_TSTRING) return ReportIncorrectArgument(state);
    const std::wstring path = PathArgument(state);
    lua_settop(state, 0);
    std::unique_ptr<FileLoader> loader = OpenFile(state, path, profile);
    if (!loader) return lua_error(state);
    const int status = loader->Load(state, ChunksOf(profile));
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
template <Lua::Profile profile>
int LoadFileGlobal(lua_State* state) {
    if (lua_type(state, 1) != LUA_TSTRING) return ReportIncorrectArgument(state);
    std::unique_ptr<FileLoader> loader = OpenFile(state, PathArgument(state), profile);
    if (!loader) return lua_error(state);
    if (loader->Load(state, ChunksOf(profile)) != 0) {
        lua_pop(state, 1);
        return ReportIncorrectArgument(state);
    }
    return 1;
}

// load (reader [, chunk name]) of a restricted state: the library's, taking text only. The
// compiled function, or nil and the error message.
int LoadGlobal(lua_State* state) {
    luaL_checktype(state, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(state, 2, "=(load)");
    lua_settop(state, 3); // the reader keeps the piece being read at index 3
    FunctionLoader loader(chunkName);
    if (loader.Load(state, ChunkKinds::TextOnly) == 0) return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// The searcher of "require" in a restricted state: each template of "package.path" (the
// package table is its upvalue) with "?" replaced by the module name, dots made separators,
// is looked up through the file system; paths leaving the game's folders are skipped. Gives
// the loaded text chunk, or the message of what it tried.
int SearchGameFolders(lua_State* state) {
    const char* name = luaL_checkstring(state, 1);
    const char* module = luaL_gsub(state, name, ".", LUA_DIRSEP);
    lua_getfield(state, lua_upvalueindex(1), "path");
    const char* templates = lua_tostring(state, -1);
    if (templates == nullptr) luaL_error(state, "'package.path' must be a string");
    luaL_Buffer tried;
    luaL_buffinit(state, &tried);
    const std::string all = templates;
    std::string::size_type start = 0;
    while (start <= all.size()) {
        std::string::size_type end = all.find(*LUA_PATHSEP, start);
        if (end == std::string::npos) end = all.size();
        const std::string pattern = all.substr(start, end - start);
        start = end + 1;
        if (pattern.empty()) continue;
        const std::string path = luaL_gsub(state, pattern.c_str(), LUA_PATH_MARK, module);
        lua_pop(state, 1);
        const std::wstring widePath = common::FromAnsi(path);
        const bool inside = poly::IsGameFolderPath(widePath);
        if (inside && poly::GetFileSystem().IsFile(poly::PolyPath(widePath))) {
            FileLoader loader(widePath);
            if (loader.Load(state, ChunkKinds::TextOnly) != 0) {
                luaL_error(state, "error loading module '%s' from file '%s':\n\t%s",
                           lua_tostring(state, 1), path.c_str(), lua_tostring(state, -1));
            }
            return 1;
        }
        lua_pushfstring(
            state, inside ? "\n\tno file '%s'" : "\n\trefused '%s' (outside the game's folders)",
            path.c_str());
        luaL_addvalue(&tried);
    }
    luaL_pushresult(&tried);
    return 1;
}

} // namespace

void Lua::ReplaceLoaders() {
    if (profile_ == Profile::Restricted) {
        lua_pushcfunction(state_, &lua_host::Protected<DoFileGlobal<Profile::Restricted>>);
        lua_setfield(state_, LUA_GLOBALSINDEX, "dofile");
        lua_pushcfunction(state_, &lua_host::Protected<LoadFileGlobal<Profile::Restricted>>);
        lua_setfield(state_, LUA_GLOBALSINDEX, "loadfile");
        lua_pushcfunction(state_, &lua_host::Protected<LoadStringGlobal<Profile::Restricted>>);
        lua_setfield(state_, LUA_GLOBALSINDEX, "loadstring");
        lua_pushcfunction(state_, &lua_host::Protected<LoadGlobal>);
        lua_setfield(state_, LUA_GLOBALSINDEX, "load");
        return;
    }
    lua_pushcfunction(state_, &lua_host::Protected<DoFileGlobal<Profile::Full>>);
    lua_setfield(state_, LUA_GLOBALSINDEX, "dofile");
    lua_pushcfunction(state_, &lua_host::Protected<LoadFileGlobal<Profile::Full>>);
    lua_setfield(state_, LUA_GLOBALSINDEX, "loadfile");
    lua_pushcfunction(state_, &lua_host::Protected<LoadStringGlobal<Profile::Full>>);
    lua_setfield(state_, LUA_GLOBALSINDEX, "loadstring");
}

void Lua::RestrictPackages() {
    lua_getfield(state_, LUA_GLOBALSINDEX, LUA_LOADLIBNAME);
    const int package = lua_gettop(state_);
    lua_pushnil(state_);
    lua_setfield(state_, package, "loadlib");
    lua_pushstring(state_, "");
    lua_setfield(state_, package, "cpath");
    lua_pushstring(state_, "Scripts/?.lua");
    lua_setfield(state_, package, "path");

    // The searchers: the preloaded modules, then the game's folders; the library's file
    // searchers (the disk by its own paths, native libraries) are left out.
    lua_getfield(state_, package, "loaders");
    lua_createtable(state_, 2, 0);
    lua_rawgeti(state_, -2, 1);
    lua_rawseti(state_, -2, 1);
    lua_pushvalue(state_, package);
    lua_pushcclosure(state_, &lua_host::Protected<SearchGameFolders>, 1);
    lua_rawseti(state_, -2, 2);
    lua_setfield(state_, package, "loaders");
    lua_settop(state_, package - 1);
}

bool Lua::DoFile(const std::wstring& path) {
    std::unique_ptr<FileLoader> loader = OpenFile(state_, path, profile_);
    if (!loader) {
        CallAlert(state_);
        return false;
    }
    const int status = loader->Load(state_, ChunksOf(profile_));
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
        if (loader.Load(state_, ChunksOf(profile_)) != 0) {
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

bool Lua::LoadChunk(const scripts::LuaByteArray& chunk, const std::wstring& chunkName) {
    if (!chunk.IsDumpedHere()) {
        lua_pushstring(state_, kStoredFunctionText);
        return false;
    }
    ChunkLoader loader(chunk.Bytes, common::ToAnsi(chunkName));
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

void Lua::DumpFunction(scripts::LuaByteArray& out, int index) {
    DumpFunction(out.Bytes, index);
    out.dumpedHere_ = true;
}
