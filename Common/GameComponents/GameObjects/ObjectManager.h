#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Reinforcements.h"

namespace managers {

// The player that stands in when there is none: empty name, id 0, alliance 0.
class NullPlayer : public objects::Player {
public:
    NullPlayer() : Player(std::wstring()) {}
};

// The object that stands in when there is none: category 7, every word 0, owned by the null
// player. What only a real kind can answer fails with the operation's name.
class NullGameObject : public objects::GameObject {
public:
    explicit NullGameObject(boost::intrusive_ptr<objects::Player> owner);

    const std::wstring& GetObjectTypeName() const override;
    int GetLeafId() const override;
    void ApplyChanges() override;
    void Live(std::int32_t tick) override;
    void Render() override;
    void RenderShadow() override;
    void FixPlacement() override;
    void FixPlacementRender() override;
    const objects::GameObjectState& CurrentState() const override;
    const objects::GameObjectState& NextState() const override;
    objects::GameObjectState& NextStateRef() override;
    objects::GameObjectPtr Clone() const override;
    void RenderEditor() override;
    objects::GameObjectState& CurrentStateRef() override;
    void DoUpdateAnimation(float factor) override;
    std::unique_ptr<objects::GameObjectSaveState> CreateSaveState() const override;
};

// The object world's bookkeeping: the players and the current (local) one, the counters from
// which object, player and alliance ids are drawn, and the mission's reinforcement lists.
// Created on first use, destroyed at exit; missions store its record.
class ObjectManager {
public:
    static ObjectManager& Instance();

    // Builds an object of a kind from its desc name, id and placement.
    using Creator = objects::GameObjectPtr (*)(const std::wstring& descName, std::int32_t id,
                                               const objects::Transformation& transform);

    ObjectManager();
    ~ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // Back to an empty world: counters 0, players reset and dropped, the null player current,
    // no reinforcements. The null player survives.
    void Reset();
    void ResetLostCounters();

    // The kind named by the desc's type name, built by its creator; "Unknown ClassName %s" when
    // no creator has that name. A desc that does not load fails first.
    objects::GameObjectPtr CreateObject(const std::wstring& descName, std::int32_t id,
                                        const objects::Transformation& transform);
    void RegisterCreator(const std::wstring& typeName, Creator creator);
    void UnregisterCreator(const std::wstring& typeName);
    // The creators of every kind this build has.
    void RegisterCreators();

    objects::GameObjectPtr GetNullGameObject() const { return nullObject_; }
    // The object of that id; the null object when none has it. The game map's index of the
    // objects in play answers, unless a lookup was set in its place (a world without a map).
    objects::GameObjectPtr GetObject(std::int32_t id) const;
    using ObjectLookup = objects::GameObjectPtr (*)(std::int32_t id);
    // Null goes back to the map's index.
    void SetObjectLookup(ObjectLookup lookup) { lookup_ = lookup; }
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
    objects::GameObjectPtr nullObject_;
    objects::ReinforcementContainer reinforcements_;
    std::map<std::wstring, Creator> creators_;
    ObjectLookup lookup_ = nullptr;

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
GameObjectPtr GetNullGameObject();
// The game object behind an answer of the map (every object on the map is one; null stays
// null).
GameObjectPtr AsGameObject(const map::MapObjectPtr& object);
GameObject& AsGameObject(map::MapObject& object);
// A fresh id (the manager's counter advanced first), then CreateObject.
GameObjectPtr CreateGameObject(const std::wstring& descName, const Transformation& transform);
} // namespace objects
