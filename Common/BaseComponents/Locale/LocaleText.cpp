/*
 * Looks up a translation by a linear search and archives the text with its translations. One
 * serialize body serves both directions: the count goes ahead of the pairs, so that loading can
 * size the list before the shared loop fills it.
 */
#include "Common/BaseComponents/Locale/LocaleText.h"

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/CountedItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include <utility>

namespace common {

using boost::serialization::make_nvp;

LocaleText::LocaleText() = default;

LocaleText::LocaleText(std::wstring nonLocaleText, std::vector<LocalePair> locales)
    : nonLocaleText_(std::move(nonLocaleText)), locales_(std::move(locales)) {}

const std::wstring& LocaleText::GetText(LocaleId locale) const {
    // A pair with an empty text does not end the search, so a later pair for the same locale can
    // still supply the text.
    for (const LocalePair& pair : locales_)
        if (pair.Locale == locale && !pair.Text.empty()) return pair.Text;
    return nonLocaleText_;
}

template <class Archive>
void LocaleText::LocalePair::serialize(Archive& ar, unsigned int) {
    ar& make_nvp("Locale", Locale);
    ar& make_nvp("Text", Text);
}

template <class Archive>
void LocaleText::serialize(Archive& ar, unsigned int) {
    ar& make_nvp("NonLocaleText", nonLocaleText_);
    // Saving writes this value; loading overwrites it with the stored count.
    int count = static_cast<int>(locales_.size());
    ar& make_nvp("LocaleCount", count);
    if constexpr (Archive::is_loading::value) {
        // Every pair takes at least a byte of the input: a larger count is a lie, and resizing
        // to it first would allocate whatever the file asks for.
        poly::CheckItemCount(ar, count, 1, "negative LocaleCount");
        // Cleared first so that each pair starts from its defaults, with nothing left from earlier
        // contents.
        locales_.clear();
        locales_.resize(static_cast<std::size_t>(count));
    }
    for (LocalePair& pair : locales_)
        ar& make_nvp("LocalePair", pair);
}

} // namespace common

HV3_INSTANTIATE_SERIALIZE(common::LocaleText::LocalePair)
HV3_INSTANTIATE_SERIALIZE(common::LocaleText)
