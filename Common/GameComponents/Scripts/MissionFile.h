#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/FileSystem/PolyContext.h"

class Mission;
namespace map {
class GameMap;
class GameSplineContainer;
} // namespace map

namespace mission_serial {

// How a mission file save treats the map.
enum class MissionSaveMode : std::int32_t {
    RewriteAllPatches = 1, // into the map's folder, every patch written afresh
    KeepStoredPatches = 2, // into the map's folder, patches already stored kept
    SaveMapAs = 3,         // the whole map into the mission folder, which is a new one
};

// "mission.dat": the mission with its map, objects and the lists stored beside them. The items
// are interleaved with the other files of the folder, which are read or written at their place
// in the sequence:
//   "Mission" (the mission record, with "script.lua" beside it),
//   the map files (written according to the mode, or loaded),
//   "Paths" (the map's cell grid),
//   the objects files ("objects.dat" and "edit/objects.xml"),
//   "Zones", "Waypoints", "Groups", "Splines".
// The file is a binary archive whatever the XML mode.
struct MissionFileStruct {
    MissionFileStruct(Mission& mission, map::GameMap& map, MissionSaveMode mode)
        : mission_(mission), map_(map), mode_(mode) {}

private:
    Mission& mission_;
    map::GameMap& map_;
    // Only used when writing.
    MissionSaveMode mode_;

    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// The mission file under key in the folder's file (the mission uses "MissionFile" and
// "mission.dat"). Writing replaces the file only once it is complete; the files written in its
// sequence before an error stay written.
void WriteMissionFile(Mission& mission, map::GameMap& map, MissionSaveMode mode, const char* key,
                      const std::wstring& fileName, const poly::PolyContext& folder);
void ReadMissionFile(Mission& mission, map::GameMap& map, const char* key,
                     const std::wstring& fileName, const poly::PolyContext& folder);

// The older layout, read only: "game.dat" holds "Mission" (then the map and objects are
// loaded), "Zones", "Groups", "Waypoints" and, only when the folder has no "splines.dat",
// "Splines"; "splines.dat" holds "Splines". "script.lua" is read last. There is no cell grid.
void ReadOlderMissionFiles(Mission& mission, map::GameMap& map, const poly::PolyContext& folder);
// The map's splines under key (the older layout uses "Splines" of "splines.dat").
void ReadSplines(map::GameSplineContainer& splines, const char* key, const std::wstring& fileName,
                 const poly::PolyContext& folder);

} // namespace mission_serial
