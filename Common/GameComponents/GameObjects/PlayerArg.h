#pragma once
// Players as script functions take them: by name, by id or as a player object.
#include <boost/intrusive_ptr.hpp>

class Lua;

namespace objects {
class Player;
}

namespace scripts {

// The player the argument at the index names (a string), numbers (a number) or is (a player
// object). A name or id no player has gives the null player; any other value raises the Lua
// error "incorrect object" at the calling script line.
boost::intrusive_ptr<objects::Player> ReadPlayerArg(Lua& lua, int index);

} // namespace scripts
