// The replay records against hand-made fixtures of tests/data/replay/, in both archive forms.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/ArchiveTestSupport.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/Network/CameraStateContainer.h"
#include "Common/Network/NetPacket.h"
#include "Common/Network/ReplayerGlobalInfo.h"

namespace {

using network::CameraStateContainer;
using network::NetPacket;
using network::ReplayerGlobalInfo;

enum class ReplayForm { Binary, Xml };

// The fixtures of tests/data/replay/, beside those of the archives.
std::string ReplayFixture(ReplayForm form, const std::string& name) {
    // The path steps up out of the folder the archive helpers read from. Binary fixtures are kept
    // as hex text and come back as bytes, XML ones as they are.
    const std::string path = "../replay/" + name;
    return form == ReplayForm::Binary ? archive_test::ReadHexFixture(path + ".hex")
                                      : archive_test::ReadFixture(path + ".xml");
}

// The name is the record's root name in the archive, so saving and loading must use the same one.
template <class T>
std::string SaveReplay(ReplayForm form, const char* name, const T& value) {
    return form == ReplayForm::Binary ? archive_test::SaveBinary(name, value)
                                      : archive_test::SaveXml(name, value);
}

template <class T>
void LoadReplay(ReplayForm form, const std::string& bytes, const char* name, T& value) {
    if (form == ReplayForm::Binary) {
        archive_test::LoadBinary(bytes, name, value);
    } else {
        archive_test::LoadXml(bytes, name, value);
    }
}

// Multiplayer and Players keep their defaults, so this header covers the form that is stored
// without a player list.
ReplayerGlobalInfo SinglePlayerHeader() {
    ReplayerGlobalInfo info;
    info.MissionName = L"Bay";
    info.Campaign = true;
    info.VersionString = L"1.02";
    return info;
}

// The two players differ in each of their fields, so a reader that returned the first one twice
// would be noticed.
ReplayerGlobalInfo TwoPlayerHeader() {
    ReplayerGlobalInfo info;
    info.MissionName = L"Duel";
    info.Multiplayer = true;
    info.VersionString = L"1.02";
    info.Players = {{1, L"Ann", 2, 1, true, true}, {2, L"Bo", 5, 2, false, false}};
    return info;
}

// The fractions 0.5 and 2.25 are exact in binary floating point, so the positions can be compared
// for equality after a trip through text.
CameraStateContainer TwoCameraPositions() {
    CameraStateContainer cameras;
    cameras.CameraData = {
        {{1, 2, 3}, {0, 0, 1}, {0, 1, 0}, {1, 2, 4}, 0.5f, false},
        {{-4, 10, 8}, {1, 0, 0}, {0, 1, 0}, {-3, 10, 8}, 2.25f, true},
    };
    return cameras;
}

// Ten bytes, among them 0x00, 0x7f, 0x80 and 0xff, the values where signed and unsigned bytes or
// text handling would part ways.
const std::vector<std::uint8_t> kPacketBytes = {0x00, 0x01, 0x02, 0x7f, 0x80,
                                                0xff, 0x10, 0x20, 0x30, 0x40};

// Size is overwritten after construction, so the packet says 3 while it holds ten bytes.
NetPacket ThreeSaysThePacket() {
    NetPacket packet(kPacketBytes);
    packet.Size = 3;
    return packet;
}

class ReplayRecords : public testing::TestWithParam<ReplayForm> {
protected:
    std::string Fixture(const std::string& name) const { return ReplayFixture(GetParam(), name); }
};

TEST_P(ReplayRecords, HeadersWriteTheFixturesAndReadThemBackIdentically) {
    for (const auto& [name, header] : {std::pair{"header-single", SinglePlayerHeader()},
                                       std::pair{"header-players", TwoPlayerHeader()}}) {
        SCOPED_TRACE(name);
        const std::string fixture = Fixture(name);
        EXPECT_EQ(SaveReplay(GetParam(), "GlobalInfo", header), fixture);

        ReplayerGlobalInfo read;
        // The expected version has to be set before loading: the reader compares the stored one
        // with it and throws if they differ.
        read.VersionString = L"1.02";
        // A player put in beforehand shows whether loading replaces the list or leaves it alone.
        read.Players = {{9, L"kept", 0, 0, false, false}};
        LoadReplay(GetParam(), fixture, "GlobalInfo", read);
        EXPECT_EQ(read.MissionName, header.MissionName);
        EXPECT_EQ(read.Multiplayer, header.Multiplayer);
        EXPECT_EQ(read.Campaign, header.Campaign);
        if (header.Multiplayer) {
            // Equality also means that the player "kept" is gone: a stored list replaces the one
            // before it.
            EXPECT_EQ(read.Players, header.Players);
        } else {
            // A header without "Players" leaves the list as it was.
            ASSERT_EQ(read.Players.size(), 1u);
            EXPECT_EQ(read.Players[0].Name, L"kept");
            // Drops the player put in above, so that the header saved next holds what the original
            // held.
            read.Players.clear();
        }
        EXPECT_EQ(SaveReplay(GetParam(), "GlobalInfo", read), fixture);
    }
}

TEST_P(ReplayRecords, CameraPositionsWriteTheFixtureAndReadItBackIdentically) {
    const std::string fixture = Fixture("camera-positions");
    EXPECT_EQ(SaveReplay(GetParam(), "CameraStates", TwoCameraPositions()), fixture);
    CameraStateContainer read;
    LoadReplay(GetParam(), fixture, "CameraStates", read);
    EXPECT_EQ(read.CameraData, TwoCameraPositions().CameraData);
    EXPECT_EQ(SaveReplay(GetParam(), "CameraStates", read), fixture);
}

TEST_P(ReplayRecords, APacketCountsItsBytesWhateverItsSizeSays) {
    const std::string fixture = Fixture("packet");
    EXPECT_EQ(SaveReplay(GetParam(), "Packet", ThreeSaysThePacket()), fixture);
    NetPacket read;
    LoadReplay(GetParam(), fixture, "Packet", read);
    // The stored 3 comes back as it is, while the byte count follows the data: all ten bytes are
    // written and read.
    EXPECT_EQ(read.Size, 3);
    EXPECT_EQ(read.GetByteCount(), 10);
    EXPECT_EQ(read.GetData(), kPacketBytes);
    EXPECT_EQ(SaveReplay(GetParam(), "Packet", read), fixture);
}

// The stored version must be the one the reader expects, an empty one included; what was read
// before it stays.
TEST_P(ReplayRecords, AVersionMismatchFailsKeepingTheFieldsReadBeforeIt) {
    // The two versions must be equal: an empty expected version does not accept "1.02", and an
    // empty stored one does not pass for "1.02" either.
    const struct {
        const wchar_t* expected;
        std::wstring stored;
        bool reads;
    } cases[] = {
        {L"1.03", L"1.02", false},
        {L"", L"1.02", false},
        {L"", L"", true},
        {L"1.02", L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(common::ToUtf8(L"expected '" + std::wstring(c.expected) + L"', stored '" +
                                    c.stored + L"'"));
        ReplayerGlobalInfo stored = TwoPlayerHeader();
        stored.VersionString = c.stored;
        // The bytes are made here by saving the header with the version of the case, so no fixture
        // is needed for each pair.
        const std::string bytes = SaveReplay(GetParam(), "GlobalInfo", stored);

        ReplayerGlobalInfo read;
        read.VersionString = c.expected;
        if (c.reads) {
            EXPECT_NO_THROW(LoadReplay(GetParam(), bytes, "GlobalInfo", read));
        } else {
            try {
                LoadReplay(GetParam(), bytes, "GlobalInfo", read);
                // Reached when the load did not throw. ADD_FAILURE does not end the test, so the
                // field checks below still run.
                ADD_FAILURE() << "read a replay of another version";
            } catch (const common::failure& error) {
                EXPECT_NE(std::string(error.what()).find("LoadReplay: incorrect version"),
                          std::string::npos)
                    << error.what();
            }
        }
        EXPECT_EQ(read.MissionName, L"Duel");
        EXPECT_EQ(read.Players, stored.Players);
        EXPECT_EQ(read.VersionString, c.expected) << "reading never changes the expected version";
    }
}

// A damaged record of each kind, read as the fixture's record.
struct DamagedRecord {
    // The name without its extension, which ReplayFixture adds for the form asked for.
    const char* fixture;
    // Also the name of the end tag that bounds the cuts of the XML text.
    const char* root;
    // A plain function pointer, which lambdas without captures convert to. Each call loads into a
    // fresh record and lets the exception through to the caller.
    void (*read)(ReplayForm form, const std::string& bytes);
    // The count of its collection and the item version after it, in the binary fixture; the
    // count as the XML fixture has it.
    std::string binaryCount;
    // Replaced as a whole, tags included, so it must match the fixture's text exactly.
    const char* xmlCount;
    // A binary count one above the items there.
    std::string oneMore;
};

// The counts are 2 players, 2 camera positions and 10 packet bytes, written lowest byte first. The
// strings are built with an explicit length because they contain zero bytes: without it
// "\x02\0..." would end after its first character.
const DamagedRecord kDamagedRecords[] = {
    {"header-players", "GlobalInfo",
     [](ReplayForm form, const std::string& bytes) {
         ReplayerGlobalInfo info;
         // Without the matching version even the undamaged header would fail to load.
         info.VersionString = L"1.02";
         LoadReplay(form, bytes, "GlobalInfo", info);
     },
     std::string("\x02\0\0\0\0\0\0\0", 8), "<count>2</count>", std::string("\x03\0\0\0", 4)},
    {"camera-positions", "CameraStates",
     [](ReplayForm form, const std::string& bytes) {
         CameraStateContainer cameras;
         LoadReplay(form, bytes, "CameraStates", cameras);
     },
     std::string("\x02\0\0\0\0\0\0\0", 8), "<count>2</count>", std::string("\x03\0\0\0", 4)},
    {"packet", "Packet",
     [](ReplayForm form, const std::string& bytes) {
         NetPacket packet;
         LoadReplay(form, bytes, "Packet", packet);
     },
     std::string("\x0a\0\0\0\0\0\0\0", 8), "<count>10</count>", std::string("\x0b\0\0\0", 4)},
};

// Each fixture cut short anywhere, and with counts beyond the input, fails with the archive's
// error before it allocates for what is not there (the sanitizer build watches the rest).
TEST(ReplayRecordsDamage, CutsAndCountsBeyondTheInputFailWithTheArchiveError) {
    for (const DamagedRecord& record : kDamagedRecords) {
        SCOPED_TRACE(record.fixture);
        std::vector<std::pair<std::string, std::string>> binary;
        const std::string fixture = ReplayFixture(ReplayForm::Binary, record.fixture);
        // The undamaged fixture has to load first, or the exceptions expected below would prove
        // nothing about the damage.
        EXPECT_NO_THROW(record.read(ReplayForm::Binary, fixture));
        // The first match is taken to be the count, which is why the pattern includes the zero
        // bytes of the item version: a lone count would match more easily elsewhere.
        const std::size_t countAt = fixture.find(record.binaryCount);
        ASSERT_NE(countAt, std::string::npos);
        // Each count replaces four bytes and leaves the item version alone. One more than stored
        // fails at the end of the items; the other two are the largest signed and the largest
        // unsigned 32-bit values.
        const std::pair<const char*, std::string> counts[] = {
            {"one more", record.oneMore},
            {"2^31 - 1", std::string("\xff\xff\xff\x7f", 4)},
            {"2^32 - 1", std::string("\xff\xff\xff\xff", 4)}};
        for (const auto& [what, count] : counts)
            binary.emplace_back(std::string("count ") + what,
                                std::string(fixture).replace(countAt, 4, count));
        // Starts with the empty input and stops one byte short of the whole fixture, which would
        // load.
        for (std::size_t n = 0; n < fixture.size(); ++n)
            binary.emplace_back("cut at " + std::to_string(n), fixture.substr(0, n));
        for (const auto& [what, bytes] : binary)
            EXPECT_THROW(record.read(ReplayForm::Binary, bytes), boost::archive::archive_exception)
                << what;

        const std::string xml = ReplayFixture(ReplayForm::Xml, record.fixture);
        const std::size_t xmlCountAt = xml.find(record.xmlCount);
        ASSERT_NE(xmlCountAt, std::string::npos);
        EXPECT_THROW(record.read(ReplayForm::Xml,
                                 std::string(xml).replace(xmlCountAt, std::strlen(record.xmlCount),
                                                          "<count>2000000000</count>")),
                     boost::archive::archive_exception);
        // Cut anywhere before the record's end tag.
        const std::size_t end = xml.find(std::string("</") + record.root + ">");
        // Tries the empty text and then every seventh length, so the cuts fall in tags as well as
        // in values.
        for (std::size_t n = 0; n < end; n += 7)
            EXPECT_THROW(record.read(ReplayForm::Xml, xml.substr(0, n)),
                         boost::archive::archive_exception)
                << "cut at " << n;
    }
}

// Runs the TEST_P cases once per form. The damage test is not among them, since it goes through
// both forms itself.
INSTANTIATE_TEST_SUITE_P(Forms, ReplayRecords, testing::Values(ReplayForm::Binary, ReplayForm::Xml),
                         [](const testing::TestParamInfo<ReplayForm>& info) {
                             return info.param == ReplayForm::Binary ? "Binary" : "Xml";
                         });

} // namespace
