#include "Applications/StartupRegistrations.h"

#include "Common/BaseComponents/Common/Utf8Codecvt.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/BaseComponents/Undo/BaseAction.h"
#include "Common/Engine/EngineArchiveTypes.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GUI/GuiArchiveTypes.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/MapArchiveTypes.h"
#include "Common/GameComponents/PartSys/PartSysArchiveTypes.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"

void RegisterStartupTypes() {
    // Each subsystem registers its own classes; a subsystem with classes saved through
    // pointers adds its call here.
    undo::RegisterArchiveTypes();
    render::RegisterArchiveTypes();
    objects::RegisterDescArchiveTypes();
    objects::RegisterDescClasses();
    objects::RegisterArchiveTypes();
    map::RegisterArchiveTypes();
    partsys::RegisterArchiveTypes();
    scripts::RegisterArchiveTypes();
    gui::RegisterArchiveTypes();

    // Seeded now from the calendar time rather than at its first use by a particle.
    math::GetPresentationRandom();

    // Sound requests carry the game clock's tick; the clock lives above the sound manager.
    SoundManager::SetGameTickSource([] { return GameTimer::Instance().GetTick(); });
}

const std::locale& GetProcessLocale() {
    static const std::locale locale = common::MakeUtf8Locale();
    return locale;
}
