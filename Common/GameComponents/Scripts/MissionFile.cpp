/*
 * Saves and loads a mission as one binary archive whose items alternate with calls that write or
 * read other files of the mission. MissionFileStruct holds references to the mission and the map
 * for the length of one call, and its save and load must keep the same order of items. Way points
 * and groups go through program-wide managers, so a load changes those shared instances as well as
 * the two objects passed in. A separate reader handles the older layout, which has another order
 * and can keep its splines in a file of their own.
 */
#include "Common/GameComponents/Scripts/MissionFile.h"

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/WayPoint.h"

namespace mission_serial {

namespace {

const wchar_t* const kOlderGameFile = L"game.dat";
const wchar_t* const kOlderSplinesFile = L"splines.dat";
const wchar_t* const kMissionScriptFile = L"script.lua";

} // namespace

// The const casts hand the archive read-only objects, as Boost expects when saving tracked types.
// A change of order here needs the same change in load.
template <class Archive>
void MissionFileStruct::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("Mission", static_cast<const Mission&>(mission_));
    // The map's own files are written here, between two items of the archive. There is no default
    // branch, so a value outside the enum would write no map.
    switch (mode_) {
        case MissionSaveMode::RewriteAllPatches:
            map_.Save(map::SaveTarget::InPlace, map::PatchRewrite::All);
            break;
        case MissionSaveMode::KeepStoredPatches:
            map_.Save(map::SaveTarget::InPlace, map::PatchRewrite::Changed);
            break;
        case MissionSaveMode::SaveMapAs:
            map_.SaveAs(mission_.GetFolder());
            break;
    }
    map_.SavePaths(ar);
    // Takes no archive: the objects go to files of their own and leave no item between the paths
    // and "Zones".
    mission_.SaveObjects();
    ar << make_nvp("Zones", static_cast<const map::ZoneContainer&>(map_.GetZones()));
    ar << make_nvp("Waypoints", static_cast<const managers::WayPointManager&>(
                                    managers::WayPointManager::Instance()));
    ar << make_nvp("Groups",
                   static_cast<const managers::GroupManager&>(managers::GroupManager::Instance()));
    ar << make_nvp("Splines", static_cast<const map::GameSplineContainer&>(map_.GetSplines()));
}

template <class Archive>
void MissionFileStruct::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> make_nvp("Mission", mission_);
    // LoadMap takes no arguments and works from the mission itself, so the record has to be read
    // first. The paths are then read into the loaded map, and the objects follow once both are
    // there.
    mission_.LoadMap();
    map_.LoadPaths(ar);
    mission_.LoadObjects();
    ar >> make_nvp("Zones", map_.GetZones());
    ar >> make_nvp("Waypoints", managers::WayPointManager::Instance());
    ar >> make_nvp("Groups", managers::GroupManager::Instance());
    ar >> make_nvp("Splines", map_.GetSplines());
}

// Only binary archives hold the mission file.
template void MissionFileStruct::save<poly::BinaryOArchive>(poly::BinaryOArchive&,
                                                            const unsigned int) const;
// load is private and defined in this source file; another archive type would need its own
// instantiation here.
template void MissionFileStruct::load<poly::BinaryIArchive>(poly::BinaryIArchive&,
                                                            const unsigned int);

void WriteMissionFile(Mission& mission, map::GameMap& map, MissionSaveMode mode, const char* key,
                      const std::wstring& fileName, const poly::PolyContext& folder) {
    // Being const, the struct can only be saved from; the mission and map behind its references
    // can still be changed.
    const MissionFileStruct file(mission, map, mode);
    poly::BinaryOutputArchive out(folder, fileName);
    out.GetArchive() << boost::serialization::make_nvp(key, file);
    // An exception during the sequence skips this call, so the incomplete archive does not take
    // the place of the old file.
    out.Close();
}

void ReadMissionFile(Mission& mission, map::GameMap& map, const char* key,
                     const std::wstring& fileName, const poly::PolyContext& folder) {
    // The mode is needed by the constructor but has no effect here, since load does not look at
    // it.
    MissionFileStruct file(mission, map, MissionSaveMode::RewriteAllPatches);
    poly::BinaryInputArchive in(folder, fileName);
    in.GetArchive() >> boost::serialization::make_nvp(key, file);
    // Data left over after the last item counts as an error, not as something to ignore.
    in.RequireEnd();
}

// Cannot share load: here "Groups" comes before "Waypoints", the items sit directly in the archive
// without an enclosing key, and no paths are read.
void ReadOlderMissionFiles(Mission& mission, map::GameMap& map, const poly::PolyContext& folder) {
    using boost::serialization::make_nvp;
    poly::BinaryInputArchive in(folder, kOlderGameFile);
    poly::BinaryIArchive& ar = in.GetArchive();
    ar >> make_nvp("Mission", mission);
    mission.LoadMap();
    mission.LoadObjects();
    ar >> make_nvp("Zones", map.GetZones());
    ar >> make_nvp("Groups", managers::GroupManager::Instance());
    ar >> make_nvp("Waypoints", managers::WayPointManager::Instance());
    // A separate splines file wins over splines that "game.dat" may hold as well.
    if (folder.IsFile(kOlderSplinesFile)) {
        ReadSplines(map.GetSplines(), "Splines", kOlderSplinesFile, folder);
    } else {
        ar >> make_nvp("Splines", map.GetSplines());
        // Read to its end; with "splines.dat" beside it, what follows its groups and way points
        // is passed over by design.
        in.RequireEnd();
    }
    if (folder.IsFile(kMissionScriptFile)) {
        mission.LoadScript();
    } else {
        // Sets an empty text so that a script the mission held before does not survive the load.
        mission.SetScriptText(std::wstring());
    }
}

// Opens an archive of its own, so the position in an archive the caller is reading does not
// change.
void ReadSplines(map::GameSplineContainer& splines, const char* key, const std::wstring& fileName,
                 const poly::PolyContext& folder) {
    poly::BinaryInputArchive in(folder, fileName);
    in.GetArchive() >> boost::serialization::make_nvp(key, splines);
    in.RequireEnd();
}

} // namespace mission_serial
