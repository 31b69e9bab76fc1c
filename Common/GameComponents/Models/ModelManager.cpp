#include "Common/GameComponents/Models/ModelManager.h"

#include "Common/BaseComponents/Common/Singleton.h"

ModelManager& ModelManager::Instance() { return common::Singleton<ModelManager>::Instance(); }

ModelManager::ModelManager() = default;

ModelManager::~ModelManager() = default;
