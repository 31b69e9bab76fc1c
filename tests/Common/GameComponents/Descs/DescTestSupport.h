/*
 * Gives a test a temporary folder mounted as the desc and script roots of a new file system, with
 * the probe class registered and its failure switch off. SetUp makes the folders before mounting
 * them, tests save probes through WriteProbe and check loaded ones with HealthOf, and TearDown
 * resets the shared state again.
 */
#pragma once

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "ProbeDesc.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace descs_test {

// A root file system whose "Descs/" and "Scripts" are fresh folders, with the probe desc
// class registered.
class DescFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "Descs");
        std::filesystem::create_directories(dir_ / "Scripts");
        // The mounts below go to the file system that GetFileSystem returns, so the new one has to
        // be in place first.
        poly::CreateFileSystem();
        poly::GetFileSystem().Mount(L"Descs/", poly::CreateDiskContext(Root() + L"Descs/"));
        poly::GetFileSystem().Mount(L"Scripts", poly::CreateDiskContext(Root() + L"Scripts/"));
        RegisterProbeDesc();
        ProbeDesc::failAfterItems = -1;
    }
    void TearDown() override {
        ProbeDesc::failAfterItems = -1;
        // The fixture's members are destroyed after TearDown, so the file system is replaced while
        // dir_ still exists.
        poly::CreateFileSystem();
    }

    std::wstring Root() const { return common::FromUtf8(dir_.Path().string()) + L"/"; }
    std::filesystem::path DescPath(const std::string& name) const { return dir_ / "Descs" / name; }
    poly::PolyContext DescsFolder() const {
        return poly::GetFileSystem().OpenDirectory(L"Descs/", false);
    }

    // A probe desc saved under the name, in the given form.
    boost::intrusive_ptr<ProbeDesc> WriteProbe(const std::wstring& name, int health,
                                               bool xml = true) {
        // The name may hold a subfolder: "Units/tank.dsc" needs "Descs/Units" to exist before
        // saving.
        std::filesystem::create_directories(DescPath(common::ToUtf8(name)).parent_path());
        boost::intrusive_ptr<ProbeDesc> probe(new ProbeDesc());
        probe->health = health;
        if (xml)
            descs::SaveDescXml(probe, name, DescsFolder());
        else
            descs::SaveDescBinary(probe, name, DescsFolder());
        return probe;
    }

    testing_support::TempDir dir_;
};

inline int HealthOf(const descs::DescPtr& desc) {
    // The pointer must not be null, and a desc of another class makes the reference cast throw
    // std::bad_cast.
    return dynamic_cast<const ProbeDesc&>(*desc).health;
}

} // namespace descs_test
