/*
 * Looks groups up by name through one installed function pointer that Find and SetFinder share,
 * and carries groups to and from Lua.
 */
#include "Common/GameComponents/GameObjects/Units/UnitGroup.h"

#include "Common/BaseComponents/Lua/Lua.h"

namespace objects {

namespace {
UnitGroup::Finder& GroupFinder() {
    static UnitGroup::Finder finder = nullptr;
    return finder;
}
} // namespace

UnitGroupPtr UnitGroup::Find(const std::wstring& name) {
    // With no finder installed, every name gives null.
    const Finder finder = GroupFinder();
    return finder != nullptr ? finder(name) : nullptr;
}

void UnitGroup::SetFinder(Finder finder) {
    GroupFinder() = finder;
}

UnitGroupPtr UnitGroup::FromLua(Lua& lua, int index, int level) {
    return lua.ToObjectOf<UnitGroup>(index, level);
}

int UnitGroup::PushToLua(Lua& lua) {
    return lua.PushObject(this, L"Group") ? 1 : 0;
}

} // namespace objects
