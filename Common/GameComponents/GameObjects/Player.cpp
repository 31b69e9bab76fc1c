#include "Common/GameComponents/GameObjects/Player.h"

#include <algorithm>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/GameTimer.h"

namespace objects {

bool PlayerTypes::PlayerStat::operator==(const PlayerStat& other) const {
    return Score == other.Score && Total == other.Total && Strategics == other.Strategics &&
           Ships == other.Ships && Soldiers == other.Soldiers && Tanks == other.Tanks &&
           TargetType3 == other.TargetType3 && Planes == other.Planes &&
           Transports == other.Transports;
}

Player::Player(std::wstring name) : Name(std::move(name)), Country(0) {}

Player::Player() = default;

Player::~Player() {
    Reset();
}

void Player::Reset() {
    Bonuses.clear();
    Spawns.clear();
    LostCounters.reset();
    LostCountersNum = 0;
    Flags = 0;
}

void Player::ResetLostCounters() {
    if (!LostCounters || LostCountersNum != kLostCounterCount) {
        LostCounters = std::make_unique<std::int32_t[]>(kLostCounterCount);
        LostCountersNum = kLostCounterCount;
    }
    std::fill_n(LostCounters.get(), LostCountersNum, 0);
}

std::vector<PlayerTypes::Spawn>::iterator Player::FindSpawn(const std::wstring& name) {
    const auto found = std::lower_bound(
        SpawnDescriptors.begin(), SpawnDescriptors.end(), name,
        [](const Spawn& spawn, const std::wstring& key) { return spawn.Name < key; });
    if (found == SpawnDescriptors.end() || found->Name != name) {
        throw COMMON_FAILURE(L"Incorrect SpawnName");
    }
    return found;
}

void Player::SetEventPosition(const math::vec3& position) {
    EventPosition = position;
    Flags |= player_flags::kEventPending;
}

float Player::GetBattleCruisersTarget(math::vec3& target) const {
    if (BattleCruisersTimeout > 0) target = BattleCruisersTarget;
    return static_cast<float>(BattleCruisersTimeout) * GameTimer::Instance().GetSecondsPerTick();
}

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
    if (Flags & kHasSpread) ar& make_nvp("Spread", Spread);
    ar& make_nvp("CurrentSpawnPair", CurrentSpawnPair);
    ar& make_nvp("Commands", Commands);
}

namespace {

// The spawn orders are a collection of plain pointers in the file, not of counted ones.
template <class Archive>
void SaveSpawnItems(Archive& ar,
                    const std::vector<boost::intrusive_ptr<Player::SpawnItem>>& items) {
    using boost::serialization::make_nvp;
    const boost::serialization::collection_size_type count(items.size());
    ar << make_nvp("count", count);
    const boost::serialization::item_version_type itemVersion(
        boost::serialization::version<Player::SpawnItem>::value);
    ar << make_nvp("item_version", itemVersion);
    for (const auto& item : items) {
        const Player::SpawnItem* raw = item.get();
        ar << make_nvp("item", raw);
    }
}

template <class Archive>
void LoadSpawnItems(Archive& ar, std::vector<boost::intrusive_ptr<Player::SpawnItem>>& items) {
    using boost::serialization::make_nvp;
    boost::serialization::collection_size_type count;
    ar >> make_nvp("count", count);
    if (boost::archive::library_version_type(3) < ar.get_library_version()) {
        boost::serialization::item_version_type itemVersion;
        ar >> make_nvp("item_version", itemVersion);
    }
    poly::RequireInput(ar, count);
    std::vector<boost::intrusive_ptr<Player::SpawnItem>> loaded;
    loaded.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Player::SpawnItem* raw = nullptr;
        try {
            ar >> make_nvp("item", raw);
        } catch (...) {
            // An order that failed part way is left in the pointer: its count decides whether
            // anyone else holds it.
            const boost::intrusive_ptr<Player::SpawnItem> adopted(raw);
            throw;
        }
        loaded.emplace_back(raw);
    }
    items = std::move(loaded);
}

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
    const bool canBeHuman = (Flags & player_flags::kCanBeHuman) != 0;
    ar << make_nvp("CanBeHuman", canBeHuman);
    ar << make_nvp("KilledStat", KilledStat);
    ar << make_nvp("LostStat", LostStat);
    ar << make_nvp("ScoreAddition", ScoreAddition);
    ar << make_nvp("DefeatTimeout", DefeatTimeout);
    ar << make_nvp("VisibilityTimeout", VisibilityTimeout);
    ar << make_nvp("SpawnTimeout", SpawnTimeout);
    SaveSpawnItems(ar, Spawns);
    ar << make_nvp("SpawnDescriptors", SpawnDescriptors);
    ar << make_nvp("Bonuses", Bonuses);
    // Without an array the counters are stored as none.
    const std::int32_t counterCount = LostCounters ? LostCountersNum : 0;
    ar << make_nvp("LostCountersNum", counterCount);
    if (counterCount > 0) {
        ar << make_nvp("LostCounters",
                       boost::serialization::make_binary_object(
                           LostCounters.get(), static_cast<std::size_t>(counterCount) * 4));
    }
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
    Flags = canBeHuman ? (Flags | player_flags::kCanBeHuman) : (Flags & ~player_flags::kCanBeHuman);
    ar >> make_nvp("KilledStat", KilledStat);
    ar >> make_nvp("LostStat", LostStat);
    ar >> make_nvp("ScoreAddition", ScoreAddition);
    ar >> make_nvp("DefeatTimeout", DefeatTimeout);
    ar >> make_nvp("VisibilityTimeout", VisibilityTimeout);
    ar >> make_nvp("SpawnTimeout", SpawnTimeout);
    LoadSpawnItems(ar, Spawns);
    ar >> make_nvp("SpawnDescriptors", SpawnDescriptors);
    ar >> make_nvp("Bonuses", Bonuses);
    std::int32_t counterCount = 0;
    ar >> make_nvp("LostCountersNum", counterCount);
    if (counterCount > kLostCounterCount) {
        // No other size is ever made; a larger count is damage, refused before allocating.
        throw boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error, "LostCountersNum");
    }
    if (counterCount > 0) {
        const std::size_t byteCount = static_cast<std::size_t>(counterCount) * 4;
        poly::RequireInput(ar, byteCount);
        auto counters = std::make_unique<std::int32_t[]>(counterCount);
        ar >> make_nvp("LostCounters",
                       boost::serialization::make_binary_object(counters.get(), byteCount));
        LostCounters = std::move(counters);
        LostCountersNum = counterCount;
    }
    ar >> make_nvp("BattleCruisersTimeout", BattleCruisersTimeout);
    if (BattleCruisersTimeout > 0) ar >> make_nvp("BattleCruisersTarget", BattleCruisersTarget);
    Flags |= player_flags::kLoaded;
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::PlayerTypes::PlayerStat)
HV3_INSTANTIATE_SERIALIZE(objects::PlayerTypes::SpawnPair)
HV3_INSTANTIATE_SERIALIZE(objects::PlayerTypes::Spawn)
HV3_INSTANTIATE_SERIALIZE(objects::Player::SpawnItem)
HV3_INSTANTIATE_SAVE_LOAD(objects::Player)
