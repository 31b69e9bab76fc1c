/*
 * Caches one prototype per particle file, hands out live copies and drives their emitters and
 * lights from frame to frame. Reset loads the prototypes and asks for the drawing resources.
 * CreateParticleSystem copies a prototype, and the copy's constructor calls back into
 * AddLiveEmitter and AddLight. From then on Update advances and prunes the two lists, while
 * QueueParticles turns visible particles into quads in pooled buffers. Before the first Reset and
 * after Shutdown the pool is empty, so nothing can be queued.
 */
#include "Common/GameComponents/PartSys/PartSysManager.h"

#include <algorithm>
#include <utility>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Texture2DEffect.h"
#include "Common/GameComponents/PartSys/PartEffect.h"
#include "Common/GameComponents/PartSys/ParticleSystemFile.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"

namespace {

// The script event that asks for a log line per particle system made.
const wchar_t* const kCreateTraceEvent = L"log.particles.Create";

} // namespace

PartSysManager& PartSysManager::Instance() {
    return common::Singleton<PartSysManager>::Instance();
}

PartSysManager::PartSysManager() = default;

PartSysManager::~PartSysManager() = default;

void PartSysManager::Reset() {
    ++resetCount_;
    prototypes_.clear();
    buffers_.clear();
    lights_.clear();
    partsys::RequestPartEffects();
    // Like the buffers, the quad needs a renderer; a host without one draws nothing.
    lightApply_.reset();
    if (::GetRenderer()) lightApply_ = std::make_unique<render::ApplyLightEffectInstance>();
    buffersWanted_ = true;

    const poly::PolyContext folder = partsys::GetParticlesFolder();
    const auto end = poly::PolyContext::EnumEnd();
    for (auto entry = folder.EnumerateRecursive(); entry != end; ++entry) {
        if (entry->isDirectory) continue;
        try {
            partsys::ParticleSystemPtr prototype(new partsys::ParticleSystem());
            partsys::LoadParticleSystemFile(*prototype, entry->name, folder);
            // Stored only once the load has succeeded, so a broken file leaves no entry and
            // CreateParticleSystem turns to LoadPrototype for it.
            prototypes_[entry->name] = prototype;
        } catch (...) {
            // A broken file is skipped here; asking for it later reports why.
        }
    }
}

void PartSysManager::Shutdown() {
    prototypes_.clear();
    liveEmitters_.clear();
    buffers_.clear();
    buffersWanted_ = false;
    partsys::ReleasePartEffects();
    lights_.clear();
    lightApply_.reset();
}

const PartSysManager::Buffers& PartSysManager::GetBuffers() const {
    // The flag tells a pool that is still to be made from one that must stay empty, as after
    // Shutdown; emptiness alone could not.
    if (buffersWanted_ && buffers_.empty()) {
        buffers_.reserve(kBufferCount);
        for (int i = 0; i < kBufferCount; ++i)
            buffers_.emplace_back(new partsys::PartBuffer());
    }
    return buffers_;
}

partsys::ParticleSystemPtr PartSysManager::CreateParticleSystem(const std::wstring& fileName) {
    if (ScriptEventStore::Instance().IsEventPresent(kCreateTraceEvent))
        debug::Log(boost::wformat(L"Create PartSys(%s)") % fileName);
    const auto found = prototypes_.find(fileName);
    const partsys::ParticleSystemPtr prototype =
        found != prototypes_.end() ? found->second : LoadPrototype(fileName);
    // The copy constructor does the real work: it clones, registers with this manager and starts.
    return new partsys::ParticleSystem(*prototype);
}

partsys::ParticleSystemPtr PartSysManager::LoadPrototype(const std::wstring& fileName) {
    // Loading comes before the map is touched, so an error leaves an earlier prototype of that
    // name in place.
    partsys::ParticleSystemPtr prototype(new partsys::ParticleSystem(fileName));
    prototypes_[fileName] = prototype;
    return prototype;
}

void PartSysManager::AddLiveEmitter(partsys::EmitterPtr emitter) {
    liveEmitters_.push_back(std::move(emitter));
}

void PartSysManager::AddLight(render::PointLightPtr light) {
    lights_.push_back(std::move(light));
}

void PartSysManager::Update(float now) {
    for (const partsys::EmitterPtr& emitter : liveEmitters_)
        emitter->Update(now);
    // Pruning follows the update, so an emitter whose last particle has just died goes in this
    // same call.
    liveEmitters_.erase(std::remove_if(liveEmitters_.begin(), liveEmitters_.end(),
                                       [](const partsys::EmitterPtr& emitter) {
                                           // Both conditions count: a detached emitter stays until
                                           // its particles are gone, and an idle one that still
                                           // has its system stays because that system may start it
                                           // again.
                                           return emitter->IsDetached() && !emitter->IsAlive();
                                       }),
                        liveEmitters_.end());
    for (const render::PointLightPtr& light : lights_)
        light->Update(now);
    lights_.erase(std::remove_if(lights_.begin(), lights_.end(),
                                 [](const render::PointLightPtr& light) {
                                     // The released bit is set by the particle system's
                                     // destructor; a light still running is kept until it goes
                                     // out.
                                     return (light->Flags & partsys::kLightReleased) &&
                                            !(light->Flags & render::PointLight::Running);
                                 }),
                  lights_.end());
}

std::int32_t PartSysManager::QueueParticles(float now) {
    const render::Renderer* renderer = ::GetRenderer();
    const partsys::QuadAxes axes(renderer != nullptr ? renderer->GetCamera() : nullptr);
    std::int32_t queued = 0;
    std::size_t nextBuffer = 0;
    partsys::PartBuffer* current = nullptr;
    // Only the buffer being filled is tested, so order decides the batching. With emitters of
    // textures A, A, B, A and one technique, the first two share a buffer, B takes the next, and
    // the last A opens a third.
    const auto takesEmitter = [](partsys::PartBuffer& buffer, const partsys::Emitter& emitter) {
        const partsys::PartEffectInstance& instance = buffer.GetInstance();
        return !buffer.IsFull() && instance.GetEffectType() == emitter.Technique &&
               render::SameTexture(instance.GetTexture(), emitter.GetTexture());
    };
    for (const partsys::EmitterPtr& emitter : liveEmitters_) {
        if (!emitter->IsVisible() || partsys::GetPartEffect(emitter->Technique) == nullptr)
            continue;
        for (const partsys::Particle& particle : emitter->GetParticles()) {
            partsys::PartVertex corners[4];
            // The quad is made before a buffer is looked for, so a particle that yields none
            // neither closes the current buffer nor takes a new one.
            if (!partsys::MakeParticleQuad(*emitter, particle, now, axes, corners)) continue;
            if (current == nullptr || !takesEmitter(*current, *emitter)) {
                // The buffer in use must be ended before another begins; its quads are counted
                // here.
                if (current != nullptr) queued += current->EndFill();
                current = nullptr;
                const Buffers& pool = GetBuffers();
                // A buffer that refuses BeginFill is passed over for the rest of this call, as the
                // index only moves forward.
                while (current == nullptr && nextBuffer < pool.size()) {
                    partsys::PartBuffer& buffer = *pool[nextBuffer++];
                    if (buffer.BeginFill(emitter->Technique, emitter->GetTexture()))
                        current = &buffer;
                }
                // Nothing is left open at this point: the previous buffer was ended and counted
                // above.
                if (current == nullptr) return queued;
            }
            current->AddQuad(corners);
        }
    }
    // The last buffer is still open when the loops run out, and its quads would otherwise be
    // neither ended nor counted.
    if (current != nullptr) queued += current->EndFill();
    return queued;
}
