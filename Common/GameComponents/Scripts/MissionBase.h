#pragma once

namespace mission {

// The lists of missions that the game's menus offer: "missions.xml" in the mission root of a
// kind, built from the "description.xml" of each mission folder. Not available in this build
// yet: Update fails with a common::exception that says so.
class MissionBase {
public:
    // The mission kinds that have lists.
    enum Kind : int {
        SingleMissions = 1,
        MultiplayerMissions = 2,
    };

    // Rebuilds "missions.xml" of the kind's mission root.
    static void Update(int kind);
};

} // namespace mission
