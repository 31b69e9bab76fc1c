/*
 * Checks what happens to the follow-up lists (ruins and effects) of a desc when the desc manager
 * loads it: names of files that do not exist are dropped, and descs that name themselves or one
 * another still load. A test writes its desc files as XML into a temporary folder, asks the
 * manager for one by name and compares the lists that are left. Files must be written before the
 * first request that can reach them, because loading a desc also looks up the names in its lists.
 * The manager is one shared instance, so the fixture empties it around each test.
 */
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"
#include "DescTestSupport.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace desc_testing;
using objects::GameObjectDesc;
using Names = std::vector<std::wstring>;

// Desc files in a "Media/Descs/" folder mounted as "Descs/", read by the desc manager.
class DescListValidationTest : public ::testing::Test {
protected:
    // The types must be registered before the first save, since a desc is written through a base
    // pointer and the archive has to know its real class.
    static void SetUpTestSuite() { RegisterDescTypes(); }

    void SetUp() override {
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        common::FromUtf8(dir_.Path().string()) + L"/");
        DescManager& manager = DescManager::Instance();
        // Descs cached by an earlier test would hide the files of this one, as the same names can
        // come back with other contents.
        manager.ReleaseAll();
        manager.Init(true);
    }
    void TearDown() override { DescManager::Instance().ReleaseAll(); }

    // A stand desc with a model and the given follow-up lists.
    void WriteStand(const std::string& name, const Names& ruins, const Names& effects) const {
        boost::intrusive_ptr<objects::StandDesc> desc(new objects::StandDesc);
        // The model name is built from the file name, so "main.dsc" gives "Models/main.dsc.xmdl".
        // The log lines expected below identify the desc by this model name.
        desc->ModelFile = L"Models/" + common::FromUtf8(name) + L".xmdl";
        desc->RuinDescs = ruins;
        desc->EffectDescs = effects;
        testing_support::WriteFileBytes(dir_ / ("Media/Descs/" + name), SaveXml(desc));
    }

    static GameObjectDesc& Get(const std::wstring& name) {
        // The cast to a reference throws if the desc is of another kind. The result holds no count
        // of its own, so it must not be used after ReleaseAll.
        return dynamic_cast<GameObjectDesc&>(*DescManager::Instance().GetDesc(name));
    }

    testing_support::TempDir dir_;
};

TEST_F(DescListValidationTest, DescNamingItselfLoadsOnce) {
    WriteStand("self.dsc", {L"self.dsc"}, {L"self.dsc"});
    GameObjectDesc& desc = Get(L"self.dsc");
    EXPECT_EQ(desc.RuinDescs, Names{L"self.dsc"});
    EXPECT_EQ(desc.EffectDescs, Names{L"self.dsc"});
    // Equal addresses show that the second request got the object already loaded, not a second
    // copy.
    EXPECT_EQ(&Get(L"self.dsc"), &desc);
}

TEST_F(DescListValidationTest, TwoDescsNamingEachOtherLoad) {
    WriteStand("a.dsc", {L"b.dsc"}, {L"b.dsc"});
    WriteStand("b.dsc", {L"a.dsc"}, {L"a.dsc"});
    GameObjectDesc& a = Get(L"a.dsc");
    EXPECT_EQ(a.RuinDescs, Names{L"b.dsc"});
    // This must come before the direct request for b.dsc, so that it shows b.dsc was loaded on
    // behalf of a.dsc.
    EXPECT_TRUE(DescManager::Instance().IsCached(L"b.dsc"));
    GameObjectDesc& b = Get(L"b.dsc");
    EXPECT_EQ(b.RuinDescs, Names{L"a.dsc"});
    EXPECT_EQ(b.EffectDescs, Names{L"a.dsc"});
    EXPECT_EQ(&Get(L"a.dsc"), &a);
}

TEST_F(DescListValidationTest, LongerCycleThroughRuinsAndEffects) {
    WriteStand("x.dsc", {L"y.dsc"}, {});
    WriteStand("y.dsc", {}, {L"z.dsc"});
    // The cycle closes here: x names y as a ruin, y names z as an effect, and z names both of them
    // again.
    WriteStand("z.dsc", {L"x.dsc", L"y.dsc"}, {L"x.dsc"});
    EXPECT_EQ(Get(L"x.dsc").RuinDescs, Names{L"y.dsc"});
    EXPECT_EQ(Get(L"y.dsc").EffectDescs, Names{L"z.dsc"});
    EXPECT_EQ(Get(L"z.dsc").RuinDescs, (Names{L"x.dsc", L"y.dsc"}));
}

TEST_F(DescListValidationTest, MissingFollowUpsAreDropped) {
    LogCapture log;
    WriteStand("ruin.dsc", {}, {});
    // The empty name goes without a log line, and gone.dsc is logged once although both lists name
    // it. What is left keeps its place in the list.
    WriteStand("main.dsc", {L"ruin.dsc", L"", L"gone.dsc"},
               {L"gone.dsc", L"ruin.dsc", L"lost.dsc"});
    GameObjectDesc& desc = Get(L"main.dsc");
    EXPECT_EQ(desc.RuinDescs, Names{L"ruin.dsc"});
    EXPECT_EQ(desc.EffectDescs, Names{L"ruin.dsc"});
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"Unknown desc(gone.dsc) in Models/main.dsc.xmdl",
                                        "Unknown desc(lost.dsc) in Models/main.dsc.xmdl"}));
    // Written again, the file no longer names them.
    const std::string xml = SaveXml(DescManager::Instance().GetDesc(L"main.dsc"));
    EXPECT_EQ(xml.find("gone.dsc"), std::string::npos);
}

TEST_F(DescListValidationTest, RuinDescCleansItsListsToo) {
    LogCapture log;
    boost::intrusive_ptr<objects::RuinDesc> ruin(new objects::RuinDesc);
    ruin->RuinDescs = {L"ruin.dsc", L"missing.dsc"};
    // No model is set on this desc, so the expected log line ends right after "in ". Of the two
    // missing names, the one in the effect list is the one expected in the log.
    ruin->EffectDescs = {L"nothing.dsc"};
    ruin->DecalDescs = {L"", L"spot.dcd"};
    testing_support::WriteFileBytes(dir_ / "Media/Descs/ruin.dsc", SaveXml(ruin));
    GameObjectDesc& desc = Get(L"ruin.dsc");
    EXPECT_EQ(desc.RuinDescs, Names{L"ruin.dsc"}); // itself, while it loads
    EXPECT_TRUE(desc.EffectDescs.empty());
    // No file was written for spot.dcd, yet it stays: the empty decal name is dropped, but a decal
    // without a desc file is not.
    EXPECT_EQ(desc.DecalDescs, Names{L"spot.dcd"});
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Unknown desc(nothing.dsc) in "});
}

} // namespace
