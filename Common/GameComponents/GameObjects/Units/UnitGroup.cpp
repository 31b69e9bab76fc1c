#include "Common/GameComponents/GameObjects/Units/UnitGroup.h"

namespace objects {

namespace {
UnitGroup::Finder& GroupFinder() {
    static UnitGroup::Finder finder = nullptr;
    return finder;
}
} // namespace

UnitGroupPtr UnitGroup::Find(const std::wstring& name) {
    const Finder finder = GroupFinder();
    return finder != nullptr ? finder(name) : nullptr;
}

void UnitGroup::SetFinder(Finder finder) {
    GroupFinder() = finder;
}

} // namespace objects
