#pragma once

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Models/Model.h"

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <vector>

// Models made in memory for the binding tests: only names (and the parent bones of
// locators) matter to a desc's binding; the objects' tests may place locators.
namespace desc_testing {

struct LocatorSpec {
    std::wstring name;
    int parentBone = -1;
    math::vec3 position = {};
};

// The lists have initializers of their own so that a brace list may end before any of them
// (-Wmissing-field-initializers).
struct ModelShape {
    std::wstring name = L"test.xmdl";
    std::vector<LocatorSpec> locators = {};
    std::vector<std::wstring> groups = {};
    std::vector<std::wstring> damageZones = {};
    std::vector<std::wstring> tracks = {};
    float maxSquare = 1.0f;
    float ignoreSquare = 0.2f;
    float fullSquare = 0.8f;
};

boost::intrusive_ptr<models::Model> MakeModel(const ModelShape& shape);
// A tank's model: two seats and the engine locator; the groups "all", "body", "turret" and
// both tracks with their destroyed looks; damage zones for the hull (front), the engine (back),
// both tracks, the turret and the cargo.
ModelShape TankShape();
// A model that objects can wear: a frame of its own per group, so that groups show and hide
// apart, and a unit box that the damage zones fill.
boost::intrusive_ptr<models::Model> MakeFramedModel(const ModelShape& shape);

} // namespace desc_testing
