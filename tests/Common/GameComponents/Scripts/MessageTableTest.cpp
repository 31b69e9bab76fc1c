/*
 * Checks how a message table chooses text and sound scheme from an id, a locale and a country, and
 * that a message record survives XML. A recording output turns each call from the table into a
 * record in the fixture's vector, and the tests compare that whole list, so a missing, extra or
 * reordered call fails as a wrong one does. The table owns the output, while the output only
 * refers to the vector.
 */
#include "Common/GameComponents/Scripts/MessageTable.h"

#include <memory>
#include <string>
#include <vector>

#include "../RecordForms.h"

#include <gtest/gtest.h>

namespace {

// What the table hands to its output, one line per call.
struct RecordedMessage {
    // Country and scheme joined by a dot, as in "germany.attack"; the scheme alone without a
    // country, and empty when the entry has none for the locale.
    std::wstring scheme;
    std::wstring category; // empty for a screen message
    std::wstring text;
    std::int32_t parameter = 0;
    float seconds = 0.0f;
    std::uint32_t color = 0;

    // Comparing the floats exactly is fine here: the durations used, such as 2.5, have exact
    // binary values and are expected back unchanged.
    bool operator==(const RecordedMessage& o) const {
        return scheme == o.scheme && category == o.category && text == o.text &&
               parameter == o.parameter && seconds == o.seconds && color == o.color;
    }
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// RecordedMessage. Each wide character is narrowed to a char, which keeps ASCII text readable.
void PrintTo(const RecordedMessage& m, std::ostream* out) {
    *out << "{" << std::string(m.scheme.begin(), m.scheme.end()) << ", "
         << std::string(m.category.begin(), m.category.end()) << ", "
         << std::string(m.text.begin(), m.text.end()) << ", " << m.parameter << ", " << m.seconds
         << ", " << m.color << "}";
}

class RecordingOutput : public MessageTable::Output {
public:
    explicit RecordingOutput(std::vector<RecordedMessage>& calls) : calls_(calls) {}
    void Message(const std::wstring& soundScheme, const std::wstring& category,
                 const std::wstring& text, std::int32_t parameter) override {
        calls_.push_back({soundScheme, category, text, parameter, 0.0f, 0});
    }
    void ScreenMessage(const std::wstring& soundScheme, const std::wstring& text, float seconds,
                       std::uint32_t color) override {
        // The empty category tells this from a plain message, whose expected category is
        // "Message".
        calls_.push_back({soundScheme, L"", text, 0, seconds, color});
    }

private:
    std::vector<RecordedMessage>& calls_;
};

MessageData MessageEntry(std::int32_t id, const wchar_t* nonLocale) {
    MessageData entry;
    entry.ID = id;
    entry.NonLocale = nonLocale;
    return entry;
}

// A table of its own with a recording output; the process's table is left alone.
class MessageTableTest : public testing::Test {
protected:
    // Id 10 has text and scheme for locale 1 only, 11 a scheme for locale 2 only, and 12 a scheme
    // that is present but empty. The second entry with id 10 comes last, so "Later ten" in a
    // result would mean the search went past the first match.
    MessageTableTest() {
        table_.SetOutput(std::make_unique<RecordingOutput>(calls_));
        MessageData attack = MessageEntry(10, L"Attack!");
        attack.Locales[1] = L"Angriff!";
        attack.SoundSchemes[1] = L"attack";
        MessageData hold = MessageEntry(11, L"Hold");
        hold.SoundSchemes[2] = L"hold";
        MessageData empty = MessageEntry(12, L"Quiet");
        empty.SoundSchemes[1] = L"";
        table_.GetEntries() = {attack, hold, empty, MessageEntry(10, L"Later ten")};
    }

    // Declared before table_ and so destroyed after it: the output owned by the table never
    // outlives the vector it refers to.
    std::vector<RecordedMessage> calls_;
    MessageTable table_;
};

// Each case names a call, a locale and the full list expected. Asking for 11 and 10 in locale 2
// gives "Hold Attack!" with "uk.hold": the ids keep the order asked for, not that of the entries,
// 10 falls back to its NonLocale text, and the scheme is that of 11.
TEST_F(MessageTableTest, OutputsFollowTheLocaleTheCountryAndTheEntryOrder) {
    const struct {
        const char* name;
        void (*out)(MessageTable&);
        common::LocaleId locale;
        std::vector<RecordedMessage> expected;
    } cases[] = {
        {"message in the current locale with its country's scheme",
         [](MessageTable& t) { t.OutMessage(10, L"germany", 7); },
         1,
         {{L"germany.attack", L"Message", L"Angriff!", 7, 0.0f, 0}}},
        {"another locale falls back to the NonLocale text and has no scheme",
         [](MessageTable& t) { t.OutMessage(10, L"germany", 0); },
         2,
         {{L"", L"Message", L"Attack!", 0, 0.0f, 0}}},
        {"no country: the scheme alone",
         [](MessageTable& t) { t.OutMessage(10, L"", 0); },
         1,
         {{L"attack", L"Message", L"Angriff!", 0, 0.0f, 0}}},
        {"an empty scheme stays empty with a country",
         [](MessageTable& t) { t.OutMessage(12, L"ussr", 0); },
         1,
         {{L"", L"Message", L"Quiet", 0, 0.0f, 0}}},
        {"unknown id shows nothing", [](MessageTable& t) { t.OutMessage(99, L"ussr", 0); }, 1, {}},
        {"screen message",
         [](MessageTable& t) { t.OutScreenMessage(11, L"ussr", 2.5f, 0xFF00FF00u); },
         2,
         {{L"ussr.hold", L"", L"Hold", 0, 2.5f, 0xFF00FF00u}}},
        {"two messages once, joined by a space, the first one's scheme",
         [](MessageTable& t) { t.OutTwoScreenMessages(11, 10, L"uk", 3.0f, 5); },
         2,
         {{L"uk.hold", L"", L"Hold Attack!", 0, 3.0f, 5}}},
        {"two messages: a later repeat of the first id is not taken",
         [](MessageTable& t) { t.OutTwoScreenMessages(10, 11, L"uk", 3.0f, 5); },
         1,
         {{L"uk.attack", L"", L"Angriff! Hold", 0, 3.0f, 5}}},
        {"one entry serves as both",
         [](MessageTable& t) { t.OutTwoScreenMessages(12, 12, L"", 1.0f, 0); },
         1,
         {{L"", L"", L"Quiet Quiet", 0, 1.0f, 0}}},
        {"two messages with one missing show nothing",
         [](MessageTable& t) { t.OutTwoScreenMessages(10, 13, L"uk", 3.0f, 5); },
         1,
         {}},
    };
    for (const auto& c : cases) {
        // The cases share one table and one vector, so the calls are cleared and the locale set
        // anew for each.
        calls_.clear();
        table_.SetCurrentLocale(c.locale);
        c.out(table_);
        EXPECT_EQ(calls_, c.expected) << c.name;
    }
}

TEST_F(MessageTableTest, FindGivesTheFirstEntryOfAnId) {
    ASSERT_NE(table_.Find(10), nullptr);
    EXPECT_EQ(table_.Find(10)->NonLocale, L"Attack!");
    EXPECT_EQ(table_.Find(13), nullptr);
}

TEST_F(MessageTableTest, WithoutAnOutputNothingHappens) {
    // Replacing the output destroys the recorder, but its vector belongs to the fixture and can
    // still be read below.
    table_.SetOutput(nullptr);
    table_.OutMessage(10, L"uk", 0);
    table_.OutScreenMessage(10, L"uk", 1.0f, 0);
    table_.OutTwoScreenMessages(10, 11, L"uk", 1.0f, 0);
    EXPECT_TRUE(calls_.empty());
}

// Holds only as long as no test run earlier in the same process has changed the shared instance.
TEST(MessageTable, TheProcessTableStartsEmptyInLocaleOne) {
    MessageTable& table = MessageTable::Instance();
    EXPECT_EQ(&table, &MessageTable::Instance());
    EXPECT_EQ(table.GetCurrentLocale(), 1);
    EXPECT_TRUE(table.GetEntries().empty());
    EXPECT_EQ(table.GetOutput(), nullptr);
}

TEST(MessageData, XmlRecordKeepsItsItemOrderAndReadsBack) {
    MessageData entry = MessageEntry(10, L"Attack!");
    entry.Locales[1] = L"Angriff!";
    entry.Locales[3] = L"Attaque !";
    entry.SoundSchemes[1] = L"attack";
    entry.Share = true;
    entry.MissionName = L"Bridge";
    const std::string xml = record_forms::Save(record_forms::Form::Xml, "Message", entry);
    // A tag not found gives npos, the largest size_t. If <Share> were missing, schemes < share
    // would pass but share < mission would fail; the last tag has no successor, so it gets its own
    // check against npos.
    const std::size_t id = xml.find("<ID>"), nonLocale = xml.find("<NonLocale>"),
                      locales = xml.find("<Locales"), schemes = xml.find("<SoundSchemes"),
                      share = xml.find("<Share>"), mission = xml.find("<MissionName>");
    EXPECT_LT(id, nonLocale);
    EXPECT_LT(nonLocale, locales);
    EXPECT_LT(locales, schemes);
    EXPECT_LT(schemes, share);
    EXPECT_LT(share, mission);
    EXPECT_NE(mission, std::string::npos);
    MessageData read;
    record_forms::Load(record_forms::Form::Xml, xml, "Message", read);
    EXPECT_EQ(read, entry);
}

} // namespace
