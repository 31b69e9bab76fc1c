#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/GameComponents/Scripts/MissionObjective.h"

namespace scripts {

void RegisterArchiveTypes() {
    poly::RegisterPointerClass<MissionObjective>();
}

} // namespace scripts
