#pragma once

class Lua;

// Installs the game's utility globals in a Lua state (for now "_ALERT", which writes a string
// argument to the process log as a line of its own). The stack top is left as it was.
void RegisterUtilityFunctions(Lua& lua);
