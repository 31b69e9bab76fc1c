// The mission lists as scripts reach them: console.UpdateBase rebuilds "missions.xml" of the
// mission roots, console.GetMissionDescList lists the descs of a mission's objects.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Support/StoredPackage.h"
#include "e2e/ConsoleToolFixture.h"

namespace {

using namespace e2e_testing;

// Reads a fixture as it is, without decoding. An empty result throws, so a missing file stops the
// test here and does not show up later as a puzzling mismatch.
std::string Fixture(const std::string& name) {
    const std::string text = ReadFileBytes(std::string(HV3_TEST_DATA_DIR) + "/mission/" + name);
    if (text.empty()) throw std::runtime_error("missing fixture " + name);
    return text;
}

// Replaces the first occurrence only and works on its own copy of the text. It throws when the
// text is absent, so a changed fixture cannot leave a test running on unmodified input.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture lacks " + from);
    return text.replace(at, from.size(), to);
}

// Logs "label:" and each "id=desc" of the list in id order, or "label: nil" without a list (the
// command's own failures are reported by the tool, and the script goes on).
const char* const ListFunction =
    "function list(label, kind, name)\n"
    "  local result = console.GetMissionDescList(kind, name)\n"
    "  if result == nil then _ALERT(label .. ': nil') return end\n"
    "  local ids = {}\n"
    "  for id in pairs(result) do ids[#ids + 1] = id end\n"
    "  table.sort(ids)\n"
    "  local line = label .. ':'\n"
    "  for _, id in ipairs(ids) do line = line .. ' ' .. id .. '=' .. result[id] end\n"
    "  _ALERT(line)\n"
    "end\n";

// The tests write missions and descs under dir_, run a script through the tool and compare the log
// lines. RunScript puts the list function before each script, so a body can call list() directly.
class MissionListsE2E : public ConsoleTool {
protected:
    // Trigger descs "a.dsc" and "b.dsc", in binary form when asked.
    void MakeDescs(bool binary) {
        // Becomes the second argument of Save inside the Lua call, giving Save('a.dsc', true) for
        // the binary form and Save('a.dsc') for the text form.
        const std::string flag = binary ? ", true" : "";
        Write("make.lua", "console.CreateDesc('Trigger'):Save('a.dsc'" + flag +
                              ")\nconsole.CreateDesc('Trigger'):Save('b.dsc'" + flag + ")\n");
        ASSERT_EQ(0, Run({"./make.lua"}));
        // Drops the log of this preparing run, so that what a test reads later comes from its own
        // script.
        fs::remove(dir_ / "HV3Console.log");
    }
    // The objects file of the two fixture triggers, with ids and desc names of the test's.
    static std::string ObjectsText(const std::string& firstDesc, const std::string& secondId,
                                   const std::string& secondDesc) {
        // Both triggers start with the same desc name, so the order of the replacements matters:
        // the first call changes the first trigger, and the second then finds the name only in the
        // other. For that, firstDesc must not be the fixture's own name. The first trigger keeps
        // id 5, so ("a.dsc", "7", "b.dsc") gives 5=a.dsc and 7=b.dsc.
        std::string text = Fixture("objects-two-triggers.xml");
        text = Replaced(text, "<DescName>Triggers/mark.dsc</DescName>",
                        "<DescName>" + firstDesc + "</DescName>");
        text = Replaced(text, "<DescName>Triggers/mark.dsc</DescName>",
                        "<DescName>" + secondDesc + "</DescName>");
        return Replaced(text, "<Id>6</Id>", "<Id>" + secondId + "</Id>");
    }
    void WriteObjects(const std::string& mission, const std::string& firstDesc,
                      const std::string& secondId, const std::string& secondDesc) {
        Write("Media/Missions/" + mission + "/edit/objects.xml",
              ObjectsText(firstDesc, secondId, secondDesc));
    }
    std::vector<std::string> RunScript(const std::string& body) {
        Write("t.lua", std::string(ListFunction) + body);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. Exit code 0 is expected even when commands in the script fail, because their
        // errors are reported and the script goes on.
        EXPECT_EQ(0, Run({"./t.lua"}));
        return LogLines();
    }
};

// One script makes all the calls, good and bad, and the last repeats the first to show that the
// failures between them leave the command working.
TEST_F(MissionListsE2E, GetMissionDescListMapsIdsToDescNames) {
    MakeDescs(false);
    WriteObjects("Single/m1", "a.dsc", "7", "b.dsc");
    // Both triggers get id 5. The list has one entry for each id, and the later object wins:
    // 5=b.dsc.
    WriteObjects("Multi/same", "a.dsc", "5", "b.dsc");
    // The second desc does not exist. That object is left out and reported, while the first is
    // still listed.
    WriteObjects("Single/broken", "a.dsc", "7", "missing.dsc");
    // Lies directly under "Missions/", which is where kind 0 looks.
    WriteObjects("root", "b.dsc", "9", "a.dsc");
    // The folder exists but holds no objects file, so this call fails on opening the file, where
    // the unknown mission 'none' fails on its path.
    fs::create_directories(dir_ / "Media/Missions/Single/empty/edit");
    const std::vector<std::string> lines = RunScript("list('m1', 1, 'm1')\n"
                                                     "list('repeated id', 2, 'same')\n"
                                                     "list('kind 0', 0, 'root')\n"
                                                     "list('broken', 1, 'broken')\n"
                                                     "list('no file', 1, 'empty')\n"
                                                     "list('missing folder', 1, 'none')\n"
                                                     "list('refused', 1, '..')\n"
                                                     "list('wrong kind', 5, 'm1')\n"
                                                     "list('in the world', 1, 'm1')\n");
    std::vector<std::string> results;
    std::vector<std::string> errors;
    for (const std::string& line : lines) {
        // Must be tested first: the report names missing.dsc, so the ".dsc" test below would count
        // it as a result. Lines that match neither test, such as the command's error reports, are
        // left to the search of the whole log below.
        if (line.rfind("ObjectInitError", 0) == 0) {
            errors.push_back(line);
        } else if (line.find(": nil") != std::string::npos ||
                   line.find(".dsc") != std::string::npos) {
            results.push_back(line);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"m1: 5=a.dsc 7=b.dsc", "repeated id: 5=b.dsc",
                                        "kind 0: 5=b.dsc 9=a.dsc", "broken: 5=a.dsc",
                                        "no file: nil", "missing folder: nil", "refused: nil",
                                        "wrong kind: nil", "in the world: 5=a.dsc 7=b.dsc"}),
              results)
        << Log();
    // Only the 'broken' mission has a desc that cannot be loaded. The assertion also guards
    // errors[0] below.
    ASSERT_EQ(1u, errors.size()) << Log();
    EXPECT_EQ(0u, errors[0].rfind("ObjectInitError: missing.dsc (", 0)) << errors[0];
    // The failures are the tool's reports of the command, each naming what was wrong.
    const std::string log = Log();
    // Two of these reports run over a line break, so they are searched for in the whole log and
    // not in its separate lines.
    for (const std::string report : {"/Missions/Single/empty/edit/objects.xml\n FileOpen error)",
                                     "GetMissionDescList: Error in Lua(none\n Path not found)",
                                     "Incorrect mission name \"..\")"})
        EXPECT_NE(std::string::npos, log.find(report)) << report << "\n" << log;
}

TEST_F(MissionListsE2E, TheObjectsFileIsXmlWhateverTheMode) {
    // Binary descs, because the script turns xml mode off and the descs are read in the form of
    // the mode. The objects file is text all the same and must still be read.
    MakeDescs(true);
    WriteObjects("Single/m1", "a.dsc", "7", "b.dsc");
    const std::vector<std::string> lines =
        RunScript("console.SetXmlMode(false)\nlist('binary mode', 1, 'm1')\n");
    EXPECT_EQ((std::vector<std::string>{"binary mode: 5=a.dsc 7=b.dsc"}), lines) << Log();
}

// Each kind is rebuilt alone first, and the resulting bytes then serve as the expected lists when
// both are rebuilt together.
TEST_F(MissionListsE2E, UpdateBaseRebuildsTheListsOfItsKinds) {
    const std::string description = Fixture("description.xml");
    Write("Media/Missions/Single/bridge/description.xml", description);
    // A folder without a description. It must not appear in the list, whose expected count is 1.
    fs::create_directories(dir_ / "Media/Missions/Single/undescribed/edit");
    // A title without a non-localised text takes the folder name.
    Write("Media/Missions/Multi/hill/description.xml",
          Replaced(description, "<NonLocaleText>Bridge at dawn</NonLocaleText>",
                   "<NonLocaleText></NonLocaleText>"));
    const fs::path single = dir_ / "Media/Missions/Single/missions.xml";
    const fs::path multi = dir_ / "Media/Missions/Multi/missions.xml";

    EXPECT_EQ((std::vector<std::string>{"1: true"}),
              RunScript("_ALERT('1: ' .. tostring(console.UpdateBase(1)))\n"));
    ASSERT_TRUE(fs::exists(single));
    // Kind 1 leaves the other root alone, although a described mission waits there.
    EXPECT_FALSE(fs::exists(multi));
    const std::string singleList = ReadFileBytes(single);
    // The fixture's list without its second mission.
    std::string expectedSingle =
        Replaced(Fixture("missions.xml"), "<count>2</count>", "<count>1</count>");
    // The expected list is cut from the fixture: everything from the start of the hill item up to
    // the closing Missions tag goes, which leaves the bridge item and a count of 1. The assertion
    // comes before erase, which throws when given a position past the end.
    const std::size_t hill = expectedSingle.find("\t\t<item>\n\t\t\t<InternalName>hill");
    ASSERT_NE(std::string::npos, hill);
    expectedSingle.erase(hill, expectedSingle.find("\t</Missions>") - hill);
    EXPECT_EQ(expectedSingle, singleList);

    EXPECT_EQ((std::vector<std::string>{"2: true"}),
              RunScript("_ALERT('2: ' .. tostring(console.UpdateBase(2)))\n"));
    const std::string multiList = ReadFileBytes(multi);
    EXPECT_NE(std::string::npos, multiList.find("<InternalName>hill</InternalName>"));
    EXPECT_NE(std::string::npos, multiList.find("<NonLocaleText>hill</NonLocaleText>"));

    // Kind 0, and anything that is not a kind, rebuilds both.
    fs::remove(single);
    // With both lists gone, equal bytes below prove that they were written again and are not left
    // over from the earlier runs.
    fs::remove(multi);
    EXPECT_EQ((std::vector<std::string>{"0: true", "x: true"}),
              RunScript("_ALERT('0: ' .. tostring(console.UpdateBase()))\n"
                        "_ALERT('x: ' .. tostring(console.UpdateBase('1')))\n"));
    EXPECT_EQ(singleList, ReadFileBytes(single));
    EXPECT_EQ(multiList, ReadFileBytes(multi));
    // The number 3 gives no value at all, unlike the string '1' above. select('#') counts the
    // returned values and so tells none from nil, where tostring would raise an error for want of
    // an argument.
    EXPECT_EQ((std::vector<std::string>{"3: 0 values"}),
              RunScript("_ALERT('3: ' .. select('#', console.UpdateBase(3)) .. ' values')\n"));
}

TEST_F(MissionListsE2E, UpdateBaseFailsOnAMissingRootOrADamagedDescription) {
    // Only the "Single" root is created, so kind 2 has no folder to work in.
    Write("Media/Missions/Single/bridge/description.xml", Fixture("description.xml"));
    const std::vector<std::string> missing =
        RunScript("_ALERT('2: ' .. select('#', console.UpdateBase(2)) .. ' values')\n");
    // One report gives two log lines, as its text holds a line break. The failed call returns
    // nothing, and the script goes on to log its count.
    EXPECT_EQ((std::vector<std::string>{"UpdateBase: Error in Lua(Multi", "Path not found)",
                                        "2: 0 values"}),
              missing);
    EXPECT_FALSE(fs::exists(dir_ / "Media/Missions/Multi"));

    // Not a valid list on purpose: if these bytes are still there afterwards, the failed rebuild
    // never replaced the file.
    const std::string old = "the old list";
    Write("Media/Missions/Single/missions.xml", old);
    const std::string description = Fixture("description.xml");
    // Half a description is broken xml. The intact bridge mission beside it does not help: one
    // damaged description fails the whole list.
    Write("Media/Missions/Single/broken/description.xml",
          description.substr(0, description.size() / 2));
    const std::vector<std::string> damaged =
        RunScript("_ALERT('1: ' .. select('#', console.UpdateBase(1)) .. ' values')\n");
    ASSERT_EQ(2u, damaged.size()) << Log();
    EXPECT_EQ(0u, damaged[0].rfind("UpdateBase: Error in Lua(", 0)) << damaged[0];
    EXPECT_EQ("1: 0 values", damaged[1]);
    EXPECT_EQ(old, ReadFileBytes(dir_ / "Media/Missions/Single/missions.xml"));
}

// "Missions/" mounted from a package (the tool's ini names it): the lists read from it, and
// a rebuilt list, which would be written into it, fails as unsupported and changes nothing.
TEST_F(MissionListsE2E, MissionsInAPackageAreReadButNotWritten) {
    // The descs lie outside "Missions/", so they stay ordinary files on disk while the objects
    // file that names them comes from the package.
    MakeDescs(false);
    // The package's folders are its folder entries, as zip tools write them.
    const std::string package = testing_support::StoredPackage(
        {{"Single/", ""},
         {"Single/m1/", ""},
         {"Single/m1/edit/", ""},
         {"Single/bridge/", ""},
         {"Single/m1/edit/objects.xml", ObjectsText("a.dsc", "7", "b.dsc")},
         {"Single/bridge/description.xml", Fixture("description.xml")}});
    Write("Packs/Missions.pack", package);
    Write("HV3Console.ini", "[Mounts]\r\nMissions=Packs/Missions.pack\r\n");

    const std::vector<std::string> lines =
        RunScript("list('pack', 1, 'm1')\n"
                  "_ALERT('update: ' .. select('#', console.UpdateBase(1)) .. ' values')\n");
    // One line for the list, two for the error report, which breaks before its last word, and one
    // for the count. The fixed number is asserted before the lines are indexed.
    ASSERT_EQ(4u, lines.size()) << Log();
    EXPECT_EQ("pack: 5=a.dsc 7=b.dsc", lines[0]);
    EXPECT_EQ(0u, lines[1].rfind("UpdateBase: Error in Lua(", 0)) << lines[1];
    // The path in the report is the package's, then '#', then the entry inside it, which shows
    // that the write was aimed at the package.
    EXPECT_NE(std::string::npos, lines[1].find("Missions.pack#Single/missions.xml")) << lines[1];
    EXPECT_EQ("Unsupported)", lines[2]);
    EXPECT_EQ("update: 0 values", lines[3]);
    EXPECT_EQ(package, ReadFileBytes(dir_ / "Packs/Missions.pack"));
    // Nothing was written to an ordinary folder in the package's place either.
    EXPECT_FALSE(fs::exists(dir_ / "Media/Missions"));
}

} // namespace
