// Script events: the store, the five script functions over it, the event record, and function
// values that came from a file.
#include <sstream>
#include <string>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/nvp.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/ScriptEvents/EventFunctions.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"

namespace {

using scripts::LuaValue;

TEST(ScriptEventStoreTake, TakingRemovesTheEventAndTheEmptyNameIsNeverFound) {
    ScriptEventStore store;
    // An event may be set under the empty name, but nothing comes back under it: both reads below
    // give null, just as for a name that was never set.
    store.SetEvent(L"", nullptr);
    store.SetEvent(L"a", new scripts::Event(LuaValue()));
    EXPECT_EQ(store.GetEvent(L""), nullptr);
    EXPECT_EQ(store.TakeEvent(L""), nullptr);
    const scripts::EventPtr taken = store.TakeEvent(L"a");
    ASSERT_NE(taken, nullptr);
    // The pointer and the value answer different questions: a null pointer means there is no
    // event, while an event holding nil is present and can be taken. The second TakeEvent gives
    // null because the first one removed the entry.
    EXPECT_EQ(taken->GetValue(), LuaValue()) << "nil is a value";
    EXPECT_FALSE(store.IsEventPresent(L"a"));
    EXPECT_EQ(store.TakeEvent(L"a"), nullptr);
}

// A state with the five functions and an "_ALERT" that keeps the last message.
class EventFunctions : public ::testing::Test {
protected:
    // The store is a single instance shared by the whole process, so it is emptied before each
    // test and again after it. Otherwise events set here would show up in whichever test runs
    // next.
    EventFunctions() {
        ScriptEventStore::Instance().Clear();
        lua_.RegisterGlobalFunction("SetEvent", &scripts::SetEvent);
        lua_.RegisterGlobalFunction("GetEvent", &scripts::GetEvent);
        lua_.RegisterGlobalFunction("GetClearEvent", &scripts::GetClearEvent);
        lua_.RegisterGlobalFunction("ClearEvent", &scripts::ClearEvent);
        lua_.RegisterGlobalFunction("IsEventPresent", &scripts::IsEventPresent);
        // pack puts the number of its arguments in front of them. Used where one value is wanted,
        // it gives just that count, which tells a call returning nil (1) from a call returning
        // nothing (0); tostring alone would show "nil" for both.
        lua_.DoString(L"function _ALERT(text) last = text end\n"
                      L"function pack(...) return select('#', ...), ... end",
                      L"setup");
    }
    ~EventFunctions() override { ScriptEventStore::Instance().Clear(); }

    // The expression's value as tostring gives it, after the chunk ran; "error: " and the
    // message when the chunk failed.
    std::string After(const std::string& chunk, const std::string& expression) {
        // Both ways out leave a value on the Lua stack. The guard puts the top back, and it runs
        // only after the returned string has been made from that value.
        const Lua::StackTopGuard guard(lua_);
        // The state lives through several calls of After, so an old message has to be wiped or a
        // later case could read it as its own.
        lua_.DoString(L"last = nil", L"setup");
        if (!lua_.DoString(common::FromAnsi(chunk), L"t")) {
            lua_.GetGlobal("last");
            return "error: " + common::ToAnsi(lua_.ToString(-1));
        }
        // The inner parentheses cut the expression to exactly one value. A call that returns
        // nothing then reads as "nil", where tostring without an argument would raise an error of
        // its own.
        EXPECT_TRUE(lua_.DoString(common::FromAnsi("return tostring((" + expression + "))"), L"e"));
        return common::ToAnsi(lua_.ToString(-1));
    }

    Lua lua_;
};

TEST_F(EventFunctions, ValuesCrossByCopy) {
    // The table case shows the copy: t[1] and t.x[1] become 9 and 8 only after SetEvent, so the
    // stored values still join to "12". Two reads of one table compare unequal because each read
    // builds a new table. The last two cases differ in kind: a table that contains itself is
    // reported through _ALERT and the chunk runs on, while a wrong argument fails the chunk, hence
    // the "error: " in front.
    const struct {
        const char* chunk;
        const char* expression;
        const char* value;
    } cases[] = {
        {"SetEvent('a')", "GetEvent('a')", "true"},
        {"SetEvent('a') x = GetClearEvent('a')", "tostring(x) .. ' ' .. pack(GetClearEvent('a'))",
         "true 0"},
        {"SetEvent('n', nil)", "IsEventPresent('n') and pack(GetEvent('n'))", "1"},
        {"SetEvent('n', nil)", "GetEvent('n')", "nil"},
        {"SetEvent('v', 5) SetEvent('v', 'six')", "GetEvent('v')", "six"},
        {"t = {1, x = {2}} SetEvent('t', t) t[1] = 9 t.x[1] = 8",
         "GetEvent('t')[1] .. GetEvent('t').x[1]", "12"},
        {"SetEvent('t', {})", "GetEvent('t') == GetEvent('t')", "false"},
        {"SetEvent('') SetEvent('', 1)",
         "tostring(IsEventPresent('')) .. pack(GetEvent('')) .. pack(GetClearEvent(''))",
         "false00"},
        {"SetEvent('f', function(x) return x * 2 end)", "GetEvent('f')(21)", "42"},
        {"SetEvent('c') ClearEvent('c') ClearEvent('none')", "IsEventPresent('c')", "false"},
        {"SetEvent('A')", "IsEventPresent('a')", "false"},
        {"local t = {} t[1] = {t} SetEvent('loop', t)",
         "last:sub(1, 23) .. tostring(last:find('reaches itself') ~= nil)",
         "SetEvent: Error in Lua(true"},
        {"SetEvent(5)", "last", "error: [string \"t\"]:1: Incorrect argument"},
    };
    for (const auto& c : cases) {
        // Only the store is emptied between cases. Globals such as x and t stay in the state, so a
        // new case should set the ones it reads.
        ScriptEventStore::Instance().Clear();
        EXPECT_EQ(After(c.chunk, c.expression), c.value) << c.chunk;
    }
}

// Function bytes not dumped here (read from a file) are kept but never run: at any depth the
// fixed text stands in their place.
TEST_F(EventFunctions, StoredFunctionBytesNeverRun) {
    // The function sits at two depths, under the key g and inside the nested list at index 1. That
    // ran is still nil shows that storing a function does not call it.
    ASSERT_EQ(After("function f() ran = true end SetEvent('f', {g = f, {f}})", "ran"), "nil");
    const LuaValue dumped = ScriptEventStore::Instance().GetEvent(L"f")->GetValue();
    ASSERT_TRUE(dumped.GetTable().Keyed[0].Value.GetFunction().IsDumpedHere());

    // The same bytes as a file gives them back.
    std::ostringstream out;
    {
        // The archive ends with this block, before the bytes are taken, so nothing it might write
        // at its end can be missing from them.
        poly::BinaryOArchive archive(out);
        archive << boost::serialization::make_nvp("Value", dumped);
    }
    const std::string bytes = out.str();
    LuaValue stored;
    poly::BinaryIArchive archive(bytes.data(), bytes.size());
    archive >> boost::serialization::make_nvp("Value", stored);
    // Equality looks at the contents and not at where the bytes came from. The value read back
    // equals the dumped one, yet the checks below must treat its functions differently.
    ASSERT_EQ(stored, dumped);
    ScriptEventStore::Instance().SetEvent(L"f", new scripts::Event(stored));

    const std::string fixed = Lua::kStoredFunctionText;
    EXPECT_EQ(After("g = GetEvent('f')", "g.g"), fixed);
    EXPECT_EQ(After("g = GetEvent('f')", "g[1][1]"), fixed);
    EXPECT_EQ(After("g = GetEvent('f')", "ran"), "nil");
}

// The event record: "Data" holding the value.
class EventRecord : public ::testing::Test {
protected:
    // The four bytes are only the start of a function dump. That is enough here, since the record
    // tests store and compare the bytes without running them.
    static scripts::Event Sample() {
        LuaValue value;
        value.SetTable().GetKeyed(L"f").SetFunction().Bytes = {'\x1b', 'L', 'u', 'a'};
        return scripts::Event(value);
    }
    static std::string SaveXml(const scripts::Event& event) {
        std::ostringstream out;
        {
            poly::XmlOArchive archive(out);
            archive << boost::serialization::make_nvp("Event", event);
        }
        return out.str();
    }
    static std::string SaveBinary(const scripts::Event& event) {
        std::ostringstream out;
        {
            poly::BinaryOArchive archive(out);
            archive << boost::serialization::make_nvp("Event", event);
        }
        return out.str();
    }
    // The archive is opened inside this function, so an error raised while opening it reaches
    // EXPECT_THROW just like one raised while reading the event.
    template <class Archive>
    static void Load(const std::string& bytes, scripts::Event& event) {
        Archive archive(bytes.data(), bytes.size());
        archive >> boost::serialization::make_nvp("Event", event);
    }
};

TEST_F(EventRecord, DamagedRecordsGiveTheArchivesError) {
    const std::string xml = SaveXml(Sample());
    ASSERT_NE(xml.find("<Data "), std::string::npos) << xml;
    scripts::Event read;
    Load<poly::XmlIArchive>(xml, read);
    EXPECT_EQ(read.GetValue(), Sample().GetValue());
    // The origin mark is not taken over from the record: a function that was read counts as not
    // dumped here, even when its value equals the one written.
    EXPECT_FALSE(read.GetValue().GetTable().Keyed[0].Value.GetFunction().IsDumpedHere());

    std::string whichSix = xml;
    // The lengths 9 and 8 are those of the searched texts, closing "<" included, so only the
    // number changes and the XML stays well formed. The reader must therefore refuse the content
    // itself: a kind it does not accept, or a size of 4000 where four bytes follow.
    whichSix.replace(whichSix.find("<Which>5<"), 9, "<Which>6<");
    std::string longSize = xml;
    longSize.replace(longSize.find("<Size>4<"), 8, "<Size>4000<");
    for (const std::string& damaged : {whichSix, longSize}) {
        scripts::Event event;
        EXPECT_THROW(Load<poly::XmlIArchive>(damaged, event), boost::archive::archive_exception)
            << damaged;
    }
    const std::string binary = SaveBinary(Sample());
    // Every proper prefix is tried, from no bytes at all to one byte short. The full record is
    // left out because it is valid.
    for (std::size_t size = 0; size < binary.size(); ++size) {
        scripts::Event event;
        EXPECT_THROW(Load<poly::BinaryIArchive>(binary.substr(0, size), event),
                     boost::archive::archive_exception)
            << size << " bytes";
    }
}

} // namespace
