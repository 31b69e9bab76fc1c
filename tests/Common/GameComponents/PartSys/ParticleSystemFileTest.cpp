// The particle-system file: golden bytes of its records in both archive forms, files written
// and read through "Particles/", the degree conversion, the light, and damaged files.
#include <cmath>
#include <filesystem>
#include <string>

#include <boost/archive/archive_exception.hpp>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "PartSysTestSupport.h"

namespace partsys_test {
namespace {

using partsys::Emitter;
using partsys::ParticleSystem;
using partsys::ParticleSystemPtr;

// The name is the stem of two fixtures, .hex for the binary form and .xml for the text form. The
// function builds a fresh system on each call, so no test sees another's changes.
struct Golden {
    const char* name;
    ParticleSystemPtr (*make)();
};

ParticleSystemPtr EmptySystem() {
    return new ParticleSystem();
}

const Golden kGoldens[] = {{"empty-system", EmptySystem}, {"smoke-system", SmokeSystem}};

// The first comparison catches a change in the writer. The second loads the golden bytes, not the
// ones just saved, and writes them again, so a value the reader drops or alters shows up as a
// difference.
TEST(ParticleSystemRecord, BinaryFormMatchesTheGoldenBytesAndReadsBackIdentically) {
    for (const Golden& golden : kGoldens) {
        SCOPED_TRACE(golden.name);
        const std::string expected = ReadHexFixture(std::string(golden.name) + ".hex");
        EXPECT_EQ(expected, SaveRecord<poly::BinaryOArchive>(*golden.make()));
        const ParticleSystemPtr loaded = LoadRecord<poly::BinaryIArchive>(expected);
        EXPECT_EQ(expected, SaveRecord<poly::BinaryOArchive>(*loaded));
    }
}

// The text is compared whole, white space included. A field added to the record changes these
// fixtures as well as the binary ones.
TEST(ParticleSystemRecord, XmlFormMatchesTheGoldenTextAndReadsBackIdentically) {
    for (const Golden& golden : kGoldens) {
        SCOPED_TRACE(golden.name);
        const std::string expected = ReadFixture(std::string(golden.name) + ".xml");
        EXPECT_EQ(expected, SaveRecord<poly::XmlOArchive>(*golden.make()));
        const ParticleSystemPtr loaded = LoadRecord<poly::XmlIArchive>(expected);
        EXPECT_EQ(expected, SaveRecord<poly::XmlOArchive>(*loaded));
    }
}

TEST(ParticleSystemRecord, ReadingGivesTheValuesWithAnglesInRadiansAndTheDerivedState) {
    const ParticleSystemPtr system =
        LoadRecord<poly::BinaryIArchive>(ReadHexFixture("smoke-system.hex"));
    EXPECT_TRUE(system->IsPrototype());
    EXPECT_FLOAT_EQ(0.5f, system->GetTimeScale());
    EXPECT_EQ(nullptr, system->GetLight());
    // Asserted, because the lines after it use emitter 0.
    ASSERT_EQ(1, system->GetEmitterCount());
    const Emitter& emitter = *system->GetEmitter(0);
    EXPECT_EQ(system.get(), emitter.GetOwner());
    EXPECT_EQ(L"Smoke", emitter.Name);
    EXPECT_EQ(L"smoke.dds", emitter.TextureName);
    EXPECT_EQ(64, emitter.MaxParticles);
    EXPECT_FALSE(emitter.Loop);
    // The file holds these angles as 90 and 30 degrees. The conversion rounds in float, hence the
    // tolerance.
    EXPECT_NEAR(math::PI / 2, emitter.EmitSpread, 1e-6);
    EXPECT_NEAR(math::PI / 6, emitter.EmitDeviation, 1e-6);
    // The schedule is rebuilt from the curve read: EmitFunc (0, 1) (0.5, 0) (1, 1) over 2 s.
    const std::vector<partsys::EmitSegment> schedule = {
        {0.0f, 10.0f, -10.0f, partsys::EmitSegment::LinearRate},
        {1.0f, 0.0f, 10.0f, partsys::EmitSegment::LinearRate},
        {2.0f, 0.0f, 0.0f, partsys::EmitSegment::NoEmission},
    };
    // Each segment holds a start time, a rate, the rate's slope and a kind. A curve value of 1
    // stands for 10 particles a second, so the rate falls from 10 to 0 in the first second (slope
    // -10) and climbs back in the next. Without looping, the last segment at 2 s emits nothing.
    EXPECT_EQ(schedule, emitter.GetSchedule());
}

TEST(ParticleSystemRecord, AnglesSurviveTheDegreesOnFileWithinFloatRounding) {
    // Values past a full turn, such as 7 and 1000, must come back as they are and not wrapped. The
    // deviation takes the opposite sign, so both fields are tried with negative angles.
    for (const float radians : {0.0f, 0.001f, 0.1f, 1.0f, 3.1415927f, -2.5f, 7.0f, 1000.0f}) {
        SCOPED_TRACE(radians);
        ParticleSystem system;
        partsys::EmitterPtr emitter(new Emitter(L"e"));
        emitter->EmitSpread = radians;
        emitter->EmitDeviation = -radians;
        system.AddEmitter(emitter);
        for (const bool xml : {false, true}) {
            const ParticleSystemPtr loaded =
                xml ? LoadRecord<poly::XmlIArchive>(SaveRecord<poly::XmlOArchive>(system))
                    : LoadRecord<poly::BinaryIArchive>(SaveRecord<poly::BinaryOArchive>(system));
            // Relative for large angles and absolute below 1: 1000 may be off by 4e-4, while 0.001
            // may be off by 4e-7.
            const float tolerance = 4e-7f * std::max(1.0f, std::fabs(radians));
            EXPECT_NEAR(radians, loaded->GetEmitter(0)->EmitSpread, tolerance) << xml;
            EXPECT_NEAR(-radians, loaded->GetEmitter(0)->EmitDeviation, tolerance) << xml;
        }
    }
}

// An animated light: its record comes back, and a live copy places it by the transform.
TEST(ParticleSystemRecord, ADynamicLightIsKeptWithItsPosition) {
    ParticleSystem system;
    render::DynamicPointLightPtr light(new render::DynamicPointLight());
    light->Life = 2.0f;
    light->MaxRange = 7.0f;
    light->RangeFunc = math::LinearFunc<float>(0.0f, 1.0f);
    system.SetLight(light, math::vec3(1.0f, 2.0f, 3.0f));
    const std::string bytes = SaveRecord<poly::BinaryOArchive>(system);
    const ParticleSystemPtr loaded = LoadRecord<poly::BinaryIArchive>(bytes);
    ASSERT_NE(nullptr, loaded->GetLight());
    EXPECT_FLOAT_EQ(2.0f, loaded->GetLight()->Life);
    EXPECT_FLOAT_EQ(7.0f, loaded->GetLight()->MaxRange);
    EXPECT_EQ(math::vec3(1.0f, 2.0f, 3.0f), loaded->GetPointLightPosition());
    // The system keeps the position and the light has one of its own; after reading, both must
    // agree.
    EXPECT_EQ(math::vec3(1.0f, 2.0f, 3.0f), loaded->GetLight()->Position);
    EXPECT_EQ(bytes, SaveRecord<poly::BinaryOArchive>(*loaded));
}

class ParticleSystemFile : public ParticleFolderTest {};

// What console.ResavePartSys does: read the file into a new system and write it back.
TEST_F(ParticleSystemFile, ResavingWritesTheSameBytesAgain) {
    const std::string golden = ReadHexFixture("smoke-system.hex");
    WriteParticleFile("fx/smoke.psy", golden);
    // The second round reads what the first one wrote, so rounding in the degree conversion that
    // crept in with each save would show here.
    for (int round = 0; round < 2; ++round) {
        const ParticleSystemPtr system(new ParticleSystem(L"fx/smoke.psy"));
        partsys::SaveParticleSystemFile(*system, L"fx/smoke.psy");
        EXPECT_EQ(golden, ReadParticleFile("fx/smoke.psy")) << round;
    }
    // The binary form whatever the extension says.
    partsys::SaveParticleSystemFile(*SmokeSystem(), L"smoke.xml");
    EXPECT_EQ(golden, ReadParticleFile("smoke.xml"));
}

TEST_F(ParticleSystemFile, AMissingFileIsAFileError) {
    EXPECT_THROW(ParticleSystem(L"missing.psy"), common::io_error);
}

// A light of a class the archives do not know: saving it fails part way.
class UnregisteredLight : public render::DynamicPointLight {};

// The bad system is a good one up to its light, so the failure comes from the archive while it is
// saving. The old bytes can only survive if the target is left alone until the record has been
// written in full.
TEST_F(ParticleSystemFile, AFailedSaveLeavesTheFileThatWasThere) {
    const std::string golden = ReadHexFixture("smoke-system.hex");
    WriteParticleFile("smoke.psy", golden);
    const ParticleSystemPtr bad = SmokeSystem();
    bad->SetLight(new UnregisteredLight(), math::vec3());
    EXPECT_THROW(partsys::SaveParticleSystemFile(*bad, L"smoke.psy"),
                 boost::archive::archive_exception);
    EXPECT_EQ(golden, ReadParticleFile("smoke.psy"));
}

// Named damaged files, each with the error that names its fault.
TEST_F(ParticleSystemFile, DamagedFilesAreRefusedWithTheirError) {
    // Archive stands for faults met by the archive while decoding, FileError for records that
    // decode but break a rule of the particle system. The value says which of the two catch
    // clauses below must be reached.
    enum Error { Archive, FileError };
    struct Case {
        const char* file;
        Error error;
        const wchar_t* text; // part of the text of a file error
    };
    const Case cases[] = {
        {"plain-point-light", FileError, L"its light is a plain point light"},
        {"max-particles-huge", FileError, L"asks for 2147483647 particles"},
        {"emitter-null", FileError, L"an emitter is missing"},
        {"unknown-light-key", Archive, nullptr},
        {"emitters-count-huge", Archive, nullptr},
        {"emitters-count-lies", Archive, nullptr},
        {"emitter-name-length-huge", Archive, nullptr},
        {"nodes-count-huge", Archive, nullptr},
        {"wrong-signature", Archive, nullptr},
        {"smoke-system.truncated-in-color", Archive, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The damaged files are kept as hex text and decoded to raw bytes before being put into
        // the particle folder.
        const std::string path =
            std::string(HV3_TEST_DATA_DIR) + "/malformed/particle-system/" + c.file + ".hex";
        WriteParticleFile("damaged.psy", testing_support::DecodeHexText(
                                             testing_support::ReadFileBytes(path), path));
        // Written as try and catch because both the kind of the error and its text are checked. An
        // exception of another type is not caught here and fails the test.
        try {
            ParticleSystem system(L"damaged.psy");
            ADD_FAILURE() << "read without error";
        } catch (const partsys::ParticleSystemFileError& error) {
            EXPECT_EQ(FileError, c.error);
            const std::wstring text = error.GetText();
            // A file error must name the file in quotes besides giving the reason.
            EXPECT_NE(std::wstring::npos, text.find(L"\"damaged.psy\"")) << common::ToUtf8(text);
            if (c.text != nullptr) {
                EXPECT_NE(std::wstring::npos, text.find(c.text)) << common::ToUtf8(text);
            }
        } catch (const boost::archive::archive_exception& error) {
            EXPECT_EQ(Archive, c.error) << error.what();
        }
    }
}

// Every proper prefix of a good file is refused by the archive.
TEST_F(ParticleSystemFile, EveryTruncationIsRefused) {
    const std::string golden = ReadHexFixture("smoke-system.hex");
    // Starts with an empty file and stops one byte short of the whole, since the full length is
    // valid. That last cut shows that the reader needs even the final byte.
    for (std::size_t size = 0; size < golden.size(); ++size) {
        WriteParticleFile("cut.psy", golden.substr(0, size));
        EXPECT_THROW(ParticleSystem(L"cut.psy"), boost::archive::archive_exception) << size;
    }
}

} // namespace
} // namespace partsys_test
