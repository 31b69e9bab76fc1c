#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/GameComponents/GameObjects/Bonus.h"
#include "Common/GameComponents/GameObjects/GameObjectState.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Trigger.h"
#include "Common/GameComponents/GameObjects/Unit.h"
#include "Common/GameComponents/GameObjects/UnitSaveState.h"

namespace objects {

void RegisterArchiveTypes() {
    poly::RegisterPointerClass<Player>();
    poly::RegisterPointerClass<Player::SpawnItem>();
    poly::RegisterPointerClass<scripts::Bonus>();

    poly::RegisterPointerClass<GameObjectSaveState>();
    poly::RegisterBaseClass<TriggerSaveState, GameObjectSaveState>();
    poly::RegisterExportedClass<TriggerSaveState>();
    poly::RegisterBaseClass<Trigger::LeafBase, GameObject>();
    poly::RegisterBaseClass<Trigger, Trigger::LeafBase>();
    poly::RegisterExportedClass<Trigger>();
    poly::RegisterBaseClass<Unit, GameObject>();
    poly::RegisterBaseClass<UnitSaveState, GameObjectSaveState>();
}

} // namespace objects
