// The fog record in both archive forms against bytes made by hand from its layout, the
// packed colour it rebuilds, and damaged records.
#include "Common/Engine/FogParameters.h"

#include <sstream>
#include <string>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/nvp.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Support/HexText.h"

namespace {

// Formula 2, Mode 3, range based, on, colour (1, 0.5, 0, 1), from 10 to 100, density 0.25.
const char kFogBodyHex[] = R"(
00 00                                          # FogParameters: tracking level 0, version 0
02 00 00 00                                    # Formula
03 00 00 00                                    # Mode
01                                             # RangeBased
01                                             # Enable
00 00                                          # Color: color4, tracking level 0, version 0
00 00 80 3f  00 00 00 3f  00 00 00 00  00 00 80 3f   # R G B A
00 00 20 41                                    # Start 10
00 00 c8 42                                    # End 100
00 00 80 3e                                    # Density 0.25
)";

// Compared as a whole string, so the tabs, the attribute order and the final line feed count as
// much as the values do.
const char kFogXml[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
<!DOCTYPE boost_serialization>
<boost_serialization signature="serialization::archive" version="4">
<FogParameters class_id="0" tracking_level="0" version="0">
	<Formula>2</Formula>
	<Mode>3</Mode>
	<RangeBased>1</RangeBased>
	<Enable>1</Enable>
	<Color class_id="1" tracking_level="0" version="0">
		<R>1</R>
		<G>0.5</G>
		<B>0</B>
		<A>1</A>
	</Color>
	<Start>10</Start>
	<End>100</End>
	<Density>0.25</Density>
</FogParameters>
</boost_serialization>
)";

// The result is 77 bytes long: a 35-byte header (4 for the length 22, 22 for the signature, 9 for
// the rest) and the 42-byte fog record.
std::string FogBinary() {
    // Signature, library version 4, the sizes of int, long, float and double, the int 1.
    return testing_support::DecodeHexText(
               R"(16 00 00 00 "serialization::archive" 04  04 04 04 08  01 00 00 00)", "header") +
           testing_support::DecodeHexText(kFogBodyHex, "fog");
}

// Every value set here differs from its default, so a field that loading skipped would show.
// PackedColor is left alone because the record does not hold it. The fractions 0.5 and 0.25 are
// exact in binary, which lets the tests compare floats for equality.
render::FogParameters FixtureFog() {
    render::FogParameters fog;
    fog.Formula = 2;
    fog.Mode = 3;
    fog.RangeBased = true;
    fog.Enable = true;
    fog.Color = math::color4(1.0f, 0.5f, 0.0f, 1.0f);
    fog.Start = 10.0f;
    fog.End = 100.0f;
    fog.Density = 0.25f;
    return fog;
}

// The archive type chosen by the caller decides the form. The name passed with the value becomes
// the outer XML tag; the binary record does not contain it.
template <class OArchive>
std::string SaveFog(const render::FogParameters& fog) {
    std::ostringstream out;
    {
        // The inner scope destroys the archive before the stream is read, so that whatever it
        // writes on closing, such as the end tag of an XML document, is in the result.
        OArchive archive(out);
        archive << boost::serialization::make_nvp("FogParameters", fog);
    }
    return out.str();
}

template <class IArchive>
render::FogParameters LoadFog(const std::string& bytes) {
    render::FogParameters fog;
    // A marker that differs from the expected 0xFFFF7F00: if loading left PackedColor untouched,
    // the marker would survive and the check in ExpectFixtureFog would fail.
    fog.PackedColor = 0x12345678;
    IArchive archive(bytes.data(), bytes.size());
    archive >> boost::serialization::make_nvp("FogParameters", fog);
    return fog;
}

void ExpectFixtureFog(const render::FogParameters& fog) {
    EXPECT_EQ(fog.Formula, 2);
    EXPECT_EQ(fog.Mode, 3);
    EXPECT_TRUE(fog.RangeBased);
    EXPECT_TRUE(fog.Enable);
    EXPECT_EQ(fog.Color, math::color4(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(fog.Start, 10.0f);
    EXPECT_EQ(fog.End, 100.0f);
    EXPECT_EQ(fog.Density, 0.25f);
    // Alpha 255, red 255, green 127 (0.5 x 255 truncated), blue 0.
    EXPECT_EQ(fog.PackedColor, 0xFFFF7F00u);
}

TEST(FogParameters, DefaultsAreOffWithFormulaAndModeOne) {
    const render::FogParameters fog;
    EXPECT_EQ(fog.Start, 0.0f);
    EXPECT_EQ(fog.End, 0.0f);
    EXPECT_EQ(fog.Density, 0.05f);
    EXPECT_EQ(fog.Color, math::color4(0, 0, 0, 0));
    EXPECT_EQ(fog.PackedColor, 0u);
    EXPECT_FALSE(fog.RangeBased);
    EXPECT_FALSE(fog.Enable);
    EXPECT_EQ(fog.Formula, 1);
    EXPECT_EQ(fog.Mode, 1);
}

TEST(FogParameters, BinaryRecordMatchesTheLayoutAndRebuildsThePackedColour) {
    const std::string fixture = FogBinary();
    // The writer is held against the hand-made bytes before the reader is tried, because a writer
    // and a reader with the same mistake would still agree with each other.
    EXPECT_EQ(fixture, SaveFog<poly::BinaryOArchive>(FixtureFog()));
    const render::FogParameters read = LoadFog<poly::BinaryIArchive>(fixture);
    ExpectFixtureFog(read);
    EXPECT_EQ(fixture, SaveFog<poly::BinaryOArchive>(read));
}

TEST(FogParameters, XmlRecordMatchesTheLayoutAndRebuildsThePackedColour) {
    EXPECT_EQ(kFogXml, SaveFog<poly::XmlOArchive>(FixtureFog()));
    const render::FogParameters read = LoadFog<poly::XmlIArchive>(kFogXml);
    ExpectFixtureFog(read);
    EXPECT_EQ(kFogXml, SaveFog<poly::XmlOArchive>(read));
}

TEST(FogParameters, DamagedRecordsAreRefused) {
    const std::string fixture = FogBinary();
    // Cuts the record at every length from 0 to 76 bytes. The longest piece lacks just the last
    // byte of Density, and even that must not load.
    for (std::size_t n = 0; n < fixture.size(); ++n) {
        EXPECT_THROW(LoadFog<poly::BinaryIArchive>(fixture.substr(0, n)),
                     boost::archive::archive_exception)
            << n << " bytes";
    }
    std::string renamed = kFogXml;
    // Both texts are 14 characters long and the value 3 stays valid, so the tag name is the sole
    // difference.
    renamed.replace(renamed.find("<Mode>3</Mode>"), 14, "<Kind>3</Kind>");
    EXPECT_THROW(LoadFog<poly::XmlIArchive>(renamed), boost::archive::archive_exception);
    std::string notANumber = kFogXml;
    // Here the tag is right, but the text inside it is not a number.
    notANumber.replace(notANumber.find("<End>100</End>"), 14, "<End>far</End>");
    EXPECT_THROW(LoadFog<poly::XmlIArchive>(notANumber), boost::archive::archive_exception);
}

} // namespace
