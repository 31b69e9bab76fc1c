#pragma once
// Lua for the end-to-end mission runs of the built tool.
#include <string>

namespace e2e_testing {

// Logs each "id=desc" of the list GetMissionDescList gives for a single-player mission, in id
// order.
inline std::string MissionDescListScript(const std::string& mission) {
    return "local result = console.GetMissionDescList(1, \"" + mission + "\")\n" + R"(
if result == nil then _ALERT("no list") return end
local ids = {}
for id in pairs(result) do ids[#ids + 1] = id end
table.sort(ids)
for _, id in ipairs(ids) do _ALERT(id .. "=" .. result[id]) end
)";
}

// Unit descs made with the tool: the helpers unit(kind, file, fields), saving a desc in binary
// when the chunk's `binary` is true, and seats(n), n crew or passenger seats without locators;
// then the descs of the air, sea and rail kinds (the ship's model, "ships/cruiser.xmdl",
// carries the turret locators).

inline const char* const kUnitDescHelpersLua = R"(
local function unit(kind, file, fields)
  local desc = console.CreateDesc(kind)
  for key, value in pairs(fields) do desc[key] = value end
  desc:Save(file, binary)
end
local function seats(n)
  local list = {}
  for i = 0, n - 1 do list[i] = { Locator = -1, Animation = 3 } end
  return list
end
)";

inline const char* const kSeaAirDescsLua = R"(
unit("Airfield", "Units/airfield.dsc", { Name = "Field", Health = 500, Passengers = 3,
  PassengersDescriptors = seats(3) })
unit("Airplane", "Units/plane.dsc", { Name = "Hawk", Health = 50 })
unit("Submarine", "Units/turret.dsc", { Name = "Turret", Health = 30 })
unit("Ship", "Units/ship.dsc", { Name = "Cruiser", Health = 900, ModelName = "ships/cruiser.xmdl",
  ShipTurrets = { [0] = { DescName = "Units/turret.dsc" }, [1] = { DescName = "Units/turret.dsc" } },
  Passengers = 2, PassengersDescriptors = seats(2) })
unit("Harbor", "Units/harbor.dsc", { Name = "Dock", Health = 1000 })
unit("Submarine", "Units/submarine.dsc", { Name = "Eel", Health = 200 })
unit("Train", "Units/locomotive.dsc", { Name = "Engine", Health = 300 })
unit("Train", "Units/wagon.dsc", { Name = "Wagon", Health = 150 })
unit("Torpedo", "Shells/torpedo.dsc", { Name = "Fish" })
)";

} // namespace e2e_testing
