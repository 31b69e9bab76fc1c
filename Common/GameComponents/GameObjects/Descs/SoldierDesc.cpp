#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

template <class Archive>
void SoldierDesc::MineDisarmChance::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    Item(ar, "TankDisarmChance", TankDisarmChance);
    Item(ar, "PersonnelDisarmChance", PersonnelDisarmChance);
}

template <class Archive>
void SoldierDesc::SapperDescription::serialize(Archive& ar, unsigned int) {
    using namespace desc_serialization;
    TicksItem(ar, "MineScanTime", MineScanTime);
    TicksItem(ar, "SetMineTime", SetMineTime);
    Item(ar, "MineScanRadius", MineScanRadius);
    Item(ar, "MineAmmoIndex", MineAmmoIndex);
    Item(ar, "MineAmmoAmount", MineAmmoAmount);
    NarrowItem(ar, "MineDescName", MineDescName);
    Item(ar, "MineDisarmChance", DisarmChance);
}

HV3_INSTANTIATE_SERIALIZE(SoldierDesc::MineDisarmChance)
HV3_INSTANTIATE_SERIALIZE(SoldierDesc::SapperDescription)

template <class Archive>
void SoldierDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<UnitDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "Experience", Experience);
    Item(ar, "SoldierType", Type);
    Item(ar, "CanBeCrew", CanBeCrew);
    Item(ar, "CanBePilot", CanBePilot);
    Item(ar, "SapperDesc", SapperDesc);
    Item(ar, "FirePosition", Position);
    TicksItem(ar, "ChangePositionTime", ChangePositionTime);
    Item(ar, "BinocularDistance", BinocularDistance);
    AngleItem(ar, "BinocularSector", BinocularSector);
}

HV3_INSTANTIATE_SERIALIZE(SoldierDesc)

} // namespace objects
