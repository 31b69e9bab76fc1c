/*
 * Keeps script groups in a name-keyed map and hooks its lookup into UnitGroup for as long as the
 * manager lives.
 */
#include "Common/GameComponents/Scripts/GroupManager.h"

#include "Common/BaseComponents/Common/Singleton.h"

namespace managers {

namespace {
// A free function carries no object, so it reaches the map through Instance().
objects::UnitGroupPtr FindGroupForUnits(const std::wstring& name) {
    return GroupManager::Instance().Find(name);
}
} // namespace

GroupManager& GroupManager::Instance() {
    return common::Singleton<GroupManager>::Instance();
}

GroupManager::GroupManager() {
    objects::UnitGroup::SetFinder(&FindGroupForUnits);
}

GroupManager::~GroupManager() {
    // Otherwise UnitGroup would keep a finder that reads a destroyed map.
    objects::UnitGroup::SetFinder(nullptr);
}

boost::intrusive_ptr<scripts::Group> GroupManager::Find(const std::wstring& name) const {
    const auto found = groups_.find(name);
    return found != groups_.end() ? found->second : nullptr;
}

void GroupManager::Add(boost::intrusive_ptr<scripts::Group> group) {
    if (!group) return;
    // The key is a copy: changing Name later does not move the entry.
    const std::wstring name = group->Name;
    groups_[name] = std::move(group);
}

// Drops only the map's references; the finder stays set.
void GroupManager::Clear() {
    groups_.clear();
}

} // namespace managers
