#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <boost/serialization/export.hpp>

#include <vector>

namespace objects {

// The desc of harbors, where ships dock: the unit part alone.
class HarborDesc : public LeafDesc<HarborDesc, UnitDesc> {
public:
    // The unit desc's binding, then the numbered way points ("locator_waypoint_%02d") and
    // unload places ("locator_unload_%02d") from 01 up to the first missing number, and the
    // load place. A second binding rebuilds the lists.
    void BindModel(const boost::intrusive_ptr<models::Model>& model) override;

    // Bound from the model, not stored.
    int WaypointCount = 0;
    int UnloadPlaceCount = 0;
    std::vector<int> WaypointLocators;
    std::vector<int> UnloadLocators;
    int LoadLocator = -1;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::HarborDesc, "HarborDesc")
