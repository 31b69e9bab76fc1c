/*
 * Saves and loads descs directly through the free functions of descs, in XML and in binary form,
 * without a manager in most cases. The tests follow a ProbeDesc to disk and back, then turn to the
 * failures: the wrong form, a save that stops half way, a null root and damaged text. ProbeDesc
 * has two static members that the tests share, failAfterItems, which makes a save throw, and live,
 * which counts the existing objects. A test that sets failAfterItems has to put it back to -1
 * before it goes on.
 */
#include "DescTestSupport.h"

#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/Exception.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/nvp.hpp>

#include <stdexcept>

namespace descs_test {
namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

class DescFileTest : public DescFolderTest {};

TEST_F(DescFileTest, ADescReadsBackEqualInBothForms) {
    boost::intrusive_ptr<ProbeDesc> probe(new ProbeDesc());
    probe->health = 250;
    probe->speed = 1.25f;
    // The name has a character outside ASCII, so the round trip also covers the text encoding of
    // both forms.
    probe->name = L"Pz \u00c4";
    probe->particles = {L"fire.psy", L"smoke.psy"};
    descs::SaveDescXml(probe, L"probe.dsc", DescsFolder());
    descs::SaveDescBinary(probe, L"probe.bin.dsc", DescsFolder());

    for (const descs::DescPtr& loaded : {descs::LoadDescXml(L"probe.dsc", DescsFolder()),
                                         descs::LoadDescBinary(L"probe.bin.dsc", DescsFolder())}) {
        const auto& read = dynamic_cast<const ProbeDesc&>(*loaded);
        EXPECT_NE(probe.get(), &read);
        // The loop variable is a reference to the list element, so that element is the one owner.
        // A higher count would mean that the loader kept a reference, and the desc would leak.
        EXPECT_EQ(1, read.GetRefCount());
        EXPECT_EQ(250, read.health);
        EXPECT_EQ(1.25f, read.speed);
        EXPECT_EQ(L"Pz \u00c4", read.name);
        EXPECT_EQ(probe->particles, read.particles);
    }
    // The root item is "Desc", naming the class by its export key.
    const std::string text = ReadFileBytes(DescPath("probe.dsc"));
    EXPECT_NE(std::string::npos, text.find("<Desc class_id=\"0\" class_name=\"ProbeDesc\""))
        << text;
}

TEST_F(DescFileTest, AFileOfTheOtherFormIsRefused) {
    WriteProbe(L"x.dsc", 1, true);
    WriteProbe(L"b.dsc", 1, false);
    // A form mismatch is an archive error, while a file that is not there is a file_open_error, so
    // callers can tell the two apart.
    EXPECT_THROW(descs::LoadDescBinary(L"x.dsc", DescsFolder()), boost::archive::archive_exception);
    EXPECT_THROW(descs::LoadDescXml(L"b.dsc", DescsFolder()), boost::archive::archive_exception);
    EXPECT_THROW(descs::LoadDescXml(L"missing.dsc", DescsFolder()), common::file_open_error);
}

TEST_F(DescFileTest, ASaveThatFailsHalfWayLeavesTheOldFileByteForByte) {
    WriteProbe(L"x.dsc", 1, true);
    WriteProbe(L"b.dsc", 1, false);
    const std::string oldXml = ReadFileBytes(DescPath("x.dsc"));
    const std::string oldBinary = ReadFileBytes(DescPath("b.dsc"));

    boost::intrusive_ptr<ProbeDesc> changed(new ProbeDesc());
    changed->health = 2;
    // Makes a save throw part way through, when some of the desc has already been written. The
    // changed health of 2 ensures that a replaced file would differ from the old one.
    ProbeDesc::failAfterItems = 2;
    EXPECT_THROW(descs::SaveDescXml(changed, L"x.dsc", DescsFolder()), std::runtime_error);
    EXPECT_THROW(descs::SaveDescBinary(changed, L"b.dsc", DescsFolder()), std::runtime_error);
    // The member is static, so leaving it at 2 would make saves in later tests fail as well.
    ProbeDesc::failAfterItems = -1;

    EXPECT_EQ(oldXml, ReadFileBytes(DescPath("x.dsc")));
    EXPECT_EQ(oldBinary, ReadFileBytes(DescPath("b.dsc")));
    // Two entries are the two old files. A third would be a partly written file that a failed save
    // left in the folder.
    EXPECT_EQ(2u, std::distance(std::filesystem::directory_iterator(dir_ / "Descs"),
                                std::filesystem::directory_iterator()));
}

TEST_F(DescFileTest, ASaveBelowAFileThatIsNoFolderFailsAndLeavesIt) {
    // "Units" exists as a plain file, so it can neither be opened as a folder nor be created as
    // one for tank.dsc.
    WriteFileBytes(DescPath("Units"), "old bytes");
    boost::intrusive_ptr<ProbeDesc> probe(new ProbeDesc());
    EXPECT_THROW(descs::SaveDescXml(probe, L"Units/tank.dsc", DescsFolder()), common::io_error);
    EXPECT_THROW(descs::SaveDescBinary(probe, L"Units/tank.dsc", DescsFolder()), common::io_error);
    EXPECT_EQ("old bytes", ReadFileBytes(DescPath("Units")));
}

// A file whose root item is a null pointer, as saving an empty desc reference wrote it.
template <class Output>
void WriteNullDesc(const poly::PolyContext& folder, const std::wstring& name) {
    Output archive(folder, name);
    const descs::BasicDesc* none = nullptr;
    // The item is written through a BasicDesc pointer under the name "Desc", the same root name
    // that a normal save uses, so the loader gets as far as the pointer and finds it null.
    archive.GetArchive() << boost::serialization::make_nvp("Desc", none);
}

TEST_F(DescFileTest, AFileHoldingANullDescIsALoadErrorNamingTheFile) {
    WriteNullDesc<poly::XmlOutputArchive>(DescsFolder(), L"null.dsc");
    WriteNullDesc<poly::BinaryOutputArchive>(DescsFolder(), L"null.bin.dsc");
    // Takes any load call and the name its error must contain. It catches common::failure alone,
    // so an exception of another type leaves the lambda and fails the test.
    const auto expectFailure = [](auto load, const std::wstring& name) {
        try {
            load();
            ADD_FAILURE() << "a null desc was accepted";
        } catch (const common::failure& error) {
            EXPECT_NE(std::wstring::npos, error.GetText().find(name)) << error.what();
        }
    };
    expectFailure([&] { descs::LoadDescXml(L"null.dsc", DescsFolder()); }, L"null.dsc");
    expectFailure([&] { descs::LoadDescBinary(L"null.bin.dsc", DescsFolder()); }, L"null.bin.dsc");

    // Nor does the manager cache an empty desc for its first user to trip over.
    DescManager manager;
    manager.Init(true);
    expectFailure([&] { manager.GetDesc(L"null.dsc"); }, L"null.dsc");
    EXPECT_FALSE(manager.IsCached(L"null.dsc"));
}

TEST_F(DescFileTest, ADescThatFailsPartWayIsFreed) {
    boost::intrusive_ptr<ProbeDesc> probe(new ProbeDesc());
    probe->health = 250;
    descs::SaveDescXml(probe, L"broken.dsc", DescsFolder());
    std::string text = ReadFileBytes(DescPath("broken.dsc"));
    // Health was set to 250 to have a text that can be found in the XML. Swapping in three letters
    // leaves the markup intact, so loading starts normally and breaks when it reads the number.
    const std::size_t at = text.find("250");
    ASSERT_NE(std::string::npos, at);
    text.replace(at, 3, "abc");
    WriteFileBytes(DescPath("broken.dsc"), text);

    // The probe above is still alive and counted here, so the counts are compared with each other
    // and not with zero.
    const int before = ProbeDesc::live;
    EXPECT_ANY_THROW(descs::LoadDescXml(L"broken.dsc", DescsFolder()));
    EXPECT_EQ(before, ProbeDesc::live);
}

TEST_F(DescFileTest, AnEmptyDescReferenceIsNotSaved) {
    EXPECT_THROW(descs::SaveDescXml(nullptr, L"none.dsc", DescsFolder()), common::failure);
    EXPECT_THROW(descs::SaveDescBinary(nullptr, L"none.dsc", DescsFolder()), common::failure);
    // A refused save must not leave an empty file behind either.
    EXPECT_FALSE(std::filesystem::exists(DescPath("none.dsc")));
}

TEST_F(DescFileTest, TheBareDescriptorIsAStructureNamedAfterTheObjectType) {
    ProbeDesc probe;
    const auto descriptor = probe.CreateDescriptor();
    EXPECT_EQ(common::FieldDescriptor::Structure, descriptor->GetKind());
    EXPECT_EQ(L"ProbeDesc", descriptor->GetName());
    // The cast matters because the BasicDesc part need not start at the same address as the whole
    // ProbeDesc.
    EXPECT_EQ(static_cast<descs::BasicDesc*>(&probe), descriptor->GetData());
    // ProbeDesc has data members, but the bare descriptor does not list them.
    EXPECT_TRUE(dynamic_cast<descs::BasicDescDescriptor&>(*descriptor).GetFields().empty());
}

} // namespace
} // namespace descs_test
