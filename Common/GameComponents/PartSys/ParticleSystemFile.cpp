/*
 * Reads and writes a particle system as the single root item of a binary archive. The overloads
 * without a folder open the particle folder and pass it to the ones with a folder, which check the
 * name first and only then open an archive on it.
 */
#include "Common/GameComponents/PartSys/ParticleSystemFile.h"

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace partsys {

namespace {

const wchar_t* const kParticlesFolder = L"Particles/";
const char* const kRootItem = "ParticleSystem";

} // namespace

poly::PolyContext GetParticlesFolder() {
    return poly::GetFileSystem().OpenDirectory(kParticlesFolder, poly::PolyContext::ExistingOnly);
}

void LoadParticleSystemFile(ParticleSystem& system, const std::wstring& fileName) {
    LoadParticleSystemFile(system, fileName, GetParticlesFolder());
}

void LoadParticleSystemFile(ParticleSystem& system, const std::wstring& fileName,
                            poly::PolyContext folder) {
    poly::CheckNameBelowFolder(fileName, kParticlesFolder);
    poly::BinaryInputArchive input(folder, fileName);
    // ParticleSystemFileError gets the file name put in front: for the file "smoke", the text "no
    // emitter" becomes: Particle system "smoke": no emitter. Errors of other types pass through
    // unchanged.
    try {
        input.GetArchive() >> boost::serialization::make_nvp(kRootItem, system);
    } catch (const ParticleSystemFileError& error) {
        throw ParticleSystemFileError(L"Particle system \"" + fileName + L"\": " + error.GetText());
    }
}

void SaveParticleSystemFile(const ParticleSystem& system, const std::wstring& fileName) {
    SaveParticleSystemFile(system, fileName, GetParticlesFolder());
}

void SaveParticleSystemFile(const ParticleSystem& system, const std::wstring& fileName,
                            poly::PolyContext folder) {
    poly::CheckNameBelowFolder(fileName, kParticlesFolder);
    poly::BinaryOutputArchive output(folder, fileName);
    output.GetArchive() << boost::serialization::make_nvp(kRootItem, system);
    // An exception while writing the item skips this call, so only a fully written archive is
    // closed here.
    output.Close();
}

} // namespace partsys
