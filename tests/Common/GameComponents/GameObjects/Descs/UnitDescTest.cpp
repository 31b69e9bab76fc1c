/*
 * Checks how a unit's desc, built here as a VehicleDesc, goes to XML, to the binary form and to a
 * Lua table, and comes back. Sample makes a desc with known values; the tests save it, often edit
 * the text, bytes or table, load it again and compare fields or whole files. Memory holds ticks,
 * radians, per-tick speeds and a cosine for the visible sector, while the XML shows seconds,
 * degrees and per-second speeds, at ten ticks to the second. The Lua tests share the fixture and
 * change the global table d between an export and an import.
 */
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "DescTestSupport.h"

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace desc_testing;
using objects::UnitDesc;
using objects::VehicleDesc;
using VehiclePtr = boost::intrusive_ptr<VehicleDesc>;
using Voice = UnitDesc::AcknowledgeSound::Voice;

// The file with another count of terrain entries (the items stay as they are).
std::string SetTerrainCount(const std::string& xml, const std::string& count) {
    // The search starts at the terrain list because the particle systems of a trace also hold ten
    // entries and write the same count element.
    const std::size_t terrains = xml.find("<TerrainDescriptors>");
    const std::size_t at = xml.find("<count>10</count>", terrains);
    // An ASSERT cannot be used in a function that returns a value. If the count is missing, the
    // test is marked as failed here, and the replace below then throws std::out_of_range.
    EXPECT_NE(at, std::string::npos);
    std::string result = xml;
    // 17 is the length of <count>10</count>: 7 for the opening tag, 2 digits and 8 for the closing
    // tag.
    result.replace(at, 17, "<count>" + count + "</count>");
    return result;
}

// Supplies the descs that the tests save and edit. Each call of Sample or WithVoices builds a new
// one, so a test may change its desc freely.
class UnitDescTest : public ::testing::Test {
protected:
    // Runs once for a suite instead of once per test; UnitDescLua inherits it, so it runs again
    // for that suite.
    static void SetUpTestSuite() { RegisterDescTypes(); }

    // Most values differ from the defaults, so a field lost on the way shows. A VehicleDesc is
    // used because a unit's part is saved inside it, under the element BaseType.
    static VehiclePtr Sample() {
        VehiclePtr desc(new VehicleDesc);
        desc->ModelFile = L"Units/truck.xmdl";
        desc->UnitTypeName = L"Truck";
        desc->FuelRate = 0.025f;
        desc->MicroAIMinTimeout = 25;
        // Only the first and last of the ten entries are filled; an array cut short or shifted by
        // one would lose one of them.
        desc->TerrainDescriptors[0] = {1.5f, 0.1f};
        desc->TerrainDescriptors[9] = {0.5f, 0.05f};
        // The braces fill the fields in the order of their declaration. Tests below rely on the
        // second value being Front, 20, and on the only 7 being Side.
        desc->Armour = {10.0f, 20.0f, 5.0f, 7.0f, 0.0f};
        UnitDesc::TraceDescriptor trace;
        trace.Name = L"wheels";
        trace.Locator = 3;
        trace.ParticleSystems[0] = L"dust.psy";
        trace.ParticleSystems[9] = L"mud.psy";
        desc->Traces.push_back(trace);
        desc->Exhausts.push_back({L"pipe", 5, L"exhaust.psy"});
        // Locator first, then animation. The seat tests read these back as 2 and 0, and the
        // passengers' animation as 3.
        desc->CrewDescriptors.push_back({2, 0});
        desc->PassengersDescriptors.push_back({-1, 3});
        desc->Crew = 1;
        desc->Passengers = 4;
        desc->IsAmphibian = true;
        // In ticks, so the file shows 3 seconds.
        desc->RegenerateTimeOut = 30;
        desc->MovingSound.Moving = L"truck_move";
        return desc;
    }

    // The voice's own key, so a swapped voice shows.
    static VehiclePtr WithVoices() {
        VehiclePtr desc = Sample();
        // Voice number and key name run side by side: Names[voice] must be the key of
        // Sounds[voice]. With a different text in each slot, two exchanged entries are noticed,
        // which equal or empty texts would hide.
        for (int voice = 0; voice < UnitDesc::AcknowledgeSound::VoiceCount; ++voice)
            desc->Acknowledges.Sounds[voice] =
                common::FromAnsi(std::string("voice_") + UnitDesc::AcknowledgeSound::Names[voice]);
        return desc;
    }
};

TEST_F(UnitDescTest, UnitItemsInFileOrder) {
    const std::string xml = SaveXml(Sample());
    // The whole list is compared, so an item added, dropped, renamed or moved fails the test.
    // RegerateTimeOut is the spelling files use, although the field is RegenerateTimeOut;
    // correcting it in the saved form would break the match with existing keys.
    EXPECT_EQ(ChildElements(xml, "BaseType"), (std::vector<std::string>{"GameObjectDesc",
                                                                        "UnitTypeName",
                                                                        "FuelRate",
                                                                        "CriticalSupplying",
                                                                        "SupplyRepairCost",
                                                                        "SupplyAmmo1Cost",
                                                                        "SupplyAmmo2Cost",
                                                                        "MaxTurnSpeed",
                                                                        "TurnAcceleration",
                                                                        "AngleToDestination",
                                                                        "DistanceToDestination",
                                                                        "SmoothingFactor",
                                                                        "TerrainDescriptors",
                                                                        "MicroAIMinTimeout",
                                                                        "MicroAIMaxTimeout",
                                                                        "MicroAIMoveTimeout",
                                                                        "VisibleSector",
                                                                        "VisibleRange",
                                                                        "AlarmRange",
                                                                        "ArmamentDesc",
                                                                        "Armor",
                                                                        "Traces",
                                                                        "Exhausts",
                                                                        "UnitBattleState",
                                                                        "BattleFrameGroupId",
                                                                        "MarchFrameGroupId",
                                                                        "AcknowledgeSound",
                                                                        "UnitSound",
                                                                        "BackMovingAngle",
                                                                        "BackMovingSpeedCoef",
                                                                        "WaterDepth",
                                                                        "ObstacleExtent",
                                                                        "Crew",
                                                                        "CrewDescName",
                                                                        "CrewDescriptors",
                                                                        "Passengers",
                                                                        "PassengersDescName",
                                                                        "PassengersDescriptors",
                                                                        "CargoType",
                                                                        "ConnectorLocator",
                                                                        "IsAmphibian",
                                                                        "WaterlineLocator",
                                                                        "PathfindDelay",
                                                                        "MaxPassability",
                                                                        "ExperiencePerWound",
                                                                        "ExperiencePerAmmo1",
                                                                        "ExperiencePerAmmo2",
                                                                        "RockPower",
                                                                        "AshesPerHit",
                                                                        "EngineEffectDesc",
                                                                        "EngineFireParticles",
                                                                        "CargoExplosionDesc",
                                                                        "FloodTurnAngle",
                                                                        "FloodDepth",
                                                                        "DamageToInside",
                                                                        "AmmoBoxesDesc",
                                                                        "DamageDecCoef",
                                                                        "FiringRangeIncCoef",
                                                                        "VisibilityRangeIncCoef",
                                                                        "SupplyIncCoef",
                                                                        "RegerateTimeOut",
                                                                        "DieExplosionDesc",
                                                                        "IdleSoundDelay"}));
}

TEST_F(UnitDescTest, AcknowledgementsAreStoredInTheirFileOrder) {
    const VehiclePtr desc = WithVoices();
    const std::string xml = SaveXml(desc);
    // This is the order in the file, and the names here must follow it exactly. Changing the order
    // changes the binary form as well, where a value's place is all that identifies it.
    EXPECT_EQ(ChildElements(xml, "AcknowledgeSound"),
              (std::vector<std::string>{"UnitSelected",
                                        "CommandAccepted",
                                        "CommandFailed",
                                        "CommandCanceled",
                                        "FireObjectAccepted",
                                        "FirePointAccepted",
                                        "FireFailed",
                                        "OutOfAmmo",
                                        "LowFuel",
                                        "ShipStartMoving",
                                        "ShipStopMoving",
                                        "PeriodicFire",
                                        "TooClose",
                                        "TooFar",
                                        "InvalidTarget",
                                        "LowAmmo",
                                        "OutOfFuel",
                                        "MineField",
                                        "TakeOff",
                                        "Landing",
                                        "Attack",
                                        "AirDamage",
                                        "AckDamage",
                                        "Damage",
                                        "CriticalDamage",
                                        "OutOfSpace",
                                        "BeginSupply",
                                        "EndSupply",
                                        "Idle",
                                        "EnemySighted",
                                        "EngineHit",
                                        "Immobilized"}));
    EXPECT_EQ(ElementText(xml, "LowFuel"), "voice_LowFuel");
    // The binary form has no names: each voice must still come back to its own place.
    const VehiclePtr binary = LoadBinaryAs<VehicleDesc>(SaveBinary(desc));
    // Compares slot by slot, and the message gives the number of the voice that went astray.
    for (int voice = 0; voice < UnitDesc::AcknowledgeSound::VoiceCount; ++voice)
        EXPECT_EQ(binary->Acknowledges.Sounds[voice], desc->Acknowledges.Sounds[voice]) << voice;
    // Looks one voice up through its enumerator, which ties the enumerator to the right slot; the
    // loop above only compares equal numbers.
    EXPECT_EQ(binary->Acknowledges.Get(UnitDesc::AcknowledgeSound::ShipStartMoving),
              L"voice_ShipStartMoving");
}

TEST_F(UnitDescTest, AcknowledgementsInLuaUseTheirOwnKeys) {
    Lua lua;
    const VehiclePtr desc = WithVoices();
    ExportToGlobal(lua, *desc);
    // The same names serve as Lua keys, so each key must lead to the text made from that very
    // name.
    for (const char* name : UnitDesc::AcknowledgeSound::Names)
        EXPECT_EQ(LuaString(lua, std::string("d.Sounds.Acknowledges.") + name),
                  std::string("voice_") + name);
    EXPECT_EQ(LuaString(lua, "d.Sounds.Moving"), "truck_move");
    EXPECT_EQ(LuaString(lua, "d.Sounds.Idle"), ""); // the common part's sounds stay beside

    // The number 4 is not accepted as text, although Lua itself would readily turn it into the
    // string 4. The voice Idle therefore keeps its old value, while OutOfAmmo takes the new one.
    // This Idle lies under Acknowledges and is not the d.Sounds.Idle checked above.
    RunLua(lua, "d.Sounds.Acknowledges.OutOfAmmo = 'empty'; d.Sounds.Acknowledges.Idle = 4");
    ImportFromGlobal(lua, *desc);
    EXPECT_EQ(desc->Acknowledges.Get(UnitDesc::AcknowledgeSound::OutOfAmmo), L"empty");
    EXPECT_EQ(desc->Acknowledges.Get(UnitDesc::AcknowledgeSound::Idle), L"voice_Idle");
}

TEST_F(UnitDescTest, EveryFieldComesBackInBothForms) {
    const VehiclePtr desc = Sample();
    const std::string xml = SaveXml(desc);
    const std::string binary = SaveBinary(desc);
    // The same checks run on both loaded descs, first the one from XML and then the one from
    // binary.
    for (const VehiclePtr& loaded :
         {LoadXmlAs<VehicleDesc>(xml), LoadBinaryAs<VehicleDesc>(binary)}) {
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->UnitTypeName, L"Truck");
        // Near instead of equal, since the rate is stored per second and scaled by ten both ways:
        // 0.025 per tick is 0.25 in the file.
        EXPECT_NEAR(loaded->FuelRate, 0.025f, 1e-8);
        EXPECT_EQ(loaded->MicroAIMinTimeout, 25);
        EXPECT_NEAR(loaded->TerrainDescriptors[0].MaxSpeed, 1.5f, 1e-6);
        EXPECT_NEAR(loaded->TerrainDescriptors[9].MaxAcceleration, 0.05f, 1e-7);
        EXPECT_EQ(loaded->Armour.Front, 20.0f);
        ASSERT_EQ(loaded->Traces.size(), 1u);
        EXPECT_EQ(loaded->Traces[0].ParticleSystems[9], L"mud.psy");
        ASSERT_EQ(loaded->Exhausts.size(), 1u);
        EXPECT_EQ(loaded->Exhausts[0].ParticleSystem, L"exhaust.psy");
        EXPECT_EQ(loaded->CrewDescriptors[0].Locator, 2);
        EXPECT_EQ(loaded->CrewDescriptors[0].Animation, 0);
        EXPECT_TRUE(loaded->IsAmphibian);
        EXPECT_EQ(loaded->RegenerateTimeOut, 30);
        // Not set by Sample, so this is the default: 600 ticks, or 60 seconds.
        EXPECT_EQ(loaded->IdleSoundDelay, 600);
        EXPECT_NEAR(loaded->AngleToDestination, 0.7f * 3.1415927f / 2.0f, 1e-6);
        // The sector is kept as a cosine; -1 is the cosine of 180 degrees, and it must survive the
        // trip through degrees exactly.
        EXPECT_EQ(loaded->VisibleSector, -1.0f);
        // Re-saved, the file is the same.
        EXPECT_EQ(SaveXml(loaded), xml);
        // Saved again, the bytes must match. Rounding that crept a little further with each save
        // would be caught here and by the XML comparison above.
        EXPECT_EQ(SaveBinary(loaded), binary);
    }
}

TEST_F(UnitDescTest, FileUnitsAreDegreesSecondsAndPerSecond) {
    const std::string xml = SaveXml(Sample());
    // 0.7 times 90 degrees is 63; the missing 0.000004 is the rounding of a float that went
    // through radians. The text is compared as it stands, so a change in the order of the
    // conversion can break this line.
    EXPECT_EQ(ElementText(xml, "AngleToDestination"), "62.999996"); // 0.7 x pi/2
    EXPECT_EQ(ElementText(xml, "BackMovingAngle"), "144");
    // In memory this is the cosine -1, and the file turns it back into the angle.
    EXPECT_EQ(ElementText(xml, "VisibleSector"), "180");
    EXPECT_EQ(ElementText(xml, "MicroAIMinTimeout"), "2.5");
    EXPECT_EQ(ElementText(xml, "RegerateTimeOut"), "3");
    EXPECT_EQ(ElementText(xml, "IdleSoundDelay"), "60");
    // 0.025 per tick times ten ticks.
    EXPECT_EQ(ElementText(xml, "FuelRate"), "0.25");
    EXPECT_EQ(ElementText(xml, "MaxTurnSpeed"), "0.5");

    std::string edited = ReplaceElementText(xml, "AngleToDestination", "90");
    edited = ReplaceElementText(edited, "VisibleSector", "90");
    // 2.57 seconds are 25.7 ticks, and the fraction is dropped, not rounded: the result is 25,
    // where rounding would give 26.
    edited = ReplaceElementText(edited, "MicroAIMinTimeout", "2.57");
    const VehiclePtr loaded = LoadXmlAs<VehicleDesc>(edited);
    EXPECT_NEAR(loaded->AngleToDestination, 1.5707963f, 1e-6);
    EXPECT_NEAR(loaded->VisibleSector, 0.0f, 1e-6); // cos 90 degrees
    EXPECT_EQ(loaded->MicroAIMinTimeout, 25);
    const std::string again = SaveXml(loaded);
    // The 0.07 seconds are gone after the first load, so saving writes 2.5 and later loads change
    // nothing more.
    EXPECT_EQ(ElementText(again, "MicroAIMinTimeout"), "2.5");
    EXPECT_EQ(ElementText(again, "AngleToDestination"), "90");
    EXPECT_EQ(ElementText(again, "VisibleSector"), "90");
}

TEST_F(UnitDescTest, FixedArraysRefuseMoreThanTenEntries) {
    const VehiclePtr sample = Sample();
    // Saved as a plain value, not through a pointer, to match LoadValue, which reads into an
    // object that already exists.
    const std::string xml = SaveValue<poly::XmlOArchive>(*sample);
    // Eleven terrain entries: one more item after the tenth.
    const std::string terrainItem =
        "<item><MaxSpeed>0</MaxSpeed><MaxAcceleration>0</MaxAcceleration></item>\n";
    // The count is raised together with a real eleventh item, so the text is consistent in itself
    // and the load has to fail because the array has only ten places.
    std::string tooMany = SetTerrainCount(xml, "11");
    const std::size_t end = tooMany.find("</TerrainDescriptors>");
    // Inserts at the start of the line that holds the closing tag, so the new item follows the
    // tenth.
    tooMany.insert(tooMany.rfind('\n', end) + 1, terrainItem);
    // Serves all three loads below. What a refused load leaves in it is not looked at; only the
    // exception counts.
    VehicleDesc refused;
    EXPECT_THROW(LoadValue<poly::XmlIArchive>(tooMany, refused), boost::archive::archive_exception);

    // The same in the binary form: the count follows the smoothing factor.
    VehicleDesc marked;
    // A marker to find the place in the bytes. Its four bytes are equal, so it looks the same in
    // either byte order.
    marked.SmoothingFactor = 0x5A5A5A5A;
    std::string binary = SaveValue<poly::BinaryOArchive>(marked);
    // The marker followed by the count 10 as a four-byte number with the lowest byte first.
    const char pattern[] = {0x5A, 0x5A, 0x5A, 0x5A, 10, 0, 0, 0};
    // The length is passed because the pattern contains zero bytes and has no terminator; taken as
    // a C string it would end after the 10.
    const std::size_t at = binary.find(std::string(pattern, sizeof(pattern)));
    ASSERT_NE(at, std::string::npos);
    // Four bytes past the marker lies the low byte of the count, so 10 becomes 11. No eleventh
    // entry is added here.
    binary[at + 4] = 11;
    EXPECT_THROW(LoadValue<poly::BinaryIArchive>(binary, refused),
                 boost::archive::archive_exception);

    // Trace particle systems: eleven names.
    std::string traces = xml;
    // The first particle list belongs to the one trace in Sample. Searching for the count from
    // here on skips the terrain list's equal count.
    const std::size_t systems = traces.find("<ParticleSystems>");
    const std::size_t count = traces.find("<count>10</count>", systems);
    ASSERT_NE(count, std::string::npos);
    traces.replace(count, 17, "<count>11</count>");
    const std::size_t systemsEnd = traces.find("</ParticleSystems>", systems);
    // Placed before the closing tag in the same way as the terrain item, so count and items agree
    // at eleven.
    traces.insert(traces.rfind('\n', systemsEnd) + 1, "<item>extra.psy</item>\n");
    EXPECT_THROW(LoadValue<poly::XmlIArchive>(traces, refused), boost::archive::archive_exception);
}

TEST_F(UnitDescTest, FixedArraysWithFewerEntriesKeepTheRest) {
    const std::string xml = SaveXml(Sample());
    // Keep the first terrain entry only.
    std::string shorter = SetTerrainCount(xml, "1");
    // The 8 steps over the closing item tag, 7 characters, and the line break after it, so the
    // erasing starts at the beginning of the second entry's line.
    const std::size_t first = shorter.find("</item>", shorter.find("<TerrainDescriptors")) + 8;
    const std::size_t end = shorter.find("</TerrainDescriptors>");
    // Erases up to the start of the closing tag's line, leaving one item to match the count of 1.
    shorter.erase(first, shorter.rfind('\n', end) + 1 - first);
    const VehiclePtr loaded = LoadXmlAs<VehicleDesc>(shorter);
    ASSERT_TRUE(loaded);
    EXPECT_NEAR(loaded->TerrainDescriptors[0].MaxSpeed, 1.5f, 1e-6);
    // Sample had saved 0.5 here, so 0 shows that the entry is gone from the file and was not read
    // from elsewhere.
    EXPECT_EQ(loaded->TerrainDescriptors[9].MaxSpeed, 0.0f); // the constructor's value
    // The traces come after the terrain list in the file. Finding them whole shows that the reader
    // stayed in step after the short list.
    EXPECT_EQ(loaded->Traces[0].ParticleSystems[9], L"mud.psy");
}

// Adds a new Lua state for each test to the sample descs, so edits to the table d do not reach the
// next test.
class UnitDescLua : public UnitDescTest {
protected:
    Lua lua_;
};

TEST_F(UnitDescLua, AnglesShowDegreesWithTheMarkerRules) {
    VehiclePtr desc = Sample();
    desc->AngleToDestination = 1.5707963f;
    ExportToGlobal(lua_, *desc);
    EXPECT_NEAR(LuaNumber(lua_, "d.AngleToDestination"), 90.0, 1e-4);
    EXPECT_NEAR(LuaNumber(lua_, "d.BackMovingAngle"), 144.0, 1e-4);

    // Any negative angle of this field shows as the marker -1; converted, -0.5 radians would be
    // about -28.6 degrees.
    desc->AngleToDestination = -0.5f;
    ExportToGlobal(lua_, *desc);
    EXPECT_EQ(LuaNumber(lua_, "d.AngleToDestination"), -1.0);

    // The same -5 goes into two fields with opposite rules. AngleToDestination converts it on
    // reading, -5 times pi/180 being -0.0872665, whereas BackMovingAngle turns a negative value
    // into the marker -1.
    RunLua(lua_, "d.AngleToDestination = -5; d.BackMovingAngle = -5");
    ImportFromGlobal(lua_, *desc);
    EXPECT_NEAR(desc->AngleToDestination, -0.0872665f, 1e-6);
    EXPECT_EQ(desc->BackMovingAngle, -1.0f);
    ExportToGlobal(lua_, *desc);
    EXPECT_EQ(LuaNumber(lua_, "d.AngleToDestination"), -1.0);
    // On the way out the rules change places: AngleToDestination shows the marker, and
    // BackMovingAngle converts its -1 as if it were radians, giving -57.295776. A negative value
    // thus does not return as it was written, and one shared conversion for both fields would fail
    // this test.
    EXPECT_NEAR(LuaNumber(lua_, "d.BackMovingAngle"), -57.295776, 1e-4);
}

TEST_F(UnitDescLua, TimesAndSpeedsConvert) {
    VehiclePtr desc = Sample();
    ExportToGlobal(lua_, *desc);
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.MicroAIMinTimeout"), 2.5);
    // Lua uses the field's spelling, RegenerateTimeOut, whereas files say RegerateTimeOut. The
    // file's spelling must stay absent from the table.
    EXPECT_NEAR(LuaNumber(lua_, "d.RegenerateTimeOut"), 3.0, 1e-6);
    EXPECT_TRUE(LuaIsNil(lua_, "d.RegerateTimeOut"));
    // The key is VisibilityRange while the field is VisibleRange; 16 is the default, as Sample
    // does not set it.
    EXPECT_EQ(LuaNumber(lua_, "d.VisibilityRange"), 16.0);
    // 1.5 per tick times ten. The terrain entries are keyed from 0.
    EXPECT_NEAR(LuaNumber(lua_, "d.TerrainSpeeds[0].Speed"), 15.0, 1e-5);
    // Turning shares the table with the numbered terrains under the text key Turn, but its values
    // belong to fields outside TerrainDescriptors, as the import below shows for the acceleration.
    EXPECT_NEAR(LuaNumber(lua_, "d.TerrainSpeeds.Turn.Speed"), 0.5, 1e-6);
    EXPECT_NEAR(LuaNumber(lua_, "d.FuelRate"), 0.25, 1e-6);
    EXPECT_EQ(LuaString(lua_, "d.Traces[0].PartSysNames[9]"), "mud.psy");
    EXPECT_EQ(LuaString(lua_, "d.Exhausts[0].PartSysName"), "exhaust.psy");
    EXPECT_EQ(LuaNumber(lua_, "d.PassengersDescriptors[0].Animation"), 3);
    EXPECT_TRUE(LuaIsNil(lua_, "d.VisibleSector"));
    EXPECT_TRUE(LuaIsNil(lua_, "d.Armament.Guns[0]"));

    RunLua(lua_, R"(d.MicroAIMinTimeout = 2.57; d.TerrainSpeeds[3].Speed = 20;
        d.TerrainSpeeds.Turn.Acceleration = 1; d.VisibilityRange = 30;
        d.Armor.Side = "thick"; d.Armor.Turret = 45)");
    ImportFromGlobal(lua_, *desc);
    // The fraction of 25.7 ticks is dropped, as it is when reading a file.
    EXPECT_EQ(desc->MicroAIMinTimeout, 25);
    // 20 per second is 2 per tick; the turn acceleration of 1 becomes 0.1 in the same way.
    EXPECT_NEAR(desc->TerrainDescriptors[3].MaxSpeed, 2.0f, 1e-6);
    EXPECT_NEAR(desc->TurnAcceleration, 0.1f, 1e-7);
    EXPECT_EQ(desc->VisibleRange, 30.0f);
    // The text thick is no number, so Side keeps the 7 from Sample, while Turret beside it is
    // still read.
    EXPECT_EQ(desc->Armour.Side, 7.0f);
    EXPECT_EQ(desc->Armour.Turret, 45.0f);
}

TEST_F(UnitDescLua, TrailsBelongToTheTableSeatsAreKept) {
    VehiclePtr desc = Sample();
    ExportToGlobal(lua_, *desc);
    // The same edits get different treatment. Traces and exhausts are rebuilt from the table, so a
    // missing table means an empty list; crew and passenger seats keep their number and only take
    // new values for the seats they have.
    RunLua(lua_, "d.Traces = nil; d.CrewDescriptors = nil; d.Exhausts = { [0] = { Name = 'x' } };"
                 "d.PassengersDescriptors = { [0] = { Locator = 7 }, [2] = { Locator = 9 } }");
    ImportFromGlobal(lua_, *desc);
    EXPECT_TRUE(desc->Traces.empty());
    ASSERT_EQ(desc->CrewDescriptors.size(), 1u);
    EXPECT_EQ(desc->CrewDescriptors[0].Locator, 2);
    ASSERT_EQ(desc->Exhausts.size(), 1u);
    EXPECT_EQ(desc->Exhausts[0].Name, L"x");
    // Sample's exhaust had locator 5. The 0 shows that the entry was made anew and not laid over
    // the old one.
    EXPECT_EQ(desc->Exhausts[0].Locator, 0); // a new entry's default
    // Key 2 names a seat the desc does not have, so it is ignored and the list does not grow.
    ASSERT_EQ(desc->PassengersDescriptors.size(), 1u);
    EXPECT_EQ(desc->PassengersDescriptors[0].Locator, 7);
    // The entry gives no animation, so the seat keeps its 3, unlike the exhaust, whose missing
    // locator went back to the default.
    EXPECT_EQ(desc->PassengersDescriptors[0].Animation, 3);
}

TEST_F(UnitDescLua, TraceNamesThatAreNotStringsAreCleared) {
    VehiclePtr desc = Sample();
    ExportToGlobal(lua_, *desc);
    // Slot 0 held dust.psy. Elsewhere in these tests a value of the wrong type leaves a field
    // alone, but here it clears the name, as the traces are rebuilt from the table.
    RunLua(lua_, "d.Traces[0].PartSysNames[0] = 5; d.Traces[0].PartSysNames[4] = 'new.psy'");
    ImportFromGlobal(lua_, *desc);
    ASSERT_EQ(desc->Traces.size(), 1u);
    EXPECT_EQ(desc->Traces[0].ParticleSystems[0], L"");
    EXPECT_EQ(desc->Traces[0].ParticleSystems[4], L"new.psy");
    // Not touched by the script: the name was put into the table by the export and read back from
    // there.
    EXPECT_EQ(desc->Traces[0].ParticleSystems[9], L"mud.psy");
}

} // namespace
