#pragma once

#include <string>
#include <vector>

namespace common {

// A locale number, as the locale texts store it.
using LocaleId = int;

// A text that carries its own translations: the text used where no translation applies, and
// one text per locale. Mission titles and descriptions are stored this way.
class LocaleText {
public:
    struct LocalePair {
        LocaleId Locale = 0;
        std::wstring Text;

        bool operator==(const LocalePair& other) const {
            return Locale == other.Locale && Text == other.Text;
        }

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    LocaleText();
    explicit LocaleText(std::wstring nonLocaleText, std::vector<LocalePair> locales = {});

    // The translation for the locale, or the non-locale text when it has none or an empty one.
    const std::wstring& GetText(LocaleId locale) const;

    const std::wstring& GetNonLocaleText() const { return nonLocaleText_; }
    const std::vector<LocalePair>& GetLocales() const { return locales_; }

    bool operator==(const LocaleText& other) const {
        return nonLocaleText_ == other.nonLocaleText_ && locales_ == other.locales_;
    }

    // "NonLocaleText", "LocaleCount", then "LocaleCount" items "LocalePair". A count that is
    // negative or larger than what is left of the input is refused before anything is
    // allocated for it.
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

private:
    std::wstring nonLocaleText_;
    std::vector<LocalePair> locales_;
};

} // namespace common
