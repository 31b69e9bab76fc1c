/*
 * Checks an undo action by default construction and by saving it through XML and binary archives
 * and loading it back. RoundTrip writes the action to one entry of a temporary folder and reads it
 * from there, so the same helper serves both formats. The archive types are registered in SetUp,
 * before a test saves anything.
 */
#include "Common/BaseComponents/Undo/BaseAction.h"

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Support/TempDir.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/nvp.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using ActionPtr = boost::intrusive_ptr<undo::BaseAction>;

// The inner scope destroys the output archive before the input archive opens the same entry, so
// whatever its destructor still has to write, such as closing XML tags, is written by then.
template <class Output, class Input>
ActionPtr RoundTrip(const poly::PolyContext& folder, const std::wstring& text) {
    const ActionPtr saved(new undo::BaseAction(text));
    {
        Output archive(folder, L"action");
        const undo::BaseAction* pointer = saved.get();
        archive.GetArchive() << boost::serialization::make_nvp("Undo", pointer);
    }
    Input archive(folder, L"action");
    undo::BaseAction* loaded = nullptr;
    archive.GetArchive() >> boost::serialization::make_nvp("Undo", loaded);
    // The load allocates the object; the intrusive pointer takes over its lifetime.
    return ActionPtr(loaded);
}

class BaseActionTest : public ::testing::Test {
protected:
    void SetUp() override { undo::RegisterArchiveTypes(); }

    // Declared before folder_, whose initialiser needs its path.
    testing_support::TempDir dir_;
    poly::PolyContext folder_{
        poly::CreateDiskContext(common::FromUtf8(dir_.Path().string()) + L"/")};
};

TEST_F(BaseActionTest, ADefaultActionHasNoTextAndNothingToApply) {
    undo::BaseAction action;
    EXPECT_EQ(L"", action.GetAction());
    EXPECT_EQ(0, action.Apply());
}

TEST_F(BaseActionTest, ReadBackAsAPointerItIsANewObjectWithTheText) {
    for (const std::wstring text : {L"Move", L""}) {
        const ActionPtr xml =
            RoundTrip<poly::XmlOutputArchive, poly::XmlInputArchive>(folder_, text);
        ASSERT_TRUE(xml);
        EXPECT_EQ(text, xml->GetAction());
        const ActionPtr binary =
            RoundTrip<poly::BinaryOutputArchive, poly::BinaryInputArchive>(folder_, text);
        ASSERT_TRUE(binary);
        EXPECT_EQ(text, binary->GetAction());
    }
}

TEST_F(BaseActionTest, TheArchiveHoldsTheItemAction) {
    RoundTrip<poly::XmlOutputArchive, poly::XmlInputArchive>(folder_, L"Move");
    const std::string text = testing_support::ReadFileBytes(dir_ / "action");
    // The leading tab and the line end pin the item to one nesting level and a line of its own.
    EXPECT_NE(std::string::npos, text.find("\t<Action>Move</Action>\n")) << text;
}

} // namespace
