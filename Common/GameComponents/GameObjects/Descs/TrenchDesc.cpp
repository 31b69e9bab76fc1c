/*
 * Makes trench descs, identifies them by type name and leaf id, and stores them through
 * SpecialObjectDesc without items of their own.
 */
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

descs::DescPtr TrenchDesc::Create() {
    return descs::DescPtr(new TrenchDesc());
}

const std::wstring& TrenchDesc::GetObjectTypeName() const {
    // Static because the caller receives a reference that must outlive the call.
    static const std::wstring name = L"Trench";
    return name;
}

int TrenchDesc::GetLeafId() const {
    return 22;
}

template <class Archive>
void TrenchDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<SpecialObjectDesc>(*this));
}

HV3_INSTANTIATE_SERIALIZE(TrenchDesc)

} // namespace objects
