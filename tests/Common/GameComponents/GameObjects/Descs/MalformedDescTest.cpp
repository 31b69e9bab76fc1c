// The damaged desc files kept under tests/data/malformed: each is refused by the desc reader
// with the archive's error, and nothing of it stays behind (the sanitizer build watches).
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/GameComponents/Descs/DescFile.h"
#include "DescTestSupport.h"

#include <boost/archive/archive_exception.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(MalformedDescTest, EveryXmlDescIsRefusedWithTheArchiveError) {
    desc_testing::RegisterDescTypes();
    const fs::path folder = fs::path(HV3_TEST_DATA_DIR) / "malformed" / "xml-desc";
    const poly::PolyContext context(
        poly::CreateDiskContext(common::FromUtf8(folder.string()) + L"/"));
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        EXPECT_THROW(descs::LoadDescXml(common::FromUtf8(name), context),
                     boost::archive::archive_exception);
        ++files;
    }
    EXPECT_NE(0, files) << "no input in " << folder;
}

} // namespace
