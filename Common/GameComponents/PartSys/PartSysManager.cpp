#include "Common/GameComponents/PartSys/PartSysManager.h"

#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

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

boost::intrusive_ptr<partsys::ParticleSystem>
PartSysManager::CreateParticleSystem(const std::wstring& fileName) {
    // No prototype is ever cached yet: every request loads, and loading says why it fails.
    return new partsys::ParticleSystem(fileName);
}
