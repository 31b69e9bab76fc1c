#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/GameComponents/GameObjects/Bonus.h"
#include "Common/GameComponents/GameObjects/Player.h"

namespace objects {

void RegisterArchiveTypes() {
    poly::RegisterPointerClass<Player>();
    poly::RegisterPointerClass<Player::SpawnItem>();
    poly::RegisterPointerClass<scripts::Bonus>();
}

} // namespace objects
