#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace objects {

descs::DescPtr TriggerDesc::Create() {
    return descs::DescPtr(new TriggerDesc());
}

const std::wstring& TriggerDesc::GetObjectTypeName() const {
    static const std::wstring name = L"Trigger";
    return name;
}

int TriggerDesc::GetLeafId() const {
    return 23;
}

// Nothing is stored.
template <class Archive>
void TriggerDesc::serialize(Archive&, unsigned int) {}

HV3_INSTANTIATE_SERIALIZE(TriggerDesc)

} // namespace objects
