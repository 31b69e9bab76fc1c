/*
 * Saves and loads the header of a replay, with the player list present only for multiplayer games.
 * Saving and loading are separate functions that must name the same items in the same order.
 * Loading ends with a version check, so the caller has to set VersionString on the object
 * beforehand.
 */
#include "Common/Network/ReplayerGlobalInfo.h"

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"

namespace network {

namespace {

// A player of a binary file: four int32 and wide-string lengths and two bools.
constexpr std::size_t kLeastPlayerBytes = 4 * 4 + 2;

} // namespace

bool ReplayerGlobalInfo::PlayerData::operator==(const PlayerData& other) const {
    return ID == other.ID && Name == other.Name && Nation == other.Nation && Team == other.Team &&
           Human == other.Human && Current == other.Current;
}

template <class Archive>
void ReplayerGlobalInfo::PlayerData::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("ID", ID);
    ar& make_nvp("Name", Name);
    ar& make_nvp("Nation", Nation);
    ar& make_nvp("Team", Team);
    ar& make_nvp("Human", Human);
    ar& make_nvp("Current", Current);
}

template <class Archive>
void ReplayerGlobalInfo::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("MissionName", MissionName);
    ar << make_nvp("Multiplayer", Multiplayer);
    ar << make_nvp("Campaign", Campaign);
    // The flag is already written at this point, which lets load know whether a player list
    // follows.
    if (Multiplayer) {
        // The wrapper only reads the players when saving.
        auto players = poly::Collection(const_cast<std::vector<PlayerData>&>(Players));
        ar << make_nvp("Players", players);
    }
    ar << make_nvp("VersionString", VersionString);
}

template <class Archive>
void ReplayerGlobalInfo::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> make_nvp("MissionName", MissionName);
    ar >> make_nvp("Multiplayer", Multiplayer);
    ar >> make_nvp("Campaign", Campaign);
    // This tests the value just read, not the one the object held before. For a single-player
    // header no list is read and Players keeps its earlier contents.
    if (Multiplayer) {
        auto players = poly::Collection(Players, kLeastPlayerBytes, "Players");
        ar >> make_nvp("Players", players);
    }
    // Read into a local so that the expected version is not overwritten before the comparison.
    std::wstring version;
    ar >> make_nvp("VersionString", version);
    // The match is exact: with "1.0" expected, a stored "1.0 " is refused.
    if (version != VersionString) throw COMMON_FAILURE(L"LoadReplay: incorrect version");
}

} // namespace network

HV3_INSTANTIATE_SERIALIZE(network::ReplayerGlobalInfo::PlayerData)
HV3_INSTANTIATE_SAVE_LOAD(network::ReplayerGlobalInfo)
