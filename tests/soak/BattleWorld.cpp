#include "BattleWorld.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "BattleMap.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Platform/Win32/CRand.h"
#include "Support/MapFolderFixture.h"
#include "Support/TempDir.h"

namespace battle_soak {

namespace {

const char* const kBattleScript = "-- The battle soak's mission: the soak runs its lines here.\n";

// The objects file with the shown-fogged bit (0x400) of every save record's flags cleared: the
// tool counts each fogged object it loads as shown, which the resave check lets pass.
std::string WithoutShownFogged(std::string xml) {
    const std::string record = "<GameObjectSave";
    const std::string flags = "<Flags>";
    for (std::size_t at = xml.find(record); at != std::string::npos;
         at = xml.find(record, at + 1)) {
        const std::size_t value = xml.find(flags, at);
        if (value == std::string::npos) break;
        const std::size_t start = value + flags.size();
        const std::size_t length = xml.find('<', start) - start;
        const unsigned long word = std::stoul(xml.substr(start, length));
        xml.replace(start, length, std::to_string(word & ~0x400ul));
    }
    return xml;
}

// Where two binary files part: the byte, and the bytes around it on both sides, printable ones
// as they are.
std::string BinaryDifference(const std::string& name, const std::string& ours,
                             const std::string& tools) {
    std::size_t at = 0;
    while (at < ours.size() && at < tools.size() && ours[at] == tools[at])
        ++at;
    if (at == ours.size() && at == tools.size()) return "";
    auto around = [at](const std::string& bytes) {
        std::string shown;
        const std::size_t from = at > 48 ? at - 48 : 0;
        for (std::size_t i = from; i < bytes.size() && i < at + 48; ++i) {
            const unsigned char byte = static_cast<unsigned char>(bytes[i]);
            if (i == at) shown += "[";
            if (byte >= 0x20 && byte < 0x7f) {
                shown += static_cast<char>(byte);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", byte);
                shown += hex;
            }
            if (i == at) shown += "]";
        }
        return shown;
    };
    return name + " parts at byte " + std::to_string(at) + "\n  saved here:   " + around(ours) +
           "\n  saved by the tool: " + around(tools) + "\n";
}

// Where two XML objects files part: the object (its last "<Id>" before the place) and the lines
// around it on both sides.
std::string XmlDifference(const std::string& savedHere, const std::string& savedByTool) {
    const std::string ours = WithoutShownFogged(savedHere);
    const std::string tools = WithoutShownFogged(savedByTool);
    std::size_t at = 0;
    while (at < ours.size() && at < tools.size() && ours[at] == tools[at])
        ++at;
    if (at == ours.size() && at == tools.size()) return "";
    const std::size_t id = ours.rfind("<Id>", at);
    std::string report = "the objects file parts at byte " + std::to_string(at);
    if (id != std::string::npos)
        report += ", in the object of " + ours.substr(id, ours.find('<', id + 4) - id + 5);
    auto around = [at](const std::string& text) {
        std::size_t from = at;
        for (int lines = 0; lines < 6 && from > 0; --from)
            lines += text[from - 1] == '\n';
        std::size_t to = at;
        for (int lines = 0; lines < 3 && to < text.size(); ++to)
            lines += text[to] == '\n';
        return text.substr(from, to - from);
    };
    return report + "\n  saved here:\n" + around(ours) + "  saved by the tool:\n" + around(tools);
}

// Whether the object's holder activates it with itself: a unit its crew and passengers, a house
// its garrison. A trench does not its occupants, who stand on the map on their own.
bool ActivatedByHolder(const objects::GameObject& object) {
    objects::GameObject* holder = object.GetHolder().get();
    if (const auto* unit = objects::AsUnit(holder))
        return unit->Crew.Contains(&object) || unit->Passengers.Contains(&object);
    if (const auto* house = dynamic_cast<const objects::House*>(holder))
        return house->Garrison.Contains(&object);
    return false;
}

} // namespace

void BattleWorld::WriteAndLoad(const PlaceObjects& place, std::uint32_t randomState) {
    // A fresh mission folder: the last battle's saves rewrote the map's files (its decals,
    // its ruins' places), and what a battle meets must come from its seed alone.
    std::filesystem::remove_all(Folder());
    testing_support::MakeMapFolder(Folder());
    std::filesystem::create_directories(Folder() / "edit");
    // What placing draws (a soldier's idle track, a hull's seat on the ground) and the time it
    // stamps (an animation's start) come from the battle alone, not from what the battles
    // before it in the process left in the generators and on the clock.
    SetGenerators(randomState);
    GameTimer::Instance().SetTick(0);
    WriteMission(place);
    // A mission with a script has its own Lua state once loaded: the battle's script lines
    // (deaths, removals, side changes) run in it as the mission's own would.
    testing_support::WriteFileBytes(Folder() / "script.lua", kBattleScript);
    Load();
    LayBattleGround();
    EnterPlay(randomState);
}

std::string BattleWorld::SaveThroughTool(std::uint32_t seed, std::int32_t save) {
    // A load starts the mission, which counts the losses afresh: the tool's save holds none.
    managers::ObjectManager::Instance().ResetLostCounters();
    // It takes every group's counters afresh from the members it loaded too: taken here from
    // the members play holds, they show any unit the load would place in another group.
    for (const auto& entry : managers::GroupManager::Instance().GetGroups())
        entry.second->Refresh();
    // BATTLE_SOAK_KEEP names a folder that keeps both saves of every resave for a closer look,
    // by seed and save: battles fought at once in processes of their own write beside each other.
    // Our save is the one the resave makes before it runs the tool: kept from its files.
    const char* keep = std::getenv("BATTLE_SOAK_KEEP");
    const auto keepFolder = [&](const char* which, const FolderFiles& files) {
        if (keep == nullptr) return;
        const std::filesystem::path to =
            std::filesystem::path(keep) /
            ("seed-" + std::to_string(seed) + "-save-" + std::to_string(save) + "-" + which);
        std::filesystem::remove_all(to);
        for (const auto& [name, bytes] : files)
            testing_support::WriteFileBytes(to / name, bytes);
    };
    // What is saved here shows where the tool's save parts from it.
    FolderFiles ours;
    std::string changed = ResaveWithTool(&ours);
    keepFolder("here", ours);
    if (keep != nullptr) keepFolder("tool", SavedFiles(Folder()));
    if (!changed.empty()) {
        changed += XmlDifference(ours["edit/objects.xml"], FileBytes("edit/objects.xml"));
        changed += BinaryDifference("mission.dat", ours["mission.dat"], FileBytes("mission.dat"));
    }
    return changed;
}

bool BattleWorld::ReloadBattle(std::uint32_t randomState) {
    Reload();
    if (!mission_.IsLoaded()) return false;
    // The mission keeps the cell grid it was saved with, and the units' paths run over its
    // cells: only a mission saved without one gets the ground laid again.
    if (!map::GameMap::Instance().GetGridMap().HasCells()) LayBattleGround();
    EnterPlay(randomState);
    return true;
}

void BattleWorld::EnterPlay(std::uint32_t randomState) {
    // The tool's load reads, relinks and starts the mission but runs no game: the game then
    // activates every object as it enters play (a rail car finds its rails there, a unit takes
    // the cell it stands on, a parked airplane its seat). Held ones come in with their holders.
    for (const objects::GameObjectPtr& object : MapObjects()) {
        if (!ActivatedByHolder(*object)) object->Activate();
    }
    SetGenerators(randomState);
}

void BattleWorld::SetGenerators(std::uint32_t randomState) {
    testing_support::TickDriver::SetRandomState(randomState);
    // Drawn for the look of things, but where a hull or a gun sits on the ground and where a
    // soldier's idle track starts (and so when it ends) too.
    math::GetPresentationRandom().SetState(randomState);
    platform::crt_srand(randomState);
    math::ClearRandomGaussianCache();
}

std::vector<objects::GameObjectPtr> BattleWorld::MapObjects() {
    std::vector<objects::GameObjectPtr> list;
    for (const map::MapObjectPtr& object : map::GameMap::Instance().GetAllObjects().GetObjects())
        list.push_back(objects::AsGameObject(object));
    return list;
}

void BattleWorld::EndBattle() {
    mission_.Reset();
    ClearWorld();
}

BattleWorld::PlayerPtr BattleWorld::AddSide(std::int32_t id, std::int32_t alliance,
                                            const std::wstring& name) {
    PlayerPtr side(new objects::Player(name));
    side->Id = id;
    side->AllianceId = alliance;
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    manager.AddPlayer(side);
    manager.PlayerIds = id;
    return side;
}

} // namespace battle_soak
