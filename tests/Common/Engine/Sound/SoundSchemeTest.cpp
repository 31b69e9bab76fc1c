/*
 * Checks how a sound scheme chooses which of its variants to play and how schemes are read from an
 * ini file. The fixture tests call PickVariant with a listener-relative setup and read two
 * results: the returned number, where -1 means nothing may play, and currentVariant, which the
 * scheme keeps between calls. Time comes from a settable clock, so intervals are tested with exact
 * milliseconds. The file tests write a schemes.ini into a temporary working directory, read it
 * with ReadSoundSchemes, and then load the same file through a SoundManager to check merging by
 * name.
 */
#include "Common/Engine/Sound/SoundScheme.h"

#include <set>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "SoundManagerFixture.h"
#include "Support/WorkingDirectory.h"

namespace {

using namespace sound_testing;

TEST_F(SoundManagerTest, PickVariantNeverDrawsTheCurrentVariantTwiceInARow) {
    SoundScheme scheme =
        Scheme(L"shot", {Variant(L"1.wav"), Variant(L"2.wav"), Variant(L"3.wav")}, 0.5f);
    std::set<std::int32_t> drawn;
    // The starting variant counts as the previous one, so even the first draw has to differ from
    // it.
    std::int32_t previous = scheme.currentVariant;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(scheme.PickVariant(manager_, {}), 0.5f);
        ASSERT_NE(scheme.currentVariant, previous) << "draw " << i;
        ASSERT_GE(scheme.currentVariant, 0);
        ASSERT_LT(scheme.currentVariant, 3);
        drawn.insert(scheme.currentVariant);
        previous = scheme.currentVariant;
    }
    // With three variants, each draw has two candidates. Seeing all three in 300 draws rules out a
    // choice that merely swaps between two of them.
    EXPECT_EQ(drawn.size(), 3u);

    // A lone variant has no alternative, so the rule against repeats must give way: index 0 is
    // picked each time and the pick still succeeds.
    SoundScheme single = Scheme(L"one", {Variant(L"1.wav")});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(single.PickVariant(manager_, {}), 1.0f);
        EXPECT_EQ(single.currentVariant, 0);
    }
}

TEST_F(SoundManagerTest, PickVariantGivesUpWithoutAnAudibleVariant) {
    // Two variants heard within 200 and 400 units; the listener stands at the origin.
    SoundScheme scheme =
        Scheme(L"s", {Variant(L"a.wav", false, 1.0f), Variant(L"b.wav", false, 2.0f)});
    // A distance of 300 lies beyond the first variant's 200 and within the second's 400. The
    // second is therefore picked ten times in a row, because the rule against repeats must not
    // reject the only audible candidate.
    const math::vec3 between{0, 300, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(scheme.PickVariant(manager_, between), 1.0f);
        EXPECT_EQ(scheme.currentVariant, 1); // only the far-reaching one is heard there
    }
    // The reach is exclusive: at exactly 400 units even the second variant is out of range.
    EXPECT_EQ(scheme.PickVariant(manager_, {0, 400, 0}), -1.0f);
    EXPECT_EQ(Scheme(L"empty", {}).PickVariant(manager_, {}), -1.0f);
}

TEST_F(SoundManagerTest, IntervalsHoldBackSchemesAndVariants) {
    At(1000);
    SoundScheme scheme = Scheme(L"s", {Variant(L"a.wav", false)});
    scheme.minInterval = 300;
    // At time 1000 a last play at 800 is 200 ms old, less than the 300 required, so the whole
    // scheme is held back although its variant is audible.
    scheme.lastPlayed = 800;
    EXPECT_EQ(scheme.PickVariant(manager_, {}), -1.0f);
    scheme.lastPlayed = 700; // 300 ms ago: the interval no longer exceeds the time since
    EXPECT_EQ(scheme.PickVariant(manager_, {}), 1.0f);

    SoundSchemeVariant variant = Variant(L"a.wav", false);
    variant.minInterval = 50;
    // Variants have an interval of their own: 10 ms have passed and 50 are needed.
    variant.lastPlayed = 990;
    EXPECT_FALSE(variant.IsAudible(manager_, {}));
    variant.nonPositional = true; // heard whatever its interval and place
    EXPECT_TRUE(variant.IsAudible(manager_, {0, 1000, 0}));
    variant.nonPositional = false;
    // Both limits are met as closely as possible: 50 ms have passed, equal to the interval, and
    // 199 units is just inside the reach of 200.
    variant.lastPlayed = 950;
    EXPECT_TRUE(variant.IsAudible(manager_, {0, 199, 0}));
    // The clock wraps at 32 bits: a last play just before the wrap is recent.
    variant.lastPlayed = 0xFFFFFFF0u;
    // In 32-bit arithmetic 1000 - 0xFFFFFFF0 is 1016, so 1016 ms have passed. That satisfies an
    // interval of 50 but not the 2000 set next; a signed or wider subtraction would go negative
    // and fail here.
    EXPECT_TRUE(variant.IsAudible(manager_, {}));
    variant.minInterval = 2000;
    EXPECT_FALSE(variant.IsAudible(manager_, {}));
}

TEST(SoundSchemeFile, SectionsBecomeSchemesInFileOrder) {
    testing_support::TempDir dir;
    testing_support::WriteFileBytes(dir / "Media/Sounds/schemes.ini",
                                    "[Tank1]\r\n"
                                    "Gain=2.5\r\n"
                                    "volume = 0.5\r\n"
                                    "Range=300\r\n"
                                    "MinInterval=250\r\n"
                                    "SoftStop=1\r\n"
                                    "NoBonus=1\r\n"
                                    "Sound1=tank/idle1.wav\r\n"
                                    "Sound2=tank/idle2.ogg, 2, 100, 1\r\n"
                                    "Sound4=never/read.wav\r\n"
                                    "[Tank2]\r\n"
                                    "Sound1=tank/move.wav,0.5\r\n"
                                    "[Broken]\r\n"
                                    "Gain=loud\r\n"
                                    "Sound1=ok.wav\r\n"
                                    "[BrokenVariant]\r\n"
                                    "Sound1=a.wav,1,2,3,4\r\n"
                                    "[Empty]\r\n");
    // The scheme path is relative, so the working directory has to be the temporary one before
    // anything is read.
    testing_support::ScopedWorkingDirectory here(dir.Path());
    LogCapture log;

    const std::vector<SoundScheme> schemes = ReadSoundSchemes(L"Media/Sounds/schemes.ini");

    // Five sections give three schemes: one unreadable value drops its whole section, including
    // the valid Sound1 in "Broken", while the sections after it are still read.
    ASSERT_EQ(schemes.size(), 3u);
    const SoundScheme& tank1 = schemes[0];
    EXPECT_EQ(tank1.name, L"Tank1");
    EXPECT_EQ(tank1.gain, 2.5f);
    EXPECT_EQ(tank1.volume, 0.5f);
    EXPECT_EQ(tank1.range, 300.0f);
    EXPECT_EQ(tank1.minInterval, 250.0f);
    EXPECT_TRUE(tank1.softStop);
    EXPECT_TRUE(tank1.noBonus);
    // Sound numbers are followed from 1 up to the first gap. Sound3 is absent, so Sound4 is not
    // reached.
    ASSERT_EQ(tank1.variants.size(), 2u);
    EXPECT_EQ(tank1.variants[0].fileName, L"tank/idle1.wav");
    // Fields left out after the file name take these defaults.
    EXPECT_EQ(tank1.variants[0].rangeFactor, 1.0f);
    EXPECT_EQ(tank1.variants[0].minInterval, 0.0f);
    EXPECT_FALSE(tank1.variants[0].nonPositional);
    EXPECT_EQ(tank1.variants[1].fileName, L"tank/idle2.ogg");
    // The fields after the name are range factor, interval and the non-positional flag, in that
    // order: "2, 100, 1". A fifth field makes the entry unreadable, as in "BrokenVariant".
    EXPECT_EQ(tank1.variants[1].rangeFactor, 2.0f);
    EXPECT_EQ(tank1.variants[1].minInterval, 100.0f);
    EXPECT_TRUE(tank1.variants[1].nonPositional);

    const SoundScheme& tank2 = schemes[1];
    EXPECT_EQ(tank2.name, L"Tank2");
    EXPECT_EQ(tank2.gain, 1.0f);
    EXPECT_EQ(tank2.range, SoundSchemeVariant::AudibleUnits);
    EXPECT_FALSE(tank2.noBonus);
    ASSERT_EQ(tank2.variants.size(), 1u);
    EXPECT_EQ(tank2.variants[0].rangeFactor, 0.5f);

    // A section without sounds is kept as a scheme with no variants; it is not an error and logs
    // nothing.
    EXPECT_EQ(schemes[2].name, L"Empty");
    EXPECT_TRUE(schemes[2].variants.empty());
    EXPECT_EQ(
        log.Lines(),
        (std::vector<std::string>{
            "Sound scheme \"Broken\" in Media/Sounds/schemes.ini: unreadable Gain",
            "Sound scheme \"BrokenVariant\" in Media/Sounds/schemes.ini: unreadable Sound1"}));

    // The manager adds them; a scheme read again keeps its place.
    ManualClock clock;
    platform::SetClock(&clock);
    {
        // The inner scope destroys the manager, then the device, while the clock is still
        // installed.
        SoundDevice device;
        SoundManager manager(device);
        // "Tank2" takes index 0 and "Other" index 1. Loading refills "Tank2" in place, so its
        // variant count goes from 0 to 1, and "Tank1" is appended at index 2.
        manager.AddScheme(Scheme(L"Tank2", {}));
        manager.AddScheme(Scheme(L"Other", {}));
        manager.LoadSchemes(L"Media/Sounds/schemes.ini");
        EXPECT_EQ(manager.FindSchemeIndex(L"Tank2"), 0u);
        EXPECT_EQ(manager.FindSchemeIndex(L"Tank1"), 2u);
        EXPECT_EQ(manager.FindScheme(L"Tank2")->variants.size(), 1u);
    }
    // The clock is a local object, so its pointer must be withdrawn before the test returns.
    platform::SetClock(nullptr);
}

TEST(SoundSchemeFile, AMissingFileGivesNoScheme) {
    testing_support::TempDir dir;
    testing_support::ScopedWorkingDirectory here(dir.Path());
    EXPECT_TRUE(ReadSoundSchemes(L"Media/Sounds/schemes.ini").empty());
}

} // namespace
