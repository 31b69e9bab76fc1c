#pragma once

#include <string>

#include <boost/intrusive_ptr.hpp>

namespace partsys {
class ParticleSystem;
}

// Owns the particle systems read from "Particles/" (one prototype per file) and the shared
// resources of particle drawing. The mission resets it whenever it reads the common settings.
class PartSysManager {
public:
    static PartSysManager& Instance();

    PartSysManager();
    ~PartSysManager();
    PartSysManager(const PartSysManager&) = delete;
    PartSysManager& operator=(const PartSysManager&) = delete;

    // Makes the manager ready: fresh prototypes of every file of "Particles/" and the pool of
    // particle buffers. Counts the resets, so callers can see that one happened.
    void Reset();
    int GetResetCount() const { return resetCount_; }

    // A new particle system copied from the prototype cached for the file name, loading the
    // prototype from "Particles/" first on a miss. Loading errors leave as exceptions.
    boost::intrusive_ptr<partsys::ParticleSystem>
    CreateParticleSystem(const std::wstring& fileName);

private:
    int resetCount_ = 0;
};
