#include "Common/GameComponents/GameObjects/Descriptors/DescEnumTables.h"

#include "Common/GameComponents/GameObjects/UnitTypes.h"

#include <initializer_list>

namespace objects::descriptors {

namespace {

// Texts valued 0, 1, 2 ... in order.
EnumItems Numbered(std::initializer_list<const wchar_t*> texts) {
    EnumItems items;
    for (const wchar_t* text : texts)
        items.push_back({static_cast<int>(items.size()), text});
    return items;
}

} // namespace

const EnumItems& UnitTypeItems() {
    static const EnumItems items = [] {
        EnumItems table;
        for (int type = 0; type < UnitTypeCount; ++type)
            table.push_back({type, UnitTypeNames[type]});
        return table;
    }();
    return items;
}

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

} // namespace objects::descriptors
