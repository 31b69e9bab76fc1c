/*
 * Makes torpedo descs, identifies them by type name and leaf id, and stores them through
 * ShellObjectDesc without items of their own.
 */
#include "Common/GameComponents/GameObjects/Descs/TorpedoDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

descs::DescPtr TorpedoDesc::Create() {
    return descs::DescPtr(new TorpedoDesc());
}

const std::wstring& TorpedoDesc::GetObjectTypeName() const {
    // Static because the method returns a reference, which has to stay valid after the call.
    static const std::wstring name = L"Torpedo";
    return name;
}

int TorpedoDesc::GetLeafId() const {
    return 19;
}

template <class Archive>
void TorpedoDesc::serialize(Archive& ar, unsigned int) {
    ar& boost::serialization::make_nvp("BaseType",
                                       boost::serialization::base_object<ShellObjectDesc>(*this));
}

HV3_INSTANTIATE_SERIALIZE(TorpedoDesc)

} // namespace objects
