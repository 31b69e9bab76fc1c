#include "Common/GameComponents/PartSys/PartSysManager.h"

#include "Common/BaseComponents/Common/Singleton.h"

PartSysManager& PartSysManager::Instance() {
    return common::Singleton<PartSysManager>::Instance();
}

PartSysManager::PartSysManager() = default;

PartSysManager::~PartSysManager() = default;

void PartSysManager::Reset() {
    // The particle systems and their buffers come with the particle-system files; until then
    // a reset has nothing to load.
    ++resetCount_;
}
