#pragma once
// The Lua helpers mission scripts of the tests log with, written after the script's first line
// (which names the objects): say(...) sends its values, numbers in %.6g, joined by spaces to
// "_ALERT"; fails(f) gives the error f raises, or "ok"; count(...) the number of its values.
// They take the script's lines 2 to 12.

namespace mission_testing {

inline constexpr const char* kMissionScriptLog = R"(
local function show(v)
  if type(v) == 'number' then return string.format('%.6g', v) end
  return tostring(v)
end
local function say(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
  _ALERT(table.concat(parts, ' '))
end
local function fails(f) local ok, e = pcall(f) return ok and 'ok' or e end
local function count(...) return select('#', ...) end
)";

} // namespace mission_testing
