// The model commands as scripts use them: console.LoadModel and its model table,
// console.ResaveModel and console.ReleaseAllModels, over model files in Media/Models made from
// the hand-made model of tests/data/models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/HexText.h"
#include "e2e/ConsoleToolFixture.h"

namespace {

using namespace e2e_testing;

std::string ReadDataFile(const std::string& name) {
    return ReadFileBytes(fs::path(HV3_TEST_DATA_DIR) / "models" / name);
}

// The model in XML and as a binary archive.
const std::string& XmlModel() {
    static const std::string bytes = ReadDataFile("tank.xmdl");
    return bytes;
}
const std::string& BinaryModel() {
    static const std::string bytes =
        testing_support::DecodeHexText(ReadDataFile("tank.mdl.hex"), "tank.mdl.hex");
    return bytes;
}

// The XML model with one text replaced.
std::string XmlModelWith(const std::string& from, const std::string& to) {
    std::string text = XmlModel();
    const std::size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class ModelCommands : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        fs::create_directories(dir_ / "Media/Models");
        fs::create_directories(dir_ / "Media/Textures/Models");
        ASSERT_FALSE(XmlModel().empty());
        ASSERT_FALSE(BinaryModel().empty());
    }

    // Runs one script; returns the log's lines.
    std::vector<std::string> RunScript(const std::string& script) {
        Write("t.lua", script);
        EXPECT_EQ(0, Run({"./t.lua"}));
        return LogLines();
    }

    std::string ModelFile(const std::string& name) const {
        return ReadFileBytes(dir_ / "Media/Models" / name);
    }
};

// What a script sees of a model: the fields of its table, lists counted from 0.
TEST_F(ModelCommands, TheModelTableShowsTheModel) {
    Write("Media/Models/units/tank.xmdl", XmlModel());
    const std::vector<std::string> lines = RunScript(
        "local m = console.LoadModel('units/tank.xmdl')\n"
        "_ALERT('file ' .. m.ModelFileName .. ' ' .. type(m.__Pointer))\n"
        "_ALERT('box ' .. m.Box[1] .. ' ' .. m.Box[2] .. ' ' .. m.Box[3])\n"
        "_ALERT('subset ' .. m.Subsets[0].Texture .. ' ' .. m.Subsets[0].DamageTexture .. ' '"
        " .. #m.Subsets)\n"
        "_ALERT('zone ' .. m.DamageZones[0].Name .. ' ' .. m.DamageZones[0].Locator)\n"
        "_ALERT('group ' .. m.FrameGroups[0].Name .. ' ' .. m.FrameGroups[0].Frames[0])\n"
        "_ALERT('locator ' .. m.Locators[0] .. ' ' .. tostring(m.Locators[1]))\n"
        "_ALERT('simple ' .. tostring(m.SimpleHierarchy))\n"
        "_ALERT('methods ' .. type(m.Release) .. type(m.Load) .. type(m.Save) .. "
        "type(m.AutoSave))\n");
    EXPECT_EQ((std::vector<std::string>{
                  "file units/tank.xmdl userdata",
                  "box 2 1 4",
                  "subset ModelTextures/tank.dds ModelTextures/null_damage.dds 0",
                  "zone Turret Muzzle",
                  "group Body 0",
                  "locator Muzzle nil",
                  "simple false",
                  "methods functionfunctionfunctionfunction",
              }),
              lines);
}

// XML to binary to XML through the model table's Save: each file is the hand-made one byte for
// byte, and ResaveModel rewrites a file unchanged, in its own form, as often as it runs.
TEST_F(ModelCommands, FilesConvertAndResaveByteForByte) {
    Write("Media/Models/tank.xmdl", XmlModel());
    const std::vector<std::string> lines =
        RunScript("console.LoadModel('tank.xmdl'):Save('copy.mdl')\n"
                  "console.LoadModel('copy.mdl'):Save('back.xmdl')\n"
                  "_ALERT('resave ' .. tostring(console.ResaveModel('tank.xmdl')))\n"
                  "_ALERT('resave ' .. tostring(console.ResaveModel('copy.mdl')))\n"
                  "_ALERT('resave ' .. tostring(console.ResaveModel('copy.mdl')))\n");
    EXPECT_EQ((std::vector<std::string>{"resave true", "resave true", "resave true"}), lines);
    EXPECT_EQ(XmlModel(), ModelFile("tank.xmdl"));
    EXPECT_EQ(BinaryModel(), ModelFile("copy.mdl"));
    EXPECT_EQ(XmlModel(), ModelFile("back.xmdl"));
}

// Only ".xmdl" exactly names an XML file: a binary file under any other name reads, an XML
// file under another name does not.
TEST_F(ModelCommands, TheExtensionChoosesTheForm) {
    struct Case {
        std::string name;
        bool xml;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"a.xmdl", true, true}, {"b.mdl", false, true},      {"c.XMDL", false, true},
        {"d", false, true},     {"e.xmdl.bak", false, true}, {"f.XMDL", true, false},
        {"g.mdl", true, false}, {"h.xmdl", false, false},
    };
    std::string script;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        Write("Media/Models/" + c.name, c.xml ? XmlModel() : BinaryModel());
        script += "_ALERT('" + c.name + " ' .. select('#', console.LoadModel('" + c.name + "')))\n";
        expected.push_back(c.name + (c.loads ? " 1" : " 0"));
    }
    std::vector<std::string> shown;
    for (const std::string& line : RunScript(script)) {
        if (line.find("Error in Lua(") == std::string::npos) shown.push_back(line);
    }
    EXPECT_EQ(expected, shown);
}

// A stored box of no size is replaced by the box of the visible frames, with a log line.
TEST_F(ModelCommands, AModelWithoutBoxGetsTheDefaultOne) {
    const std::string stored = "<BoneCount>2</BoneCount>\n\t<Box>\n\t\t<Origin>\n"
                               "\t\t\t<X>0</X>\n\t\t\t<Y>0.5</Y>\n\t\t\t<Z>0</Z>\n"
                               "\t\t</Origin>\n\t\t<Size>\n"
                               "\t\t\t<X>1</X>\n\t\t\t<Y>0.5</Y>\n\t\t\t<Z>2</Z>";
    const std::string empty = "<BoneCount>2</BoneCount>\n\t<Box>\n\t\t<Origin>\n"
                              "\t\t\t<X>0</X>\n\t\t\t<Y>7</Y>\n\t\t\t<Z>0</Z>\n"
                              "\t\t</Origin>\n\t\t<Size>\n"
                              "\t\t\t<X>0</X>\n\t\t\t<Y>0</Y>\n\t\t\t<Z>0</Z>";
    Write("Media/Models/nobox.xmdl", XmlModelWith(stored, empty));
    const std::vector<std::string> lines =
        RunScript("local m = console.LoadModel('nobox.xmdl')\n"
                  "_ALERT('box ' .. m.Box[1] .. ' ' .. m.Box[2] .. ' ' .. m.Box[3])\n");
    EXPECT_EQ((std::vector<std::string>{"Model \"nobox.xmdl\" has no Bounding box. Used default",
                                        "box 2 1 4"}),
              lines);
}

// The methods of a model table: Load fills it again from another file, Save writes by the
// name's form, Release drops the cached model and empties the table, after which no method
// does anything.
TEST_F(ModelCommands, TheMethodsLoadSaveAndRelease) {
    const std::string hatch = XmlModelWith("<Name>Muzzle</Name>", "<Name>Hatch</Name>");
    Write("Media/Models/tank.xmdl", XmlModel());
    Write("Media/Models/other.xmdl", hatch);
    const std::vector<std::string> lines = RunScript(
        "local m = console.LoadModel('tank.xmdl')\n"
        "_ALERT('load ' .. tostring(m:Load('other.xmdl')) .. ' ' .. m.ModelFileName .. ' '"
        " .. m.Locators[0])\n"
        "_ALERT('load nothing ' .. select('#', m:Load('')) .. ' ' .. tostring(m.ModelFileName))\n"
        "local o = console.LoadModel('other.xmdl')\n"
        "_ALERT('save ' .. select('#', o:Save()) .. select('#', o:Save('saved.mdl')))\n"
        "_ALERT('release ' .. tostring(o:Release()) .. ' ' .. tostring(o.ModelFileName) .. ' '"
        " .. tostring(o.__Pointer))\n"
        "_ALERT('released ' .. select('#', o:Save('lost.mdl')) .. select('#', o:Load('tank.xmdl'))"
        " .. select('#', o:Release()))\n"
        "_ALERT('not a table ' .. select('#', o.Release({})) .. select('#', o.Save(5)))\n");
    EXPECT_EQ(
        (std::vector<std::string>{"load true other.xmdl Hatch", "load nothing 0 nil", "save 00",
                                  "release true nil nil", "released 000", "not a table 00"}),
        lines);
    EXPECT_FALSE(fs::exists(dir_ / "Media/Models/lost.mdl"));
    EXPECT_EQ(hatch, ModelFile("other.xmdl"));
    EXPECT_EQ(0u,
              ModelFile("saved.mdl").rfind(std::string("\x16\0\0\0serialization::archive", 26), 0));
}

// AutoSave gathers the textures into ModelTextures and saves; a missing or conflicting texture
// gives the report (its lines joined by '|' here) and saves nothing.
TEST_F(ModelCommands, AutoSaveGathersTexturesOrReports) {
    const std::string texture = "<Name>ModelTextures/tank.dds</Name>";
    const std::string clash = XmlModelWith(texture, "<Name>Textures/clash.dds</Name>");
    Write("Media/Models/tank.xmdl", XmlModel());
    Write("Media/Models/camo.xmdl", XmlModelWith(texture, "<Name>Textures/camo.dds</Name>"));
    Write("Media/Models/clash.xmdl", clash);
    Write("Media/Textures/camo.dds", "camo pixels");
    Write("Media/Textures/clash.dds", "clash pixels");
    Write("Media/Textures/Models/clash.dds", "other pixels");
    Write("Media/Textures/Models/null_damage.dds", "no damage");
    const std::vector<std::string> lines =
        RunScript("local function show(label, ...)\n"
                  "  local line = label .. ' ' .. select('#', ...)\n"
                  "  for i = 1, select('#', ...) do\n"
                  "    line = line .. ' ' .. string.gsub(tostring((select(i, ...))), '\\n', '|')\n"
                  "  end\n"
                  "  _ALERT(line)\n"
                  "end\n"
                  "show('missing', console.LoadModel('tank.xmdl'):AutoSave('out.xmdl'))\n"
                  "show('copy', console.LoadModel('camo.xmdl'):AutoSave('gathered.xmdl'))\n"
                  "show('saved', console.LoadModel('gathered.xmdl').Subsets[0].Texture)\n"
                  "show('conflict', console.LoadModel('clash.xmdl'):AutoSave())\n");
    EXPECT_EQ((std::vector<std::string>{
                  "missing 1 Can't save model out.xmdl|Texture 'ModelTextures/tank.dds' is "
                  "invalid|",
                  "copy 0",
                  "saved 1 ModelTextures/camo.dds",
                  "conflict 1 Can't save model clash.xmdl|Texture 'ModelTextures/clash.dds' "
                  "already exist and is different from Textures/clash.dds|",
              }),
              lines);
    EXPECT_FALSE(fs::exists(dir_ / "Media/Models/out.xmdl"));
    EXPECT_EQ("camo pixels", ReadFileBytes(dir_ / "Media/Textures/Models/camo.dds"));
    EXPECT_EQ("camo pixels", ReadFileBytes(dir_ / "Media/Textures/camo.dds"));
    EXPECT_EQ(clash, ModelFile("clash.xmdl"));
    EXPECT_EQ("other pixels", ReadFileBytes(dir_ / "Media/Textures/Models/clash.dds"));
}

// A file that cannot be read: LoadModel reports through "_ALERT" and gives nothing, ResaveModel
// stays silent and leaves the file as it was, and nothing is cached.
TEST_F(ModelCommands, UnreadableModelsAreReportedByLoadOnly) {
    const std::string damaged = "not a model";
    Write("Media/Models/damaged.mdl", damaged);
    const std::vector<std::string> lines =
        RunScript("_ALERT('load ' .. select('#', console.LoadModel('missing.xmdl')))\n"
                  "_ALERT('load ' .. select('#', console.LoadModel('damaged.mdl')))\n"
                  "_ALERT('resave ' .. select('#', console.ResaveModel('damaged.mdl')))\n"
                  "_ALERT('resave ' .. select('#', console.ResaveModel('missing.mdl')))\n"
                  "_ALERT('release ' .. select('#', console.ReleaseAllModels()))\n");
    std::vector<std::string> reports;
    std::vector<std::string> results;
    for (const std::string& line : lines) {
        if (line.rfind("LoadModel: Error in Lua(", 0) == 0) reports.push_back(line);
        if (line.rfind("load ", 0) == 0 || line.rfind("resave ", 0) == 0 ||
            line.rfind("release ", 0) == 0) {
            results.push_back(line);
        }
    }
    ASSERT_EQ(2u, reports.size()) << testing::PrintToString(lines);
    EXPECT_NE(std::string::npos, reports[0].find("Models/missing.xmdl")) << reports[0];
    EXPECT_EQ((std::vector<std::string>{"load 0", "load 0", "resave 0", "resave 0", "release 0"}),
              results);
    EXPECT_EQ(damaged, ReadFileBytes(dir_ / "Media/Models/damaged.mdl"));
    EXPECT_FALSE(fs::exists(dir_ / "Media/Models/missing.mdl"));
}

} // namespace
