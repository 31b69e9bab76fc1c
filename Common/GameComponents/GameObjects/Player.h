#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/BaseCamera.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Bonus.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/GappedIdList.h"
#include "Common/GameComponents/GameObjects/PlacementGrid.h"
#include "Common/GameComponents/GameObjects/Reinforcements.h"

namespace objects {

// The records a player is made of.
struct PlayerTypes {
    // What a player killed or lost. The "TargetType" 3 counter is kept in memory only.
    struct PlayerStat {
        std::int32_t Score = 0;
        std::int32_t Total = 0;
        std::int32_t Strategics = 0;
        std::int32_t Ships = 0;
        std::int32_t Soldiers = 0;
        std::int32_t Tanks = 0;
        std::int32_t TargetType3 = 0;
        std::int32_t Planes = 0;
        std::int32_t Transports = 0;

        bool operator==(const PlayerStat& other) const;
        // Counts the object: its desc's score, the total, and one class counter.
        void Add(const GameObject& object);

        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    // Where a reinforcement enters the map and where it heads.
    struct SpawnPair {
        math::vec3 Spawn;
        math::vec3 Destination;

        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    // A named place for reinforcements; unusable without pairs.
    struct Spawn {
        std::wstring Name;
        std::vector<SpawnPair> Spawns;

        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };
};

// Bits of a player's flag word. The three relation bits describe the player as the current
// (local) player sees it; the object manager recomputes them when its record is loaded.
namespace player_flags {
constexpr std::uint32_t kCurrent = 0x1;
constexpr std::uint32_t kSharesView = 0x2;
constexpr std::uint32_t kEnemy = 0x4;
constexpr std::uint32_t kRelationMask = kCurrent | kSharesView | kEnemy;
constexpr std::uint32_t kCanBeHuman = 0x8;
constexpr std::uint32_t kHealthKept = 0x10;
constexpr std::uint32_t kLoaded = 0x20;
constexpr std::uint32_t kEventPending = 0x40;
constexpr std::uint32_t kRadarHousesChanged = 0x80;
constexpr std::uint32_t kDefeated = 0x100;
constexpr std::uint32_t kWon = 0x200;
} // namespace player_flags

// One side of the battle. Created by the object manager's record (default constructor) or as
// the null player (named constructor, empty name).
class Player : public common::basic_counted, private boost::noncopyable, public PlayerTypes {
public:
    // One pending spawn order of the mission scripts; stored and loaded, carried out by no one
    // here. Counted because the file stores the orders as tracked pointers: a damaged file may
    // name one order twice.
    struct SpawnItem : common::basic_counted {
        static constexpr std::uint32_t kHasCommands = 0x1;
        static constexpr std::uint32_t kUnitsSelectable = 0x2;
        static constexpr std::uint32_t kCargoSelectable = 0x4;
        static constexpr std::uint32_t kHasSpread = 0x8;

        std::vector<ReinforcementDesc> Reinforcement;
        std::wstring SpawnName;
        std::wstring GroupName;
        std::wstring CargoGroupName;
        std::uint32_t Flags = kUnitsSelectable | kCargoSelectable;
        std::int32_t CurrentSpawnPair = 0;
        float Spread = 0.0f;
        std::vector<boost::intrusive_ptr<GameObjectCommand>> Commands;

        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    // The one size of the loss counters this system makes: one counter per unit type.
    static constexpr std::int32_t kLostCounterCount = 31;

    explicit Player(std::wstring name);
    Player();
    ~Player() override;

    // Deactivates the owned objects and empties the lists, spawn orders, counters and flags;
    // spawn places, names, ids, statistics and timeouts stay.
    void Reset();
    // 31 zero counters, replacing an array of another size.
    void ResetLostCounters();

    // The first spawn place of the name in file order. Throws common::failure "Incorrect
    // SpawnName" when no spawn has that name.
    std::vector<Spawn>::iterator FindSpawn(const std::wstring& name);
    void SetEventPosition(const math::vec3& position);
    // Seconds left until the battle cruisers fire (negative when none is under way); the
    // target is written only while they are.
    float GetBattleCruisersTarget(math::vec3& target) const;

    // Recomputes the three relation bits against the current player.
    void UpdateRelation(const Player& current);

    // The script class "Player" (PlayerLua.cpp): properties, queries of the player's objects,
    // reinforcements (PlayerSpawn.cpp), losses, defeat and victory, score; with the tables
    // "color" and "country".
    static void RegisterLuaClass(Lua& lua);
    // Pushes the player as a script object of class "Player": 1, or 0 with nothing pushed when
    // the state has no such class.
    int PushToLua(Lua& lua);
    // The player a script object at the index holds; anything else raises the Lua error
    // "incorrect object" at the level.
    static boost::intrusive_ptr<Player> FromLua(Lua& lua, int index, int level);

    std::int32_t GetLostCounter(std::int32_t unitType) const;

    // The loss of an owned object: LostStat and the counter of its desc's unit type. A unit
    // type outside the counters is logged and only that counter skipped.
    void AddLoss(const GameObject& object);
    // An object this player destroyed, into KilledStat.
    void AddKill(const GameObject& object);
    // The object list, sorted by id; objects of id 0 are not listed. Listing a non-crew object
    // raises the manager's active count, and unlisting lowers it again for such objects only.
    void AddObject(GameObject* object);
    void RemoveObject(GameObject* object);
    void AddKnownMine(GameObject* mine);
    void RemoveKnownMine(GameObject* mine);
    const std::vector<GameObjectPtr>& GetObjects() const { return objects_.Get(); }
    const std::vector<GameObjectPtr>& GetRadarHouses() const { return radarHouses_; }
    const std::vector<GameObjectPtr>& GetKnownMines() const { return knownMines_.Get(); }

    // The searches within a radius over the lists: visit(const GameObjectPtr&) for the listed
    // objects near enough, in list order (PlacementGrid::ForEachNear). With aims the objects'
    // boxes' centres in the world count rather than their positions.
    template <class Visit>
    void ForEachObjectNear(const math::vec3& centre, float radius, Visit&& visit) const {
        objects_.ForEachNear(centre, radius, visit);
    }
    template <class Visit>
    void ForEachKnownMineNear(const math::vec3& centre, float radius, Visit&& visit) const {
        knownMines_.ForEachNear(centre, radius, visit);
    }
    template <class Visit>
    void ForEachVisibleEnemyNear(const math::vec3& centre, float radius, bool aims,
                                 Visit&& visit) const {
        visibleEnemiesGrid_.ForEachNear(VisibleEnemies, VisibleEnemies.GetStamp(), centre, radius,
                                        aims, visit);
    }
    template <class Visit>
    void ForEachZenithTargetNear(const math::vec3& centre, float radius, Visit&& visit) const {
        zenithTargetsGrid_.ForEachNear(ZenithTargets, ZenithTargets.GetStamp(), centre, radius,
                                       false, visit);
    }

    std::int32_t Id = 0;
    std::int32_t AllianceId = 0;
    std::uint32_t Flags = 0;
    PlayerStat KilledStat;
    PlayerStat LostStat;
    std::int32_t ScoreAddition = 0;
    std::wstring Name;
    std::int32_t Country = 1;
    std::int32_t Color = 0;
    math::vec3 EventPosition;
    math::CameraPosition DefaultCameraPosition;
    std::vector<Spawn> SpawnDescriptors;
    std::vector<boost::intrusive_ptr<SpawnItem>> Spawns;
    std::vector<boost::intrusive_ptr<scripts::Bonus>> Bonuses;
    std::int32_t VisibilityTimeout = 0;
    std::int32_t SpawnTimeout = 0;
    std::int32_t DefeatTimeout = -1;
    std::unique_ptr<std::int32_t[]> LostCounters;
    std::int32_t LostCountersNum = 0;
    std::int32_t BattleCruisersTimeout = -1;
    math::vec3 BattleCruisersTarget;
    // Read by the script class and the units' target search; nothing here fills them.
    StampedObjectList VisibleEnemies;
    std::vector<GameObjectPtr> Allies;
    std::vector<GameObjectPtr> VisibleNeutrals;
    // The visible objects the zenith guns' search scans.
    StampedObjectList ZenithTargets;
    std::vector<GameObjectPtr> FifthList;

private:
    SearchedIdList objects_;
    // Ids of the listed objects that raised the active count: only asked whether they hold an
    // id, so a removal costs no shift.
    std::unordered_set<std::int32_t> countedIds_;
    SearchedIdList knownMines_;
    std::vector<GameObjectPtr> radarHouses_;
    mutable PlacementGrid visibleEnemiesGrid_;
    mutable PlacementGrid zenithTargetsGrid_;

    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

} // namespace objects
