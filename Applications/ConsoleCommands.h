#pragma once

#include <vector>

#include <boost/intrusive_ptr.hpp>

class Lua;
namespace objects {
class GameObject;
}

// The table "console": the commands the tool's scripts drive it with. Wrong or missing
// arguments make a command return nothing (the damage formulas return 0) without a report;
// errors of the work itself reach the dispatcher's "_ALERT" report, except where a command
// says it stays silent.
namespace console {

// Creates the table with its 17 commands and stores it as the global "console"; the stack
// keeps its height.
void RegisterCommandTable(Lua& lua);

// Pushes the table GetMissionDescList returns: for each object in list order,
// table[object's id] = its desc file name (a later object with the same id wins).
int PushMissionDescList(Lua& lua,
                        const std::vector<boost::intrusive_ptr<objects::GameObject>>& objects);

} // namespace console
