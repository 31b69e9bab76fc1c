#pragma once
#include <string>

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

// What the global "ScreenLog" does with its text: the renderer (when there is one) shows it,
// and the log gets the line "ScreenLog: <text>".
void ScreenLogText(const std::wstring& text);

// The process-wide debug log switch: "EnableDebugLog" sets it, "DebugLog" shows its entries on
// the screen only while it is on. Off at start.
bool IsDebugLogEnabled();
void EnableDebugLog(bool enabled);
