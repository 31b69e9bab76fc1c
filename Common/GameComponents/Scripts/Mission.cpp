/*
 * Brings the program's shared managers into a known state around one mission: its folder, map,
 * common settings, camera, light and messages. Restart runs Reset, which runs ReleaseAll, and then
 * reads the common settings again, because releasing has dropped the descs and withdrawn the
 * renderer's restore handler. The view cache is borrowed from the map, so the pointer is nulled
 * whenever the mission removes its view or clears the map.
 */
#include "Common/GameComponents/Scripts/Mission.h"

#include <iterator>

#include <boost/archive/archive_exception.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/IniFile.h"
#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelManager.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/ObjectContainer.h"
#include "Common/GameComponents/Scripts/WayPoint.h"

// Without a loaded map there is no view cache, and a device reset then needs nothing from the
// mission.
void Mission::Reinstancer::RestoreResources() {
    // What the view's objects had drawn for it went with the device.
    if (mission_.viewCache_ != nullptr)
        mission_.viewCache_->CollectObjects(mission_.map_.GetFoggedObjects());
}

Mission& Mission::Instance() {
    return common::Singleton<Mission>::Instance();
}

// The map, the object manager and the game clock are taken in this order, so that they are
// destroyed after the mission and in the reverse order.
Mission::Mission()
    : map_(map::GameMap::Instance()), objectManager_(managers::ObjectManager::Instance()),
      gameTimer_(GameTimer::Instance()), reinstancer_(*this) {
    SetLightDirection(mainLight_, math::vec3(0.0f, -1.0f, 0.0f));
    InitCamera();
}

Mission::~Mission() {
    // The map outlives the mission: the view of the mission's camera must not.
    map_.RemoveCache(camera_);
    viewCache_ = nullptr;
    // The renderer keeps a plain pointer to reinstancer_, a member about to be destroyed, so it
    // must be withdrawn here.
    LeaveRenderer();
}

void Mission::ReadCommonSettings() {
    // A local takes the value, so an error thrown while reading leaves xmlFiles_ as it was.
    bool xmlFiles = true;
    common::IniFile(L"Common.ini", L"Common").GetBool(L"XmlFiles", xmlFiles, true);
    xmlFiles_ = xmlFiles;

    DescManager& descs = DescManager::Instance();
    // The file mode has to be set before the preloads below, which read descs in that mode.
    descs.Init(xmlFiles_);
    descs.PreloadDirectory(L"Detonations");
    descs.PreloadDirectory(L"Effects");

    PartSysManager::Instance().Reset();

    if (render::Renderer* renderer = GetRenderer()) renderer->SetRestoreHandler(&reinstancer_);
}

void Mission::SetXmlMode(bool xmlMode) {
    xmlFiles_ = xmlMode;
    DescManager::Instance().SetXmlMode(xmlMode);
}

// ---- Folders ----

namespace {

// The folder of each mission kind below "Missions/"; kind 0 is "Missions/" itself.
const wchar_t* const kMissionKindFolders[] = {nullptr, L"Single", L"Multi", L"Campaign"};

// A mission name is one folder name: nothing that leads out of the kind's root.
bool IsPlainMissionName(const std::wstring& name) {
    // Separators and colons are refused anywhere, but ".." only as the whole name: "a..b" is still
    // a single folder.
    return name != L".." && name.find_first_of(L"/\\:") == std::wstring::npos;
}

} // namespace

poly::PolyContext Mission::GetMissionRoot(std::int32_t kind, bool create) {
    poly::PolyContext root = poly::GetFileSystem().OpenDirectory(L"Missions/", create);
    // Kind 2 opens "Missions/Multi". Kind 0, negative kinds and kinds above 3 skip this step and
    // get "Missions/" itself, which also keeps the null entry at index 0 from being used as a
    // folder name.
    if (kind > UnspecifiedMission &&
        kind < static_cast<std::int32_t>(std::size(kMissionKindFolders)))
        return root.OpenDirectory(kMissionKindFolders[kind], create);
    return root;
}

void Mission::SetFolder(std::int32_t kind, const std::wstring& name, bool create) {
    if (!IsPlainMissionName(name)) throw COMMON_FAILURE(L"Incorrect mission name \"%s\"") % name;
    // Opening can throw, so the folder goes into a local first and the three members change
    // together afterwards.
    poly::PolyContext folder = GetMissionRoot(kind, create).OpenDirectory(name, create);
    name_ = name;
    kind_ = kind;
    folder_ = std::move(folder);
}

void Mission::ReadObjectList(std::int32_t kind, const std::wstring& name,
                             std::vector<boost::intrusive_ptr<objects::GameObject>>& objects) {
    if (!IsPlainMissionName(name)) throw COMMON_FAILURE(L"Incorrect mission name \"%s\"") % name;
    const poly::PolyContext folder = GetMissionRoot(kind, poly::PolyContext::ExistingOnly)
                                         .OpenDirectory(name, poly::PolyContext::ExistingOnly);
    mission_serial::ObjectContainer container;
    mission_serial::ReadObjectsXml(container, "Objects", L"edit/objects.xml", folder);
    // The swap comes after the read has succeeded; the caller's former objects are let go with the
    // container.
    objects.swap(container.Objects);
}

void Mission::LoadMap() {
    try {
        map_.Load(folder_, name_, false);
    } catch (const boost::archive::archive_exception& error) {
        // A damaged map file fails in the archive, outside the program's family: the mission
        // reports it as a map that could not be loaded, with the archive's text. Other errors
        // keep their own form.
        throw common::LoadingException(common::FromAnsi(error.what()));
    }
    // AddCache returns the index by which GetCache finds the view. This follows the load, so a
    // failed load leaves viewCache_ untouched.
    viewCache_ = &map_.GetCache(map_.AddCache(camera_));
}

// ---- Lifetime ----

void Mission::Reset() {
    camera_.StopMotion();
    camera_.EndTransition();
    // Dropped before the map is cleared below, so that the pointer never refers to a cache the map
    // has given up.
    viewCache_ = nullptr;
    camera_.StopFollowing();
    cameraLock_ = false;
    lua_.Close();
    scriptText_.clear();
    ReleaseAll();
    map::GameMap::Instance().Clear();
    name_.clear();
    messages_.clear();
    lastError_.clear();
    loaded_ = false;
    timer_.SetSpeed(common::Timer::NORMAL_SPEED);
}

void Mission::ReleaseAll() {
    // ReleaseAll can also be called without Reset, so it closes the state itself, before emptying
    // the groups, objects and way points a script can reach. After that, users go before what they
    // use: groups and objects first, then descs and models.
    lua_.Close();
    managers::GroupManager::Instance().Clear();
    objectManager_.Reset();
    ScriptEventStore::Instance().Clear();
    DescManager::Instance().ReleaseAll();
    ModelManager::Instance().ReleaseAll();
    PartSysManager::Instance().Shutdown();
    SoundManager::Instance().Reset(SoundManager::ResetScope::KeepMusicChannel0);
    managers::WayPointManager::Instance().Clear();
    LeaveRenderer();
}

void Mission::Restart() {
    // Reset empties name_, so the name has to be copied first.
    const std::wstring name = name_;
    Reset();
    name_ = name;
    ReadCommonSettings();
    gameTimer_.GetClock().Stop();
    timer_.Stop();
    // With the same generator state and tick after each restart, the same sequence of draws yields
    // the same numbers.
    math::GetGameRandom().SetState(1);
    gameTimer_.SetTick(0);
}

void Mission::LeaveRenderer() {
    render::Renderer* renderer = GetRenderer();
    // Only the mission's own handler is withdrawn; one registered by other code stays in place.
    if (renderer != nullptr && renderer->GetRestoreHandler() == &reinstancer_) {
        renderer->SetRestoreHandler(nullptr);
    }
}

// ---- Camera, light and fog ----

void Mission::InitCamera() {
    mainLight_.Ambient = math::color4(0.3f, 0.3f, 0.3f, 1.0f);
    mainLight_.Diffuse = math::color4(1.0f, 1.0f, 1.0f, 1.0f);
    mainLight_.Specular = math::color4(0.0f, 0.0f, 0.0f, 1.0f);
    SetLightDirection(mainLight_, math::vec3(0.0f, -0.71f, -0.71f));

    map::MapCameraSettings settings;
    settings.SetProjection(math::PI / 4.0f, 1.0f, 800.0f);
    settings.SetSpeeds(50.0f, math::PI / 2.0f, 50.0f);
    camera_.SetSettings(settings, 1.0f);

    // The settings must be in place by now, because they select the bounds within which the camera
    // is positioned.
    InitCameraPosition(false);
    camera_.SetZoom(0.0f);
}

void Mission::SetLightDirection(render::DirLight& light, const math::vec3& v) {
    const float length = math::Length(v);
    // A vector no longer than EPSILON gives the zero vector instead of a division by nearly zero.
    // The direction (0, -0.71, -0.71) from InitCamera has length about 1.004 and becomes about (0,
    // -0.707, -0.707).
    light.Dir = length > math::EPSILON ? v / length : math::vec3();
    light.UpdateOrientation();
}

// ---- Messages ----

void Mission::SyncMessages() {
    const MessageTable& table = MessageTable::Instance();
    // Erasing yields the next position, so the iterator is advanced only when the message stays.
    for (auto message = messages_.begin(); message != messages_.end();) {
        if (table.Find(message->first) == nullptr) {
            message = messages_.erase(message);
        } else {
            ++message;
        }
    }
    // Emplace leaves an id already present alone, so the mission's own copy wins over the table's.
    // With messages 3 and 9 in the mission, and 3 and 4 shared and 5 unshared in the table, 9 is
    // dropped, 3 stays unchanged, 4 is added and 5 is not.
    for (const MessageData& entry : table.GetEntries())
        if (entry.Share) messages_.emplace(entry.ID, entry);
}
