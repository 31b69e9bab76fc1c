#include "Common/GameComponents/Models/ModelManager.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/GameComponents/Models/Model.h"

namespace {

[[noreturn]] void ModelsNotAvailable() {
    throw common::exception(L"Models are not available in this build");
}

} // namespace

ModelManager& ModelManager::Instance() {
    return common::Singleton<ModelManager>::Instance();
}

ModelManager::ModelManager() = default;

ModelManager::~ModelManager() = default;

boost::intrusive_ptr<models::Model> ModelManager::GetModel(const std::wstring& fileName) {
    if (fileName.empty()) return nullptr;
    ModelsNotAvailable();
}

void ModelManager::ReleaseModel(const std::wstring&) {
    ModelsNotAvailable();
}

void ModelManager::ReleaseAll() {
    ModelsNotAvailable();
}
