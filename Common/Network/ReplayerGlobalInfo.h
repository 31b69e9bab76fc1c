#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

namespace network {

// The header of a replay: which mission was played, how, by whom, and by which version of the
// game. Reading checks the stored version against the one this object expects.
//
// Archive form: "MissionName", "Multiplayer", "Campaign", "Players" (only when Multiplayer is
// true), "VersionString".
class ReplayerGlobalInfo {
public:
    // One player of a multiplayer replay.
    //
    // Archive form: "ID", "Name", "Nation", "Team", "Human", "Current".
    struct PlayerData {
        std::int32_t ID = 0;
        std::wstring Name;
        std::int32_t Nation = 0;
        std::int32_t Team = 0;
        bool Human = false;
        bool Current = false;

        bool operator==(const PlayerData& other) const;

        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    std::wstring MissionName;
    // The version this object expects of a replay it reads, and the one it writes.
    std::wstring VersionString;
    bool Multiplayer = false;
    bool Campaign = false;
    std::vector<PlayerData> Players;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    // A stored version other than VersionString throws common::failure "LoadReplay: incorrect
    // version" after the items before it were read into this object; VersionString stays.
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

} // namespace network
