/*
 * Registers the emitter class with the archives, so that they can serialize pointers to emitters.
 */
#include "Common/GameComponents/PartSys/PartSysArchiveTypes.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/GameComponents/PartSys/Emitter.h"

namespace partsys {

void RegisterArchiveTypes() {
    poly::RegisterPointerClass<Emitter>();
}

} // namespace partsys
