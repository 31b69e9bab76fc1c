#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

descs::DescPtr MineDesc::Create() {
    return descs::DescPtr(new MineDesc());
}

const std::wstring& MineDesc::GetObjectTypeName() const {
    static const std::wstring name = L"Mine";
    return name;
}

int MineDesc::GetLeafId() const {
    return 9;
}

template <class Archive>
void MineDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<GameObjectDesc>(*this));
    using namespace desc_serialization;
    Item(ar, "DetonationDescName", DetonationDescName);
    Item(ar, "Type", Type);
}

HV3_INSTANTIATE_SERIALIZE(MineDesc)

} // namespace objects
