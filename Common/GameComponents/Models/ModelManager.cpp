#include "Common/GameComponents/Models/ModelManager.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/GameComponents/Models/Model.h"

#include <cerrno>

ModelManager& ModelManager::Instance() { return common::Singleton<ModelManager>::Instance(); }

ModelManager::ModelManager() = default;

ModelManager::~ModelManager() = default;

boost::intrusive_ptr<models::Model> ModelManager::GetModel(const std::wstring& fileName) {
    if (fileName.empty()) return nullptr;
    const auto found = models_.find(fileName);
    if (found != models_.end()) return found->second;
    return LoadAndCache(fileName);
}

void ModelManager::ReleaseModel(const std::wstring& fileName) { models_.erase(fileName); }

void ModelManager::ReleaseAll() { models_.clear(); }

boost::intrusive_ptr<models::Model> ModelManager::LoadAndCache(const std::wstring& fileName) {
    // The model file readers are not part of this program yet: a model that is not in the
    // cache cannot be had, and the caller learns which file it wanted.
    throw common::unsupported_error(L"Models/" + fileName, ENOSYS);
}
