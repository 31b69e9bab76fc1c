/*
 * Keeps what one player owns and counts: its objects, known mines, radar houses, statistics,
 * losses by unit type and relation to the current player, and reads and writes its saved form.
 * AddObject and RemoveObject mirror each other, so that the owned list, the ids counted in
 * ActiveObjectCount and the radar houses change together. Losses are counted by unit type only
 * once ResetLostCounters or a load has made the counter array. The save and load bodies form a
 * pair: they must name the same items in the same order, with the same conditions.
 */
#include "Common/GameComponents/GameObjects/Player.h"

#include <algorithm>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/CountedItems.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/ObjectIdLists.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameTimer.h"

namespace objects {

bool PlayerTypes::PlayerStat::operator==(const PlayerStat& other) const {
    return Score == other.Score && Total == other.Total && Strategics == other.Strategics &&
           Ships == other.Ships && Soldiers == other.Soldiers && Tanks == other.Tanks &&
           TargetType3 == other.TargetType3 && Planes == other.Planes &&
           Transports == other.Transports;
}

// Each object raises Total and exactly one of the kind counters. The first match wins, so the
// order of the tests matters: an object with the kNaval flag and TargetType 2 counts under Ships,
// not Tanks. TargetType is looked at only when none of the four flags is set, and what is left
// over falls to Transports.
void PlayerTypes::PlayerStat::Add(const GameObject& object) {
    const GameObjectDesc& desc = object.GetDesc();
    Score += desc.Score;
    ++Total;
    const std::uint32_t flags = object.GameObjectFlags;
    if (flags & object_flags::kStrategic) {
        ++Strategics;
    } else if (flags & object_flags::kNaval) {
        ++Ships;
    } else if (flags & object_flags::kSoldier) {
        ++Soldiers;
    } else if (flags & object_flags::kAir) {
        ++Planes;
    } else if (desc.TargetType == 2) {
        ++Tanks;
    } else if (desc.TargetType == 3) {
        ++TargetType3;
    } else {
        ++Transports;
    }
}

namespace {

// A house whose radar sees around it for its owner.
bool PlayerIsRadarHouse(const GameObject& object) {
    // The leaf id is compared first, so the dynamic_cast runs for houses alone. AddObject and
    // RemoveObject both ask this question, and a house whose answer turned to false in between
    // would stay in the radar list.
    if (object.GetLeafId() != descs::kHouseLeaf || !object.GetDescPtr()) return false;
    const auto* desc = dynamic_cast<const HouseDesc*>(object.GetDescPtr().get());
    return desc != nullptr && desc->RadarRadius > 0.0f;
}

} // namespace

Player::Player(std::wstring name) : Name(std::move(name)), Country(0) {}

Player::Player() = default;

// Owned objects are deactivated while the player's members still exist.
Player::~Player() {
    Reset();
}

void Player::Reset() {
    // Deactivating an object hands it to the null player, which unlists it from nobody: the
    // list is taken out first.
    const std::vector<GameObjectPtr> owned = objects_.Take();
    countedIds_.clear();
    // The local vector holds the pointers for the whole loop, so whatever Deactivate does to the
    // player's own lists cannot disturb the iteration.
    for (const GameObjectPtr& object : owned)
        object->Deactivate();
    VisibleEnemies.clear();
    Allies.clear();
    VisibleNeutrals.clear();
    ZenithTargets.clear();
    FifthList.clear();
    knownMines_.Take();
    Bonuses.clear();
    Spawns.clear();
    LostCounters.reset();
    // Must go to zero together with the array: GetLostCounter tests only this number before it
    // indexes.
    LostCountersNum = 0;
    // Drops every bit, including kCanBeHuman and the relation bits, which stay clear until
    // UpdateRelation runs again.
    Flags = 0;
}

// An array of the right length is kept and only zeroed; a missing one, or one of another length,
// is replaced first.
void Player::ResetLostCounters() {
    if (!LostCounters || LostCountersNum != kLostCounterCount) {
        LostCounters = std::make_unique<std::int32_t[]>(kLostCounterCount);
        LostCountersNum = kLostCounterCount;
    }
    std::fill_n(LostCounters.get(), LostCountersNum, 0);
}

// Throws for an unknown name rather than returning the end, so a caller may use the result at
// once. The iterator points into SpawnDescriptors and is lost when that vector is reallocated.
std::vector<PlayerTypes::Spawn>::iterator Player::FindSpawn(const std::wstring& name) {
    // The places stay in the order the mission file gives them, which need not be by name: the
    // first of the name counts.
    const auto found = std::find_if(SpawnDescriptors.begin(), SpawnDescriptors.end(),
                                    [&name](const Spawn& spawn) { return spawn.Name == name; });
    if (found == SpawnDescriptors.end()) { throw COMMON_FAILURE(L"Incorrect SpawnName"); }
    return found;
}

// One position is kept: a second call before the pending flag is handled replaces the first.
void Player::SetEventPosition(const math::vec3& position) {
    EventPosition = position;
    Flags |= player_flags::kEventPending;
}

// Gives the time left in seconds: 40 ticks of 0.05 s would give 2.0. With no time left the target
// is not written, so the caller must check for a result above zero before using it.
float Player::GetBattleCruisersTarget(math::vec3& target) const {
    if (BattleCruisersTimeout > 0) target = BattleCruisersTarget;
    return static_cast<float>(BattleCruisersTimeout) * GameTimer::Instance().GetSecondsPerTick();
}

// Works the relation out afresh, so it has to run again for each player when the current player or
// an alliance changes. With the current player in alliance 1, another player of alliance 1 shares
// the view, one of alliance 2 is an enemy, and one of alliance 0 is neither. The Id test comes
// first, so the current player shares its own view even without an alliance.
void Player::UpdateRelation(const Player& current) {
    Flags &= ~player_flags::kRelationMask;
    if (Id == current.Id) {
        Flags |= player_flags::kCurrent | player_flags::kSharesView;
    } else if (AllianceId == 0) {
        // A player of no alliance is nobody's ally or enemy.
    } else if (AllianceId == current.AllianceId) {
        Flags |= player_flags::kSharesView;
    } else if (current.AllianceId != 0) {
        Flags |= player_flags::kEnemy;
    }
}

std::int32_t Player::GetLostCounter(std::int32_t unitType) const {
    if (unitType < 0 || unitType >= LostCountersNum) return 0;
    return LostCounters[unitType];
}

void Player::AddLoss(const GameObject& object) {
    LostStat.Add(object);
    const std::int32_t unitType = object.GetDesc().UnitType;
    // After Reset the count is 0, so every unit type, 0 included, ends here until the counters are
    // made again.
    if (unitType < 0 || unitType >= LostCountersNum || !LostCounters) {
        // A death must go on: the statistics keep the loss, only the counter is skipped.
        debug::Log(boost::wformat(L"Incorrect UnitType(%d) in %s") % unitType %
                   object.GetDescFileName());
        return;
    }
    ++LostCounters[unitType];
}

void Player::AddKill(const GameObject& object) {
    KilledStat.Add(object);
}

void Player::AddObject(GameObject* object) {
    if (object == nullptr || object->Id == 0) return;
    const GameObjectPtr counted(object);
    const bool listed = objects_.Insert(counted);
    // Only a newly listed object that is not crew raises the count. Its id is remembered, so that
    // RemoveObject lowers the count for exactly these objects, without asking IsCrew again.
    if (listed && !object->IsCrew()) {
        countedIds_.insert(object->Id);
        ++managers::ObjectManager::Instance().ActiveObjectCount;
    }
    if (PlayerIsRadarHouse(*object)) {
        InsertById(radarHouses_, counted);
        Flags |= player_flags::kRadarHousesChanged;
    }
}

// The object is still read after it has left the lists, so the caller must keep it alive through
// the call.
void Player::RemoveObject(GameObject* object) {
    if (object == nullptr) return;
    if (objects_.Erase(*object)) {
        if (countedIds_.erase(object->Id) > 0)
            --managers::ObjectManager::Instance().ActiveObjectCount;
    }
    if (PlayerIsRadarHouse(*object)) {
        // The lower bound is the first house whose id is not below the one sought: among ids 3, 7
        // and 9, a search for 5 stops at 7. Hence the comparison of pointers before erasing. The
        // list must stay sorted by id.
        const auto house = LowerBoundById(radarHouses_.begin(), radarHouses_.end(), object->Id);
        if (house != radarHouses_.end() && house->get() == object) radarHouses_.erase(house);
        // What its radar collected was seen for this player only.
        if (House* leaving = AsHouse(object)) leaving->ClearRadarTargets();
        Flags |= player_flags::kRadarHousesChanged;
    }
}

void Player::AddKnownMine(GameObject* mine) {
    if (mine == nullptr) return;
    knownMines_.Insert(GameObjectPtr(mine));
    // Decided by the relation at this moment; a later UpdateRelation does not revisit mines
    // already known.
    if (Flags & player_flags::kSharesView) mine->RenderFlags |= render_flags::kShown;
}

void Player::RemoveKnownMine(GameObject* mine) {
    if (mine == nullptr) return;
    knownMines_.Erase(*mine);
}

template <class Archive>
void PlayerTypes::PlayerStat::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Score", Score);
    ar& make_nvp("Total", Total);
    ar& make_nvp("Strategics", Strategics);
    ar& make_nvp("Ships", Ships);
    ar& make_nvp("Soldiers", Soldiers);
    ar& make_nvp("Tanks", Tanks);
    ar& make_nvp("Planes", Planes);
    ar& make_nvp("Transports", Transports);
    // This counter is not in the archive, so loading clears it rather than keeping an earlier
    // value. Total, which is stored, still includes those objects.
    if constexpr (Archive::is_loading::value) TargetType3 = 0;
}

template <class Archive>
void PlayerTypes::SpawnPair::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("Spawn", Spawn);
    ar& boost::serialization::make_nvp("Destination", Destination);
}

template <class Archive>
void PlayerTypes::Spawn::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("Name", Name);
    ar& boost::serialization::make_nvp("Spawns", Spawns);
}

template <class Archive>
void Player::SpawnItem::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Reinforcement", Reinforcement);
    ar& make_nvp("SpawnName", SpawnName);
    ar& make_nvp("GroupName", GroupName);
    ar& make_nvp("CargoGroupName", CargoGroupName);
    ar& make_nvp("Flags", Flags);
    // Flags must come before this line: on loading, the value just read tells whether the archive
    // holds a Spread.
    if (Flags & kHasSpread) ar& make_nvp("Spread", Spread);
    ar& make_nvp("CurrentSpawnPair", CurrentSpawnPair);
    ar& make_nvp("Commands", Commands);
}

namespace {

// The spawn orders as the library stores a vector of plain pointers: a collection object of
// its own (class information where its type first appears, an element in XML) around "count",
// "item_version" and one pointer "item" each. They are counted here, owned alone in the file.
class SpawnItemsItem {
public:
    using Items = std::vector<boost::intrusive_ptr<Player::SpawnItem>>;
    // Keeps a reference only, so the vector must outlive the wrapper.
    explicit SpawnItemsItem(Items& items) : items_(items) {}

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        poly::SaveCollection(ar, items_.size(), [&](std::size_t i) {
            const Player::SpawnItem* raw = items_[i].get();
            ar << boost::serialization::make_nvp("item", raw);
        });
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int) {
        // The orders are gathered aside and swapped in at the end, so a load that throws leaves
        // the player's present orders as they were.
        Items loaded;
        poly::LoadCollection(ar, [&] {
            Player::SpawnItem* raw = nullptr;
            try {
                ar >> boost::serialization::make_nvp("item", raw);
            } catch (...) {
                // An order that failed part way is left in the pointer: its count decides
                // whether anyone else holds it.
                const boost::intrusive_ptr<Player::SpawnItem> adopted(raw);
                throw;
            }
            // The reference count lives in the order itself, so a counted pointer can be made from
            // the plain one here.
            loaded.emplace_back(raw);
        });
        items_.swap(loaded);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    Items& items_;
};

} // namespace

template <class Archive>
void Player::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("Id", Id);
    ar << make_nvp("AllianceId", AllianceId);
    ar << make_nvp("Name", Name);
    ar << make_nvp("Country", Country);
    ar << make_nvp("Color", Color);
    ar << make_nvp("DefaultCameraPosition", DefaultCameraPosition);
    // Of all the flags only this one is stored, as a bool of its own.
    const bool canBeHuman = (Flags & player_flags::kCanBeHuman) != 0;
    ar << make_nvp("CanBeHuman", canBeHuman);
    ar << make_nvp("KilledStat", KilledStat);
    ar << make_nvp("LostStat", LostStat);
    ar << make_nvp("ScoreAddition", ScoreAddition);
    ar << make_nvp("DefeatTimeout", DefeatTimeout);
    ar << make_nvp("VisibilityTimeout", VisibilityTimeout);
    ar << make_nvp("SpawnTimeout", SpawnTimeout);
    // The wrapper serves loading too and so takes a mutable reference; saving only reads through
    // it.
    const SpawnItemsItem spawns(const_cast<SpawnItemsItem::Items&>(Spawns));
    ar << make_nvp("Spawns", spawns);
    ar << make_nvp("SpawnDescriptors", SpawnDescriptors);
    ar << make_nvp("Bonuses", Bonuses);
    poly::SaveCounterArray(ar, "LostCountersNum", "LostCounters", LostCounters.get(),
                           LostCountersNum);
    ar << make_nvp("BattleCruisersTimeout", BattleCruisersTimeout);
    if (BattleCruisersTimeout > 0) ar << make_nvp("BattleCruisersTarget", BattleCruisersTarget);
}

template <class Archive>
void Player::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> make_nvp("Id", Id);
    ar >> make_nvp("AllianceId", AllianceId);
    ar >> make_nvp("Name", Name);
    ar >> make_nvp("Country", Country);
    ar >> make_nvp("Color", Color);
    ar >> make_nvp("DefaultCameraPosition", DefaultCameraPosition);
    bool canBeHuman = false;
    ar >> make_nvp("CanBeHuman", canBeHuman);
    // Changes this single bit and leaves the other flags as they stand.
    Flags = canBeHuman ? (Flags | player_flags::kCanBeHuman) : (Flags & ~player_flags::kCanBeHuman);
    ar >> make_nvp("KilledStat", KilledStat);
    ar >> make_nvp("LostStat", LostStat);
    ar >> make_nvp("ScoreAddition", ScoreAddition);
    ar >> make_nvp("DefeatTimeout", DefeatTimeout);
    ar >> make_nvp("VisibilityTimeout", VisibilityTimeout);
    ar >> make_nvp("SpawnTimeout", SpawnTimeout);
    SpawnItemsItem spawns(Spawns);
    ar >> make_nvp("Spawns", spawns);
    ar >> make_nvp("SpawnDescriptors", SpawnDescriptors);
    ar >> make_nvp("Bonuses", Bonuses);
    std::int32_t counterCount = 0;
    // With no array returned, the present counters and their number both stay; otherwise both are
    // replaced together, which keeps the range tests true.
    if (auto counters = poly::LoadCounterArray(ar, "LostCountersNum", "LostCounters",
                                               kLostCounterCount, counterCount)) {
        LostCounters = std::move(counters);
        LostCountersNum = counterCount;
    }
    ar >> make_nvp("BattleCruisersTimeout", BattleCruisersTimeout);
    // Follows the same condition as save. Without time left the old target remains, but
    // GetBattleCruisersTarget does not hand it out.
    if (BattleCruisersTimeout > 0) ar >> make_nvp("BattleCruisersTarget", BattleCruisersTarget);
    // Set last, so a load that throws part way does not set it.
    Flags |= player_flags::kLoaded;
}

} // namespace objects

// The template bodies above are visible in this source alone, so the types are instantiated here
// for the code that archives them. Player has separate save and load bodies and takes the other
// macro.
HV3_INSTANTIATE_SERIALIZE(objects::PlayerTypes::PlayerStat)
HV3_INSTANTIATE_SERIALIZE(objects::PlayerTypes::SpawnPair)
HV3_INSTANTIATE_SERIALIZE(objects::PlayerTypes::Spawn)
HV3_INSTANTIATE_SERIALIZE(objects::Player::SpawnItem)
HV3_INSTANTIATE_SAVE_LOAD(objects::Player)
