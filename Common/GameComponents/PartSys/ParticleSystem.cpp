#include "Common/GameComponents/PartSys/ParticleSystem.h"

#include "Common/BaseComponents/Common/Exception.h"

namespace partsys {

namespace {

[[noreturn]] void ParticleSystemsNotAvailable() {
    throw common::exception(L"Particle systems are not available in this build");
}

} // namespace

ParticleSystem::ParticleSystem(const std::wstring&) {
    ParticleSystemsNotAvailable();
}

void SaveParticleSystemFile(const ParticleSystem&, const std::wstring&) {
    ParticleSystemsNotAvailable();
}

} // namespace partsys
