// The script class of the unit kinds.
#include "Common/GameComponents/GameObjects/Units/Unit.h"

namespace objects {

void Unit::LuaBindOrders(Lua& lua, const std::wstring& className) {
    GameObject::RegisterLuaClass(lua, className);
}

} // namespace objects
