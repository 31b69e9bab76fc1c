/*
 * Builds small missions of real unit kinds, has the console tool load and save them, and compares
 * the folder it leaves with the one saved in this process. A test writes descs and models into the
 * data tree, places objects through WriteMission, loads and plays, then calls ResaveWithTool,
 * which reads the folder into memory before the tool overwrites it. The one difference let through
 * is the shown-fogged bit, cleared from the XML objects and matched by count against the binary
 * ones. Some desc builders start from another, so a value changed in the base reaches those built
 * on it.
 */
#include "ToolResaveWorld.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "../Map/GridBuilder.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectState.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/Bone.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "Support/ChildProcess.h"
#include "Support/FolderFiles.h"

namespace mission_testing {

namespace {

constexpr const char* kXmlObjects = "edit/objects.xml";
constexpr const char* kBinaryObjects = "objects.dat";

// Runs the tool's load and save of the mission in the data tree, twice over in one run as a
// script converting missions would: loaded with the bits the tool's save adds, an object keeps
// them, so the second save keeps every byte of the first. Returns the run's failure with its
// reports, empty when it ran clean.
std::string RunResave(const std::filesystem::path& root) {
    static const std::string script =
        std::string(ToolResaveWorld::kResaveScript) + ToolResaveWorld::kResaveScript;
    const ToolResaveWorld::ToolRun run = ToolResaveWorld::RunTool(root, script);
    // One of the three is enough to fail the run: a zero exit code with a single report line in
    // the log still returns the text below.
    if (run.exitCode == 0 && run.signal == 0 && run.reports.empty()) return "";
    std::string reports;
    for (const std::string& line : run.reports)
        reports += line + "\n";
    return "the tool ended with " + std::to_string(run.exitCode) + " (signal " +
           std::to_string(run.signal) + "), reporting:\n" + reports + run.output;
}

// The positions of the flags of the objects' save records in an XML objects file.
std::vector<std::pair<std::size_t, std::size_t>> SaveRecordFlags(const std::string& xml) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    // The tag is left open, so a record with attributes is found too, while a closing tag, which
    // starts with "</", is not.
    const std::string record = "<GameObjectSave";
    const std::string flags = "<Flags>";
    for (std::size_t at = xml.find(record); at != std::string::npos;
         at = xml.find(record, at + 1)) {
        // The first flags element after a record's start is taken as its own, so each record must
        // hold one before the next record begins.
        const std::size_t value = xml.find(flags, at);
        if (value == std::string::npos) break;
        const std::size_t start = value + flags.size();
        // A span is a start and a length: for "<Flags>1025</Flags>" it starts at the first digit
        // and is 4 long, ending before the closing tag.
        spans.emplace_back(start, xml.find('<', start) - start);
    }
    return spans;
}

// Clears the shown-fogged bit in the objects' save records of both XML objects files, and
// counts the records where only the actual one had it.
std::size_t ClearShownFogged(std::string& actual, std::string& expected) {
    std::size_t added = 0;
    auto clear = [](std::string& xml) {
        std::vector<bool> had;
        const auto spans = SaveRecordFlags(xml);
        // Goes from the last span to the first because a replacement can shorten the text: 1025
        // becomes 1, three characters less, which would shift the spans after it but leaves the
        // earlier ones valid.
        for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
            const std::uint32_t flags =
                static_cast<std::uint32_t>(std::stoul(xml.substr(span->first, span->second)));
            // Inserted at the front to undo the backward walk, so that the index in the result is
            // the index of the record in the file.
            had.insert(had.begin(), (flags & objects::save_flags::kShownFogged) != 0);
            xml.replace(span->first, span->second,
                        std::to_string(flags & ~objects::save_flags::kShownFogged));
        }
        return had;
    };
    const std::vector<bool> actualHad = clear(actual);
    const std::vector<bool> expectedHad = clear(expected);
    // Records are paired by their place in the file, which needs both saves to list the objects in
    // the same order. Surplus records of a longer file are not counted, but their text still
    // differs in the folder comparison.
    for (std::size_t i = 0; i < actualHad.size() && i < expectedHad.size(); ++i)
        added += actualHad[i] && !expectedHad[i];
    return added;
}

// Whether a binary objects file differs from the expected one only in that many flag words
// whose shown-fogged bit (0x400, the second byte of a little-endian word) is set.
bool AddsShownFoggedOnly(const std::string& actual, const std::string& expected,
                         std::size_t added) {
    // Bytes are compared at equal offsets below, which means something only for files of one
    // length.
    if (actual.size() != expected.size()) return false;
    // The shift by 8 moves 0x400 down to 0x04, its value within the second byte of the word.
    const char bit = static_cast<char>(objects::save_flags::kShownFogged >> 8);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] == expected[i]) continue;
        // An expected byte of 0x01 may only have become 0x05. Where the expected byte already
        // holds the bit, the OR changes nothing, so a differing byte there fails, as does a bit
        // that was lost.
        if (actual[i] != static_cast<char>(expected[i] | bit)) return false;
        ++differing;
    }
    // The count ties both formats together: if two XML records gained the bit, exactly two bytes
    // must differ here, so a change at some other byte that happens to look like the bit is not
    // let through.
    return differing == added;
}

} // namespace

ToolResaveWorld::FolderFiles ToolResaveWorld::SavedFiles(const std::filesystem::path& folder) {
    FolderFiles files = testing_support::ReadFolderFiles(folder);
    for (auto file = files.begin(); file != files.end();) {
        // The erase returns the entry after the removed one, as the erased iterator can no longer
        // be advanced.
        file = std::filesystem::path(file->first).extension() == ".bak" ? files.erase(file)
                                                                        : std::next(file);
    }
    return files;
}

std::vector<std::string> ToolResaveWorld::ScriptLines(const ToolRun& run) {
    std::vector<std::string> lines;
    for (const std::string& report : run.reports)
        lines.push_back(report.substr(report.find_first_not_of(' ')));
    return lines;
}

ToolResaveWorld::ToolRun ToolResaveWorld::RunTool(const std::filesystem::path& root,
                                                  const std::string& script) {
    testing_support::WriteFileBytes(root / "tool.lua", script);
    const std::filesystem::path log = root / "HV3Console.log";
    // Removes the log of an earlier run in the same tree, whose lines would otherwise be read as
    // reports of this one.
    std::filesystem::remove(log);
    const testing_support::ChildResult child =
        testing_support::RunProgram({HV3_CONSOLE_PATH, "./tool.lua"}, root, root / "output.txt");
    ToolRun run;
    run.exitCode = child.ExitCode();
    run.signal = child.Signal();
    run.output = testing_support::ReadFileBytes(root / "output.txt");
    // The tool's own lines name it; any other line is a report.
    std::istringstream lines(testing_support::ReadFileBytes(log));
    // The test is for the name anywhere in the line, so a script whose own message contains it
    // would find that message missing from the reports.
    for (std::string line; std::getline(lines, line);)
        if (line.find("HV3Console") == std::string::npos) run.reports.push_back(line);
    return run;
}

ToolResaveWorld::ToolResaveWorld() {
    managers::ObjectManager::Instance().RegisterCreators();
}

void ToolResaveWorld::WriteMission(const PlaceObjects& place) {
    // StartMission runs first and gives the player, so the objects can be made with their owner
    // before the mission is written with them.
    WriteMissionWith(place(StartMission()));
}

boost::intrusive_ptr<objects::VehicleDesc> ToolResaveWorld::TractorDesc() {
    boost::intrusive_ptr<objects::VehicleDesc> tractor(new objects::VehicleDesc);
    tractor->Name = L"Tractor";
    tractor->Health = 60.0f;
    tractor->Fuel = 40;
    for (auto& terrain : tractor->TerrainDescriptors) {
        terrain.MaxSpeed = 0.5f;
        terrain.MaxAcceleration = 0.1f;
    }
    return tractor;
}

boost::intrusive_ptr<objects::VehicleDesc> ToolResaveWorld::TowingTractorDesc() {
    boost::intrusive_ptr<objects::VehicleDesc> tractor = TractorDesc();
    tractor->ModelFile = L"tractor.xmdl";
    // Index 0 is the single locator that SaveConnectorModel puts in a model file, so the desc and
    // the saved model have to be kept in step.
    tractor->ConnectorLocator = 0;
    tractor->Passengers = 2;
    // Sized to match the passenger count above; change both together.
    tractor->PassengersDescriptors.resize(2);
    return tractor;
}

boost::intrusive_ptr<objects::CannonDesc>
ToolResaveWorld::TowedGunDesc(const std::wstring& crewDesc, std::int32_t crew) {
    boost::intrusive_ptr<objects::CannonDesc> gun(new objects::CannonDesc);
    gun->Name = L"Pak";
    gun->Health = 40.0f;
    gun->ModelFile = L"pak.xmdl";
    gun->ConnectorLocator = 0;
    gun->Crew = crew;
    gun->CrewDescName = crewDesc;
    // One descriptor for each crew member. The count must not be negative, since the cast would
    // turn it into a huge size.
    gun->CrewDescriptors.resize(static_cast<std::size_t>(crew));
    return gun;
}

boost::intrusive_ptr<objects::VehicleDesc> ToolResaveWorld::BackingTractorDesc() {
    boost::intrusive_ptr<objects::VehicleDesc> tractor = TowingTractorDesc();
    tractor->MaxTurnSpeed = 0.2f;
    tractor->TurnAcceleration = 0.05f;
    tractor->BoundingRadius = 3.0f;
    return tractor;
}

boost::intrusive_ptr<objects::CannonDesc>
ToolResaveWorld::HitchedGunDesc(const std::wstring& crewDesc) {
    boost::intrusive_ptr<objects::CannonDesc> gun = TowedGunDesc(crewDesc, 2);
    // Equal to the crew of two passed above, so losing one soldier leaves fewer than the gun needs
    // to be dragged.
    gun->MinDragging = 2;
    gun->MaxTurnSpeed = 0.2f;
    gun->TurnAcceleration = 0.05f;
    gun->UnitBattleState = 1;
    gun->UnloadDelay = 3;
    return gun;
}

boost::intrusive_ptr<objects::SoldierDesc>
ToolResaveWorld::WalkingSoldierDesc(const std::wstring& name, const std::wstring& modelFile) {
    boost::intrusive_ptr<objects::SoldierDesc> soldier(new objects::SoldierDesc);
    soldier->Name = name;
    soldier->Health = 10.0f;
    soldier->ModelFile = modelFile;
    soldier->MaxTurnSpeed = 0.5f;
    soldier->TurnAcceleration = 0.5f;
    for (auto& terrain : soldier->TerrainDescriptors) {
        terrain.MaxSpeed = 0.5f;
        terrain.MaxAcceleration = 0.1f;
    }
    return soldier;
}

void ToolResaveWorld::WriteCrewSoldier(const std::wstring& descName, const std::wstring& name,
                                       const std::wstring& modelFile, float trackSeconds) const {
    boost::intrusive_ptr<objects::SoldierDesc> soldier(new objects::SoldierDesc);
    soldier->Name = name;
    soldier->Health = 10.0f;
    soldier->CanBeCrew = true;
    soldier->ModelFile = modelFile;
    WriteDesc(descName, soldier);
    std::filesystem::create_directories(world_.Root() / "Media/Models");
    // The shape is shared with the land unit tests; only its name is replaced, so that the file is
    // saved where the desc written above looks for its model.
    desc_testing::ModelShape shape = object_testing::LandUnitWorld::SoldierModelShape();
    shape.name = modelFile;
    boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
    model->Box = math::box(math::vec3::ZERO, {0.5f, 1.0f, 0.5f});
    // Every track gets the same length, which replaces whatever the shape set up.
    for (models::AnimationTrack& track : model->Animation.Tracks)
        track.TrackTime = trackSeconds;
    models::SaveModelFile(model, shape.name);
}

void ToolResaveWorld::SaveGroupedModel(const desc_testing::ModelShape& shape,
                                       const math::vec3& halfSize) const {
    std::filesystem::create_directories(world_.Root() / "Media/Models");
    const boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
    model->RootBone = std::make_unique<models::Bone>();
    model->RootBone->Name = L"root";
    model->BoneCount = 1;
    // One frame for each group, with group i pointing at frame i: three groups use frames 0, 1 and
    // 2. The frames have to be sized from the groups, or an index would point past them.
    model->Frames.resize(model->Groups.size());
    for (std::size_t i = 0; i < model->Groups.size(); ++i)
        model->Groups[i].SubFrames = {static_cast<std::int32_t>(i)};
    model->Box = math::box(math::vec3::ZERO, halfSize);
    models::SaveModelFile(model, shape.name);
}

void ToolResaveWorld::SaveConnectorModel(const std::wstring& file, const math::vec3& connector,
                                         const std::vector<std::wstring>& tracks) const {
    std::filesystem::create_directories(world_.Root() / "Media/Models");
    desc_testing::ModelShape shape;
    shape.name = file;
    shape.locators = {{L"connector", -1}};
    shape.tracks = tracks;
    boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
    // Locator 0 exists because the shape above lists exactly one; a locator added before it would
    // move the hitch to the wrong entry.
    model->Locators[0].Transform.SetTranslation(connector);
    model->Box = math::box(math::vec3::ZERO, {2.0f, 1.0f, 1.5f});
    for (models::AnimationTrack& track : model->Animation.Tracks)
        track.TrackTime = 2.0f;
    models::SaveModelFile(model, file);
}

objects::GameObjectPtr ToolResaveWorld::MakeObject(const std::wstring& desc,
                                                   const math::vec3& point,
                                                   const PlayerPtr& player) {
    objects::Transformation place;
    place.SetPosition(point);
    // The position is handed over at creation, while the owner is set on the finished object.
    const objects::GameObjectPtr object = objects::CreateGameObject(desc, place);
    object->SetPlayer(player);
    return object;
}

void ToolResaveWorld::OpenGround() {
    // The hand-made map is 64 m wide: cells of 8 m.
    map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), 8, 8, 0.0f,
                        [](map::Cell& cell, std::int32_t, std::int32_t) {
                            cell.VehiclePassability = 10;
                            cell.HumanPassability = 10;
                        });
}

std::string ToolResaveWorld::ResaveWithTool(FolderFiles* savedHere) {
    mission_.Save(Mission::RewriteAllPatches);
    // Read before the tool runs, because it saves into this same folder.
    FolderFiles expected = SavedFiles(Folder());
    // Copied before the flags are cleared further down, so the caller gets the bytes exactly as
    // they were saved.
    if (savedHere != nullptr) *savedHere = expected;
    if (std::string failure = RunResave(world_.Root()); !failure.empty()) return failure;

    // The tool runs no tick: each fogged object it loads counts as shown, as any loaded object
    // does until the visibility first runs, and its save says so. That bit aside, its files are
    // the ones saved here.
    FolderFiles actual = SavedFiles(Folder());
    // Checking with count first keeps operator[] from inserting an empty file, which would hide
    // that one side lacks it.
    if (actual.count(kXmlObjects) && expected.count(kXmlObjects)) {
        // Changes both XML texts in place, so from here on they compare equal if that bit was
        // their only difference.
        const std::size_t added = ClearShownFogged(actual[kXmlObjects], expected[kXmlObjects]);
        // Only when the binary file shows the same number of added bits, and nothing else, is it
        // taken as equal. Otherwise it stays as the tool wrote it and is reported as a difference.
        if (actual.count(kBinaryObjects) && expected.count(kBinaryObjects) &&
            AddsShownFoggedOnly(actual[kBinaryObjects], expected[kBinaryObjects], added))
            actual[kBinaryObjects] = expected[kBinaryObjects];
    }
    return testing_support::FolderDifferences(actual, expected);
}

void ToolResaveWorld::Reload() {
    // The old mission and world go before the load, so units fetched earlier do not belong to the
    // new world: look them up again with UnitById. After ResaveWithTool the files read here are
    // those the tool wrote.
    mission_.Reset();
    ClearWorld();
    Load();
}

boost::intrusive_ptr<objects::Unit> ToolResaveWorld::UnitById(std::int32_t id) {
    return objects::AsUnitPtr(objects::AsGameObject(map::GameMap::Instance().GetObject(id)));
}

} // namespace mission_testing
