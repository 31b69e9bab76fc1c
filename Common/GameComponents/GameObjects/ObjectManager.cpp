#include "Common/GameComponents/GameObjects/ObjectManager.h"

#include "Common/BaseComponents/Common/Singleton.h"

namespace managers {

ObjectManager& ObjectManager::Instance() {
    return common::Singleton<ObjectManager>::Instance();
}

ObjectManager::ObjectManager() = default;

ObjectManager::~ObjectManager() = default;

} // namespace managers
