#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Units/UnitGroup.h"

class Lua;

namespace objects {
class Player;
class Unit;
} // namespace objects

namespace scripts {

// A named group of one player's units, made and used by mission scripts; units find their
// group again by its name after loading.
class Group : public objects::UnitGroup {
public:
    // Entries of a counter snapshot: one per unit type 0..30.
    static constexpr std::int32_t kUnitCounterCount = 31;

    // Owned by the null player.
    Group();
    ~Group() override;
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    const std::wstring& GetGroupName() const override { return Name; }
    std::int32_t GetGroupId() const override { return Id; }
    const boost::intrusive_ptr<objects::Player>& GetGroupOwner() const override { return Owner; }
    const boost::intrusive_ptr<objects::Player>& GetPlayer() const { return Owner; }
    void AddUnit(objects::Unit& unit) override;
    void AddRestoredUnit(objects::Unit& unit) override;
    void RemoveUnit(objects::Unit& unit) override;
    math::vec3 GetCentre() const override { return Centre; }
    math::vec3 GetPreviousCentre() const override { return PreviousCentre; }
    std::uint32_t GetAIFlags() const override { return AIFlags; }
    const std::vector<boost::intrusive_ptr<objects::Unit>>& GetUnits() const { return units_; }
    // Every member leaves the group; the member list, the counter snapshot (count 0) and the
    // crew and cargo counts go.
    void Release();

    // The group and every member pass to the player (null: the null player).
    void SetPlayer(const boost::intrusive_ptr<objects::Player>& player);
    // Kept for units that join, and given to every member now.
    void SetMicroAIBehaviour(std::int32_t value);
    // A new snapshot: free members by their desc's unit type, members inside other objects as
    // crew or as cargo. A unit type outside 0..30 throws common::failure "Incorrect
    // UnitType(%d) in %s" (the members counted before it stay counted).
    void UpdateUnitCounters();
    // Counts the members as a snapshot does into the storage given: kUnitCounterCount counters
    // by unit type, the crew and the cargo, all set to 0 first. Throws as UpdateUnitCounters.
    void CountMembers(std::int32_t* counters, std::int32_t& crew, std::int32_t& cargo) const;
    // The previous centre takes the centre; the centre becomes the mean position of the free
    // members able to move now, and stays where it was when there is none.
    void UpdateCentre();
    // The snapshot and the centre, with no step between the centre and the previous one: what
    // the mission does to each group when it starts.
    void Refresh();

    // The script class "Group" (GroupLua.cpp): properties, queries of the members and of the
    // objects around them, the counter snapshots; the micro-AI behaviour constants "MAIB_...".
    static void RegisterLuaClass(Lua& lua);
    // PushToLua is the unit group's: the class "Group".
    // The group a script object at the index holds; anything else raises the Lua error
    // "incorrect object" at the level.
    static boost::intrusive_ptr<Group> FromLua(Lua& lua, int index, int level);

    std::int32_t Id = 0;
    std::wstring Name;
    boost::intrusive_ptr<objects::Player> Owner;
    // Not stored: the group's centre and its previous centre, set when the mission starts.
    math::vec3 Centre;
    math::vec3 PreviousCentre;
    // The members by unit type at the last snapshot; none before the first.
    std::unique_ptr<std::int32_t[]> UnitCounters;
    std::int32_t UnitCountersNum = 0;
    std::int32_t CrewCounter = 0;
    std::int32_t CargoCounter = 0;
    // Given to every unit that joins.
    std::int32_t MicroAIBehaviour = 2;
    std::uint32_t AIFlags = 0;

private:
    // The members; not stored: units add themselves when their links are restored.
    std::vector<boost::intrusive_ptr<objects::Unit>> units_;

    friend class boost::serialization::access;
    // A failure is logged as "Error loading group(<name>): <text>" (or "Unknown!" for an error
    // outside the program's own family) and passed on. "Id", "Name", "PlayerId", "UnitCountersNum",
    // then with counters "UnitCounters" (one block of 4-byte counts), "CrewCounter",
    // "CargoCounter"; "MicroAIBehaviour", "AIFlags".
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
    template <class Archive>
    void LoadRecord(Archive& ar, const unsigned int version);
};

} // namespace scripts

namespace managers {

// The mission's groups by name (compared exactly). They come only from the mission file.
//
// Archive form ("Groups" of the mission file): "Count", then each group in name order as a
// counted pointer "Group". Reading refuses a count below 0 or beyond what the input can hold
// before anything is made, keeps the first of two groups of one name, and replaces the groups
// only once all are read: a group that fails (logged by the group) fails the whole record, as
// reading on would take the next group from inside it.
class GroupManager {
public:
    using GroupMap = std::map<std::wstring, boost::intrusive_ptr<scripts::Group>>;

    static GroupManager& Instance();

    GroupManager();
    ~GroupManager();
    GroupManager(const GroupManager&) = delete;
    GroupManager& operator=(const GroupManager&) = delete;

    // Null when no group has the name.
    boost::intrusive_ptr<scripts::Group> Find(const std::wstring& name) const;
    // Releases every group, then forgets them.
    void Clear();
    // False, keeping the present one, when the name is taken.
    bool Add(const boost::intrusive_ptr<scripts::Group>& group);
    const GroupMap& GetGroups() const { return groups_; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    GroupMap groups_;
};

} // namespace managers
