/*
 * Checks that an armament record survives being stored as XML, as binary and as a Lua table, and
 * that a priority table with too few rows is filled up. SampleArmament supplies the usual input,
 * and ExpectSameArmament is the shared comparison for the archive and Lua round trips. In memory,
 * times are counted in ticks of a tenth of a second and angles are radians, while the stored forms
 * use seconds and degrees, so many expected values differ from the sample by those factors. The
 * Lua tests hand data over through the global table "d", which has to be filled before it is read.
 */
#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFields.h"
#include "DescTestSupport.h"

#include <boost/serialization/nvp.hpp>
#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace desc_testing;
using objects::ArmamentDesc;
using objects::GunDescriptor;
using objects::TurretDescriptor;

// Saves the armament with one archive type and loads the result with the matching one, so a test
// can switch between XML and binary by its template arguments alone. The bytes come back through
// the file pointer when the caller passes one; null means only the loaded record is wanted.
template <class OArchive, class IArchive>
ArmamentDesc RoundTrip(const ArmamentDesc& armament, std::string* file = nullptr) {
    std::ostringstream out;
    {
        // The output archive lives in its own block so that it is destroyed before the stream is
        // read. Whatever it writes or flushes in its destructor is then part of the saved text;
        // without the block the text could lack its end.
        OArchive archive(out);
        // Archiving works on a non-const copy, so nothing that saving does to the record can reach
        // the caller's armament, which is later used as the expected value.
        ArmamentDesc copy = armament;
        archive << boost::serialization::make_nvp("ArmamentDesc", copy);
    }
    if (file) *file = out.str();
    std::istringstream in(out.str());
    IArchive archive(in);
    ArmamentDesc loaded;
    archive >> boost::serialization::make_nvp("ArmamentDesc", loaded);
    return loaded;
}

// Gets the XML text as a by-product of a full round trip. The loading half runs as well and its
// record is dropped, so the text must also be loadable for a test to get this far.
std::string SaveArmamentXml(const ArmamentDesc& armament) {
    std::string file;
    RoundTrip<poly::XmlOArchive, poly::XmlIArchive>(armament, &file);
    return file;
}

// Loads into a default-constructed record, so an item that is absent from the text shows up as the
// default value and not as something left from the saved armament.
ArmamentDesc LoadArmamentXml(const std::string& text) {
    std::istringstream in(text);
    poly::XmlIArchive archive(in);
    ArmamentDesc loaded;
    archive >> boost::serialization::make_nvp("ArmamentDesc", loaded);
    return loaded;
}

// Builds an armament whose values mostly differ from the defaults, so that a field lost in storage
// is noticed. Tests elsewhere quote these numbers after unit conversion, for example 25 ticks as
// 2.5 seconds, so changing a value here means changing them too.
ArmamentDesc SampleArmament() {
    ArmamentDesc armament;
    TurretDescriptor turret;
    turret.Name = L"main";
    turret.BaseLocator = 4;
    // A quarter turn in radians, which the stored forms show as 90 degrees. The right-hand limit
    // below holds -1 instead, a marker that has to pass through without conversion.
    turret.TurnLeftAngle = 1.5707964f;
    turret.TurnRightAngle = -1.0f; // no limit
    turret.RotationSpeed = 0.05f;
    turret.WaitingCommandTime = 35;
    turret.TurnTurretSound = L"turret_turn";
    armament.TurretDescs.push_back(turret);

    GunDescriptor gun;
    gun.Name = L"cannon";
    gun.NameId = 12;
    gun.TurretNumber = 0;
    gun.FireLocators = {7, 8};
    gun.ReloadTime = 7;
    gun.BurstReloadTime = 45;
    gun.DelayTime = 3;
    gun.BurstShots = 3;
    gun.BurstDispersion = 2;
    gun.CanFireBallistic = true;
    gun.StockLocator = 9;
    gun.StockBallisticAngle = 0.5f;
    gun.StockRotationSpeed = 0.02f;
    gun.LeftFiringSector = 0.25f;
    gun.Speed = 30.0f;
    gun.Particles = {L"flash.psy", L"smoke.psy"};
    gun.DetonationDesc = L"Detonations/he.dsc";
    gun.ShellDesc = L"Shells/he.dsc";
    gun.Sound = L"cannon_fire";
    gun.MinShooting = 2;
    gun.ReloadTimeIncCoef = 0.3f;
    armament.GunDescs.push_back(gun);
    // The second gun keeps its defaults, which makes the list longer than one and shows that an
    // untouched entry is stored and loaded like a filled one.
    armament.GunDescs.push_back(GunDescriptor());

    // Two rows of two columns, one column per gun. This is fewer than the 16 rows
    // CheckPriorityArray fills up to, and the round trips expect exactly two back, so loading by
    // itself must not pad the table.
    armament.PriorityTable = {{1.0f, 0.5f}, {0.25f, 2.0f}};
    armament.TargetPriorities = {1.0f, 3.0f, 0.5f};
    armament.FiringTimeOut = 25;
    armament.NumberOfTries = 5;
    armament.Ammo1 = 40;
    armament.Ammo2 = 8;
    armament.DispersionDecCoef = 0.75f;
    armament.BurstReloadDecCoef = 0.5f;
    armament.GrenadeSecondaryFire = true;
    return armament;
}

// Exact comparison is used for integers, strings and values that are not converted. Angles,
// rotation speeds and speed get a small tolerance, because changing units and back may disturb the
// last bits of a float.
void ExpectSameArmament(const ArmamentDesc& expected, const ArmamentDesc& actual) {
    // A size mismatch leaves this function at once, which keeps the loop from indexing past the
    // shorter list. The calling test still carries on, since ASSERT returns only from the function
    // it stands in.
    ASSERT_EQ(actual.TurretDescs.size(), expected.TurretDescs.size());
    for (std::size_t i = 0; i < expected.TurretDescs.size(); ++i) {
        const TurretDescriptor& e = expected.TurretDescs[i];
        const TurretDescriptor& a = actual.TurretDescs[i];
        EXPECT_EQ(a.Name, e.Name);
        EXPECT_EQ(a.BaseLocator, e.BaseLocator);
        EXPECT_NEAR(a.TurnLeftAngle, e.TurnLeftAngle, 1e-6);
        EXPECT_NEAR(a.TurnRightAngle, e.TurnRightAngle, 1e-6);
        // The tolerance is tighter than for the angles because rotation speeds in the sample are
        // small, 0.05 and 0.02, and a loose limit would hide a relatively larger error.
        EXPECT_NEAR(a.RotationSpeed, e.RotationSpeed, 1e-7);
        EXPECT_EQ(a.WaitingCommandTime, e.WaitingCommandTime);
        EXPECT_EQ(a.TurnTurretSound, e.TurnTurretSound);
    }
    ASSERT_EQ(actual.GunDescs.size(), expected.GunDescs.size());
    for (std::size_t i = 0; i < expected.GunDescs.size(); ++i) {
        const GunDescriptor& e = expected.GunDescs[i];
        const GunDescriptor& a = actual.GunDescs[i];
        EXPECT_EQ(a.Name, e.Name);
        EXPECT_EQ(a.NameId, e.NameId);
        EXPECT_EQ(a.TurretNumber, e.TurretNumber);
        EXPECT_EQ(a.FireLocators, e.FireLocators);
        EXPECT_EQ(a.ReloadTime, e.ReloadTime);
        EXPECT_EQ(a.BurstReloadTime, e.BurstReloadTime);
        EXPECT_EQ(a.DelayTime, e.DelayTime);
        EXPECT_EQ(a.BurstShots, e.BurstShots);
        EXPECT_EQ(a.BurstDispersion, e.BurstDispersion);
        EXPECT_EQ(a.CanFireBallistic, e.CanFireBallistic);
        EXPECT_EQ(a.CanFireDirect, e.CanFireDirect);
        EXPECT_EQ(a.StockLocator, e.StockLocator);
        EXPECT_NEAR(a.StockDirectAngle, e.StockDirectAngle, 1e-6);
        EXPECT_NEAR(a.StockBallisticAngle, e.StockBallisticAngle, 1e-6);
        // Exact, unlike its neighbours: the sample leaves this angle at its default of -1, the
        // marker that is stored without conversion and so cannot pick up rounding.
        EXPECT_EQ(a.StockZenithAngle, e.StockZenithAngle);
        EXPECT_NEAR(a.StockRotationSpeed, e.StockRotationSpeed, 1e-7);
        EXPECT_NEAR(a.LeftFiringSector, e.LeftFiringSector, 1e-6);
        EXPECT_NEAR(a.Speed, e.Speed, 1e-5);
        EXPECT_EQ(a.Particles, e.Particles);
        EXPECT_EQ(a.DetonationDesc, e.DetonationDesc);
        EXPECT_EQ(a.ShellDesc, e.ShellDesc);
        EXPECT_EQ(a.Sound, e.Sound);
        EXPECT_EQ(a.MinShooting, e.MinShooting);
        // 0.3 has no exact binary form, so a few units in the last place are allowed after it has
        // been through text or Lua. The two coefficients further down, 0.75 and 0.5, are exact and
        // are compared as such.
        EXPECT_FLOAT_EQ(a.ReloadTimeIncCoef, e.ReloadTimeIncCoef);
    }
    EXPECT_EQ(actual.PriorityTable, expected.PriorityTable);
    EXPECT_EQ(actual.TargetPriorities, expected.TargetPriorities);
    EXPECT_EQ(actual.FiringTimeOut, expected.FiringTimeOut);
    EXPECT_EQ(actual.NumberOfTries, expected.NumberOfTries);
    EXPECT_EQ(actual.Ammo1, expected.Ammo1);
    EXPECT_EQ(actual.Ammo2, expected.Ammo2);
    EXPECT_EQ(actual.DispersionDecCoef, expected.DispersionDecCoef);
    EXPECT_EQ(actual.BurstReloadDecCoef, expected.BurstReloadDecCoef);
    EXPECT_EQ(actual.GrenadeSecondaryFire, expected.GrenadeSecondaryFire);
}

// Both forms go through the same comparison, so they have to agree on the contents of the record
// even though only the XML layout is checked item by item.
TEST(ArmamentDescArchive, FullArmamentComesBackInBothForms) {
    const ArmamentDesc armament = SampleArmament();
    ExpectSameArmament(armament, RoundTrip<poly::XmlOArchive, poly::XmlIArchive>(armament));
    ExpectSameArmament(armament, RoundTrip<poly::BinaryOArchive, poly::BinaryIArchive>(armament));
}

// Pins the names, the order and the units of the stored items. The values are compared as text, so
// the way numbers are printed is part of the check: "90" and "2.5", without trailing digits.
TEST(ArmamentDescArchive, ItemsAndUnitsInTheFile) {
    const std::string xml = SaveArmamentXml(SampleArmament());
    EXPECT_EQ(
        ChildElements(xml, "ArmamentDesc"),
        (std::vector<std::string>{"GunDescs", "TurretDescs", "FiringTimeOut", "NumberOfTries",
                                  "Ammo1", "Ammo2", "DispersionDecCoef", "BurstReloadDecCoef",
                                  "PriorityTable", "TargetPriorities", "GrenadeSecondaryFire"}));
    EXPECT_EQ(ChildElements(xml, "TurretDescs").size(), 3u); // count, item_version, one item
    // 25 ticks at ten per second give 2.5 seconds; the waiting time of 35 and the burst reload of
    // 45 become 3.5 and 4.5 in the same way.
    EXPECT_EQ(ElementText(xml, "FiringTimeOut"), "2.5");
    EXPECT_EQ(ElementText(xml, "TurnLeftAngle"), "90");
    EXPECT_EQ(ElementText(xml, "TurnRightAngle"), "-1"); // the marker, not converted
    EXPECT_EQ(ElementText(xml, "WaitingCommandTime"), "3.5");
    // Speed is kept as distance per tick, so it is multiplied by ten where times are divided: 30
    // per tick is stored as 300.
    EXPECT_EQ(ElementText(xml, "Speed"), "300"); // per second
    EXPECT_EQ(ElementText(xml, "BurstReloadTime"), "4.5");
    EXPECT_EQ(ElementText(xml, "StockZenithAngle"), "-1");
}

TEST(ArmamentDescArchive, GunItemsInFileOrder) {
    const std::string xml = SaveArmamentXml(SampleArmament());
    // The search starts at the gun list so that turret items cannot be picked up. The space after
    // "<item" matters as well: without it the search would stop at the item_version element, which
    // precedes the first gun.
    const std::size_t gun = xml.find("<item ", xml.find("<GunDescs"));
    const std::vector<std::string> items = ChildElements(xml.substr(gun), "item");
    // The whole sequence is compared, so adding, removing or moving a stored gun field fails here.
    // The list also names fields that the sample never sets, which shows that defaults are written
    // out too.
    EXPECT_EQ(items, (std::vector<std::string>{"NameId",
                                               "Name",
                                               "Caliber",
                                               "Damage",
                                               "Accuracy",
                                               "Speed",
                                               "Particles",
                                               "DetonationDesc",
                                               "ShellDesc",
                                               "Sound",
                                               "CanFireDirect",
                                               "CanFireBallistic",
                                               "CanFireZenith",
                                               "DirectOrder",
                                               "IsBazooka",
                                               "TurretNumber",
                                               "FireLocators",
                                               "BarrelLocator",
                                               "StockLocator",
                                               "StockDirectAngle",
                                               "StockBallisticAngle",
                                               "StockZenithAngle",
                                               "StockRotationSpeed",
                                               "ReloadTime",
                                               "BurstReloadTime",
                                               "BurstShots",
                                               "BurstDispersion",
                                               "DelayTime",
                                               "RecoilSpeed",
                                               "RecoilSpring",
                                               "DefaultFireType",
                                               "DirectDeadZone",
                                               "DirectMaxRadius",
                                               "BallisticDeadZone",
                                               "BallisticMaxRadius",
                                               "ZenithMaxRadius",
                                               "LeftFiringSector",
                                               "RightFiringSector",
                                               "UseAmmo",
                                               "AmmoAmount",
                                               "RockPower",
                                               "MinShooting",
                                               "ReloadTimeIncCoef"}));
}

// An armament with an empty gun list is stored as that list alone. Its other settings are dropped
// on purpose of the format, so 50 ticks, 9 tries and the ammo count do not come back and the
// loaded record shows the defaults 20, 3 and 0.
TEST(ArmamentDescArchive, WithoutGunsOnlyTheGunListIsStored) {
    ArmamentDesc armament;
    armament.FiringTimeOut = 50;
    armament.NumberOfTries = 9;
    armament.Ammo1 = 4;
    armament.PriorityTable = {{1.0f}};

    const std::string xml = SaveArmamentXml(armament);
    EXPECT_EQ(ChildElements(xml, "ArmamentDesc"), std::vector<std::string>{"GunDescs"});
    // The XML and binary results run through the same expectations, so the shortcut for an empty
    // gun list has to hold in both forms.
    for (const ArmamentDesc& loaded :
         {LoadArmamentXml(xml), RoundTrip<poly::BinaryOArchive, poly::BinaryIArchive>(armament)}) {
        EXPECT_TRUE(loaded.GunDescs.empty());
        EXPECT_EQ(loaded.FiringTimeOut, 20);
        EXPECT_EQ(loaded.NumberOfTries, 3);
        EXPECT_EQ(loaded.Ammo1, 0);
        EXPECT_TRUE(loaded.PriorityTable.empty());
    }
}

// The edited times fall between two ticks and must lose the fraction: 2.05 s is 20.5 ticks and
// loads as 20, 0.55 s is 5.5 and loads as 5, 0.25 s is 2.5 and loads as 2. Rounding to nearest
// would turn 5.5 into 6.
TEST(ArmamentDescArchive, SecondsAreTruncatedToTicks) {
    std::string xml = SaveArmamentXml(SampleArmament());
    xml = ReplaceElementText(xml, "FiringTimeOut", "2.05");
    xml = ReplaceElementText(xml, "ReloadTime", "0.55");
    xml = ReplaceElementText(xml, "WaitingCommandTime", "0.25");
    const ArmamentDesc loaded = LoadArmamentXml(xml);
    EXPECT_EQ(loaded.FiringTimeOut, 20);
    EXPECT_EQ(loaded.GunDescs[0].ReloadTime, 5);
    EXPECT_EQ(loaded.TurretDescs[0].WaitingCommandTime, 2);
}

// For a limit angle, any of these negative inputs means the marker, so -5 and -30 degrees both
// load as -1 instead of being converted. A rotation speed has no such marker, and -90 becomes
// about -1.5708 radians.
TEST(ArmamentDescArchive, NegativeLimitAnglesStayTheMarker) {
    std::string xml = SaveArmamentXml(SampleArmament());
    xml = ReplaceElementText(xml, "StockBallisticAngle", "-5");
    xml = ReplaceElementText(xml, "TurnLeftAngle", "-30");
    xml = ReplaceElementText(xml, "StockRotationSpeed", "-90"); // converted without the rule
    const ArmamentDesc loaded = LoadArmamentXml(xml);
    EXPECT_EQ(loaded.GunDescs[0].StockBallisticAngle, -1.0f);
    EXPECT_EQ(loaded.TurretDescs[0].TurnLeftAngle, -1.0f);
    EXPECT_NEAR(loaded.GunDescs[0].StockRotationSpeed, -1.5707963f, 1e-6);
    EXPECT_EQ(ElementText(SaveArmamentXml(loaded), "StockBallisticAngle"), "-1");
}

// One input and its expected outcome for the priority table check: the table starts with the given
// rows, one column per gun, and should end with rowsAfter rows, with a log line only when it was
// repaired.
struct PriorityCase {
    std::size_t guns;
    std::size_t rows;
    std::size_t rowsAfter;
    bool logged;
};

// A table with fewer than 16 rows is filled up to 16, but only if there are guns. Ten rows for
// three guns gain six, sixteen stay as they are, twenty are not cut back, and four rows without
// guns are left alone and unreported.
TEST(ArmamentDescCheckPriorityArray, RepairsShortTablesOnly) {
    const PriorityCase cases[] = {
        {3, 10, 16, true},  {2, 0, 16, true}, {2, 16, 16, false},
        {1, 20, 20, false}, {0, 4, 4, false},
    };
    for (const PriorityCase& c : cases) {
        // A new capture for every case keeps the log line of one repair from being counted in the
        // next.
        LogCapture log;
        ArmamentDesc armament;
        armament.GunDescs.resize(c.guns);
        for (std::size_t row = 0; row < c.rows; ++row)
            armament.PriorityTable.push_back(std::vector<float>(c.guns, 0.5f));
        armament.CheckPriorityArray(L"Units/tank.xmdl");

        ASSERT_EQ(armament.PriorityTable.size(), c.rowsAfter) << c.guns << " " << c.rows;
        for (std::size_t row = 0; row < c.rowsAfter; ++row) {
            // Rows that were already there keep their 0.5; only the added ones are filled with
            // 1.0. With 10 rows at the start, rows 0 to 9 must be untouched and rows 10 to 15 new.
            const float value = row < c.rows ? 0.5f : 1.0f;
            EXPECT_EQ(armament.PriorityTable[row], std::vector<float>(c.guns, value)) << row;
        }
        const std::vector<std::string> lines = log.Lines();
        if (c.logged)
            EXPECT_EQ(lines,
                      std::vector<std::string>{"Incorrect PriorityArray in Units/tank.xmdl"});
        else
            EXPECT_TRUE(lines.empty());
    }
}

class ArmamentDescLua : public ::testing::Test {
protected:
    // A record holding an armament under the key "Armament", as units do.
    struct Holder {
        ArmamentDesc armament;
    };
    // The field table is a function-local static, so it is built on first use and then shared by
    // the reading and writing helpers, which therefore agree on the key and layout.
    static const lua_fields::Fields<Holder>& HolderFields() {
        static const lua_fields::Fields<Holder> fields = {
            lua_fields::Table("Armament", &Holder::armament, ArmamentDesc::LuaFields())};
        return fields;
    }

    // Writes the armament as the field "Armament" of the global table "d".
    void Write(const ArmamentDesc& armament) {
        // Push leaves the finished table on the Lua stack, where SetGlobal picks it up, so the two
        // calls have to stay together in this order.
        HolderFields().Push(lua_, Holder{armament});
        lua_.SetGlobal("d");
    }
    // Imports "d" over the armament passed in. The holder starts as a copy of it, which is what
    // lets a test see whether a missing or unsuitable key keeps the old value.
    void Read(ArmamentDesc& armament) {
        // Clearing the stack first puts the global at index 1, the index given to Import. The
        // later check that the height is still 1 catches an import that leaves values behind or
        // removes too many.
        lua_.SetTop(0);
        lua_.GetGlobal("d");
        Holder holder{armament};
        HolderFields().Import(lua_, 1, holder);
        armament = holder.armament;
        EXPECT_EQ(lua_.GetTop(), 1);
        lua_.SetTop(0);
    }

    // Google Test creates a new fixture object for each test, so the global "d" of one test is not
    // visible in another.
    Lua lua_;
};

// The Lua keys are not the C++ or XML names: FiringTimeout is spelled with a small o, Turret
// replaces TurretNumber, and TurnSound replaces TurnTurretSound. The nil checks make sure the
// other spelling is not written as well. Lists count from key 0, and units match the files.
TEST_F(ArmamentDescLua, WritesTheTableInFileUnits) {
    Write(SampleArmament());
    EXPECT_DOUBLE_EQ(LuaNumber(lua_, "d.Armament.FiringTimeout"), 2.5);
    EXPECT_TRUE(LuaIsNil(lua_, "d.Armament.FiringTimeOut"));
    EXPECT_EQ(LuaNumber(lua_, "d.Armament.Guns[0].Turret"), 0);
    EXPECT_TRUE(LuaIsNil(lua_, "d.Armament.Guns[0].TurretNumber"));
    EXPECT_NEAR(LuaNumber(lua_, "d.Armament.Guns[0].Speed"), 300.0, 1e-4);
    EXPECT_EQ(LuaString(lua_, "d.Armament.Guns[0].Particles[1]"), "smoke.psy");
    EXPECT_EQ(LuaNumber(lua_, "d.Armament.Guns[0].FireLocators[0]"), 7);
    EXPECT_EQ(LuaString(lua_, "d.Armament.Turrets[0].TurnSound"), "turret_turn");
    EXPECT_EQ(LuaNumber(lua_, "d.Armament.Turrets[0].TurnRightAngle"), -1);
    EXPECT_NEAR(LuaNumber(lua_, "d.Armament.Turrets[0].TurnLeftAngle"), 90.0, 1e-4);
    EXPECT_EQ(LuaNumber(lua_, "d.Armament.PriorityTable[1][1]"), 2.0);
    EXPECT_EQ(LuaNumber(lua_, "d.Armament.TargetPriorities[2]"), 0.5);
    // Comparing with true inside Lua also checks the type, since the number 1 is not equal to true
    // there.
    RunLua(lua_, "assert(d.Armament.GrenadeSecondaryFire == true)");
}

TEST_F(ArmamentDescLua, ReadsBackWhatItWrote) {
    const ArmamentDesc armament = SampleArmament();
    Write(armament);
    // Reading into a default record means that each non-default value found afterwards must have
    // come from the Lua table.
    ArmamentDesc read;
    Read(read);
    ExpectSameArmament(armament, read);
}

TEST_F(ArmamentDescLua, ReaderRules) {
    // Mixes valid and unsuitable values in one table. In a constructor such as { [0] = 3, 4 } the
    // unkeyed 4 lands at key 1, so this is a zero-based list of two.
    RunLua(lua_, R"(d = { Armament = {
        Guns = { [0] = { Turret = 2, Particles = "smoke", FireLocators = { [0] = 3, 4 },
                         ReloadTime = 0.55, StockZenithAngle = -5, Name = 7 },
                 [1] = { Particles = 12 } },
        Turrets = "none",
        PriorityTable = { [0] = { [0] = 1, 2 }, [1] = "x", [2] = { [0] = 5 } },
        TargetPriorities = { [0] = 4, [1] = "y", [2] = 6 },
        FiringTimeout = 2.05, NumberOfTries = "7", GrenadeSecondaryFire = 1 } })");
    // Starting from the sample and not from defaults separates three outcomes: replaced by the
    // table, kept from before, or reset.
    ArmamentDesc armament = SampleArmament();
    Read(armament);
    ASSERT_EQ(armament.GunDescs.size(), 2u);
    const GunDescriptor& gun = armament.GunDescs[0];
    EXPECT_EQ(gun.TurretNumber, 2);
    // A lone string is accepted as a list of one particle name, whereas the number given to the
    // second gun yields an empty list.
    EXPECT_EQ(gun.Particles, std::vector<std::wstring>{L"smoke"});
    EXPECT_EQ(gun.FireLocators, (std::vector<int>{3, 4}));
    EXPECT_EQ(gun.ReloadTime, 5);
    EXPECT_EQ(gun.StockZenithAngle, -1.0f);
    EXPECT_EQ(gun.Name, L"");     // a number is not a name: the default stays
    EXPECT_EQ(gun.BurstShots, 1); // every entry starts from the defaults
    EXPECT_TRUE(armament.GunDescs[1].Particles.empty());
    EXPECT_TRUE(armament.TurretDescs.empty()); // not a table: the list is cleared
    // A list ends at the first entry of the wrong type. The "x" at key 1 cuts off the row at key
    // 2, and the "y" among the target priorities likewise hides the 6 behind it.
    EXPECT_EQ(armament.PriorityTable, (std::vector<std::vector<float>>{{1.0f, 2.0f}}));
    EXPECT_EQ(armament.TargetPriorities, std::vector<float>{4.0f});
    EXPECT_EQ(armament.FiringTimeOut, 20);
    EXPECT_EQ(armament.NumberOfTries, 5);         // a string is ignored
    EXPECT_TRUE(armament.GrenadeSecondaryFire);   // a number is not a boolean
    EXPECT_EQ(armament.BurstReloadDecCoef, 0.5f); // absent: kept
}

// Reading begins at key 0 and stops at the first gap, so a gun at key 1 alone is never reached.
// The sample's two guns are still replaced, by an empty list.
TEST_F(ArmamentDescLua, GunListStartsAtKeyZero) {
    RunLua(lua_, "d = { Armament = { Guns = { [1] = { Name = 'late' } } } }");
    ArmamentDesc armament = SampleArmament();
    Read(armament);
    EXPECT_TRUE(armament.GunDescs.empty());
}

// A value that is not a table leaves the entire armament as it was. This differs from the lists
// inside it, where a wrong type such as Turrets = "none" clears the list.
TEST_F(ArmamentDescLua, WithoutAnArmamentTableNothingChanges) {
    RunLua(lua_, "d = { Armament = 5 }");
    ArmamentDesc armament = SampleArmament();
    Read(armament);
    ExpectSameArmament(SampleArmament(), armament);
}

} // namespace
