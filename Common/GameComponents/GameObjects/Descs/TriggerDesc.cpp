#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"

#include "Common/GameComponents/GameObjects/Descs/DescArchives.h"
#include "Common/GameComponents/GameObjects/Descs/DescSerialization.h"

#include <boost/serialization/base_object.hpp>

namespace objects {

descs::DescPtr TriggerDesc::Create() { return descs::DescPtr(new TriggerDesc()); }

const std::wstring& TriggerDesc::GetObjectTypeName() const {
    static const std::wstring name = L"Trigger";
    return name;
}

int TriggerDesc::GetLeafId() const { return 23; }

template <class Archive>
void TriggerDesc::serialize(Archive& ar, unsigned int) {
    // Nothing is stored.
    (void)ar;
}

OBJECTS_INSTANTIATE_SERIALIZE(TriggerDesc);

}  // namespace objects
