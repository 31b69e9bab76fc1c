#pragma once

class Lua;

// Installs the game's utility globals in a Lua state, in this order: "_ALERT", "log",
// "ScreenLog", "ScreenError", "ScreenWarning", "ScreenLogUser", "EnableScreenLog",
// "ShowScreenLog", "SetupScreenLog", "DebugLog", "EnableDebugLog", "EnumerateFiles",
// "IsFileExists", "CalcDistance", "CalcAngle", "Random", "RandomHalf", "RandomInt"; then the
// tables "terrains" and "unittypes". The stack top is left as it was.
//
// The logging functions ignore a call without a string; the random functions draw from the
// game's generator, so a mission's sequence repeats from one load to the next.
void RegisterUtilityFunctions(Lua& lua);

// The process-wide debug log switch: "EnableDebugLog" sets it, "DebugLog" shows its entries on
// the screen only while it is on. Off at start.
bool IsDebugLogEnabled();
void EnableDebugLog(bool enabled);
