/*
 * Chooses the variant a scheme plays and reads schemes from an ini file. PickVariant draws
 * variants until one passes IsAudible, which relies on the manager's time and listener position.
 * ReadSoundSchemes turns each section into a scheme through ReadScheme, SectionValues and
 * ReadVariant. An unreadable value travels up as a BadValue, so its section is logged and skipped
 * while the others still load.
 */
#include "Common/Engine/Sound/SoundScheme.h"

#include <cwchar>
#include <cwctype>
#include <map>
#include <optional>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/IniFile.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/Engine/Sound/SoundManager.h"

namespace {

// Whether the interval has not passed since the last play; the clock wraps at 32 bits.
bool IsTooSoon(float minInterval, std::uint32_t lastPlayed, std::uint32_t now) {
    // Unsigned subtraction stays right across the wrap: a last play at 0xFFFFFF00 and a current
    // time of 0x100 give 0x200, or 512 ms.
    return minInterval > static_cast<float>(now - lastPlayed);
}

} // namespace

bool SoundSchemeVariant::IsAudible(const SoundManager& manager, const math::vec3& position) const {
    // Decided first, so neither the variant's interval nor the distance applies.
    if (nonPositional) return true;
    if (IsTooSoon(minInterval, lastPlayed, manager.GetCurrentTime())) return false;
    const float range = rangeFactor * AudibleUnits;
    // Squared lengths spare a square root. The comparison is strict: a position exactly at the
    // range is not audible.
    return (position - manager.GetListenerPosition()).LengthSquared() < range * range;
}

float SoundScheme::PickVariant(SoundManager& manager, const math::vec3& position) {
    if (variants.empty() || IsTooSoon(minInterval, lastPlayed, manager.GetCurrentTime()))
        return -1.0f;
    const auto count = static_cast<std::int32_t>(variants.size());
    // The draws are random rather than a walk through the list, so a variant can be tried more
    // than once.
    for (std::int32_t attempt = 0; attempt < count; ++attempt) {
        std::int32_t index = 0;
        if (count > 1) {
            // One of the count - 1 others: the draw skips over the current index.
            index = manager.GetRandom().Next(count - 1);
            // With four variants and the current one at 1, draws of 0, 1 and 2 become 0, 2 and 3.
            if (index >= currentVariant) ++index;
        }
        // Stored before the test, so even an inaudible variant becomes the one the next draw
        // avoids.
        currentVariant = index;
        // The scheme's gain becomes the base priority in PlaySound, which reads a value below 0 as
        // a refusal.
        if (variants[static_cast<std::size_t>(index)].IsAudible(manager, position)) return gain;
    }
    return -1.0f;
}

namespace {

std::wstring Trim(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return std::wstring();
    // The first search found a character to keep, so the search from the end finds one too.
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

std::optional<float> ParseNumber(const std::wstring& text) {
    const std::wstring trimmed = Trim(text);
    if (trimmed.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    const float value = std::wcstof(trimmed.c_str(), &end);
    // The whole text must be a number: "1.5" passes, "1.5s" does not.
    if (end != trimmed.c_str() + trimmed.size()) return std::nullopt;
    return value;
}

std::optional<bool> ParseFlag(const std::wstring& text) {
    const std::wstring trimmed = Trim(text);
    if (trimmed == L"0") return false;
    if (trimmed == L"1") return true;
    return std::nullopt;
}

// A key or field that is present but unreadable.
struct BadValue {
    // Ends up in the log; for a variant it is the numbered key, such as Sound2.
    std::wstring key;
};

// A section's values by key, letter case ignored; the first of a repeated key counts, as the
// profile functions read it.
class SectionValues {
public:
    SectionValues(const std::wstring& iniFileName, const std::wstring& section) {
        std::vector<std::wstring> lines;
        common::IniFile(iniFileName, section).GetSectionLines(lines);
        for (const std::wstring& line : lines) {
            // Splits at the first equals sign, so a value may contain others; lines without one
            // are ignored.
            const std::size_t equal = line.find(L'=');
            if (equal == std::wstring::npos) continue;
            // emplace leaves an existing key alone, which is what lets the first of a repeated key
            // win.
            values_.emplace(Lower(Trim(line.substr(0, equal))), Trim(line.substr(equal + 1)));
        }
    }

    // Empty when the key is missing.
    std::wstring Get(const std::wstring& key) const {
        const auto found = values_.find(Lower(key));
        return found != values_.end() ? found->second : std::wstring();
    }

    void ReadNumber(const wchar_t* key, float& value) const {
        const std::wstring text = Get(key);
        // A missing key and an empty value look the same here, and both leave the caller's default
        // in place.
        if (text.empty()) return;
        const std::optional<float> number = ParseNumber(text);
        if (!number) throw BadValue{key};
        value = *number;
    }

    void ReadFlag(const wchar_t* key, bool& value) const {
        const std::wstring text = Get(key);
        if (text.empty()) return;
        const std::optional<bool> flag = ParseFlag(text);
        if (!flag) throw BadValue{key};
        value = *flag;
    }

private:
    static std::wstring Lower(std::wstring text) {
        for (wchar_t& c : text)
            c = static_cast<wchar_t>(std::towlower(c));
        return text;
    }

    std::map<std::wstring, std::wstring> values_;
};

SoundSchemeVariant ReadVariant(const std::wstring& key, const std::wstring& text) {
    std::vector<std::wstring> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(L',', start);
        // For the last field comma is npos, and the oversized length makes substr take the rest of
        // the text.
        fields.push_back(Trim(text.substr(start, comma - start)));
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    // Only the file name is required, and later fields may be left off but not left blank: "a.wav"
    // keeps the defaults, while "a.wav,,200" is refused.
    if (fields.size() > 4 || fields[0].empty()) throw BadValue{key};
    SoundSchemeVariant variant;
    variant.fileName = fields[0];
    std::optional<float> number;
    std::optional<bool> flag;
    if (fields.size() > 1 && !(number = ParseNumber(fields[1]))) throw BadValue{key};
    if (number) variant.rangeFactor = *number;
    // Without this reset, a text of only two fields would pass its range factor on as the
    // interval.
    number.reset();
    if (fields.size() > 2 && !(number = ParseNumber(fields[2]))) throw BadValue{key};
    if (number) variant.minInterval = *number;
    if (fields.size() > 3 && !(flag = ParseFlag(fields[3]))) throw BadValue{key};
    if (flag) variant.nonPositional = *flag;
    return variant;
}

SoundScheme ReadScheme(const std::wstring& iniFileName, const std::wstring& name) {
    const SectionValues section(iniFileName, name);
    SoundScheme scheme;
    scheme.name = name;
    section.ReadNumber(L"Gain", scheme.gain);
    section.ReadNumber(L"Volume", scheme.volume);
    section.ReadNumber(L"Range", scheme.range);
    section.ReadNumber(L"MinInterval", scheme.minInterval);
    section.ReadFlag(L"SoftStop", scheme.softStop);
    section.ReadFlag(L"NoBonus", scheme.noBonus);
    for (int number = 1;; ++number) {
        const std::wstring key = L"Sound" + std::to_wstring(number);
        const std::wstring text = section.Get(key);
        // Numbering must run from 1 without gaps: with Sound1, Sound2 and Sound4, reading ends
        // after Sound2. A section without Sound1 gives a scheme with no variants, which
        // PickVariant refuses.
        if (text.empty()) break;
        scheme.variants.push_back(ReadVariant(key, text));
    }
    return scheme;
}

} // namespace

std::vector<SoundScheme> ReadSoundSchemes(const std::wstring& iniFileName) {
    std::vector<std::wstring> names;
    common::IniFile(iniFileName).GetSectionNames(names);
    std::vector<SoundScheme> schemes;
    for (const std::wstring& name : names) {
        try {
            schemes.push_back(ReadScheme(iniFileName, name));
        } catch (const BadValue& bad) {
            debug::Log(boost::wformat(L"Sound scheme \"%s\" in %s: unreadable %s") % name %
                       iniFileName % bad.key);
        }
    }
    return schemes;
}
