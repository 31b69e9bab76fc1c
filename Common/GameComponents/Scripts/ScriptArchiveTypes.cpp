/*
 * Makes the mission's objectives and groups known to the archives, so that both can be stored
 * through pointers.
 */
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/MissionObjective.h"

namespace scripts {

void RegisterArchiveTypes() {
    poly::RegisterPointerClass<MissionObjective>();
    poly::RegisterPointerClass<Group>();
}

} // namespace scripts
