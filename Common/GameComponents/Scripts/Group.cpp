/*
 * Keeps a player's units together as a named group, counts them by type, follows their centre, and
 * archives groups through a manager that maps names to groups. Group and unit refer to each other,
 * so Release and SetPlayer call into the units from a separate list. Members are not archived; the
 * manager installs a lookup by which units find their group again.
 */
#include "Common/GameComponents/Scripts/Group.h"

#include <algorithm>

#include <boost/archive/archive_exception.hpp>
#include <boost/format.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/CountedItems.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"

namespace scripts {

Group::Group() : Owner(objects::GetNullPlayer()) {}

Group::~Group() = default;

// Changes the group's list only, not the unit's own link to its group. The unit must not be listed
// yet, since a second entry would be counted twice.
void Group::AddUnit(objects::Unit& unit) {
    units_.emplace_back(&unit);
    unit.SetMicroAIBehaviour(MicroAIBehaviour);
}

// Unlike AddUnit, this leaves the unit's micro-AI behaviour as it is, so a restored unit keeps its
// own.
void Group::AddRestoredUnit(objects::Unit& unit) {
    units_.emplace_back(&unit);
}

// Drops every entry of the unit and does nothing when it is absent. The list's counted reference
// goes too, so a caller that still needs the unit must hold one of its own.
void Group::RemoveUnit(objects::Unit& unit) {
    units_.erase(std::remove(units_.begin(), units_.end(), &unit), units_.end());
}

void Group::Release() {
    // The members hold the group too: both sides let go so that neither keeps the other.
    const std::vector<boost::intrusive_ptr<objects::Unit>> members = std::move(units_);
    // The list is empty before any unit is told to leave, so a RemoveUnit call made from
    // LeaveGroup would find nothing and could not disturb the loop.
    units_.clear();
    for (const auto& unit : members)
        unit->LeaveGroup();
    UnitCounters.reset();
    UnitCountersNum = 0;
    CrewCounter = 0;
    CargoCounter = 0;
}

void Group::SetPlayer(const boost::intrusive_ptr<objects::Player>& player) {
    Owner = player ? player : objects::GetNullPlayer();
    // Owned as the group is now, the members stay in it while they change hands.
    const std::vector<boost::intrusive_ptr<objects::Unit>> members = units_;
    // Walking the copy keeps the iteration valid if a unit's change of player alters units_.
    for (const auto& unit : members)
        unit->SetPlayer(Owner);
}

void Group::SetMicroAIBehaviour(std::int32_t value) {
    MicroAIBehaviour = value;
    for (const auto& unit : units_)
        unit->SetMicroAIBehaviour(value);
}

void Group::UpdateUnitCounters() {
    // A loaded snapshot takes its length from the archive. An array of another length is replaced
    // here because CountMembers writes all 31 entries.
    if (!UnitCounters || UnitCountersNum != kUnitCounterCount) {
        UnitCounters.reset(new std::int32_t[kUnitCounterCount]);
        UnitCountersNum = kUnitCounterCount;
    }
    CountMembers(UnitCounters.get(), CrewCounter, CargoCounter);
}

void Group::CountMembers(std::int32_t* counters, std::int32_t& crew, std::int32_t& cargo) const {
    std::fill(counters, counters + kUnitCounterCount, 0);
    crew = 0;
    cargo = 0;
    for (const auto& unit : units_) {
        // The type is checked before the flags, so a crew member with type 31 throws as well,
        // although its type would not be counted.
        const std::int32_t type = unit->GetDesc().UnitType;
        if (type < 0 || type >= kUnitCounterCount)
            throw COMMON_FAILURE(L"Incorrect UnitType(%d) in %s") % type % unit->DescName;
        // Each member lands in one count, crew winning when both flags are set. Two free units of
        // type 5, one crew member and one passenger give counters[5] = 2, crew = 1, cargo = 1.
        if (unit->GameObjectFlags & objects::object_flags::kCrew) {
            ++crew;
        } else if (unit->GameObjectFlags & objects::object_flags::kPassenger) {
            ++cargo;
        } else {
            ++counters[static_cast<std::size_t>(type)];
        }
    }
}

void Group::UpdateCentre() {
    PreviousCentre = Centre;
    math::vec3 sum;
    int count = 0;
    for (const auto& unit : units_) {
        // Carried members are left out, so a movable vehicle with four crew in the group weighs as
        // one unit in the mean, not five.
        if (unit->GameObjectFlags &
            (objects::object_flags::kCrew | objects::object_flags::kPassenger))
            continue;
        if (unit->GetMoveAbility() != objects::Unit::kMoveAbilityFree) continue;
        sum += unit->GetPosition();
        ++count;
    }
    // The test avoids a division by zero. With no unit counted the centre stays, and as
    // PreviousCentre already equals it, the step between them is zero.
    if (count > 0) Centre = sum / static_cast<float>(count);
}

void Group::Refresh() {
    UpdateUnitCounters();
    UpdateCentre();
    // UpdateCentre has just put the old centre into PreviousCentre; overwriting it keeps the jump
    // to the first computed centre from looking like movement.
    PreviousCentre = Centre;
}

template <class Archive>
void Group::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("Id", Id);
    ar << make_nvp("Name", Name);
    // A missing owner is stored as 0, which LoadRecord turns into the null player.
    const std::int32_t playerId = Owner ? Owner->Id : 0;
    ar << make_nvp("PlayerId", playerId);
    // The crew and cargo counts follow only when counters were written. LoadRecord reads them
    // under the matching condition, so the two must change together or later items are read from
    // the wrong place.
    if (poly::SaveCounterArray(ar, "UnitCountersNum", "UnitCounters", UnitCounters.get(),
                               UnitCountersNum)) {
        ar << make_nvp("CrewCounter", CrewCounter);
        ar << make_nvp("CargoCounter", CargoCounter);
    }
    ar << make_nvp("MicroAIBehaviour", MicroAIBehaviour);
    ar << make_nvp("AIFlags", AIFlags);
}

template <class Archive>
void Group::load(Archive& ar, const unsigned int version) {
    try {
        LoadRecord(ar, version);
    } catch (const common::exception& error) {
        // Name is the second item read, so a failure before it logs the name the group had before
        // loading.
        debug::Log(boost::wformat(L"Error loading group(%s): %s") % Name % error.GetText());
        throw;
    } catch (...) {
        debug::Log(boost::wformat(L"Error loading group(%s): Unknown!") % Name);
        throw;
    }
}

template <class Archive>
void Group::LoadRecord(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> make_nvp("Id", Id);
    ar >> make_nvp("Name", Name);
    std::int32_t playerId = 0;
    ar >> make_nvp("PlayerId", playerId);
    Owner = playerId < 1 ? objects::GetNullPlayer()
                         : managers::ObjectManager::Instance().GetPlayer(playerId);
    std::int32_t counterCount = 0;
    auto counters = poly::LoadCounterArray(ar, "UnitCountersNum", "UnitCounters", kUnitCounterCount,
                                           counterCount);
    // No counters stored: the group keeps what it has.
    if (counters) {
        // The counts go into locals first, so a failure while reading them leaves the old snapshot
        // whole. Id, Name and Owner have already been replaced by then.
        std::int32_t crew = 0;
        std::int32_t cargo = 0;
        ar >> make_nvp("CrewCounter", crew);
        ar >> make_nvp("CargoCounter", cargo);
        UnitCounters = std::move(counters);
        UnitCountersNum = counterCount;
        CrewCounter = crew;
        CargoCounter = cargo;
    }
    ar >> make_nvp("MicroAIBehaviour", MicroAIBehaviour);
    ar >> make_nvp("AIFlags", AIFlags);
}

} // namespace scripts

namespace managers {

namespace {

// The least a "Group" item takes: the class information of the counted pointer and a null
// pointer's class id.
constexpr std::size_t kLeastGroupItemBytes = 2;

} // namespace

GroupManager& GroupManager::Instance() {
    return common::Singleton<GroupManager>::Instance();
}

namespace {
// Asks the shared instance, whichever manager installed the lookup, so groups held only by another
// manager are not found.
objects::UnitGroupPtr FindGroupForUnits(const std::wstring& name) {
    return GroupManager::Instance().Find(name);
}
// Managers alive: a manager of its own (a tool's, a test's) that goes must not take the lookup
// away from the one that stays.
int& LiveGroupManagers() {
    static int count = 0;
    return count;
}
} // namespace

// While a manager exists, units restore their group by name through the mission's.
GroupManager::GroupManager() {
    ++LiveGroupManagers();
    objects::UnitGroup::SetFinder(&FindGroupForUnits);
}

GroupManager::~GroupManager() {
    // With two managers alive, the first to go brings the count to 1 and the lookup stays; the
    // second brings it to 0 and removes it.
    if (--LiveGroupManagers() == 0) objects::UnitGroup::SetFinder(nullptr);
}

boost::intrusive_ptr<scripts::Group> GroupManager::Find(const std::wstring& name) const {
    const auto found = groups_.find(name);
    return found != groups_.end() ? found->second : nullptr;
}

// Groups and their units hold each other by counted pointers, so erasing the map entries alone
// would leave both alive. Release breaks that link first.
void GroupManager::Clear() {
    for (auto& [name, group] : groups_)
        group->Release();
    groups_.clear();
}

// The group must not be null. Its name is copied as the key, so a later change of Name leaves the
// entry under the old one.
bool GroupManager::Add(const boost::intrusive_ptr<scripts::Group>& group) {
    return groups_.emplace(group->Name, group).second;
}

template <class Archive>
void GroupManager::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    const std::int32_t count = static_cast<std::int32_t>(groups_.size());
    ar << make_nvp("Count", count);
    for (const auto& [name, group] : groups_)
        ar << make_nvp("Group", group);
}

template <class Archive>
void GroupManager::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    std::int32_t count = 0;
    ar >> make_nvp("Count", count);
    poly::CheckItemCount(ar, count, kLeastGroupItemBytes, "Count");
    GroupMap read;
    for (std::int32_t i = 0; i < count; ++i) {
        boost::intrusive_ptr<scripts::Group> group;
        ar >> make_nvp("Group", group);
        // Null pointers and repeated names add no entry, so the map can end up smaller than the
        // count: items "A", "A" and null give one group.
        if (group) read.emplace(group->Name, group);
    }
    groups_.swap(read);
}

} // namespace managers

// The save and load templates are defined in this source file, so they are instantiated here for
// use from elsewhere.
HV3_INSTANTIATE_SAVE_LOAD(scripts::Group)
HV3_INSTANTIATE_SAVE_LOAD(managers::GroupManager)
