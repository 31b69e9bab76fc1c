#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <boost/serialization/export.hpp>

#include <string>
#include <vector>

namespace objects {

// The desc of ships: the unit descs of the turrets it carries and where passengers may leave.
class ShipDesc : public LeafDesc<ShipDesc, UnitDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    // One turret, a unit of its own made from the named desc; turret i stands on the
    // model locator "locator_turret_main_%02d" numbered i + 1.
    struct ShipTurretDescriptor {
        std::wstring DescName;
        // The name an editor shows the turret by; neither stored nor exchanged with scripts.
        std::wstring Name{};

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    std::vector<ShipTurretDescriptor> ShipTurrets;
    int UnloadType = 0; // 0 anywhere, 1 on land, 2 only in a harbor dock

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::ShipDesc, "ShipDesc")
