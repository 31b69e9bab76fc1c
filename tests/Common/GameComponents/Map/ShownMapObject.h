#pragma once
// A map object showing a model, for the view tests and benchmarks: it draws the model's rigid
// parts into a view's instancing batch.
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Common/GameComponents/Models/InstancingManager.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"
#include "Common/GameComponents/Models/ModelState.h"
#include "MapObjectFake.h"

namespace map_test {

class ShownMapObject : public FakeMapObject {
public:
    ShownMapObject(std::int32_t category, std::int32_t id,
                   const boost::intrusive_ptr<models::Model>& model, const math::vec3& at)
        : FakeMapObject(category, id), model_(model) {
        At(at);
        model_->InitState(state_);
        state_.World = GetCurrentMatrix();
    }
    void RenderToBatch(managers::InstancingManager& batch) override {
        ++Drawn;
        model_->AddToInstanceBatch(batch, state_);
    }
    const models::ModelEffectInstance& Instance() const { return *state_.GetEffectInstance(0); }

    int Drawn = 0;

private:
    boost::intrusive_ptr<models::Model> model_;
    models::ModelState state_;
};

using ShownMapObjectPtr = boost::intrusive_ptr<ShownMapObject>;

} // namespace map_test
