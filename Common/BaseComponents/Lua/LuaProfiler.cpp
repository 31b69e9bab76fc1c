// The call profiler that scripts switch on and off: a debug hook writing one tab-separated
// line per call and return.
#include <lua.hpp>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"

class LuaProfiler {
public:
    static int GetProfilingTime(Lua& lua) { return lua.PushNumber(lua.GetProfilingTime()); }

    // SetProfilingLog (path [, append]): opens a new log (with its header) or appends to one;
    // profiling stays paused until ResumeProfiling.
    static int SetProfilingLog(Lua& lua) {
        if (!lua.IsString(1)) lua.RaiseError("Incorrect parameter", 1);
        const bool append = lua.GetTop() >= 2 && lua.ToBoolean(2);
        RemoveHook(lua);
        lua.profilingLog_.reset();
        const std::string path = common::ToUtf8(lua.ToString(1));
        lua.profilingLog_.reset(std::fopen(path.c_str(), append ? "a" : "w"));
        if (lua.profilingLog_ && !append)
            std::fputs("time\ttype\tstack\tsource\tname\tcalled\n", lua.profilingLog_.get());
        lua.depth_ = 0;
        return 0;
    }

    // ResumeProfiling ([depth]): the depth the next call line shows, 1 by default.
    static int ResumeProfiling(Lua& lua) {
        const int depth = lua.IsNumber(1) ? lua.ToInteger(1) : 1;
        if (!lua.profilingLog_) return 0;
        lua_sethook(lua.state_, &Hook, LUA_MASKCALL | LUA_MASKRET, 0);
        lua.hookActive_ = true;
        lua.skipResumeReturn_ = true;
        lua.depth_ = depth;
        return 0;
    }

    static int PauseProfiling(Lua& lua) {
        RemoveHook(lua);
        return 0;
    }

    static int StopProfiling(Lua& lua) {
        RemoveHook(lua);
        lua.profilingLog_.reset();
        return 0;
    }

private:
    static void RemoveHook(Lua& lua) {
        if (!lua.hookActive_) return;
        lua_sethook(lua.state_, nullptr, 0, 0);
        lua.hookActive_ = false;
    }

    static void Hook(lua_State* state, lua_Debug* event) {
        Lua* lua = Lua::FromState(state);
        if (lua == nullptr || !lua->hookActive_ || !lua->profilingLog_) return;
        if (lua->skipResumeReturn_) {
            // The first event after ResumeProfiling installed the hook is its own return.
            lua->skipResumeReturn_ = false;
            if (event->event == LUA_HOOKRET) return;
        }
        const double time = lua->GetProfilingTime();

        const char* callerSource = "";
        int callerLine = -1;
        lua_Debug caller;
        if (lua_getstack(state, 1, &caller) != 0 && lua_getinfo(state, "lS", &caller) != 0) {
            callerSource = caller.source;
            callerLine = caller.currentline;
        }
        lua_getinfo(state, "nS", event);
        const char* name = event->name != nullptr ? event->name : "";

        const char* type = nullptr;
        int depth = 0;
        switch (event->event) {
            case LUA_HOOKCALL:
                type = "C";
                depth = lua->depth_++;
                break;
            case LUA_HOOKRET:
                type = "R";
                depth = --lua->depth_;
                break;
            case LUA_HOOKTAILRET:
                type = "T";
                depth = --lua->depth_;
                break;
            default:
                return;
        }
        // Write errors are ignored: the profile is a diagnostic aid.
        std::fprintf(lua->profilingLog_.get(), "%.6f\t%s\t%i\t\"%s\":%i,%i\t\"%s\"\t\"%s\":%i\n",
                     time, type, depth, event->source, event->linedefined, event->lastlinedefined,
                     name, callerSource, callerLine);
    }
};

void Lua::RegisterProfiler() {
    RegisterGlobalFunction("GetProfilingTime", &LuaProfiler::GetProfilingTime);
    RegisterGlobalFunction("SetProfilingLog", &LuaProfiler::SetProfilingLog);
    RegisterGlobalFunction("StopProfiling", &LuaProfiler::StopProfiling);
    RegisterGlobalFunction("PauseProfiling", &LuaProfiler::PauseProfiling);
    RegisterGlobalFunction("ResumeProfiling", &LuaProfiler::ResumeProfiling);
}
