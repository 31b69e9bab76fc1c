#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"

class SoundManager;

// One file a scheme may play.
struct SoundSchemeVariant {
    // Units of the listener's world within which a range factor of 1 is heard.
    static constexpr float AudibleUnits = 200.0f;

    std::wstring fileName;    // relative to "Sounds/"
    float minInterval = 0.0f; // milliseconds between two plays of the variant
    std::uint32_t lastPlayed = 0;
    bool nonPositional = false;
    float rangeFactor = 1.0f;

    // Always for a non-positional variant; otherwise once its interval has passed and while
    // the position lies within rangeFactor x 200 units of the listener.
    bool IsAudible(const SoundManager& manager, const math::vec3& position) const;
};

// A named set of variant files that game objects, units, missions and scripts play by name.
struct SoundScheme {
    std::wstring name;
    std::vector<SoundSchemeVariant> variants;
    float minInterval = 0.0f; // milliseconds between two plays of the scheme
    float gain = 1.0f;        // a request's base priority
    std::uint32_t lastPlayed = 0;
    std::int32_t currentVariant = 0;
    bool softStop = false; // handed to the sample when a looping sound of the scheme stops
    bool noBonus = false;  // when clear, a request's base priority gets one more
    float volume = 1.0f;   // gain factor of the scheme's samples
    float range = SoundSchemeVariant::AudibleUnits; // numerator of a positional priority

    // Draws a variant other than the current one, up to one try per variant, and makes it
    // the current one; returns the scheme's gain once the drawn variant is audible from the
    // position, -1 when none is (or the scheme's interval has not passed).
    float PickVariant(SoundManager& manager, const math::vec3& position);
};

// The schemes described by the sections of an ini file, in file order; a section whose
// values cannot be read is left out and logged. Keys (every one optional):
//   Gain, Volume, Range, MinInterval (ms): numbers; SoftStop, NoBonus: 0 or 1;
//   Sound1, Sound2 ...: "file[, range factor[, min interval ms[, non-positional 0 or 1]]]",
//   numbered from 1 without a gap.
std::vector<SoundScheme> ReadSoundSchemes(const std::wstring& iniFileName);
