/*
 * Resolves message ids to text and sound schemes for the current locale and hands the result to
 * the installed output. The output operations return at once without an output, then walk the
 * entries for the id, so an unknown id shows nothing. Text and scheme come from GetText and
 * GetSoundScheme, which read the same current locale.
 */
#include "Common/GameComponents/Scripts/MessageTable.h"

#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Singleton.h"

bool MessageData::operator==(const MessageData& other) const {
    return ID == other.ID && NonLocale == other.NonLocale && Locales == other.Locales &&
           SoundSchemes == other.SoundSchemes && MissionName == other.MissionName &&
           Share == other.Share;
}

template <class Archive>
void MessageData::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // XML archives read elements back in the order they were written. Share comes before
    // MissionName, unlike in the struct, and moving either would stop stored files from loading.
    ar& make_nvp("ID", ID);
    ar& make_nvp("NonLocale", NonLocale);
    ar& make_nvp("Locales", Locales);
    ar& make_nvp("SoundSchemes", SoundSchemes);
    ar& make_nvp("Share", Share);
    ar& make_nvp("MissionName", MissionName);
}

HV3_INSTANTIATE_SERIALIZE(MessageData)

MessageTable& MessageTable::Instance() {
    return common::Singleton<MessageTable>::Instance();
}

MessageTable::MessageTable() = default;

MessageTable::~MessageTable() = default;

// The result points into the entry vector, so changing the list through GetEntries can leave it
// dangling.
const MessageData* MessageTable::Find(std::int32_t id) const {
    for (const MessageData& entry : entries_)
        if (entry.ID == id) return &entry;
    return nullptr;
}

const std::wstring& MessageTable::GetText(const MessageData& entry) const {
    const auto text = entry.Locales.find(currentLocale_);
    // The fallback needs the locale to be absent: an empty text stored for it is returned as it
    // is.
    return text != entry.Locales.end() ? text->second : entry.NonLocale;
}

std::wstring MessageTable::GetSoundScheme(const MessageData& entry,
                                          const std::wstring& countryName) const {
    const auto scheme = entry.SoundSchemes.find(currentLocale_);
    if (scheme == entry.SoundSchemes.end() || scheme->second.empty()) return std::wstring();
    if (countryName.empty()) return scheme->second;
    // Country "Red" and scheme "Alarm" give "Red.Alarm".
    return countryName + L"." + scheme->second;
}

void MessageTable::OutMessage(std::int32_t id, const std::wstring& countryName,
                              std::int32_t parameter) {
    if (output_ == nullptr) return;
    const MessageData* entry = Find(id);
    if (entry == nullptr) return;
    output_->Message(GetSoundScheme(*entry, countryName), L"Message", GetText(*entry), parameter);
}

void MessageTable::OutScreenMessage(std::int32_t id, const std::wstring& countryName, float seconds,
                                    std::uint32_t color) {
    if (output_ == nullptr) return;
    const MessageData* entry = Find(id);
    if (entry == nullptr) return;
    output_->ScreenMessage(GetSoundScheme(*entry, countryName), GetText(*entry), seconds, color);
}

void MessageTable::OutTwoScreenMessages(std::int32_t firstId, std::int32_t secondId,
                                        const std::wstring& countryName, float seconds,
                                        std::uint32_t color) {
    if (output_ == nullptr) return;
    std::wstring scheme, first, second;
    // The entries may come in either order: with "fire" as the first id's text and "Hold" as the
    // second's, meeting "Hold" earlier still gives "fire Hold". An empty text counts as not found.
    // Equal ids let one entry fill both halves.
    for (const MessageData& entry : entries_) {
        if (entry.ID == firstId) {
            scheme = GetSoundScheme(entry, countryName);
            first = GetText(entry);
        }
        if (entry.ID == secondId) second = GetText(entry);
        if (!first.empty() && !second.empty()) {
            output_->ScreenMessage(scheme, first + L" " + second, seconds, color);
            return;
        }
    }
}
