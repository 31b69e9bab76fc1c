#include "Applications/StartupRegistrations.h"

#include "Common/BaseComponents/Common/Utf8Codecvt.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/BaseComponents/Undo/BaseAction.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"
#include "Common/GameComponents/Map/MapArchiveTypes.h"

void RegisterStartupTypes() {
    // Each subsystem registers its own classes; a subsystem with classes saved through
    // pointers adds its call here.
    undo::RegisterArchiveTypes();
    render::RegisterArchiveTypes();
    objects::RegisterDescArchiveTypes();
    objects::RegisterDescClasses();
    map::RegisterArchiveTypes();

    // Seeded now from the calendar time rather than at its first use by a particle.
    math::GetPresentationRandom();
}

const std::locale& GetProcessLocale() {
    static const std::locale locale = common::MakeUtf8Locale();
    return locale;
}
