#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/GameComponents/GameObjects/Bonus.h"
#include "Common/GameComponents/GameObjects/GameObjectState.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Trigger.h"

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

    RegisterOrderArchiveTypes();
}

} // namespace objects
