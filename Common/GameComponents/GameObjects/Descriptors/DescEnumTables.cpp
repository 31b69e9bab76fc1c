/*
 * Supplies the lists that pair a stored integer code with the text shown for it. A list is a
 * static local of its function, filled on the first call and handed out by const reference, so
 * later calls return the same object. Most are numbered from the order of their texts by one
 * helper; the unit and terrain lists are copied from name arrays shared with other code.
 */
#include "Common/GameComponents/GameObjects/Descriptors/DescEnumTables.h"

#include "Common/GameComponents/GameObjects/TerrainTypes.h"
#include "Common/GameComponents/GameObjects/UnitTypes.h"

#include <initializer_list>

namespace objects::descriptors {

namespace {

// Texts valued first, first + 1 ... in order.
EnumItems Numbered(std::initializer_list<const wchar_t*> texts, int first = 0) {
    EnumItems items;
    // The value is taken from the list's size before the new item goes in, so the first text gets
    // `first` itself and the next one `first` + 1. Inserting or removing a text in the middle
    // renumbers those after it, and codes already stored would then show a different name.
    for (const wchar_t* text : texts)
        items.push_back({first + static_cast<int>(items.size()), text});
    return items;
}

} // namespace

// The array index is the stored code, so the order of UnitTypeNames decides what a code shows as.
const EnumItems& UnitTypeItems() {
    static const EnumItems items = [] {
        EnumItems table;
        for (int type = 0; type < UnitTypeCount; ++type)
            table.push_back({type, UnitTypeNames[type]});
        return table;
    }();
    return items;
}

// "House" is 12, and the three unused texts keep codes 13 to 15 selectable.
const EnumItems& TargetTypeItems() {
    static const EnumItems items = Numbered(
        {L"None", L"APC", L"Tank", L"Gun", L"Soft", L"Man", L"Fortification", L"Naval", L"Ship",
         L"Howitzer", L"Plane", L"Bomber", L"House", L"Unused1", L"Unused2", L"Unused3"});
    return items;
}

const EnumItems& SupplyTypeItems() {
    static const EnumItems items =
        Numbered({L"Unknown", L"Refueller", L"Repairer", L"Supplier", L"Doctor", L"Sapper"});
    return items;
}

const EnumItems& CollisionTypeItems() {
    static const EnumItems items = Numbered({L"Detonation", L"Falling", L"Unobstructed"});
    return items;
}

const EnumItems& VisibilityTypeItems() {
    static const EnumItems items = Numbered({L"Normal", L"AlwaysVisible", L"FogInvisible"});
    return items;
}

const EnumItems& TerrainTypeItems() {
    static const EnumItems items = [] {
        EnumItems table;
        for (int type = 0; type < TerrainTypeCount; ++type)
            table.push_back({type, TerrainTypeNames[type]});
        return table;
    }();
    return items;
}

const EnumItems& UnitBattleStateItems() {
    static const EnumItems items = Numbered({L"March", L"Battle"});
    return items;
}

const EnumItems& CargoTypeItems() {
    static const EnumItems items = Numbered({L"Soldier", L"Vehicle", L"Cargo"});
    return items;
}

// Starting at -1 leaves 0 for the first real animation: "None" is -1, "Cargo_standing_01" is 0,
// "Cargo_sitting_01" is 3 and "Cargo_crawling_03" is 8.
const EnumItems& SeatAnimationItems() {
    static const EnumItems items =
        Numbered({L"None", L"Cargo_standing_01", L"Cargo_standing_02", L"Cargo_standing_03",
                  L"Cargo_sitting_01", L"Cargo_sitting_02", L"Cargo_sitting_03",
                  L"Cargo_crawling_01", L"Cargo_crawling_02", L"Cargo_crawling_03"},
                 -1);
    return items;
}

const EnumItems& AmmoItems() {
    static const EnumItems items = Numbered({L"Ammo1", L"Ammo2"});
    return items;
}

const EnumItems& FireTypeItems() {
    static const EnumItems items =
        Numbered({L"DirectFire", L"BallisticFire", L"ZenithFire", L"Bombardment"});
    return items;
}

// Codes mean something only within their own table: "Bomber" is 2 here but 11 among the target
// types.
const EnumItems& AirplaneTypeItems() {
    static const EnumItems items =
        Numbered({L"Scout", L"Interceptor", L"Bomber", L"LightBomber", L"Transport"});
    return items;
}

const EnumItems& MineTypeItems() {
    static const EnumItems items = Numbered({L"Tank", L"Personal"});
    return items;
}

const EnumItems& ShipUnloadTypeItems() {
    static const EnumItems items = Numbered({L"Anywhere", L"OnLand", L"InDock"});
    return items;
}

// "Sapper" is 1 here and 5 among the supply types.
const EnumItems& SoldierTypeItems() {
    static const EnumItems items = Numbered({L"Infantry", L"Sapper", L"Officer", L"Gunner"});
    return items;
}

const EnumItems& FirePositionItems() {
    static const EnumItems items = Numbered({L"Standing", L"Sitting", L"Crawling"});
    return items;
}

} // namespace objects::descriptors
