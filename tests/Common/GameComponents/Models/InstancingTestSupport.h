#pragma once
// What the instancing tests share: models whose subsets are rigid on one unanimated bone (so
// that loading puts them in an instancing bucket), effect files offering every technique the
// skinned and instancing effects look up, and objects shown with a model.
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Vector.h"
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
