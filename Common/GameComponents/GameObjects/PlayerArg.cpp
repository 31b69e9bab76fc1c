/*
 * Resolves a script argument to a player by its Lua type, through the object manager's lookups or
 * Player::FromLua.
 */
#include "Common/GameComponents/GameObjects/PlayerArg.h"

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"

namespace scripts {

boost::intrusive_ptr<objects::Player> ReadPlayerArg(Lua& lua, int index) {
    const managers::ObjectManager& objects = managers::ObjectManager::Instance();
    // Tested first, so a value IsString accepts is never tried as an id.
    if (lua.IsString(index)) return objects.GetPlayerByName(lua.ToString(index));
    if (lua.IsNumber(index)) return objects.GetPlayer(lua.ToInteger(index));
    return objects::Player::FromLua(lua, index, 1);
}

} // namespace scripts
