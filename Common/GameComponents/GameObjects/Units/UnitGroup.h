#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/Vector.h"

class Lua;

namespace objects {

class Player;
class Unit;

// A group of units as its members see it: the script group of the mission (scripts::Group)
// implements it above this library. Units keep a counted link to their group and find it
// again by name after loading.
class UnitGroup : public common::basic_counted {
public:
    virtual const std::wstring& GetGroupName() const = 0;
    virtual std::int32_t GetGroupId() const = 0;
    virtual const boost::intrusive_ptr<Player>& GetGroupOwner() const = 0;
    // Appends the unit to the group's list and gives it the group's micro-AI behaviour.
    virtual void AddUnit(Unit& unit) = 0;
    // Appends a unit that comes back into the group from a save: it keeps the micro-AI
    // behaviour it was saved with, which an order may have made other than the group's.
    virtual void AddRestoredUnit(Unit& unit) = 0;
    // Erases the unit from the group's list.
    virtual void RemoveUnit(Unit& unit) = 0;
    // The mean place of the members that may move, and where it was before its last change:
    // their difference paces the members of a group move.
    virtual math::vec3 GetCentre() const = 0;
    virtual math::vec3 GetPreviousCentre() const = 0;
    // The group's AI bits: two bits each say whether its soldiers man cannons (bits 4-5) and
    // tanks or vehicles (bits 6-7): 1 never, 2 at once, otherwise when idle.
    virtual std::uint32_t GetAIFlags() const = 0;

    // The group of that name among the mission's groups, null when none has it. The mission's
    // group manager installs the lookup while it exists.
    using Finder = boost::intrusive_ptr<UnitGroup> (*)(const std::wstring& name);
    static boost::intrusive_ptr<UnitGroup> Find(const std::wstring& name);
    static void SetFinder(Finder finder);

    // The group a script object at the index holds (scripts hold the mission's groups as
    // objects of the class "Group"); anything else raises the Lua error "incorrect object" at
    // the level.
    static boost::intrusive_ptr<UnitGroup> FromLua(Lua& lua, int index, int level);
    // Pushes the group as a script object of the class "Group": 1, or 0 with nothing pushed
    // when the state has no such class.
    int PushToLua(Lua& lua);
};

using UnitGroupPtr = boost::intrusive_ptr<UnitGroup>;

} // namespace objects
