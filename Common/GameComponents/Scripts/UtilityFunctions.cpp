#include "Common/GameComponents/Scripts/UtilityFunctions.h"

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"

namespace {

// _ALERT ([text]): a string goes to the log as a whole line, ending a pending one first.
// Answers with the last argument.
int Alert(Lua& lua) {
    if (lua.IsString(1)) debug::Log(boost::wformat(L"%s") % lua.ToString(1));
    return lua.GetTop() > 0 ? 1 : 0;
}

} // namespace

void RegisterUtilityFunctions(Lua& lua) {
    Lua::StackTopGuard guard(lua);
    lua.RegisterGlobalFunction("_ALERT", &Alert);
}
