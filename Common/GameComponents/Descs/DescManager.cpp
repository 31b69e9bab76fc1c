/*
 * Keeps a map from file name to desc, so that a file is parsed on the first GetDesc and shared
 * afterwards, and a static map from type name to creator. GetDesc and PreloadDesc both go through
 * LoadDescFile, which reads below the folder opened by Init, so Init must come before loading.
 * LoadDescFile also records the names being loaded, which IsLoadInProgress reports to code running
 * inside a load. A failed load leaves the cache as it was.
 */
#include "Common/GameComponents/Descs/DescManager.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescFile.h"

#include <utility>

DescManager& DescManager::Instance() {
    return common::Singleton<DescManager>::Instance();
}

DescManager::DescManager() = default;

DescManager::~DescManager() = default;

// Both folders are opened into locals first, so an exception from either leaves the members as
// they were.
void DescManager::Init(bool xmlMode) {
    const poly::PolyContext root = poly::GetFileSystem();
    poly::PolyContext descsFolder = root.OpenDirectory(L"Descs/", poly::PolyContext::ExistingOnly);
    poly::PolyContext scriptsFolder =
        root.OpenDirectory(L"Scripts", poly::PolyContext::ExistingOnly);
    descsFolder_ = std::move(descsFolder);
    scriptsFolder_ = std::move(scriptsFolder);
    xmlMode_ = xmlMode;
}

poly::PolyContext DescManager::GetDescsFolder() const {
    // Loading before Init would otherwise reach through an empty handle.
    if (!descsFolder_)
        throw COMMON_FAILURE(L"The desc manager has no \"Descs/\" folder: Init has not run");
    return descsFolder_;
}

// The desc enters the cache only after its load returns. If the same name was cached meanwhile by
// a nested load, emplace keeps that entry and the caller gets it, not the one just read.
descs::DescPtr DescManager::GetDesc(const std::wstring& fileName) {
    const auto found = descs_.find(fileName);
    if (found != descs_.end()) return found->second;
    descs::DescPtr desc = LoadDescFile(fileName);
    return descs_.emplace(fileName, std::move(desc)).first->second;
}

descs::DescPtr DescManager::LoadDescFile(const std::wstring& fileName) {
    const poly::PolyContext folder = GetDescsFolder();
    // The name stays marked while the file loads, whichever way the load ends.
    struct LoadMark {
        // Held by reference, so the destructor erases from the manager's own set.
        std::set<std::wstring>& names;
        std::set<std::wstring>::iterator name;
        bool marked;
        ~LoadMark() {
            if (marked) names.erase(name);
        }
    };
    // When a.dsc loads b.dsc, which loads a.dsc again, the inner insert finds the name and yields
    // false; the inner mark then erases nothing, and a.dsc stays marked until the outer load ends.
    const auto inserted = loading_.insert(fileName);
    const LoadMark mark{loading_, inserted.first, inserted.second};
    return xmlMode_ ? descs::LoadDescXml(fileName, folder)
                    : descs::LoadDescBinary(fileName, folder);
}

void DescManager::PreloadDesc(const std::wstring& fileName) {
    if (fileName.empty() || descs_.count(fileName) != 0) return;
    try {
        descs::DescPtr desc = LoadDescFile(fileName);
        descs_.emplace(fileName, std::move(desc));
    } catch (...) {
        // A broken desc is simply not preloaded; its first GetDesc reports the error.
    }
}

void DescManager::PreloadDirectory(const std::wstring& folder) {
    const poly::PolyContext directory =
        GetDescsFolder().OpenDirectory(folder, poly::PolyContext::ExistingOnly);
    // The prefix becomes part of the cache key: folder "Tanks" and entry "a.dsc" give
    // "Tanks/a.dsc". Keys are compared exactly, so a later GetDesc must spell the name the same
    // way to hit this entry.
    std::wstring prefix = folder;
    if (!prefix.empty() && prefix.back() != L'/' && prefix.back() != L'\\') prefix += L'/';
    const auto end = poly::PolyContext::EnumEnd();
    for (auto entry = directory.Enumerate(); entry != end; ++entry) {
        if (!entry->isDirectory && common::HasExtension(entry->name, L".dsc"))
            PreloadDesc(prefix + entry->name);
    }
}

void DescManager::ReleaseDesc(const std::wstring& fileName) {
    descs_.erase(fileName);
}

void DescManager::ReleaseAll() {
    descs_.clear();
}

bool DescManager::IsLoadInProgress(const std::wstring& fileName) const {
    return loading_.count(fileName) != 0;
}

bool DescManager::IsCached(const std::wstring& fileName) const {
    return descs_.count(fileName) != 0;
}

// A function-local static is built on first use, so creators can be registered even during static
// initialization.
std::map<std::wstring, DescManager::Creator>& DescManager::Classes() {
    static std::map<std::wstring, Creator> classes;
    return classes;
}

descs::DescPtr DescManager::CreateDesc(const std::wstring& objectTypeName) {
    const auto found = Classes().find(objectTypeName);
    if (found == Classes().end()) throw COMMON_FAILURE(L"Unknown ClassName %s") % objectTypeName;
    return found->second();
}

void DescManager::RegisterDescClass(const std::wstring& objectTypeName, Creator creator) {
    Classes().emplace(objectTypeName, creator);
}

void DescManager::AddDescError(const std::wstring& objectName, int objectId,
                               const math::mat4x4& transform, int flag,
                               const std::wstring& message) {
    // Filled by position in DescError's field order, where the message comes second; swapping the
    // two strings would still compile.
    descErrors_.push_back(DescError{objectName, message, objectId, transform, flag});
}
