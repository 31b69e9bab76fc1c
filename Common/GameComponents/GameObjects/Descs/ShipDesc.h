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

    // The unit desc's table, then "UnloadType" and "ShipTurrets" (entries at 0, 1, 2 ...).
    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    // A "ShipTurrets" that is no table empties the list; the list ends at the first gap.
    void ImportFromLua(Lua& lua) override;
    // The unit desc's binding, then one turret locator per turret ("%s is absent in %s" when
    // the model lacks one), the trap groups and the alternative locators. A second binding
    // rebuilds the lists.
    void BindModel(const boost::intrusive_ptr<models::Model>& model) override;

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

    // Bound from the model, not stored.
    std::vector<int> TurretLocators;
    int Trap02Group = -1; // shown while the loading trap is open
    int Trap01Group = -1; // shown while it is closed
    // "locator_alt_front", "_back", "_left", "_right"; -1 when absent.
    std::vector<int> AltLocators;

    // A carrier: the model has all three runway locators of airfields.
    bool IsCarrier() const;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::ShipDesc, "ShipDesc")
