#pragma once
#include <string>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyContext.h"

namespace partsys {

class ParticleSystem;

// A particle-system file whose records read but describe a system that cannot run. The
// loader names the file in the text.
class ParticleSystemFileError : public common::exception {
public:
    using common::exception::exception;
};

// The largest particle storage an emitter of a file may ask for: each live copy allocates it
// in full.
constexpr int kMaxEmitterParticles = 1 << 20;

// The folder "Particles/" of the process-wide file system.
poly::PolyContext GetParticlesFolder();

// Particle-system files are binary archives whatever the XML setting, root item
// "ParticleSystem". The name is relative to the folder, "Particles/" unless given, and must stay
// below it: a name that leaves it is logged and refused with common::failure before anything is
// opened.
//
// Reads the file into a new system. File-system and archive errors pass to the caller, as does
// ParticleSystemFileError.
void LoadParticleSystemFile(ParticleSystem& system, const std::wstring& fileName);
void LoadParticleSystemFile(ParticleSystem& system, const std::wstring& fileName,
                            poly::PolyContext folder);
// Writes the system, replacing the file only once it is complete.
void SaveParticleSystemFile(const ParticleSystem& system, const std::wstring& fileName);
void SaveParticleSystemFile(const ParticleSystem& system, const std::wstring& fileName,
                            poly::PolyContext folder);

} // namespace partsys
