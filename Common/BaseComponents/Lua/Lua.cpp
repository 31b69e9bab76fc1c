#include "Common/BaseComponents/Lua/Lua.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <new>

#include <lua.hpp>

#include "Common/BaseComponents/Lua/LuaErrors.h"
#include "Platform/Win32/Clock.h"

namespace {

// Its address is the registry key under which every state keeps its wrapper.
const char wrapperKey = 0;

// Process-wide: 1 / frequency of the performance counter, computed on the first open. The
// frequency is kept beside it, so a replaced clock of another frequency is noticed.
std::int64_t counterFrequency = 0;
double secondsPerTick = 0.0;

// An error outside any protected call would make Lua end the process; the C++ build lets us
// throw instead, so the program's own handlers see it.
int Panic(lua_State* state) {
    const char* text = lua_tostring(state, -1);
    throw common::exception(L"Unprotected error in Lua: " + common::FromAnsi(text));
}

// Runs "_ALERT" (message) inside CallAlert's protected call; answers whether it ran.
int RunAlert(lua_State* state) {
    lua_getfield(state, LUA_GLOBALSINDEX, "_ALERT");
    if (lua_type(state, -1) != LUA_TFUNCTION) {
        lua_pushboolean(state, 0);
        return 1;
    }
    lua_pushvalue(state, 1);
    lua_call(state, 1, 0);
    lua_pushboolean(state, 1);
    return 1;
}

int FullCollection(lua_State* state) {
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}

// The rest of a collection that a finalizer's error broke off: each finalizer still waiting
// runs once, up to the end of the cycle (one made meanwhile waits for the next).
int FinishCollection(lua_State* state) {
    while (lua_gc(state, LUA_GCSTEP, 0) == 0) {}
    return 0;
}

void OpenLibrary(lua_State* state, lua_CFunction open, const char* name) {
    lua_pushcfunction(state, open);
    lua_pushstring(state, name);
    lua_call(state, 1, 0);
}

} // namespace

// Native functions see the wrapper with the state of the thread that called them, so that a
// function called from a coroutine reads that coroutine's stack. Restored on every way out.
class LuaDispatchScope {
public:
    LuaDispatchScope(Lua& lua, lua_State* state) : lua_(lua), saved_(lua.state_) {
        lua.state_ = state;
        ++lua.nativeCalls_;
    }
    ~LuaDispatchScope() {
        --lua_.nativeCalls_;
        lua_.state_ = saved_;
    }
    LuaDispatchScope(const LuaDispatchScope&) = delete;
    LuaDispatchScope& operator=(const LuaDispatchScope&) = delete;

private:
    Lua& lua_;
    lua_State* saved_;
};

Lua::Lua(bool openNow) {
    if (openNow) Open();
}

Lua::~Lua() {
    Close();
}

void Lua::Open(Profile profile) {
    if (owned_ && state_ != nullptr) {
        lua_close(state_);
        state_ = nullptr;
        owned_ = false;
        // The hook went with the old state.
        hookActive_ = false;
    }

    platform::Clock& clock = platform::GetClock();
    const std::int64_t frequency = clock.PerformanceFrequency();
    if (frequency > 0 && frequency != counterFrequency) {
        counterFrequency = frequency;
        secondsPerTick = 1.0 / static_cast<double>(frequency);
    }
    startTime_ = clock.PerformanceCounter();

    state_ = lua_newstate(&Lua::Allocate, this);
    if (state_ == nullptr) throw std::bad_alloc();
    owned_ = true;
    profile_ = profile;
    lua_atpanic(state_, &Panic);
    const int top = lua_gettop(state_);

    lua_pushlightuserdata(state_, const_cast<char*>(&wrapperKey));
    lua_pushlightuserdata(state_, this);
    lua_rawset(state_, LUA_REGISTRYINDEX);

    lua_gc(state_, LUA_GCSTOP, 0);
    // No io, os or debug: scripts reach files through the virtual file system only.
    OpenLibrary(state_, luaopen_base, "");
    OpenLibrary(state_, luaopen_package, LUA_LOADLIBNAME);
    OpenLibrary(state_, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(state_, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(state_, luaopen_math, LUA_MATHLIBNAME);

    ReplaceLoaders();
    if (profile == Profile::Restricted) {
        RestrictPackages();
    } else {
        RegisterProfiler();
        lua_getfield(state_, LUA_GLOBALSINDEX, LUA_LOADLIBNAME);
        lua_pushstring(state_, "./lualib/lib/?.dll;lua5.1.dll;;");
        lua_setfield(state_, -2, "cpath");
        lua_pushstring(state_, "./lualib/lua/?.lua;./Media/Scripts/?.lua;;");
        lua_setfield(state_, -2, "path");
        lua_pop(state_, 1);
    }

    lua_newtable(state_);
    lua_setfield(state_, LUA_REGISTRYINDEX, "_Classes");
    lua_pushliteral(state_, "_Class");
    classFieldSlot_ = luaL_ref(state_, LUA_REGISTRYINDEX);

    lua_gc(state_, LUA_GCRESTART, 0);
    lua_settop(state_, top);
}

void Lua::Close() {
    if (hookActive_) {
        if (state_ != nullptr) lua_sethook(state_, nullptr, 0, 0);
        hookActive_ = false;
    }
    profilingLog_.reset();
    if (owned_ && state_ != nullptr) lua_close(state_);
    state_ = nullptr;
    classFieldSlot_ = 0;
    allocatedBytes_ = 0;
    peakBytes_ = 0;
    owned_ = false;
    profile_ = Profile::Full;
}

Lua* Lua::FromState(lua_State* state) {
    // Every state Open makes passes its wrapper to the allocator: found so without a lookup,
    // which each native function call would pay for.
    void* wrapper = nullptr;
    if (lua_getallocf(state, &wrapper) == &Lua::Allocate) return static_cast<Lua*>(wrapper);
    lua_pushlightuserdata(state, const_cast<char*>(&wrapperKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    Lua* lua = static_cast<Lua*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return lua;
}

void* Lua::Allocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize) {
    Lua* lua = static_cast<Lua*>(userData);
    if (block == nullptr) oldSize = 0;
    if (newSize == 0) {
        std::free(block);
        lua->allocatedBytes_ -= static_cast<std::int64_t>(oldSize);
        return nullptr;
    }
    void* result = std::realloc(block, newSize);
    // Counted only once the block is had: after a failure Lua keeps the old block.
    if (result == nullptr) return nullptr;
    lua->allocatedBytes_ += static_cast<std::int64_t>(newSize) - static_cast<std::int64_t>(oldSize);
    if (lua->allocatedBytes_ > lua->peakBytes_) lua->peakBytes_ = lua->allocatedBytes_;
    return result;
}

double Lua::GetProfilingTime() const {
    return static_cast<double>(platform::GetClock().PerformanceCounter() - startTime_) *
           secondsPerTick;
}

// ---- typed stack access ----

int Lua::GetTop() const {
    return lua_gettop(state_);
}
void Lua::SetTop(int index) {
    lua_settop(state_, index);
}
void Lua::Pop(int count) {
    lua_settop(state_, -count - 1);
}

int Lua::PushValue(int index) {
    lua_pushvalue(state_, index);
    return 1;
}

int Lua::PushNil() {
    lua_pushnil(state_);
    return 1;
}

int Lua::PushBoolean(bool value) {
    lua_pushboolean(state_, value ? 1 : 0);
    return 1;
}

int Lua::PushNumber(double value) {
    lua_pushnumber(state_, value);
    return 1;
}

int Lua::PushInteger(int value) {
    lua_pushinteger(state_, value);
    return 1;
}

int Lua::PushString(const std::wstring& value) {
    const std::string text = common::ToAnsi(value);
    lua_pushlstring(state_, text.data(), text.size());
    return 1;
}

double Lua::ToNumber(int index) const {
    return lua_tonumber(state_, index);
}

int Lua::ToInteger(int index) const {
    const double value = lua_tonumber(state_, index);
    if (std::isnan(value)) return 0;
    double rounded = std::floor(value);
    const double fraction = value - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
    if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(rounded);
}

bool Lua::ToBoolean(int index) const {
    return lua_toboolean(state_, index) != 0;
}

std::wstring Lua::ToString(int index) const {
    return common::FromAnsi(ToAnsiString(index));
}

std::string_view Lua::ToStringView(int index) const {
    if (lua_type(state_, index) != LUA_TSTRING) return std::string_view();
    std::size_t length = 0;
    const char* text = lua_tolstring(state_, index, &length);
    return std::string_view(text, length);
}

std::string Lua::ToAnsiString(int index) const {
    const int type = lua_type(state_, index);
    std::size_t length = 0;
    if (type == LUA_TSTRING) {
        const char* text = lua_tolstring(state_, index, &length);
        return std::string(text, length);
    }
    if (type != LUA_TNUMBER) return std::string();
    // Converted on a copy: lua_tolstring would turn the number on the stack into a string.
    lua_pushvalue(state_, index);
    const char* text = lua_tolstring(state_, -1, &length);
    std::string result(text, length);
    lua_pop(state_, 1);
    return result;
}

void* Lua::ToUserData(int index) const {
    return lua_touserdata(state_, index);
}

bool Lua::IsNil(int index) const {
    return lua_type(state_, index) == LUA_TNIL;
}
bool Lua::IsBoolean(int index) const {
    return lua_type(state_, index) == LUA_TBOOLEAN;
}
bool Lua::IsNumber(int index) const {
    return lua_type(state_, index) == LUA_TNUMBER;
}
bool Lua::IsString(int index) const {
    return lua_type(state_, index) == LUA_TSTRING;
}
bool Lua::IsTable(int index) const {
    return lua_type(state_, index) == LUA_TTABLE;
}
bool Lua::IsFunction(int index) const {
    return lua_type(state_, index) == LUA_TFUNCTION;
}

bool Lua::IsUserData(int index) const {
    const int type = lua_type(state_, index);
    return type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA;
}

int Lua::GetField(const char* name, int tableIndex) {
    lua_getfield(state_, tableIndex, name);
    return 1;
}

int Lua::GetField(const std::string& name, int tableIndex) {
    return GetField(name.c_str(), tableIndex);
}

int Lua::GetField(const std::wstring& name, int tableIndex) {
    return GetField(common::ToAnsi(name).c_str(), tableIndex);
}

void Lua::SetField(const char* name, int tableIndex) {
    lua_setfield(state_, tableIndex, name);
}
void Lua::SetField(const std::string& name, int tableIndex) {
    SetField(name.c_str(), tableIndex);
}

void Lua::SetField(const std::wstring& name, int tableIndex) {
    SetField(common::ToAnsi(name).c_str(), tableIndex);
}

int Lua::GetGlobal(const char* name) {
    return GetField(name, LUA_GLOBALSINDEX);
}
void Lua::SetGlobal(const char* name) {
    SetField(name, LUA_GLOBALSINDEX);
}

int Lua::GetRegistryField(const std::wstring& name) {
    return GetField(name, LUA_REGISTRYINDEX);
}
void Lua::SetRegistryField(const std::wstring& name) {
    SetField(name, LUA_REGISTRYINDEX);
}

int Lua::RawGetI(int n, int tableIndex) {
    lua_rawgeti(state_, tableIndex, n);
    return 1;
}

void Lua::RawSetI(int n, int tableIndex) {
    lua_rawseti(state_, tableIndex, n);
}

bool Lua::RawEqual(int index1, int index2) const {
    return lua_rawequal(state_, index1, index2) != 0;
}

int Lua::CreateTable(int arraySize, int recordSize) {
    lua_createtable(state_, arraySize, recordSize);
    return 1;
}

bool Lua::Next(int tableIndex) {
    return lua_next(state_, tableIndex) != 0;
}
void Lua::SetMetatable(int index) {
    lua_setmetatable(state_, index);
}
void Lua::CollectGarbage() {
    lua_gc(state_, LUA_GCCOLLECT, 0);
}

bool Lua::CollectGarbageProtected() {
    bool clean = true;
    // lua_cpcall allocates inside the protection: nothing here runs a finalizer unprotected.
    for (lua_CFunction collect = &FullCollection; lua_cpcall(state_, collect, nullptr) != 0;
         collect = &FinishCollection) {
        clean = false;
        CallAlert(state_);
        lua_pop(state_, 1);
    }
    return clean;
}

Lua::StackTopGuard::~StackTopGuard() {
    const int top = lua_.GetTop();
    if (inNativeFunction_ && std::uncaught_exceptions() > exceptions_) {
        if (top <= top_ + 1) return;
        lua_replace(lua_.GetState(), top_ + 1);
        lua_.SetTop(top_ + 1);
        return;
    }
    lua_.SetTop(top_);
}

// ---- calls and errors ----

bool Lua::Call(int arguments, int results) {
    if (lua_pcall(state_, arguments, results, 0) == 0) return true;
    CallAlert(state_);
    return false;
}

int Lua::CallAlert(lua_State* state) {
    const int top = lua_gettop(state);
    if (top == 0) return 0;
    // Protected even inside a native function: a failing "_ALERT" called at the top level
    // would otherwise end the process, and its own error has nowhere else to go.
    lua_pushcfunction(state, &RunAlert);
    lua_pushvalue(state, top);
    const bool ran = lua_pcall(state, 1, 1, 0) == 0 && lua_toboolean(state, -1) != 0;
    lua_settop(state, top);
    if (ran) {
        lua_pushnil(state);
        lua_replace(state, top);
    }
    return 0;
}

void Lua::RaiseError(const char* message, int level) {
    luaL_where(state_, level);
    lua_pushstring(state_, message);
    lua_concat(state_, 2);
    lua_error(state_);
    std::abort(); // lua_error does not return
}

void Lua::RaiseError(const std::string& message, int level) {
    luaL_where(state_, level);
    lua_pushlstring(state_, message.data(), message.size());
    lua_concat(state_, 2);
    lua_error(state_);
    std::abort();
}

void Lua::RaiseError(const std::wstring& message, int level) {
    RaiseError(common::ToAnsi(message), level);
}

void Lua::RaiseArgumentError(int level) {
    RaiseError("Incorrect argument", level);
}

// ---- native functions ----

int Lua::PushFunction(const char* name, Function function) {
    lua_pushstring(state_, name);
    lua_pushlightuserdata(state_, reinterpret_cast<void*>(function));
    lua_pushcclosure(state_, &Lua::Dispatch, 2);
    return 1;
}

void Lua::RegisterFunction(const char* name, Function function) {
    PushFunction(name, function);
    lua_setfield(state_, -2, name);
}

void Lua::RegisterGlobalFunction(const char* name, Function function) {
    PushFunction(name, function);
    lua_setfield(state_, LUA_GLOBALSINDEX, name);
}

int Lua::Dispatch(lua_State* state) {
    Lua* lua = FromState(state);
    if (lua == nullptr)
        return luaL_error(state, "native function called on a state without its wrapper");
    const auto function = reinterpret_cast<Function>(lua_touserdata(state, lua_upvalueindex(2)));

    std::string message;
    {
        LuaDispatchScope scope(*lua, state);
        try {
            return function(*lua);
        } catch (void*) {
            // Lua's own error (a thrown lua_longjmp*): it belongs to the script's protected call.
            throw;
        } catch (const boost::context::detail::forced_unwind&) {
            throw;
        } catch (const common::exception& error) {
            message = "Error in Lua(" + lua_host::ErrorText(error) + ")";
        } catch (const std::exception& error) {
            message = std::string("Error in Lua(") + error.what() + ")";
        } catch (...) { message = "Unknown exception when calling Lua"; }
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushstring(state, ": ");
    lua_pushlstring(state, message.data(), message.size());
    lua_concat(state, 3);
    CallAlert(state);
    return 0;
}
