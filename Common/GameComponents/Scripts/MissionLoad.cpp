#include <exception>
#include <string>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/MessageBox.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/MissionFile.h"
#include "Common/GameComponents/Scripts/ObjectContainer.h"
#include "Platform/Win32/MessageBox.h"

// Loading a mission from its folder and saving it back.

namespace {

const wchar_t* const kMissionFile = L"mission.dat";
const char* const kMissionFileKey = "MissionFile";
const wchar_t* const kEditFolder = L"edit";
const wchar_t* const kBinaryObjectsFile = L"objects.dat";
const wchar_t* const kXmlObjectsFile = L"edit/objects.xml";
const char* const kObjectsKey = "Objects";

// The objects of the map's list, in its order.
std::vector<objects::GameObjectPtr> CopyMapObjects(const map::GameMap& gameMap) {
    std::vector<objects::GameObjectPtr> list;
    const objects::MapObjectList& objects = gameMap.GetAllObjects().GetObjects();
    list.reserve(objects.size());
    for (const map::MapObjectPtr& object : objects)
        list.push_back(objects::AsGameObject(object));
    return list;
}

// The save records of the objects live only while their files are written.
class SaveStates {
public:
    explicit SaveStates(const std::vector<objects::GameObjectPtr>& objects) : objects_(objects) {
        for (const objects::GameObjectPtr& object : objects_)
            object->FillSaveState();
    }
    ~SaveStates() {
        for (const objects::GameObjectPtr& object : objects_)
            object->ReleaseSaveState();
    }
    SaveStates(const SaveStates&) = delete;
    SaveStates& operator=(const SaveStates&) = delete;

private:
    const std::vector<objects::GameObjectPtr>& objects_;
};

} // namespace

void Mission::Load(std::int32_t kind, const std::wstring& name) {
    SetFolder(kind, name, poly::PolyContext::ExistingOnly);
    try {
        LoadFiles();
    } catch (...) {
        SyncMessages();
        throw;
    }
    SyncMessages();
}

void Mission::LoadFiles() {
    // A failing restart (a damaged "Common.ini") is not a loading error: it reaches the caller.
    Restart();
    auto fail = [this](const std::wstring& text) {
        if (errorMessageBox_) {
            common::MessageBox box(L"%s", L"", platform::MB_ICONINFORMATION_, nullptr, false);
            (box % text).Show();
        } else {
            debug::LogLine(text);
        }
        // A failed load's objects may not have linked yet: like a listing's, they give up their
        // records first, which hold the orders they were restored from.
        mission_serial::ReleaseReadObjects(CopyMapObjects(map_));
        Reset();
        lastError_ = text;
    };
    try {
        if (folder_.IsFile(kMissionFile)) {
            mission_serial::ReadMissionFile(*this, map_, kMissionFileKey, kMissionFile, folder_);
        } else {
            mission_serial::ReadOlderMissionFiles(*this, map_, folder_);
        }
        camera_.ClearInput();
        cameraChanged_ = true;
        camera_.SetZoomPosition(-1.0f);
        camera_.SetZoom(0.0f);
        for (const objects::GameObjectPtr& object : CopyMapObjects(map_))
            object->RestoreLinks();
        Start();
        loaded_ = true;
    } catch (const common::LoadingException& error) {
        fail((boost::wformat(L"Error loading map (%s)") % error.GetText()).str());
    } catch (const common::failure& error) {
        fail(error.GetText());
    } catch (const common::io_error& error) {
        fail(
            (boost::wformat(L"Error with file \"%s\" (%s)") % error.GetPath() % error.GetKindText())
                .str());
    } catch (const common::exception& error) {
        fail((boost::wformat(L"Unknown exception (%s)") % error.GetText()).str());
    } catch (const std::exception& error) {
        // An archive error or an exhausted memory: reported and reset as the program's own,
        // then passed on so that the caller sees it too.
        fail((boost::wformat(L"Unknown exception (%s)") % common::FromAnsi(error.what())).str());
        throw;
    }
}

void Mission::Start() {
    for (const objects::GameObjectPtr& object : CopyMapObjects(map_))
        object->EndTick();
    // The mission goes on with the order masks play held when it was saved.
    for (const objects::GameObjectPtr& object : CopyMapObjects(map_))
        object->KeepStoredOrders();
    objectManager_.ResetLostCounters();
    // The groups' stored counters and centres start from the members the mission loaded with.
    for (const auto& entry : managers::GroupManager::Instance().GetGroups())
        entry.second->Refresh();
    difficulty_ = chosenDifficulty_;
    RunScript();
}

void Mission::Save(bool keepStoredPatches) {
    if (readOnly_) return;
    if (!loaded_) throw common::failure(L"No mission loaded to save");
    const poly::PolyContext edit =
        folder_.OpenDirectory(kEditFolder, poly::PolyContext::ExistingOnly);
    if (folder_.IsFile(kMissionFile)) poly::CopyFile(folder_, kMissionFile, L"mission.bak", edit);
    const wchar_t* const objectsFile = xmlFiles_ ? kXmlObjectsFile : kBinaryObjectsFile;
    if (folder_.IsFile(objectsFile)) poly::CopyFile(folder_, objectsFile, L"objects.bak", edit);
    if (edit.IsFile(L"script.lua")) edit.RemoveFile(L"script.lua");
    mission_serial::WriteMissionFile(*this, map_,
                                     keepStoredPatches
                                         ? mission_serial::MissionSaveMode::KeepStoredPatches
                                         : mission_serial::MissionSaveMode::RewriteAllPatches,
                                     kMissionFileKey, kMissionFile, folder_);
}

void Mission::SaveAs(const std::wstring& name) {
    if (!loaded_) throw common::failure(L"No mission loaded to save");
    SetFolder(kind_, name, poly::PolyContext::CreateMissing);
    folder_.OpenDirectory(kEditFolder, poly::PolyContext::CreateMissing);
    mission_serial::WriteMissionFile(*this, map_, mission_serial::MissionSaveMode::SaveMapAs,
                                     kMissionFileKey, kMissionFile, folder_);
}

void Mission::LoadObjects() {
    mission_serial::ObjectContainer container;
    // Links are restored from the records before the load ends, and a save fills new ones.
    container.ReleaseRestoredRecords = true;
    if (folder_.IsFile(kBinaryObjectsFile) || !xmlFiles_) {
        mission_serial::ReadObjectsBinary(container, kObjectsKey, kBinaryObjectsFile, folder_);
    } else {
        mission_serial::ReadObjectsXml(container, kObjectsKey, kXmlObjectsFile, folder_);
    }
    if (errorMessageBox_ && container.Errors > 0) {
        common::MessageBox box(L"%d errors while loading: see log for details", L"",
                               platform::MB_ICONINFORMATION_, nullptr, false);
        (box % container.Errors).Show();
    }
    map_.RegisterObjects(container.Objects.begin(), container.Objects.end());
}

void Mission::SaveObjects() {
    if (readOnly_) return;
    mission_serial::ObjectContainer container;
    container.Objects = CopyMapObjects(map_);
    const SaveStates states(container.Objects);
    mission_serial::WriteObjectsXml(container, kObjectsKey, kXmlObjectsFile, folder_);
    mission_serial::WriteObjectsBinary(container, kObjectsKey, kBinaryObjectsFile, folder_);
}
