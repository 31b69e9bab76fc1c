#include "Common/GameComponents/ScriptEvents/Event.h"

namespace scripts {

Event::Event() {
    value_.SetBoolean(true);
}

Event::Event(Lua& lua, int index) {
    value_.FromLua(lua, index);
}

} // namespace scripts
