#pragma once
// The end-to-end check of the behaviour tests: a mission of real unit kinds, driven in this
// process by the tick driver until its units are in the middle of what they do and saved, is
// loaded and saved again by the built HV3Console, which must keep every byte; loaded again
// here, it goes on where it was.
//
//     class MyBehaviour : public mission_testing::ToolResaveWorld {};
//     TEST_F(MyBehaviour, ...) {
//         WriteDesc(L"Units/tractor.dsc", tractorDesc);
//         WriteMission([](const PlayerPtr& player) {
//             return std::vector<objects::GameObjectPtr>{
//                 MakeObject(L"Units/tractor.dsc", {10, 0, 10}, player), ...};
//         });
//         Load();
//         OpenGround();
//         testing_support::TickDriver driver;
//         UnitById(1)->StartMoving(...); driver.Run(50);
//         EXPECT_EQ(ResaveWithTool(), "");
//         Reload();
//         ...the state restored, read through UnitById(1)...
//     }
//
// The tool reads the same files: a desc that names a model needs the model's file under
// "Media/Models/" of world_.Root(), where the tool loads it from.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/BasicDesc.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "MissionPlayWorld.h"

namespace mission_testing {

class ToolResaveWorld : public MissionPlayWorldOf<object_testing::ObjectWorld> {
public:
    // What a run of the tool on a script of the data tree gave: its exit code and signal, the
    // lines of its log other than its own (the script's and the failures'), and its output.
    struct ToolRun {
        int exitCode = 0;
        int signal = 0;
        std::vector<std::string> reports;
        std::string output;
    };
    static ToolRun RunTool(const std::filesystem::path& root, const std::string& script);
    // The script of the tool's load and save of the mission "Single/m".
    static constexpr const char* kResaveScript =
        "console.LoadMission(1, 'm')\nconsole.SaveMission()\n";
    // The files of a mission folder by their paths in it, the backups a save leaves out.
    using FolderFiles = std::map<std::string, std::string>;
    static FolderFiles SavedFiles(const std::filesystem::path& folder);
    // The lines a run's scripts logged, without the log's leading spaces.
    static std::vector<std::string> ScriptLines(const ToolRun& run);

protected:
    using PlayerPtr = boost::intrusive_ptr<objects::Player>;
    using PlaceObjects = std::function<std::vector<objects::GameObjectPtr>(const PlayerPtr&)>;

    // The real unit kinds, whatever tests of this program registered before.
    ToolResaveWorld();

    // A tractor of no crew that drives on every terrain (speed 0.5, acceleration 0.1), health
    // 60 and fuel 40, for a test to change and write.
    static boost::intrusive_ptr<objects::VehicleDesc> TractorDesc();
    // The tractor that tows: the model "tractor.xmdl" (the test saves it with
    // SaveConnectorModel, the connector its hitch) and two passenger seats for a gun's crew.
    static boost::intrusive_ptr<objects::VehicleDesc> TowingTractorDesc();
    // The gun "Pak" of health 40 that hitches by the connector of its model "pak.xmdl", manned
    // by `crew` soldiers of the desc.
    static boost::intrusive_ptr<objects::CannonDesc> TowedGunDesc(const std::wstring& crewDesc,
                                                                  std::int32_t crew);
    // The towing tractor backing onto a gun: it turns at 0.2 a tick (0.05 a tick more each
    // tick) and is 3 in radius.
    static boost::intrusive_ptr<objects::VehicleDesc> BackingTractorDesc();
    // The towed gun of two soldiers of the desc, in battle order, turning as the backing
    // tractor; both drag it, and one leaves it every three ticks.
    static boost::intrusive_ptr<objects::CannonDesc> HitchedGunDesc(const std::wstring& crewDesc);
    // A soldier of health 10 who walks at 0.5 on every terrain (acceleration 0.1) and turns as
    // fast as he walks: he walks at full speed while turning, so a slow turn would circle a
    // place nearer than its turning radius.
    static boost::intrusive_ptr<objects::SoldierDesc>
    WalkingSoldierDesc(const std::wstring& name, const std::wstring& modelFile);
    // A desc file in the form the tool reads by default (XML).
    void WriteDesc(const std::wstring& name, const descs::DescPtr& desc) const {
        world_.WriteDesc(name, desc);
    }
    // A soldier who may man guns and vehicles (health 10) under the desc name, with the
    // infantry model of the land unit tests saved as the model file, its tracks that many
    // seconds long (-1: no length, which ends a track as soon as it is played on).
    void WriteCrewSoldier(const std::wstring& descName, const std::wstring& name,
                          const std::wstring& modelFile, float trackSeconds = -1.0f) const;
    // A model file under "Media/Models/": a box of 2 x 1 x 1.5 with the locator "connector" at
    // the point and the tracks, 2 s each.
    void SaveConnectorModel(const std::wstring& file, const math::vec3& connector,
                            const std::vector<std::wstring>& tracks = {}) const;
    // The model file of the shape under "Media/Models/" (the folder made as needed): each group
    // on a frame of its own on the one bone, its box of those half extents.
    void SaveGroupedModel(const desc_testing::ModelShape& shape,
                          const math::vec3& halfSize = {1.0f, 0.5f, 1.0f}) const;
    // The mission file as the editor leaves it, with player "Blue" (id 1, current) and the
    // objects place makes (created with objects::CreateGameObject) on its map.
    void WriteMission(const PlaceObjects& place);
    // An object of the desc at the point, owned by the player.
    static objects::GameObjectPtr MakeObject(const std::wstring& desc, const math::vec3& point,
                                             const PlayerPtr& player);
    // Flat open ground over the whole map for the units' paths: the hand-made map stores no
    // cell grid.
    static void OpenGround();

    // Saves the loaded mission here as the tool saves it (every map patch written afresh),
    // then has the tool load it and save it ("console.LoadMission(1, 'm')",
    // "console.SaveMission()"). Returns what the tool changed: the tool's failure and its log,
    // or the files whose bytes differ (FolderDifferences); empty when it kept every byte. The
    // backups the tool's save makes ("edit/*.bak") are the files it replaced: left out.
    // savedHere, when given, gets the files as saved here, to show where the tool's part.
    std::string ResaveWithTool(FolderFiles* savedHere = nullptr);
    // Loads the mission again here, from what was saved last.
    void Reload();

    // The unit of the id on the map of the loaded mission; null when there is none.
    static boost::intrusive_ptr<objects::Unit> UnitById(std::int32_t id);
    // The unit's queued order at the index when it is of the class; null otherwise.
    template <class Order>
    static const Order* OrderAt(const objects::Unit& unit, std::size_t index) {
        if (index >= unit.MicroAICommands.size()) return nullptr;
        return dynamic_cast<const Order*>(std::next(unit.MicroAICommands.begin(), index)->get());
    }
};

} // namespace mission_testing
