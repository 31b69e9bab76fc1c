#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/ApplyLightEffect.h"
#include "Common/Engine/PointLight.h"
#include "Common/GameComponents/PartSys/Emitter.h"
#include "Common/GameComponents/PartSys/PartBuffer.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

// Owns the particle systems read from "Particles/" (one prototype per file name) and hands out
// live copies of them; keeps the live emitters and point lights the copies register, and the
// shared resources of particle drawing. The mission resets it whenever it reads the common
// settings and shuts it down when it releases everything.
class PartSysManager {
public:
    using Prototypes = std::map<std::wstring, partsys::ParticleSystemPtr>;
    using LiveEmitters = std::vector<partsys::EmitterPtr>;
    using Lights = std::vector<render::PointLightPtr>;
    using Buffers = std::vector<partsys::PartBufferPtr>;

    static constexpr int kBufferCount = 50;

    static PartSysManager& Instance();

    PartSysManager();
    ~PartSysManager();
    PartSysManager(const PartSysManager&) = delete;
    PartSysManager& operator=(const PartSysManager&) = delete;

    // Fresh prototypes of every file of "Particles/" and its sub-folders, named by their path
    // below it whatever their extension (a file that fails to load is skipped), and the
    // drawing resources: a new light-apply instance, and the particle effects and a new pool
    // of kBufferCount particle buffers, made when first asked for (a mission that draws no
    // particle makes none). The live emitters of earlier copies stay.
    void Reset();
    int GetResetCount() const { return resetCount_; }
    // Releases the prototypes, the live emitters and lights and the drawing resources, the
    // light-apply instance included.
    void Shutdown();

    // A live copy of the prototype of that name, loading the prototype first when there is
    // none. Loading errors pass to the caller.
    partsys::ParticleSystemPtr CreateParticleSystem(const std::wstring& fileName);
    // Loads the prototype anew, replacing any of that name (copies made earlier keep theirs).
    // Errors pass to the caller and store nothing.
    partsys::ParticleSystemPtr LoadPrototype(const std::wstring& fileName);

    // Called by the live copies as they are made.
    void AddLiveEmitter(partsys::EmitterPtr emitter);
    void AddLight(render::PointLightPtr light);

    // Brings the live emitters and lights to the game time, then lets go of the emitters whose
    // system is gone and whose particles died, and of the released lights that went out.
    void Update(float now);
    // Fills particle buffers of the pool with the quads of the visible live emitters'
    // particles at the game time, as the current camera sees them, and queues them for
    // drawing: one buffer holds consecutive emitters of one effect and texture, up to its
    // room. Emitters without an effect are not drawn; when the pool runs out, the particles
    // left wait for the next frame. Returns the number of quads queued.
    std::int32_t QueueParticles(float now);

    const Prototypes& GetPrototypes() const { return prototypes_; }
    const LiveEmitters& GetLiveEmitters() const { return liveEmitters_; }
    const Lights& GetLights() const { return lights_; }
    // The pool, made on the first call after a reset; empty outside Reset..Shutdown.
    const Buffers& GetBuffers() const;
    // The screen quad the particle lights are applied over; null outside Reset..Shutdown.
    const render::ApplyLightEffectInstance* GetLightApplyInstance() const {
        return lightApply_.get();
    }

private:
    Prototypes prototypes_;
    // Made by the first GetBuffers after a reset that asked for them.
    mutable Buffers buffers_;
    bool buffersWanted_ = false;
    LiveEmitters liveEmitters_;
    Lights lights_;
    std::unique_ptr<render::ApplyLightEffectInstance> lightApply_;
    int resetCount_ = 0;
};
