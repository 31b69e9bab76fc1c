/*
 * Loads each model on its first request and hands out the same reference afterwards. The map holds
 * a reference of its own, so a model stays in memory until its name is released or the cache is
 * emptied.
 */
#include "Common/GameComponents/Models/ModelManager.h"

#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelFile.h"

ModelManager& ModelManager::Instance() {
    return common::Singleton<ModelManager>::Instance();
}

ModelManager::ModelManager() = default;

ModelManager::~ModelManager() = default;

boost::intrusive_ptr<models::Model> ModelManager::GetModel(const std::wstring& fileName) {
    if (fileName.empty()) return nullptr;
    const auto found = models_.find(fileName);
    if (found != models_.end()) return found->second;
    return LoadAndCache(fileName);
}

boost::intrusive_ptr<models::Model> ModelManager::LoadAndCache(const std::wstring& fileName) {
    boost::intrusive_ptr<models::Model> model = models::LoadModelFile(fileName);
    // Runs only after a successful load, so a throwing read leaves no entry and the next request
    // tries again.
    models_.emplace(fileName, model);
    return model;
}

void ModelManager::ReleaseModel(const std::wstring& fileName) {
    // Erasing a name that is not cached does nothing.
    models_.erase(fileName);
}

void ModelManager::ReleaseAll() {
    models_.clear();
}
