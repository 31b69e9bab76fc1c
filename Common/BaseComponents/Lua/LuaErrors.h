#pragma once
// Exception handling shared by the C functions of the Lua host. Include after <lua.hpp>.
#include <exception>
#include <string>

#include <boost/context/detail/exception.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"

namespace lua_host {

// The text of an error in the ANSI code page. A formatter short of arguments throws from
// GetText; what() never throws, so it stands in then.
inline std::string ErrorText(const common::exception& error) {
    try {
        return common::ToAnsi(error.GetText());
    } catch (...) { return error.what(); }
}

// The text of the exception being handled: call it only inside a catch block. Lua's own error
// (a thrown pointer) and a fiber's forced unwinding are not ours to stop: they go on.
inline std::string CurrentErrorText() {
    try {
        throw;
    } catch (void*) { throw; } catch (const boost::context::detail::forced_unwind&) {
        throw;
    } catch (const common::exception& error) {
        return ErrorText(error);
    } catch (const std::exception& error) { return error.what(); } catch (...) {
        return "Unknown exception";
    }
}

// Wraps a C function that Lua calls directly (not through the dispatcher). Lua swallows a C++
// exception that reaches it without a word, so each one becomes a Lua error here. Lua's own
// error is a thrown pointer and passes unchanged, as does a fiber's forced unwinding.
template <lua_CFunction Function>
int Protected(lua_State* state) {
    std::string message;
    try {
        return Function(state);
    } catch (...) { message = CurrentErrorText(); }
    return luaL_error(state, "%s", message.c_str());
}

} // namespace lua_host
