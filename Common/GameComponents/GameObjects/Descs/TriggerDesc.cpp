/*
 * Instantiates an archive step for triggers that neither reads nor writes anything.
 */
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace objects {

// Nothing is stored.
template <class Archive>
void TriggerDesc::serialize(Archive&, unsigned int) {}

HV3_INSTANTIATE_SERIALIZE(TriggerDesc)

} // namespace objects
