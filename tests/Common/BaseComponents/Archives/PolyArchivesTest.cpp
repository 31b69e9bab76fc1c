/*
 * Saves and loads a small record through the XML and binary file archives, over a context that
 * stands for a disk folder, a package or the root file system. A save must reach its target whole,
 * when the archive is closed or destroyed, or not at all; a load works on the file as large as it
 * was when opened. The fixture owns a temporary folder and a context over it, and the tests look
 * at the disk around each operation: contents, file names and open descriptors. Failures are
 * provoked while saving and while loading, and are told apart by exception type, path and text.
 */
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Support/FileSizeLimit.h"
#include "Support/TempDir.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::FileSizeLimit;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// The record that is saved. It is an aggregate, so the tests fill it by position: count, name,
// values, then failAfter, which does not go into the archive.
struct Sample {
    int count = 0;
    std::wstring name;
    std::vector<int> values;
    // Saving throws after this many items (-1: never), as a serialize routine that fails
    // half-way would.
    int failAfter = -1;

    template <class Archive>
    void serialize(Archive& archive, const unsigned int) {
        // Counts the items of this one call, so another save of the same sample starts from zero
        // again.
        int items = 0;
        const auto item = [&](const char* itemName, auto& value) {
            // The count is compared before it grows: with failAfter 2, Count and Name pass as 0
            // and 1, and Values throws. A failAfter of -1 matches nothing, as the count starts at
            // 0.
            if (items++ == failAfter) throw std::runtime_error("failed half-way");
            archive& boost::serialization::make_nvp(itemName, value);
        };
        item("Count", count);
        item("Name", name);
        item("Values", values);
    }
};

// failAfter is left out because it steers the test and is not part of the saved data.
bool operator==(const Sample& a, const Sample& b) {
    return a.count == b.count && a.name == b.name && a.values == b.values;
}

// Open descriptors of the process: a file left open shows here.
std::size_t OpenDescriptorCount() {
    // Listing the folder takes a descriptor of its own, which is counted too. It is there in each
    // call, so compare two results rather than rely on one.
    std::size_t count = 0;
    for (auto entry = fs::directory_iterator("/proc/self/fd"); entry != fs::directory_iterator();
         ++entry)
        ++count;
    return count;
}

// Names of the files in a folder, to see that no temporary file stays behind.
std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

class PolyArchivesTest : public ::testing::Test {
public: // for the helpers below, which run a case for either form
    PolyArchivesTest()
        : folder_(poly::CreateDiskContext(common::FromUtf8(dir_.Path().string()) + L"/")) {}

    template <class Output>
    void Save(const std::wstring& path, const Sample& sample) {
        // The archive is local, so its destructor finishes the file before Save returns. If the
        // sample's serialize throws, the archive is destroyed during unwinding instead, and the
        // target must then keep its old content.
        Output archive(folder_, path);
        archive.GetArchive() << boost::serialization::make_nvp("Sample", sample);
    }

    template <class Input>
    Sample Load(const std::wstring& path) {
        Input archive(folder_, path);
        Sample sample;
        archive.GetArchive() >> boost::serialization::make_nvp("Sample", sample);
        return sample;
    }

    // Must stay above folder_: members are built in the order they are declared, and the
    // constructor makes folder_ from this path.
    testing_support::TempDir dir_;
    poly::PolyContext folder_;
    // Letters outside ASCII and a negative number, so the round trips cover text encoding and
    // sign.
    const Sample sample_{7, L"Stra\u00dfe \u0416", {1, -2, 3}};
};

TEST_F(PolyArchivesTest, XmlRoundTripAndTheFileIsCompleteOnlyAfterDestruction) {
    {
        poly::XmlOutputArchive archive(folder_, L"sample.xml");
        archive.GetArchive() << boost::serialization::make_nvp("Sample", sample_);
        // Until the archive is destroyed the target does not exist: no reader can see a
        // file without its closing tag.
        EXPECT_FALSE(fs::exists(dir_ / "sample.xml"));
    }
    const std::string text = ReadFileBytes(dir_ / "sample.xml");
    // The closing tag is 22 characters and its line feed one more; the size check keeps
    // text.size() - 23 from wrapping around on a short file.
    ASSERT_GE(text.size(), 24u);
    EXPECT_EQ("</boost_serialization>\n", text.substr(text.size() - 23));
    EXPECT_EQ(sample_, Load<poly::XmlInputArchive>(L"sample.xml"));
    EXPECT_EQ((std::vector<std::string>{"sample.xml"}), FileNames(dir_.Path()));
}

TEST_F(PolyArchivesTest, BinaryRoundTripReplacesAnOldFile) {
    // The old file is longer than the new one, so a save that wrote over it in place without
    // cutting it would leave a tail of x and fail the size check below.
    WriteFileBytes(dir_ / "sample.bin", std::string(5000, 'x'));
    Save<poly::BinaryOutputArchive>(L"sample.bin", sample_);
    EXPECT_EQ(sample_, Load<poly::BinaryInputArchive>(L"sample.bin"));
    EXPECT_LT(fs::file_size(dir_ / "sample.bin"), 5000u);
    EXPECT_EQ((std::vector<std::string>{"sample.bin"}), FileNames(dir_.Path()));
}

TEST_F(PolyArchivesTest, ASaveReplacesTheFileSpelledInAnotherCase) {
    WriteFileBytes(dir_ / "Tank.BIN", "old");
    Save<poly::BinaryOutputArchive>(L"tank.bin", sample_);
    // The file keeps the spelling it had on disk. A save that ignored the match would leave two
    // files here on a file system that tells case apart.
    EXPECT_EQ((std::vector<std::string>{"Tank.BIN"}), FileNames(dir_.Path()));
    EXPECT_EQ(sample_, Load<poly::BinaryInputArchive>(L"Tank.BIN"));
}

TEST_F(PolyArchivesTest, CloseCompletesTheFileAtOnce) {
    poly::XmlOutputArchive archive(folder_, L"closed.xml");
    archive.GetArchive() << boost::serialization::make_nvp("Sample", sample_);
    archive.Close();
    // The archive is still alive here, so it is Close and not the destructor that put the file in
    // place.
    EXPECT_EQ(sample_, Load<poly::XmlInputArchive>(L"closed.xml"));
}

TEST_F(PolyArchivesTest, AFileOfTheOtherKindFailsInTheConstructorAndIsClosed) {
    Save<poly::XmlOutputArchive>(L"a.xml", sample_);
    Save<poly::BinaryOutputArchive>(L"a.bin", sample_);
    // Taken after both saves, so the difference below comes from the failed opens. An object whose
    // constructor throws gets no destructor call of its own, so the file opened on the way must be
    // released by other means.
    const std::size_t before = OpenDescriptorCount();
    EXPECT_THROW(poly::BinaryInputArchive(folder_, L"a.xml"), boost::archive::archive_exception);
    EXPECT_THROW(poly::XmlInputArchive(folder_, L"a.bin"), boost::archive::archive_exception);
    EXPECT_EQ(before, OpenDescriptorCount());
}

// A file on disk is read in order, a window at a time, as large as it was when opened: items
// longer than the window and items across its edges read whole; a file that changes in place
// meanwhile fails with the archive's error rather than reading what it has become.
template <class Output, class Input>
void ReadsInOrderAsLargeAsWhenOpened(PolyArchivesTest& test, const std::wstring& name,
                                     const fs::path& path) {
    Sample large{3, std::wstring(40000, L'\u0416'), std::vector<int>(60000)};
    for (std::size_t i = 0; i < large.values.size(); ++i)
        large.values[i] = static_cast<int>(i * 7919);
    test.Save<Output>(name, large);
    const std::string bytes = ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 3 * 64 * 1024u);
    enum class Change { None, Shrinks, Grows, Emptied };
    struct Case {
        const char* name;
        Change change;
        bool loads;          // the item reads
        const char* refusal; // what then fails, if anything
    };
    // A file that grew still yields its item, since the load stops at the size seen on opening;
    // the added data is reported when the end is asked for. A file that lost data fails while the
    // item is being read.
    const Case cases[] = {
        {"as written", Change::None, true, nullptr},
        {"shrinks after the open", Change::Shrinks, false, "input ends early"},
        {"grows after the open", Change::Grows, true, "data after the last item"},
        {"emptied after the open", Change::Emptied, false, "input ends early"},
    };
    const std::size_t descriptors = OpenDescriptorCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes the file, so the full content is put back before the next one opens
        // it.
        WriteFileBytes(path, bytes);
        {
            // Opened before the change below, so the constructor sees the whole file and the later
            // reads meet the altered one.
            Input in(test.folder_, name);
            if (c.change == Change::Shrinks) fs::resize_file(path, bytes.size() / 2);
            if (c.change == Change::Emptied) fs::resize_file(path, 0);
            if (c.change == Change::Grows) WriteFileBytes(path, bytes + "more");
            Sample read;
            bool loaded = false;
            try {
                in.GetArchive() >> boost::serialization::make_nvp("Sample", read);
                // Set before RequireEnd, which may throw as well: in the growing case loaded is
                // true although the handler runs.
                loaded = true;
                EXPECT_EQ(read, large);
                in.RequireEnd();
                EXPECT_EQ(c.refusal, nullptr);
            } catch (const boost::archive::archive_exception& error) {
                ASSERT_NE(c.refusal, nullptr) << error.what();
                EXPECT_EQ(error.code, boost::archive::archive_exception::input_stream_error);
                EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos)
                    << error.what();
            }
            EXPECT_EQ(loaded, c.loads);
        }
        // Counted after the inner block has destroyed the input, so a file left open by a failed
        // read would show.
        EXPECT_EQ(descriptors, OpenDescriptorCount());
    }
}

TEST_F(PolyArchivesTest, AFileIsReadInOrderAsLargeAsItWasWhenOpened) {
    {
        SCOPED_TRACE("binary");
        ReadsInOrderAsLargeAsWhenOpened<poly::BinaryOutputArchive, poly::BinaryInputArchive>(
            *this, L"large.bin", dir_ / "large.bin");
    }
    {
        SCOPED_TRACE("XML");
        ReadsInOrderAsLargeAsWhenOpened<poly::XmlOutputArchive, poly::XmlInputArchive>(
            *this, L"large.xml", dir_ / "large.xml");
    }
    // An empty file fails as it always did: the binary header ends early; the XML form has no
    // closing tag.
    WriteFileBytes(dir_ / "empty.bin", "");
    WriteFileBytes(dir_ / "empty.xml", "");
    for (const bool xml : {false, true}) {
        try {
            if (xml)
                poly::XmlInputArchive in(folder_, L"empty.xml");
            else
                poly::BinaryInputArchive in(folder_, L"empty.bin");
            // ADD_FAILURE records the failure and goes on, so the other form is still tried; FAIL
            // would return from the test.
            ADD_FAILURE() << "an empty file opened";
        } catch (const boost::archive::archive_exception& error) {
            EXPECT_EQ(error.code, boost::archive::archive_exception::input_stream_error);
        }
    }
}

// The end of a large XML file is read first, by position, wherever the closing tag falls
// against the blocks it is read in; a count or a size the rest of the file cannot hold is
// refused before anything is made for it.
TEST_F(PolyArchivesTest, ALargeXmlFileIsCheckedAgainstItsEndAndItsSize) {
    Sample large{3, L"", std::vector<int>(40000, 123456)};
    Save<poly::XmlOutputArchive>(L"large.xml", large);
    const std::string text = ReadFileBytes(dir_ / "large.xml");
    // The digits alone take 40000 * 6 = 240000 characters, well above the 131072 asked for here.
    ASSERT_GT(text.size(), 2 * 64 * 1024u);
    const std::string tag = "</boost_serialization>";
    const std::string body = text.substr(0, text.rfind(tag));
    const std::string count = "<count>40000</count>";
    // The last case cuts the body at this position; if the text were not found, npos would be used
    // as an offset.
    ASSERT_NE(body.find(count), std::string::npos);
    struct Case {
        const char* name;
        std::string text;
        const char* refusal; // nullptr: reads
    };
    // The filler lengths place the tag: with 300 spaces its 22 characters begin 322 from the end,
    // with 245 line feeds 267 from the end. Changing either length moves the tag against the
    // blocks. The last case replaces just the count, so the file still holds 40000 values while
    // announcing 4000000.
    const Case cases[] = {
        {"space after the tag, past a block", body + tag + std::string(300, ' '), nullptr},
        {"the tag across a block's start", body + tag + std::string(245, '\n'), nullptr},
        {"no tag, space after", body + std::string(600, ' '), "no closing"},
        {"the tag cut short", body + tag.substr(0, tag.size() - 1) + "\n", "no closing"},
        {"a count beyond the rest",
         body.substr(0, body.find(count)) + "<count>4000000</count>" +
             body.substr(body.find(count) + count.size()) + tag + "\n",
         "count larger than the rest of the input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir_ / "case.xml", c.text);
        try {
            EXPECT_EQ(large, Load<poly::XmlInputArchive>(L"case.xml"));
            // Reached when the load did not throw, so a case that names a refusal fails here.
            EXPECT_EQ(c.refusal, nullptr);
        } catch (const boost::archive::archive_exception& error) {
            ASSERT_NE(c.refusal, nullptr) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
        }
    }
}

TEST_F(PolyArchivesTest, AMissingFileIsAFileOpenError) {
    try {
        poly::XmlInputArchive archive(folder_, L"missing.xml");
        FAIL() << "opened a missing file";
    } catch (const common::file_open_error& error) {
        EXPECT_EQ(L"FileOpen error", error.GetKindText());
    }
}

TEST_F(PolyArchivesTest, ASaveThatThrowsHalfWayLeavesTheOldFile) {
    Save<poly::XmlOutputArchive>(L"kept.xml", sample_);
    Save<poly::BinaryOutputArchive>(L"kept.bin", sample_);
    const std::string oldXml = ReadFileBytes(dir_ / "kept.xml");
    const std::string oldBinary = ReadFileBytes(dir_ / "kept.bin");

    // The 2 is failAfter: Count and Name are already saved when Values throws, so the archive is
    // abandoned with part of the record in it.
    Sample failing{1, L"new", {9}, 2};
    EXPECT_THROW(Save<poly::XmlOutputArchive>(L"kept.xml", failing), std::runtime_error);
    EXPECT_THROW(Save<poly::BinaryOutputArchive>(L"kept.bin", failing), std::runtime_error);

    EXPECT_EQ(oldXml, ReadFileBytes(dir_ / "kept.xml"));
    EXPECT_EQ(oldBinary, ReadFileBytes(dir_ / "kept.bin"));
    // Neither failed save may leave its unfinished file in the folder.
    EXPECT_EQ((std::vector<std::string>{"kept.bin", "kept.xml"}), FileNames(dir_.Path()));
}

TEST_F(PolyArchivesTest, ASaveIntoAFolderThatIsAFileFailsAndNamesTheTarget) {
    // A regular file takes the place of the folder, so no file can be created below it.
    WriteFileBytes(dir_ / "Units", "not a folder");
    try {
        Save<poly::XmlOutputArchive>(L"Units/tank.xml", sample_);
        FAIL() << "saved below a regular file";
    } catch (const common::file_open_error& error) {
        // The message is about the file asked for, not about the temporary one.
        EXPECT_NE(std::wstring::npos, error.GetPath().find(L"Units/tank.xml")) << error.GetPath();
    }
    EXPECT_EQ("not a folder", ReadFileBytes(dir_ / "Units"));
    EXPECT_EQ((std::vector<std::string>{"Units"}), FileNames(dir_.Path()));
}

TEST_F(PolyArchivesTest, AFileThatCannotBeWrittenCompletelyIsReportedAndReplacesNothing) {
    Save<poly::BinaryOutputArchive>(L"big.bin", sample_);
    const std::string old = ReadFileBytes(dir_ / "big.bin");

    // A long text goes to the file while the items are saved; small items wait in the
    // buffer and fail only when the file is written out by Close. Either way the error
    // names the file and says why, in both archive forms.
    struct Case {
        const char* name;
        Sample sample;
        bool xml;
    };
    // The 80000 letters are meant to overflow the buffer during the save, the short lists to stay
    // in it until Close. XML gets by with 300 numbers where binary has 600, because tags surround
    // each number. A change of buffer size can move a case from one path to the other.
    const Case cases[] = {
        {"binary, while saving", Sample{1, std::wstring(80000, L'a'), {}}, false},
        {"binary, on closing", Sample{1, L"", std::vector<int>(600, 5)}, false},
        {"XML, while saving", Sample{1, std::wstring(80000, L'a'), {}}, true},
        {"XML, on closing", Sample{1, L"", std::vector<int>(300, 5)}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            // Declared before the archive and so destroyed after it: the archive's own cleanup
            // still runs under the limit. Both are gone before the handler runs and the old file
            // is read again.
            FileSizeLimit limit(1024);
            if (test.xml) {
                poly::XmlOutputArchive archive(folder_, L"big.bin");
                archive.GetArchive() << boost::serialization::make_nvp("Sample", test.sample);
                // Called explicitly so that a failure to write out the buffered items reaches the
                // handler below as an exception.
                archive.Close();
            } else {
                poly::BinaryOutputArchive archive(folder_, L"big.bin");
                archive.GetArchive() << boost::serialization::make_nvp("Sample", test.sample);
                archive.Close();
            }
            ADD_FAILURE() << "a file larger than the limit was saved";
        } catch (const common::read_write_error& error) {
            // The path must be that of the file asked for, even though the write that failed went
            // to a temporary one.
            EXPECT_EQ(common::FromUtf8((dir_ / "big.bin").string()), error.GetPath());
            // EFBIG is the system's error for a write past the file size limit of the process.
            EXPECT_EQ(EFBIG, error.GetCode());
            EXPECT_NE(std::wstring::npos, error.GetText().find(L"File too large")) << error.what();
        }
        EXPECT_EQ(old, ReadFileBytes(dir_ / "big.bin"));
        EXPECT_EQ((std::vector<std::string>{"big.bin"}), FileNames(dir_.Path()));
    }
}

TEST_F(PolyArchivesTest, PathsGoThroughTheRootsMounts) {
    // The root is shared by the whole program, so it is made anew here and again at the end, to
    // keep this mount away from other tests.
    poly::CreateFileSystem();
    poly::GetFileSystem().Mount(L"Data/", folder_);
    {
        poly::XmlOutputArchive archive(poly::GetFileSystem(), L"Data/x.xml");
        archive.GetArchive() << boost::serialization::make_nvp("Sample", sample_);
    }
    EXPECT_TRUE(fs::exists(dir_ / "x.xml"));
    // The mount name is matched with its case, so data/ does not find Data/, unlike file names
    // within a disk folder, where tank.bin finds Tank.BIN.
    EXPECT_THROW(poly::XmlInputArchive(poly::GetFileSystem(), L"data/x.xml"),
                 common::path_not_found_error);
    EXPECT_THROW(poly::XmlOutputArchive(poly::GetFileSystem(), L"Other/x.xml"),
                 common::path_not_found_error);
    poly::CreateFileSystem();
}

TEST_F(PolyArchivesTest, APackageIsReadOnly) {
    const poly::PolyContext package(
        poly::CreatePackContext(common::FromUtf8(HV3_TEST_DATA_DIR "/Zip/zipfile-writer.pack")));
    try {
        // No item is saved here: opening the archive must already fail, and FAIL is reached if it
        // does not.
        poly::XmlOutputArchive archive(package, L"Docs/a.txt");
        FAIL() << "wrote into a package";
    } catch (const common::unsupported_error& error) {
        EXPECT_EQ(L"Unsupported", error.GetKindText());
        EXPECT_NE(std::wstring::npos, error.GetPath().find(L"a.txt")) << error.what();
        // The error must name the entry asked for and not a temporary name derived from it.
        EXPECT_EQ(std::wstring::npos, error.GetPath().find(L".tmp")) << error.what();
    }
    EXPECT_THROW(poly::BinaryOutputArchive(package, L"Docs/new.bin"), common::unsupported_error);
    // Reading from a package is supported, so a missing entry is reported as not found rather than
    // as unsupported.
    EXPECT_THROW(poly::XmlInputArchive(package, L"Docs/missing.xml"), common::file_not_found_error);
}

TEST_F(PolyArchivesTest, AFileTheRootRedirectsIsWrittenWhereItPoints) {
    fs::create_directories(dir_ / "over");
    poly::CreateFileSystem();
    poly::GetFileSystem().Mount(L"Data/", folder_);
    // The registered path shares just its file name with Data/x.xml, yet the save must land in
    // over/x.xml and leave nothing at the mounted place.
    poly::GetFileSystem().RegisterFiles({common::FromUtf8((dir_ / "over" / "x.xml").string())});
    {
        poly::XmlOutputArchive archive(poly::GetFileSystem(), L"Data/x.xml");
        archive.GetArchive() << boost::serialization::make_nvp("Sample", sample_);
    }
    EXPECT_FALSE(fs::exists(dir_ / "x.xml"));
    // Read through folder_ and not through the root, so the redirection plays no part in finding
    // the file.
    EXPECT_EQ(sample_, [&] {
        poly::XmlInputArchive archive(folder_, L"over/x.xml");
        Sample sample;
        archive.GetArchive() >> boost::serialization::make_nvp("Sample", sample);
        return sample;
    }());
    // Drops the redirection together with the mount, as later tests may use the same root.
    poly::CreateFileSystem();
}

} // namespace
