/*
 * Loads an object container whose units depend on good and bad descs, in the binary and in the XML
 * form. The fixture writes four descs into a temporary folder mounted as the game's file system;
 * the test saves one unit for each desc, loads the bytes into a fresh container, and compares the
 * error count, the surviving units and the captured log lines. The desc manager and the object
 * manager are process-wide, so the fixture clears them before and after the test.
 */
#include "Common/GameComponents/Scripts/ObjectContainer.h"

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "../RecordForms.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/DescRegistration.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

// Land units in an objects file whose descs fail them: each broken unit is left out with one
// "ObjectInitError" line, and the others load.
namespace {

using mission_serial::ObjectContainer;

// The static's initialiser runs on the first call only, so building the fixture again does not
// register the same types twice.
void RegisterLandUnitFileTypes() {
    static const bool registered = [] {
        objects::RegisterDescArchiveTypes();
        objects::RegisterDescClasses();
        objects::RegisterArchiveTypes();
        scripts::RegisterArchiveTypes();
        return true;
    }();
    (void)registered;
}

class LandUnitObjectFile : public testing::Test {
protected:
    LandUnitObjectFile() {
        RegisterLandUnitFileTypes();
        poly::InitFileSystem();
        // Roots the default mounts in this test's own folder. The mounts must be in place before
        // the first Write.
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        dir_.Path().wstring() + L"/");
        DescManager& descs = DescManager::Instance();
        descs.ReleaseAll();
        descs.Init(true);
        // Desc names such as "Units/pak.dsc" are relative to the descs folder, so its Units
        // subfolder is made before anything is saved there.
        std::filesystem::create_directories(dir_ / "Media/Descs/Units");

        // Two crew seats named, one described.
        boost::intrusive_ptr<objects::TankDesc> tank(new objects::TankDesc);
        tank->Crew = 2;
        tank->CrewDescName = L"Units/gunner.dsc";
        // One descriptor against a Crew of 2 is the mismatch. No gunner.dsc is written either, yet
        // the error expected is the one about the size.
        tank->CrewDescriptors.resize(1);
        Write(tank, L"Units/badtank.dsc");
        // Lays mines without naming them.
        boost::intrusive_ptr<objects::SoldierDesc> sapper(new objects::SoldierDesc);
        sapper->SapperDesc.SetMineTime = 40;
        Write(sapper, L"Units/sapper.dsc");
        Write(new objects::VehicleDesc, L"Units/tractor.dsc");
        boost::intrusive_ptr<objects::CannonDesc> cannon(new objects::CannonDesc);
        // The only field in which this desc differs from a default one; the test expects kCanMove
        // on the cannon loaded with it.
        cannon->MinDragging = 2;
        Write(cannon, L"Units/pak.dsc");
        managers::ObjectManager::Instance().Reset();
    }
    // Members are destroyed after this body, so the temporary folder still exists while objects
    // and descs are let go.
    ~LandUnitObjectFile() override {
        managers::ObjectManager::Instance().Reset();
        DescManager::Instance().ReleaseAll();
    }

    void Write(const descs::DescPtr& desc, const wchar_t* name) {
        descs::SaveDescXml(desc, name, DescManager::Instance().GetDescsFolder());
    }

    // Fills in the desc's name without loading the desc, so a unit with a broken one can still be
    // built and saved; the failure comes at the load.
    template <class Kind>
    static boost::intrusive_ptr<objects::GameObject> Unit(const wchar_t* desc, const wchar_t* name,
                                                          std::int32_t id) {
        boost::intrusive_ptr<Kind> object(new Kind);
        object->DescName = desc;
        object->Name = name;
        object->Id = id;
        return object;
    }

    testing_support::TempDir dir_;
};

TEST_F(LandUnitObjectFile, ACrewMismatchAndAnEmptyMineDescEachCostOneObject) {
    for (record_forms::Form form : {record_forms::Form::Binary, record_forms::Form::Xml}) {
        SCOPED_TRACE(record_forms::FormName(form));
        ObjectContainer written;
        // The broken units stand first and third, so the survivors close up: the vehicle moves
        // from index 1 to 0 and the cannon from 3 to 1.
        written.Objects = {Unit<objects::Tank>(L"Units/badtank.dsc", L"Tiger", 1),
                           Unit<objects::Vehicle>(L"Units/tractor.dsc", L"Tractor", 2),
                           Unit<objects::Soldier>(L"Units/sapper.dsc", L"Pioneer", 3),
                           Unit<objects::Cannon>(L"Units/pak.dsc", L"Pak", 4)};
        const std::string bytes = record_forms::Save(form, "Objects", written);

        // Capturing starts after the save, so the lines examined come from the load alone.
        testing_support::LogCapture log;
        ObjectContainer read;
        record_forms::Load(form, bytes, "Objects", read);
        EXPECT_EQ(read.Errors, 2);
        ASSERT_EQ(read.Objects.size(), 2u);
        EXPECT_NE(dynamic_cast<objects::Vehicle*>(read.Objects[0].get()), nullptr);
        const auto* cannon = dynamic_cast<objects::Cannon*>(read.Objects[1].get());
        ASSERT_NE(cannon, nullptr);
        EXPECT_EQ(cannon->AbilityFlags & objects::ability_flags::kCanMove,
                  objects::ability_flags::kCanMove);
        std::vector<std::string> errors;
        for (const std::string& line : log.Lines())
            if (line.find("ObjectInitError") != std::string::npos) errors.push_back(line);
        ASSERT_EQ(errors.size(), 2u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(errors[0].rfind("ObjectInitError: Units/badtank.dsc (", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("Incorrect CrewLocators size in Units/badtank.dsc)"),
                  std::string::npos)
            << errors[0];
        EXPECT_EQ(errors[1].rfind("ObjectInitError: Units/sapper.dsc (", 0), 0u) << errors[1];
        EXPECT_NE(errors[1].find("Empty MineDesc in Pioneer)"), std::string::npos) << errors[1];
        // The next form loads the same ids 1 to 4, so this pass's units are deactivated first.
        for (const auto& object : read.Objects)
            object->Deactivate();
    }
}

} // namespace
