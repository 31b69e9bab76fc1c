#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

HouseDesc::HouseDesc()
    : RoofBreakEffect(L"Effects/buildings/roof_break.dsc"),
      WallBreakEffect(L"Effects/buildings/stone_brick_big.dsc"),
      SmokeHouseEffect(L"Effects/smoke/house_bigger.dsc"), DeadDecal(L"spot_08.dcd") {}

template <class Archive>
void HouseDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp(
        "BaseType", boost::serialization::base_object<StandingObjectDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "Armament", Armament);
    Item(ar, "Garrison", Garrison);
    Item(ar, "DestructionRules", DestructionRules);
    Item(ar, "AdjustVisibilityRange", AdjustVisibilityRange);
    Item(ar, "AlarmRange", AlarmRange);
    TicksItem(ar, "MicroAIMinTimeout", MicroAIMinTimeout);
    TicksItem(ar, "MicroAIMaxTimeout", MicroAIMaxTimeout);
    Item(ar, "RoofBreakEffect", RoofBreakEffect);
    Item(ar, "WallBreakEffect", WallBreakEffect);
    Item(ar, "SmokeHouseEffect", SmokeHouseEffect);
    Item(ar, "DeadDecal", DeadDecal);
    Item(ar, "DamageToInside", DamageToInside);
    Item(ar, "AshesPerHit", AshesPerHit);
    Item(ar, "RadarRadius", RadarRadius);
    AngleItem(ar, "RadarSector", RadarSector);
    Item(ar, "RadarAlarm", RadarAlarm);
    Item(ar, "RadarAlarmVoice", RadarAlarmVoice);
    Item(ar, "RadarAlarmShip", RadarAlarmShip);
}

HV3_INSTANTIATE_SERIALIZE(HouseDesc)

} // namespace objects
