/*
 * Registers the map's archived classes, so that a ReliefPatch or OceanPatch held through a
 * BasePatch pointer can be saved and loaded as its real type.
 */
#include "Common/GameComponents/Map/MapArchiveTypes.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/GameComponents/Map/Modifier.h"
#include "Common/GameComponents/Map/OceanPatch.h"
#include "Common/GameComponents/Map/ReliefPatch.h"
#include "Common/GameComponents/Map/SurfObject.h"

namespace map {

void RegisterArchiveTypes() {
    poly::RegisterBaseClass<ReliefPatch, BasePatch>();
    poly::RegisterExportedClass<ReliefPatch>();
    poly::RegisterBaseClass<OceanPatch, BasePatch>();
    poly::RegisterExportedClass<OceanPatch>();
    // Saved through pointers of their own type.
    poly::RegisterPointerClass<Modifier>();
    poly::RegisterPointerClass<SurfObject>();
}

} // namespace map
