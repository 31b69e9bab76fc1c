#pragma once

#include <string>

#include "Common/BaseComponents/Common/Counted.h"

namespace partsys {

// A particle system read from "Particles/": its emitters and their particles. Counted, as
// the manager hands out copies of its cached prototypes. Particle systems are not loaded in
// this build yet: loading and saving fail with a common::exception that says so.
class ParticleSystem : public common::basic_counted {
public:
    // Reads "Particles/" + file name (binary archive, root "ParticleSystem").
    explicit ParticleSystem(const std::wstring& fileName);
};

// Writes "Particles/" + file name as a binary archive with root "ParticleSystem". Errors leave
// as exceptions.
void SaveParticleSystemFile(const ParticleSystem& system, const std::wstring& fileName);

} // namespace partsys
