#pragma once
// What the instancing tests share: models whose subsets are rigid on one unanimated bone (so
// that loading puts them in an instancing bucket), effect files offering every technique the
// skinned and instancing effects look up, and objects shown with a model.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/InstanceStream.h"
#include "Common/GameComponents/Models/InstancingManager.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelState.h"

namespace instancing_test {

struct SubsetLook {
    std::int32_t FrameCount = 1;
    // The material's diffuse red: subsets of equal red share a material.
    float Red = 1.0f;
    bool Billboard = false;
};

// One mesh of one triangle per subset on the process renderer; each subset draws its own
// triangle from its own frames.
boost::intrusive_ptr<models::Model> RigidModel(const std::vector<SubsetLook>& subsets,
                                               const std::wstring& name = L"rigid");

// The text of an effect file declaring every parameter and technique of the skinned and the
// instancing effects.
std::string SkinEffectFileText();

// An instance stream in memory.
class MemoryInstanceStream : public render::InstanceStreamImpl {
public:
    explicit MemoryInstanceStream(std::int32_t bytes) : bytes_(static_cast<std::size_t>(bytes)) {}
    void* Lock() override { return bytes_.data(); }
    void Unlock() override {}
    std::size_t GetSize() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

// The console back end with a render queue and a pool of instance streams in memory by size,
// as a drawing back end keeps them: batches are written and queued without a device.
class StreamingConsoleRenderer : public render::ConsoleRenderer {
public:
    StreamingConsoleRenderer();
    void QueueDraw(render::RenderMeshPtr mesh, const render::MeshSubset& subset,
                   render::EffectInstance& instance) override;
    render::InstanceStreamImpl* CreateInstanceStream(std::int32_t bytes) override;
    void ReleaseInstanceStream(render::InstanceStreamImpl* stream) override;

    std::size_t GetStreamCount() const { return streams_.size(); }

private:
    std::vector<std::unique_ptr<MemoryInstanceStream>> streams_;
    std::vector<MemoryInstanceStream*> free_;
};

// Objects showing models, each with its own state placed at a position.
class ShownObjects {
public:
    models::ModelState& Show(const boost::intrusive_ptr<models::Model>& model,
                             const math::vec3& position);
    // One frame of batching: BeginFrame, every object's states added, Flush.
    void BatchFrame(managers::InstancingManager& manager);
    // Every object's subsets that no batch draws, queued.
    void QueueUnbatched();
    void Remove(std::size_t object);
    void Clear() { objects_.clear(); }

    models::ModelState& State(std::size_t object) { return *objects_[object].State; }
    std::size_t Count() const { return objects_.size(); }

private:
    struct Object {
        boost::intrusive_ptr<models::Model> Model;
        std::unique_ptr<models::ModelState> State;
    };
    std::vector<Object> objects_;
};

} // namespace instancing_test
