/*
 * Stores a ruin desc as one flat run of items, inherited fields and its own lifetime alike, with
 * no nested base item. Reading also ends with a cleaning pass over the follow-up lists.
 */
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

namespace objects {

template <class Archive>
void RuinDesc::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "Sounds", Sounds);
    TicksItem(ar, "TimeToLive", TimeToLive);
    Item(ar, "Transparency", Transparency);
    // The item name is shorter than the field's; renaming it would change the stored format.
    Item(ar, "Passability", VehiclePassability);
    Item(ar, "HumanPassability", HumanPassability);
    Item(ar, "RuinDescs", RuinDescs);
    Item(ar, "DecalDescs", DecalDescs);
    Item(ar, "EffectDescs", EffectDescs);
    Item(ar, "EffectLocator", EffectLocator);
    // Cleaning waits until all three lists are read; for a saving archive this branch is compiled
    // out.
    if constexpr (!IsSaving<Archive>) {
        ValidateRuinDescs();
        ValidateDecalDescs();
        ValidateEffectDescs();
    }
}

HV3_INSTANTIATE_SERIALIZE(RuinDesc)

} // namespace objects
