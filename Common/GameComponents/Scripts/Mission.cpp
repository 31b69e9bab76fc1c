#include "Common/GameComponents/Scripts/Mission.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/IniFile.h"
#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"

void Mission::Reinstancer::RestoreResources() {
    // The mission keeps no device resources of its own yet (the map's view cache comes with
    // the map).
    static_cast<void>(mission_);
}

Mission& Mission::Instance() {
    return common::Singleton<Mission>::Instance();
}

// The map, the object manager and the game clock are taken in this order, so that they are
// destroyed after the mission and in the reverse order.
Mission::Mission()
    : map_(map::GameMap::Instance()), objectManager_(managers::ObjectManager::Instance()),
      gameTimer_(GameTimer::Instance()), reinstancer_(*this) {}

Mission::~Mission() {
    LeaveRenderer();
}

void Mission::ReadCommonSettings() {
    bool xmlFiles = true;
    common::IniFile(L"Common.ini", L"Common").GetBool(L"XmlFiles", xmlFiles, true);
    xmlFiles_ = xmlFiles;

    DescManager& descs = DescManager::Instance();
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

namespace {

[[noreturn]] void MissionsNotAvailable() {
    throw common::exception(L"Missions are not available in this build");
}

} // namespace

void Mission::Load(std::int32_t, const std::wstring&) {
    MissionsNotAvailable();
}

void Mission::Save(bool) {
    MissionsNotAvailable();
}

void Mission::SaveAs(const std::wstring&) {
    MissionsNotAvailable();
}

void Mission::ReadObjectList(std::int32_t, const std::wstring&,
                             std::vector<boost::intrusive_ptr<objects::GameObject>>&) {
    MissionsNotAvailable();
}

void Mission::Reset() {
    ReleaseAll();
    name_.clear();
    lastError_.clear();
    timer_.SetSpeed(common::Timer::NORMAL_SPEED);
}

void Mission::ReleaseAll() {
    DescManager::Instance().ReleaseAll();
    PartSysManager::Instance().Shutdown();
    SoundManager::Instance().Reset(SoundManager::ResetScope::KeepMusicChannel0);
    LeaveRenderer();
}

void Mission::LeaveRenderer() {
    render::Renderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->GetRestoreHandler() == &reinstancer_) {
        renderer->SetRestoreHandler(nullptr);
    }
}
