/*
 * Checks what the start-up registration leaves in the archive registry, and the locale the process
 * uses for wide text. A fixed table of export keys is the reference: registered keys are looked up
 * in it, so a misspelled or unlisted one fails. The registry is shared by the whole test program,
 * so each test that reads it first runs the registration itself and depends on no other test
 * having run.
 */
#include "Applications/StartupRegistrations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <set>
#include <string>

#include "Common/BaseComponents/Archives/ArchiveRegistry.h"
#include "Common/BaseComponents/Common/Utf8Codecvt.h"

namespace {

// Every export key the program's files may name. The keys are part of the file formats:
// a class registered under any other spelling writes files the game cannot read.
const std::set<std::string>& ProgramExportKeys() {
    // Built on the first call and shared afterwards. A set drops a repeated key silently, so only
    // its size can show that an entry was typed twice.
    static const std::set<std::string> keys = {
        // object kinds
        "Airfield", "Airplane", "Bridge", "Cannon", "Detonation", "Effect", "Harbor", "House",
        "Mine", "Obstacle", "Ruin", "Shell", "Ship", "Soldier", "Stand", "Submarine", "Supply",
        "Tank", "Torpedo", "Train", "Tree", "Trench", "Trigger", "Vehicle",
        // descriptions
        "AirfieldDesc", "AirplaneDesc", "BridgeDesc", "CannonDesc", "DetonationDesc", "EffectDesc",
        "HarborDesc", "HouseDesc", "MineDesc", "ObstacleDesc", "RuinDesc", "ShellDesc", "ShipDesc",
        "SoldierDesc", "StandDesc", "SubmarineDesc", "SupplyDesc", "TankDesc", "TorpedoDesc",
        "TrainDesc", "TreeDesc", "TrenchDesc", "TriggerDesc", "VehicleDesc",
        // save records
        "AirfieldSave", "AirplaneSave", "BridgeSave", "CannonSave", "DetonationSave", "EffectSave",
        "HarborSave", "HouseSave", "MineSave", "ObstacleSave", "RuinSave", "ShellSave", "ShipSave",
        "SoldierSave", "StandSave", "SubmarineSave", "SupplySave", "TankSave", "TorpedoSave",
        "TrainSave", "TreeSave", "TrenchSave", "TriggerSave", "VehicleSave",
        // orders
        "AssaultCommand", "AttackFromHouseCommand", "AttackObjectCommand", "AttackPlaceCommand",
        "BinocularViewCommand", "BoardCommand", "BoardToTrenchCommand", "CancelCommand",
        "ChangeCargoGroupCommand", "ChangeDislocationCommand", "ChangeFiringBehaviourCommand",
        "ChangeGroupCommand", "ChangeMicroAIBehaviourCommand", "ChangeMovingBehaviourCommand",
        "ConnectCommand", "DemineCommand", "DieCommand", "DisappearCommand", "DisconnectCommand",
        "EscapeCommand", "FollowCommand", "GroupAssaultCommand", "GroupMoveCommand", "HealCommand",
        "LoadCommand", "MineCommand", "MineSearchCommand", "MoveToZoneCommand", "RefuelCommand",
        "RefuelFromCommand", "RepairCommand", "RotateCommand", "SetEventCommand", "StartPlane",
        "StormHouseCommand", "SupplyCommand", "SupplyFromCommand", "UnloadAllCommand",
        "UnloadAllScriptCommand", "UnloadCommand", "UnloadToCommand",
        // terrain patches, lights, texture data, undo
        "ReliefPatch", "OceanPatch", "PointLight", "DynamicPointLight",
        "render::_StaticTextureData", "render::_DynamicTextureData", "BaseAction",
        // GUI resources
        "ResourceBase", "Resource", "Control", "Picture", "CompositePicture", "Label", "Button",
        "Scroll", "Slider", "ScrollBar", "ListBox", "EditBox", "Icon", "Dialog", "ComboBox",
        "MultiButton", "Item", "CheckControl", "StateCoords", "SelectorBase", "SelectorList",
        "ColorSelector", "ColorItem", "TextSelector", "TextItem", "ProgressBar", "IconList"};
    return keys;
}

TEST(StartupRegistrations, TheProgramKnowsItsExportKeys) {
    // The groups add up as 24 object kinds, 24 descriptions, 24 save records, 41 orders, 7
    // terrain, light, texture and undo keys and 27 GUI resources, 147 in all. A new key in the
    // table needs this number raised with it.
    EXPECT_EQ(147u, ProgramExportKeys().size()) << "the table above lists each key once";
}

TEST(StartupRegistrations, EveryRegisteredKeyIsSpelledAsTheFilesNameItAndResolves) {
    RegisterStartupTypes();
    // Comparing with an empty vector, rather than testing for emptiness, makes a failure print the
    // keys that did not resolve.
    EXPECT_EQ(std::vector<std::string>{}, poly::FindUnresolvedExportKeys());
    // The check runs one way: a registered key must be in the table, but a table key that nothing
    // registers passes here. A class that another test of this program exports under its own key
    // would fail here if that key entered the registry's list.
    for (const std::string& key : poly::GetRegisteredExportKeys()) {
        EXPECT_EQ(1u, ProgramExportKeys().count(key)) << "unknown export key \"" << key << '"';
    }
}

TEST(StartupRegistrations, RegistersTheKeysOfTheProgramsClasses) {
    RegisterStartupTypes();
    const std::vector<std::string> keys = poly::GetRegisteredExportKeys();
    // These keys must really be present, which the lookup in the table cannot show. A missing one
    // does not end the loop, so one run names all that are absent.
    for (const char* key :
         {"BaseAction", "render::_StaticTextureData", "render::_DynamicTextureData"}) {
        EXPECT_NE(keys.end(), std::find(keys.begin(), keys.end(), key)) << key;
    }
}

TEST(StartupRegistrations, RegisteringTwiceIsHarmless) {
    RegisterStartupTypes();
    const std::vector<std::string> keys = poly::GetRegisteredExportKeys();
    RegisterStartupTypes();
    // Vectors compare by length, order and content, so a second registration that listed a key
    // again or moved one would fail.
    EXPECT_EQ(keys, poly::GetRegisteredExportKeys());
}

TEST(StartupRegistrations, ProcessLocaleConvertsWideTextToUtf8) {
    using WideCodecvt = std::codecvt<wchar_t, char, std::mbstate_t>;
    // A locale holds one facet for each facet type, and use_facet throws std::bad_cast if there is
    // none. The reference has the standard base type, so the cast below is what tells the
    // program's own converter from the library's default one.
    const WideCodecvt& facet = std::use_facet<WideCodecvt>(GetProcessLocale());
    EXPECT_NE(nullptr, dynamic_cast<const common::utf8_codecvt*>(&facet));
    // Equal addresses show that both calls return the same locale object, not a new one each time.
    EXPECT_EQ(&GetProcessLocale(), &GetProcessLocale()) << "built once";
}

} // namespace
