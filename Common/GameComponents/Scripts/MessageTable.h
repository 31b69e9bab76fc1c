#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Locale/LocaleText.h"

// One message that mission scripts show by number: its text per locale and the sound scheme
// played with it.
//
// Archive form (XML archives): "ID", "NonLocale", "Locales", "SoundSchemes", "Share",
// "MissionName".
struct MessageData {
    std::int32_t ID = 0;
    // The text when the current locale has none.
    std::wstring NonLocale;
    std::map<common::LocaleId, std::wstring> Locales;
    std::map<common::LocaleId, std::wstring> SoundSchemes;
    // The mission the entry belongs to.
    std::wstring MissionName;
    // Copied into every mission.
    bool Share = false;

    bool operator==(const MessageData& other) const;
    bool operator!=(const MessageData& other) const { return !(*this == other); }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The messages of the game, turned into the current locale's text and a sound scheme chosen by
// the current player's country, and handed to an output that presents them. This tool neither
// fills the table nor installs an output: without one the three output operations do nothing.
class MessageTable {
public:
    // What presents the messages.
    class Output {
    public:
        virtual ~Output() = default;
        // A slot the table never calls.
        virtual void Reserved() {}
        virtual void Message(const std::wstring& soundScheme, const std::wstring& category,
                             const std::wstring& text, std::int32_t parameter) = 0;
        virtual void ScreenMessage(const std::wstring& soundScheme, const std::wstring& text,
                                   float seconds, std::uint32_t color) = 0;
    };

    static MessageTable& Instance();

    MessageTable();
    ~MessageTable();
    MessageTable(const MessageTable&) = delete;
    MessageTable& operator=(const MessageTable&) = delete;

    // The first entry with the id; null when there is none.
    const MessageData* Find(std::int32_t id) const;

    // The entry's message, category "Message", to the output.
    void OutMessage(std::int32_t id, const std::wstring& countryName, std::int32_t parameter);
    void OutScreenMessage(std::int32_t id, const std::wstring& countryName, float seconds,
                          std::uint32_t color);
    // The two texts joined by a space, with the first's sound scheme, as one screen message:
    // shown once both were found walking the entries in order, else nothing is shown.
    void OutTwoScreenMessages(std::int32_t firstId, std::int32_t secondId,
                              const std::wstring& countryName, float seconds, std::uint32_t color);

    // The text of the current locale, else the entry's NonLocale text.
    const std::wstring& GetText(const MessageData& entry) const;
    // "<country>.<scheme>" of the current locale's scheme (the scheme alone without a country);
    // empty when the locale has no scheme or an empty one.
    std::wstring GetSoundScheme(const MessageData& entry, const std::wstring& countryName) const;

    common::LocaleId GetCurrentLocale() const { return currentLocale_; }
    void SetCurrentLocale(common::LocaleId locale) { currentLocale_ = locale; }

    // The entries, searched in order.
    std::vector<MessageData>& GetEntries() { return entries_; }
    const std::vector<MessageData>& GetEntries() const { return entries_; }

    // The table owns the output; null removes it.
    void SetOutput(std::unique_ptr<Output> output) { output_ = std::move(output); }
    Output* GetOutput() const { return output_.get(); }

private:
    common::LocaleId currentLocale_ = 1;
    std::vector<MessageData> entries_;
    std::unique_ptr<Output> output_;
};
