#pragma once
#include <map>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/GameComponents/Scripts/Group.h"

namespace managers {

// The mission's groups by name (exact, case-sensitive). Created on first use; while it exists
// units find their group by name through it.
class GroupManager {
public:
    static GroupManager& Instance();

    GroupManager();
    ~GroupManager();
    GroupManager(const GroupManager&) = delete;
    GroupManager& operator=(const GroupManager&) = delete;

    // The group of that name, null when none has it.
    boost::intrusive_ptr<scripts::Group> Find(const std::wstring& name) const;
    // Keeps the group under its name, replacing a group of the same name.
    void Add(boost::intrusive_ptr<scripts::Group> group);
    void Clear();
    const std::map<std::wstring, boost::intrusive_ptr<scripts::Group>>& GetGroups() const {
        return groups_;
    }

private:
    std::map<std::wstring, boost::intrusive_ptr<scripts::Group>> groups_;
};

} // namespace managers
