// XML archives take the library's grammar from their thread's idle ones and give it back.
#include <string>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/impl/basic_xml_grammar.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "Common/BaseComponents/Archives/XmlGrammars.h"

namespace xml_grammars_test {
namespace {

using poly::detail::TakeXmlGrammar;
using poly::detail::XmlGrammarHandle;

TEST(XmlGrammarsTest, AGrammarGivenBackIsTakenAgainWithTheValuesOfANewOne) {
    const boost::archive::xml_grammar* used = nullptr;
    {
        // Each field is given a value other than the one a new grammar holds, so a grammar handed
        // back without being cleared would be noticed below.
        XmlGrammarHandle grammar = TakeXmlGrammar();
        // The raw pointer outlives the handle and is only compared later, not followed.
        used = grammar.get();
        auto& values = grammar->rv;
        values.object_name = "Left";
        values.contents = "text";
        values.class_name = "Key";
        values.class_id = 7;
        values.object_id = 9;
        values.version = 3;
        values.tracking_level = true;
    }
    // The first handle ended with the block above, so its grammar is idle on this thread and this
    // call has to find that very one.
    const XmlGrammarHandle again = TakeXmlGrammar();
    EXPECT_EQ(again.get(), used);
    const auto& values = again->rv;
    EXPECT_EQ(values.object_name, "");
    EXPECT_EQ(values.contents, "");
    EXPECT_EQ(values.class_name, "");
    EXPECT_EQ(values.class_id, 0);
    EXPECT_EQ(values.object_id, 0u);
    EXPECT_EQ(values.version, 0u);
    EXPECT_FALSE(values.tracking_level);
    // Taken while that one is held: another.
    const XmlGrammarHandle second = TakeXmlGrammar();
    EXPECT_NE(second.get(), again.get());
}

struct Inner {
    std::string Name;
    int Count = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("Name", Name);
        ar& boost::serialization::make_nvp("Count", Count);
    }
};

// Reads a whole other archive between two of its own items.
struct Outer {
    int First = 0;
    std::string Last;
    std::string innerFile;
    Inner inner;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("First", First);
        // The inner file is read only while loading, when First has been read and Last has not.
        // The outer archive still holds its grammar then, so the inner one needs another; sharing
        // would mix the two parses. innerFile and inner are not written to the outer archive
        // themselves.
        if constexpr (Archive::is_loading::value) archive_test::LoadXml(innerFile, "Inner", inner);
        ar& boost::serialization::make_nvp("Last", Last);
    }
};

// The second round matters: its good reads come after an archive that threw, so they would fail if
// the refused archive had left a half-used grammar among the idle ones.
TEST(XmlGrammarsTest, ArchivesReadOneInsideAnotherAndOneAfterARefusedOne) {
    const std::string innerFile = archive_test::SaveXml("Inner", Inner{"inner", 4});
    Outer saved;
    saved.First = 12;
    saved.Last = "outer";
    const std::string outerFile = archive_test::SaveXml("Outer", saved);
    // A newer version of the library's format than this one reads: refused after its header.
    std::string newer = outerFile;
    const std::string version = "serialization::archive\" version=\"";
    ASSERT_NE(newer.find(version), std::string::npos);
    // The search text ends just before the version's first digit, and only that digit is replaced,
    // so a version of 19 would become 999. Whatever digits follow, the number only grows.
    newer.replace(newer.find(version) + version.size(), 1, "99");

    for (int round = 0; round < 2; ++round) {
        Outer loaded;
        loaded.innerFile = innerFile;
        archive_test::LoadXml(outerFile, "Outer", loaded);
        EXPECT_EQ(loaded.First, 12);
        EXPECT_EQ(loaded.Last, "outer");
        EXPECT_EQ(loaded.inner.Name, "inner");
        EXPECT_EQ(loaded.inner.Count, 4);
        Outer refused;
        EXPECT_THROW(archive_test::LoadXml(newer, "Outer", refused),
                     boost::archive::archive_exception);
    }
}

} // namespace
} // namespace xml_grammars_test
