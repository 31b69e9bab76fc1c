#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Reinforcements.h"

namespace managers {

// The player that stands in when there is none: empty name, id 0, alliance 0.
class NullPlayer : public objects::Player {
public:
    NullPlayer() : Player(std::wstring()) {}
};

// The object world's bookkeeping: the players and the current (local) one, the counters from
// which object, player and alliance ids are drawn, and the mission's reinforcement lists.
// Created on first use, destroyed at exit; missions store its record.
class ObjectManager {
public:
    static ObjectManager& Instance();

    ObjectManager();
    ~ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // Back to an empty world: counters 0, players reset and dropped, the null player current,
    // no reinforcements. The null player survives.
    void Reset();
    void ResetLostCounters();

    boost::intrusive_ptr<objects::Player> GetNullPlayer() const { return nullPlayer_; }
    boost::intrusive_ptr<objects::Player> GetCurrentPlayer() const { return currentPlayer_; }
    // The null player for id 0 or an id no player has.
    boost::intrusive_ptr<objects::Player> GetPlayer(std::int32_t id) const;
    // Exact, case-sensitive; the null player when no player has the name.
    boost::intrusive_ptr<objects::Player> GetPlayerByName(const std::wstring& name) const;
    const std::vector<boost::intrusive_ptr<objects::Player>>& GetPlayers() const {
        return players_;
    }

    // Adds a player to the world (the record's loader and tests build the world this way).
    void AddPlayer(boost::intrusive_ptr<objects::Player> player);
    // The null player when given none or a player of id 0.
    void SetCurrentPlayer(boost::intrusive_ptr<objects::Player> player);

    // Throws common::failure when no list has that name.
    const objects::ReinforcementItem& FindReinforcements(const std::wstring& name) const;
    objects::ReinforcementContainer& GetReinforcements() { return reinforcements_; }

    // The last object id given out; a new id is the counter incremented first.
    std::int32_t ObjectIds = 0;
    std::int32_t PlayerIds = 0;
    std::int32_t AllianceIds = 0;
    // Objects (crew members aside) in their owners' lists: spawning stops at a limit.
    std::int32_t ActiveObjectCount = 0;

private:
    void UpdateRelations();

    boost::intrusive_ptr<objects::Player> nullPlayer_;
    std::vector<boost::intrusive_ptr<objects::Player>> players_;
    boost::intrusive_ptr<objects::Player> currentPlayer_;
    objects::ReinforcementContainer reinforcements_;

    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

} // namespace managers

namespace objects {
boost::intrusive_ptr<Player> GetNullPlayer();
}
