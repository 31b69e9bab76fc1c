/*
 * Checks the DescManager: how it loads descs by file name, caches them, creates them by object
 * type and records errors. GetDesc returns the cached desc or reads the file in the current
 * archive mode, so Init has to come first and a changed file is not seen until the entry is
 * released. The cache, the mode and the error list belong to one manager, whereas the class
 * registry is static and shared by all of them. Descs are reference counted, so releasing one
 * drops the cache's reference and leaves other holders unharmed.
 */
#include "DescTestSupport.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/Matrix.h"

#include <boost/archive/archive_exception.hpp>

#include <string>
#include <vector>

namespace descs_test {
namespace {

using testing_support::WriteFileBytes;

class DescManagerTest : public DescFolderTest {
protected:
    void SetUp() override {
        DescFolderTest::SetUp();
        manager_.Init(true);
        // This runs before each test although the registry is static. Repeating it is harmless,
        // because a name keeps the creator it was first given.
        DescManager::RegisterDescClass(L"Probe", &ProbeDesc::Create);
    }

    // Which of the names the cache holds.
    std::vector<std::wstring> Cached(const std::vector<std::wstring>& names) const {
        // The result keeps the order of the names passed in, so a test can compare it with a whole
        // list and notice both missing and surplus entries.
        std::vector<std::wstring> cached;
        for (const auto& name : names)
            if (manager_.IsCached(name)) cached.push_back(name);
        return cached;
    }

    DescManager manager_;
};

TEST_F(DescManagerTest, OneDescPerFileNameAsWritten) {
    WriteProbe(L"a.dsc", 1);
    WriteProbe(L"sub/b.dsc", 2);
    const descs::DescPtr first = manager_.GetDesc(L"a.dsc");
    EXPECT_EQ(first, manager_.GetDesc(L"a.dsc"));
    EXPECT_EQ(1, HealthOf(first));
    // The disk finds the same file, but the cache compares names exactly.
    const descs::DescPtr otherCase = manager_.GetDesc(L"A.dsc");
    EXPECT_NE(first, otherCase);
    EXPECT_EQ(1, HealthOf(otherCase));
    // The two slash forms reach the same file but are different cache keys, which gives two
    // separate descs.
    EXPECT_NE(manager_.GetDesc(L"sub/b.dsc"), manager_.GetDesc(L"sub\\b.dsc"));
    EXPECT_EQ((std::vector<std::wstring>{L"a.dsc", L"A.dsc", L"sub/b.dsc", L"sub\\b.dsc"}),
              Cached({L"a.dsc", L"A.dsc", L"sub/b.dsc", L"sub\\b.dsc"}));
}

TEST_F(DescManagerTest, AReleasedDescLivesOnWhileHeldAndTheNextGetReadsTheFileAgain) {
    WriteProbe(L"a.dsc", 1);
    const descs::DescPtr held = manager_.GetDesc(L"a.dsc");
    // One reference is the cache's and the other is held. Releasing the entry therefore brings the
    // count down to 1 without destroying the desc.
    EXPECT_EQ(2, held->GetRefCount());
    manager_.ReleaseDesc(L"a.dsc");
    // Releasing a name that was not loaded has no effect and does not throw.
    manager_.ReleaseDesc(L"never-loaded.dsc");
    EXPECT_FALSE(manager_.IsCached(L"a.dsc"));
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(1, HealthOf(held));

    // The file gets a new value, so that 5 proves a fresh read while held keeps the old desc.
    WriteProbe(L"a.dsc", 5);
    const descs::DescPtr again = manager_.GetDesc(L"a.dsc");
    EXPECT_NE(held, again);
    EXPECT_EQ(5, HealthOf(again));

    manager_.ReleaseAll();
    EXPECT_FALSE(manager_.IsCached(L"a.dsc"));
    EXPECT_EQ(1, again->GetRefCount());
}

TEST_F(DescManagerTest, ALoadErrorReachesTheCallerAndCachesNothing) {
    // This file can be opened but is no archive, so it fails later than the missing one and with a
    // different exception type.
    WriteFileBytes(DescPath("broken.dsc"), "<?xml version=\"1.0\"?>\nnot an archive");
    EXPECT_THROW(manager_.GetDesc(L"missing.dsc"), common::file_open_error);
    EXPECT_THROW(manager_.GetDesc(L"broken.dsc"), boost::archive::archive_exception);
    EXPECT_EQ(std::vector<std::wstring>{}, Cached({L"missing.dsc", L"broken.dsc"}));
}

TEST_F(DescManagerTest, PreloadTakesTheDescFilesOfOneFolderOnly) {
    WriteProbe(L"Effects/a.dsc", 1);
    WriteProbe(L"Effects/B.DSC", 2);
    WriteProbe(L"Effects/c.dsc.bak", 3);
    WriteProbe(L"Effects/sub/d.dsc", 4);
    WriteProbe(L"Effects/notes.txt", 5);
    WriteFileBytes(DescPath("Effects/broken.dsc"), "garbage");
    // Lists the files under their full names, including those that must be left out, and two bare
    // names to show that entries are not stored without the folder.
    const std::vector<std::wstring> names{L"Effects/a.dsc",
                                          L"Effects/B.DSC",
                                          L"Effects/c.dsc.bak",
                                          L"Effects/sub/d.dsc",
                                          L"Effects/notes.txt",
                                          L"Effects/broken.dsc",
                                          L"a.dsc",
                                          L"B.DSC"};

    manager_.PreloadDirectory(L"Effects");
    // The extension is matched regardless of letter case, so B.DSC is taken with its name as on
    // disk. The .bak and .txt files and the subfolder are passed over, though each holds a
    // readable desc.
    EXPECT_EQ((std::vector<std::wstring>{L"Effects/a.dsc", L"Effects/B.DSC"}), Cached(names));
    EXPECT_EQ(2, HealthOf(manager_.GetDesc(L"Effects/B.DSC")));
    // The broken file was skipped silently; asked for, it fails visibly.
    EXPECT_THROW(manager_.GetDesc(L"Effects/broken.dsc"), boost::archive::archive_exception);

    DescManager withSlash;
    withSlash.Init(true);
    // A slash at the end is used as given and no second one is added: "Effects/" leads to the key
    // Effects/a.dsc, and the backslash form to a key with that backslash.
    withSlash.PreloadDirectory(L"Effects/");
    withSlash.PreloadDirectory(L"Effects\\");
    EXPECT_TRUE(withSlash.IsCached(L"Effects/a.dsc"));
    EXPECT_TRUE(withSlash.IsCached(L"Effects/B.DSC"));
    EXPECT_FALSE(withSlash.IsCached(L"Effects\\/a.dsc"));
    EXPECT_TRUE(withSlash.IsCached(L"Effects\\a.dsc"));

    // A folder that does not exist is an error, in contrast to a broken file inside a folder.
    EXPECT_THROW(manager_.PreloadDirectory(L"Missing"), common::path_not_found_error);
}

TEST_F(DescManagerTest, PreloadOfTheDescsFolderItselfUsesNoPrefix) {
    WriteProbe(L"top.dsc", 1);
    WriteProbe(L"Units/tank.dsc", 2);
    manager_.PreloadDirectory(L"");
    // An empty folder name must not put a slash in front, so the key is top.dsc and not /top.dsc.
    EXPECT_EQ((std::vector<std::wstring>{L"top.dsc"}),
              Cached({L"top.dsc", L"/top.dsc", L"Units/tank.dsc", L"tank.dsc"}));
}

TEST_F(DescManagerTest, PreloadOfAnEmptyOrCachedNameDoesNothing) {
    WriteProbe(L"a.dsc", 1);
    const descs::DescPtr cached = manager_.GetDesc(L"a.dsc");
    // The rewritten file would give a different desc if the preload read it again, so getting the
    // same pointer back proves that it did not.
    WriteProbe(L"a.dsc", 9);
    manager_.PreloadDesc(L"a.dsc");
    EXPECT_EQ(cached, manager_.GetDesc(L"a.dsc"));
    manager_.PreloadDesc(L"");
    EXPECT_FALSE(manager_.IsCached(L""));
    // The same name makes GetDesc throw. PreloadDesc swallows the error and caches nothing.
    manager_.PreloadDesc(L"missing.dsc");
    EXPECT_FALSE(manager_.IsCached(L"missing.dsc"));
}

TEST_F(DescManagerTest, CreateDescMakesANewUncachedDescByObjectType) {
    const int liveBefore = ProbeDesc::live;
    const descs::DescPtr created = manager_.CreateDesc(L"Probe");
    EXPECT_EQ(liveBefore + 1, ProbeDesc::live);
    // A count of 1 shows that the manager kept no reference, so the caller is the sole owner.
    EXPECT_EQ(1, created->GetRefCount());
    EXPECT_EQ(L"Probe", created->GetObjectTypeName());
    // 100 is the health a new ProbeDesc starts with, as no file was read.
    EXPECT_EQ(100, HealthOf(created));
    EXPECT_NE(created, manager_.CreateDesc(L"Probe"));

    // The class name and another letter case are not object types; the text after the
    // thrower's location shows the name as given.
    for (const std::wstring name : {L"ProbeDesc", L"probe", L""}) {
        try {
            manager_.CreateDesc(name);
            ADD_FAILURE() << "created " << common::ToUtf8(name);
        } catch (const common::failure& error) {
            const std::wstring text = error.GetText();
            const std::wstring expected = L"): Unknown ClassName " + name;
            // Guards the subtraction below: with a shorter text the unsigned difference would wrap
            // and substr would throw. Comparing the end of the text leaves the location at its
            // start open.
            ASSERT_GE(text.size(), expected.size());
            EXPECT_EQ(expected, text.substr(text.size() - expected.size())) << error.what();
        }
    }
}

// A second creator for the same class. Its health of 999 against the usual 100 tells which creator
// was called. The raw pointer turns into a counted DescPtr on return.
descs::DescPtr CreateStrongProbe() {
    auto* probe = new ProbeDesc();
    probe->health = 999;
    return probe;
}

TEST_F(DescManagerTest, ANameRegisteredTwiceKeepsItsFirstCreator) {
    DescManager::RegisterDescClass(L"Probe", &CreateStrongProbe);
    // 100 means the later registration was ignored without an error. The same function works under
    // the new name "Strong", so the name was the reason.
    EXPECT_EQ(100, HealthOf(manager_.CreateDesc(L"Probe")));
    DescManager::RegisterDescClass(L"Strong", &CreateStrongProbe);
    EXPECT_EQ(999, HealthOf(manager_.CreateDesc(L"Strong")));
}

// The classes are entered at start-up by the libraries that own them, whenever the managers
// are made.
TEST_F(DescManagerTest, EveryManagerSharesTheClassRegistry) {
    DescManager madeBefore;
    // The name is new because entries stay in the static registry after a test ends, and one used
    // before would keep its old creator.
    DescManager::RegisterDescClass(L"Late", &CreateStrongProbe);
    DescManager madeAfter;
    // Covers managers made before and after the registration, so a manager may not take its own
    // copy of the registry when it is constructed.
    for (DescManager* manager : {&madeBefore, &madeAfter, &manager_})
        EXPECT_EQ(999, HealthOf(manager->CreateDesc(L"Late")));
}

TEST_F(DescManagerTest, TheArchiveKindOnlyAffectsDescsNotYetCached) {
    WriteProbe(L"cached.dsc", 1, true);
    WriteProbe(L"other.dsc", 2, true);
    WriteProbe(L"binary.dsc", 3, false);
    EXPECT_TRUE(manager_.GetXmlMode());
    const descs::DescPtr cached = manager_.GetDesc(L"cached.dsc");
    // In XML mode a binary file is an archive error. The failed load leaves no entry, so the same
    // name loads once the mode is switched below.
    EXPECT_THROW(manager_.GetDesc(L"binary.dsc"), boost::archive::archive_exception);

    manager_.SetXmlMode(false);
    // The file is XML and could not be read in this mode, so the desc must come from the cache.
    EXPECT_EQ(cached, manager_.GetDesc(L"cached.dsc"));
    EXPECT_THROW(manager_.GetDesc(L"other.dsc"), boost::archive::archive_exception);
    EXPECT_EQ(3, HealthOf(manager_.GetDesc(L"binary.dsc")));
}

TEST_F(DescManagerTest, InitOpensTheFoldersAfreshAndKeepsTheCache) {
    WriteProbe(L"a.dsc", 1);
    const descs::DescPtr cached = manager_.GetDesc(L"a.dsc");
    // Sets the mode apart from the argument of the next Init, so that the false seen afterwards
    // must come from Init.
    manager_.SetXmlMode(true);
    manager_.Init(false);
    EXPECT_FALSE(manager_.GetXmlMode());
    EXPECT_EQ(cached, manager_.GetDesc(L"a.dsc"));

    // Without a "Scripts" mount there is nothing to open; a failed Init changes nothing.
    poly::GetFileSystem().Unmount(L"Scripts");
    EXPECT_THROW(manager_.Init(true), common::path_not_found_error);
    // Init(true) threw before it took over the new mode. The folders opened earlier also stay in
    // use, which the load of the binary b.dsc confirms.
    EXPECT_FALSE(manager_.GetXmlMode());
    WriteProbe(L"b.dsc", 2, false);
    EXPECT_EQ(2, HealthOf(manager_.GetDesc(L"b.dsc")));
}

TEST_F(DescManagerTest, LoadingBeforeInitIsAnError) {
    WriteProbe(L"a.dsc", 1);
    DescManager fresh;
    EXPECT_TRUE(fresh.GetXmlMode());
    // The file exists and XML is the default mode, so the missing Init is the one cause of this
    // failure.
    EXPECT_THROW(fresh.GetDesc(L"a.dsc"), common::failure);
    EXPECT_THROW(fresh.GetDescsFolder(), common::failure);
    EXPECT_FALSE(fresh.IsCached(L"a.dsc"));
}

TEST_F(DescManagerTest, DescErrorsAreKeptInTheOrderReported) {
    math::mat4x4 transform = math::mat4x4::Identity();
    // One changed element sets this matrix apart from the identity matrix of the second error, to
    // show that each entry keeps its own.
    transform[12] = 5.0f;
    manager_.AddDescError(L"Tank1", 17, transform, 1, L"Can't load desc (Units/t.dsc)");
    manager_.AddDescError(L"House", 3, math::mat4x4::Identity(), 0,
                          L"Incorrect class (House, desc: Probe)");
    // ReleaseAll empties the cache but must leave the reported errors in place.
    manager_.ReleaseAll();
    const auto& errors = manager_.GetDescErrors();
    ASSERT_EQ(2u, errors.size());
    const auto& first = errors.front();
    EXPECT_EQ(L"Tank1", first.objectName);
    EXPECT_EQ(L"Can't load desc (Units/t.dsc)", first.message);
    EXPECT_EQ(17, first.objectId);
    EXPECT_EQ(5.0f, first.transform[12]);
    EXPECT_EQ(1, first.flag);
    EXPECT_EQ(L"House", errors.back().objectName);
}

// Uses TEST without a fixture, so it sees the program's manager as it stands. XML is the default
// mode, and the Lua desc tests restore it in their TearDown.
TEST(DescManagerInstanceTest, TheProgramHasOneManager) {
    EXPECT_EQ(&DescManager::Instance(), &DescManager::Instance());
    EXPECT_TRUE(DescManager::Instance().GetXmlMode());
}

} // namespace
} // namespace descs_test
