#pragma once
// Models of the unit kinds for end-to-end runs, made from the tests' tank model
// (tests/data/models/tank.xmdl): a ship's with its turret locators, a soldier's with the zones
// of its postures, a house's.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "Support/TempDir.h"

namespace e2e_testing {

inline std::string TankModelText() {
    const std::string model = testing_support::ReadFileBytes(
        std::filesystem::path(HV3_TEST_DATA_DIR) / "models/tank.xmdl");
    if (model.empty()) throw std::runtime_error("missing fixture models/tank.xmdl");
    return model;
}

// The tank model with its one locator renamed "locator_turret_main_01" and, when asked, a
// second one "locator_turret_main_02" beside it: the turret locators of a two-turret ship.
inline std::string CruiserModel(bool bothTurrets) {
    std::string model = TankModelText();
    const std::string muzzle = "<Name>Muzzle</Name>";
    model.replace(model.find(muzzle), muzzle.size(), "<Name>locator_turret_main_01</Name>");
    if (!bothTurrets) return model;
    const std::size_t locators = model.find("<Locators");
    const std::size_t first = model.find("<item class_id=", locators);
    const std::size_t end = model.find("</Locators>", first);
    const std::size_t itemEnd = model.rfind("</item>", end) + std::string("</item>").size();
    std::string second = model.substr(first, itemEnd - first);
    const std::size_t attributes = second.find(' ');
    second.replace(attributes, second.find('>') - attributes, "");
    second.replace(second.find("_01"), 3, "_02");
    model.insert(itemEnd, "\n\t\t" + second);
    const std::size_t count = model.find("<count>1</count>", locators);
    model.replace(count, 16, "<count>2</count>");
    return model;
}

// The tank model whose one damage zone becomes the three zones of a soldier's postures:
// "damagezone_stand", "damagezone_crouch", "damagezone_prone" (the same box).
inline std::string SoldierModel() {
    std::string model = TankModelText();
    const std::size_t zones = model.find("<DamageZones");
    if (zones == std::string::npos) throw std::runtime_error("no damage zones in the model");
    const std::string zone = "<Name>Turret</Name>";
    const std::size_t name = model.find(zone, zones);
    model.replace(name, zone.size(), "<Name>damagezone_stand</Name>");
    const std::size_t itemStart = model.rfind("<item", name);
    const std::size_t itemEnd = model.find("</item>", name) + std::string("</item>").size();
    std::string item = model.substr(itemStart, itemEnd - itemStart);
    // Later items of the list carry no class attributes.
    item = "<item>" + item.substr(item.find('>') + 1);
    std::string crouch = item;
    crouch.replace(crouch.find("damagezone_stand"), 16, "damagezone_crouch");
    std::string prone = item;
    prone.replace(prone.find("damagezone_stand"), 16, "damagezone_prone");
    model.insert(itemEnd, "\n\t\t" + crouch + "\n\t\t" + prone);
    const std::string count = "<count>1</count>";
    model.replace(model.find(count, zones), count.size(), "<count>3</count>");
    return model;
}

// The tank model with its one damage zone and its one frame group as a house's wall "1".
inline std::string BarnModel() {
    std::string barn = TankModelText();
    const auto rename = [&barn](const char* section, const std::string& from,
                                const std::string& to) {
        const std::size_t at = barn.find(from, barn.find(section));
        if (at == std::string::npos) throw std::runtime_error("no " + from + " in the model");
        barn.replace(at, from.size(), to);
    };
    rename("<DamageZones", "<Name>Turret</Name>", "<Name>damagezone_1</Name>");
    rename("<Groups", "<Name>Body</Name>", "<Name>wall_1</Name>");
    return barn;
}

} // namespace e2e_testing
