#include "Common/GameComponents/Map/MapArchiveTypes.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/GameComponents/Map/OceanPatch.h"
#include "Common/GameComponents/Map/ReliefPatch.h"

namespace map {

void RegisterArchiveTypes() {
    poly::RegisterBaseClass<ReliefPatch, BasePatch>();
    poly::RegisterExportedClass<ReliefPatch>();
    poly::RegisterBaseClass<OceanPatch, BasePatch>();
    poly::RegisterExportedClass<OceanPatch>();
}

} // namespace map
