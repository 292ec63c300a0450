// Editing the sample level hosted as a player ("+hostServer 1"): the object editor is switched
// on by a script line, then the player's keys and clicks create a crate, the editor's key codes
// and a gizmo drag move it, and the editor saves the level's templates and objects. The program
// started again on the same install copy stands the crate where it was left, with the level's
// own objects once each; a cut objects file loads what stands before the cut.
#include "ProgramRun.h"
#include "ReferencePictures.h"

#include "KVMainNewRend/ScreenShot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace sampleleveledit
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::ProgramStep;
using e2etest::RunResult;
using e2etest::Shot;

// One object of a saved objects file.
struct SavedObject
{
    std::string templateName, name;
    std::vector<double> position, rotation;
};

std::vector<SavedObject> savedObjects(const std::string& text)
{
    std::vector<SavedObject> objects;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        auto value = [&](const char* key)
        {
            const std::string k = key;
            return line.rfind(k, 0) == 0 ? line.substr(k.size()) : std::string("\x01");
        };
        if (const std::string t = value("Object.create "); t != "\x01")
            objects.push_back({t.substr(0, t.find(' ')), "", {}, {}});
        else if (objects.empty())
            continue;
        else if (const std::string n = value("Object.name "); n != "\x01")
            objects.back().name = n;
        else if (const std::string p = value("Object.absolutePosition "); p != "\x01")
            objects.back().position = e2etest::numbersOf(p);
        else if (const std::string r = value("Object.rotation "); r != "\x01")
            objects.back().rotation = e2etest::numbersOf(r);
    }
    // Without a rotation line an object stands unturned.
    for (SavedObject& o : objects)
        if (o.rotation.empty()) o.rotation = {0, 0, 0};
    return objects;
}

std::string describe(const SavedObject& o)
{
    std::ostringstream text;
    text << o.templateName << " \"" << o.name << "\"";
    for (double v : o.position)
        text << ' ' << v;
    return text.str();
}

// The same objects in the same order: template, name, position and rotation within 0.001.
void expectSameObjects(const std::vector<SavedObject>& expected, const std::vector<SavedObject>& actual)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const SavedObject &a = expected[i], &b = actual[i];
        EXPECT_EQ(b.templateName, a.templateName) << i;
        EXPECT_EQ(b.name, a.name) << i;
        ASSERT_EQ(b.position.size(), 3u) << describe(b);
        ASSERT_EQ(b.rotation.size(), 3u) << describe(b);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(b.position[k], a.position[k], 1e-3) << describe(a) << " / " << describe(b);
            EXPECT_NEAR(b.rotation[k], a.rotation[k], 1e-3) << describe(a) << " / " << describe(b);
        }
    }
}

int countOf(const std::vector<SavedObject>& objects, const std::string& templateName)
{
    int n = 0;
    for (const SavedObject& o : objects)
        n += o.templateName == templateName;
    return n;
}

// The last match of pattern in text; empty when none.
std::smatch lastMatch(const std::string& text, const std::regex& pattern)
{
    std::smatch last;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        last = *it;
    return last;
}

class SampleLevelEditRun : public ProgramRun
{
protected:
    static constexpr const char* Level = "Kv2031/Levels/Sample/";

    // A file the editor saved into the level's folder of the run's home.
    std::string saved(const std::string& name) const
    {
        std::ifstream in(fs::path(home) / Level / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    kv::ScreenPicture shot(int index) const
    {
        kv::ScreenPicture picture;
        EXPECT_TRUE(levelimages::readPicture(shotFile(index), picture))
            << "no screenshot " << index;
        return picture;
    }
    static std::vector<ProgramStep> press(const std::string& key)
    {
        return {{"Debug.injectKey " + key + " 1", 3}, {"Debug.injectKey " + key + " 0", 10}};
    }
    // The sample level hosted with the steps, its round far off; the settings and the step
    // scripts of an earlier run go first.
    void hostTheSampleLevel(const std::vector<ProgramStep>& steps, int timeoutSeconds = 150)
    {
        std::ofstream(fs::path(install) / "Settings/Default.con", std::ios::trunc) << defaults;
        fs::remove_all(fs::path(install) / "Tests");
        fs::remove_all(fs::path(home) / "ScreenShots");
        write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\ngame.setServerPort " +
                                                 std::to_string(e2etest::freeLoopbackPort()) + "\n");
        runSteps(steps);
        captureErrors = true;
        const RunResult result = run({"+restart", "1", "+hostServer", "1"}, timeoutSeconds);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");
    }
    void SetUp() override
    {
        ProgramRun::SetUp();
        defaults = read("Settings/Default.con");
        // The waiting view looks along +z at the crates 10 m ahead (Crate1 under the centre).
        placeWaitingView("258.3/20.6/240");
    }
    std::string defaults;
};

TEST_F(SampleLevelEditRun, ACrateCreatedAndMovedIsSavedAndStandsThereAfterARestart)
{
    std::vector<ProgramStep> steps = {
        {"Debug.showMenus 0", 10}, {"ToolHandler.setToolActive ObjectEditor 1", 10}};
    auto add = [&](const std::vector<ProgramStep>& more)
    { steps.insert(steps.end(), more.begin(), more.end()); };
    const std::vector<ProgramStep> click = {{e2etest::Press, 1}, {e2etest::Release, 10}};
    // A space takes the cursor (at the centre, on Crate1): a click selects it and makes its
    // template the active one; Create, the cursor down to the ground ahead, a Shift-click.
    add(press("Space"));
    add(click);
    add(press("5"));
    add({{"Debug.injectMouseMove 0 3000", 10}, {"Debug.injectKey \"Left Shift\" 1", 3}});
    add(click);
    add({{"Debug.injectKey \"Left Shift\" 0", 10}, {"Object.saveAll level/Created.con", 5}});
    // What the console answers about the new crate, as a script shows it there.
    add({{"var v_active = none\nvar v_info = none\nObject.active -> v_active\necho v_active\n"
          "Object.info v_active -> v_info\necho v_info\n"
          "Debug.logConsoleLines 4",
          5}});
    // Move: four units along +x by the editor's key code, then an 'x' grab dragged.
    add(press("2"));
    add({{"ObjectEditor.setToolSensitivity 4", 5},
         {"ObjectEditor.addKeyUp 1015", 10},
         {"Object.saveAll level/Stepped.con", 5}});
    add(press("x"));
    add({{"Debug.injectMouseButton 1 1", 3},
         {"Debug.injectMouseMove -4 0", 3},
         {"Debug.injectMouseButton 1 0", 10}});
    add({{"Editor.saveAllTemplatesAndObjects", 10},
         {"ToolHandler.setToolActive ObjectEditor 0", 30},
         {Shot, 5},
         {"quit"}});
    hostTheSampleLevel(steps, 300);
    ASSERT_FALSE(HasFatalFailure());

    const std::string objectsText = saved("Objects.con");
    const std::vector<SavedObject> before = savedObjects(objectsText);
    const std::string templates = saved("ObjectTemplates.con");
    ASSERT_FALSE(templates.empty()) << "no templates file";
    ASSERT_EQ(countOf(before, "Crate"), 4) << saved("Objects.con");
    // The new crate is the unnamed one; the tank stays with the level's own script.
    EXPECT_EQ(countOf(before, "Tank"), 0);
    auto newCrate = [](const std::vector<SavedObject>& objects)
    {
        for (const SavedObject& o : objects)
            if (o.templateName == "Crate" && o.name.empty()) return o;
        return SavedObject{};
    };
    const SavedObject created = newCrate(savedObjects(saved("Created.con")));
    const SavedObject stepped = newCrate(savedObjects(saved("Stepped.con")));
    const SavedObject dragged = newCrate(before);
    ASSERT_EQ(created.position.size(), 3u) << "no crate was created";
    ASSERT_EQ(stepped.position.size(), 3u);
    ASSERT_EQ(dragged.position.size(), 3u);
    EXPECT_NEAR(stepped.position[0] - created.position[0], 4.0, 1e-3) << describe(stepped);
    EXPECT_NEAR(stepped.position[2], created.position[2], 1e-3);
    EXPECT_GT(
        std::hypot(dragged.position[0] - stepped.position[0], dragged.position[2] - stepped.position[2]),
        0.05)
        << "the drag moved nothing";
    EXPECT_GT(created.position[2], 240.0) << "created ahead of the view: " << describe(created);
    // The active object is the new crate, unnamed, so known by its id; its info names the
    // template.
    const std::string editLog = logText();
    const std::smatch active = lastMatch(editLog, std::regex("Console shows: Echo: id(\\d+)"));
    ASSERT_FALSE(active.empty()) << editLog;
    EXPECT_NE(editLog.find("Console shows: Echo: \"Untitled\" with ID " + active[1].str() +
                           " of template \"Crate\""),
              std::string::npos)
        << editLog;
    const kv::ScreenPicture edited = shot(0);

    // Started again: the saved objects stand in for the level's own, each once; a save of
    // the reloaded level gives the same templates file; the editor's load in the same run
    // gives the same objects again.
    hostTheSampleLevel({{"Debug.showMenus 0", 40},
                        {Shot, 5},
                        {"Object.saveAll level/Reloaded.con", 5},
                        {"Editor.saveAllTemplatesAndObjects", 5},
                        {"Editor.loadAllTemplatesAndObjects", 20},
                        {"Object.saveAll level/LoadedAgain.con", 5},
                        {"quit"}});
    ASSERT_FALSE(HasFatalFailure());
    expectSameObjects(before, savedObjects(saved("Reloaded.con")));
    expectSameObjects(before, savedObjects(saved("LoadedAgain.con")));
    EXPECT_EQ(saved("ObjectTemplates.con"), templates) << "the templates were made twice or changed";
    EXPECT_EQ(saved("Objects.con"), objectsText) << "saved again, the objects file changed";
    const std::string log = logText();
    EXPECT_EQ(log.find("not found. object.create fails"), std::string::npos) << log;
    const kv::ScreenPicture reloaded = shot(0);
    ASSERT_FALSE(reloaded.pixels.empty());
    EXPECT_LT(levelimages::compare(levelimages::shrink(reloaded), levelimages::shrink(edited)).farShare, 0.02)
        << "the reloaded level looks different";
}

TEST_F(SampleLevelEditRun, ACutObjectsFileLoadsWhatStandsBeforeTheCut)
{
    // The objects file of an earlier save, cut inside the position line of its third object.
    write(std::string("../home/") + Level + "Objects.con",
          "rem\nrem ***  ***\nrem\nObject.create SampleTerrain \nObject.absolutePosition 0/0/0\n"
          "rem\nrem *** Kept ***\nrem\nObject.create Crate \nObject.name Kept\n"
          "Object.absolutePosition 262/20/247\nObject.rotation 30/0/0\n"
          "rem\nrem *** Cut ***\nrem\nObject.create Crate \nObject.name Cut\nObject.absolutePosition 26");
    hostTheSampleLevel({{"Object.saveAll level/AfterCut.con", 5}, {"quit"}});
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<SavedObject> loaded = savedObjects(saved("AfterCut.con"));
    // The terrain and the kept crate (the level's vehicles stand beside them); the level's own
    // crates, houses and trees gave way to the file's objects.
    ASSERT_GE(loaded.size(), 2u) << saved("AfterCut.con");
    EXPECT_EQ(loaded[0].templateName, "SampleTerrain");
    const auto kept = std::find_if(loaded.begin(), loaded.end(), [](const SavedObject& o) { return o.name == "Kept"; });
    ASSERT_NE(kept, loaded.end()) << saved("AfterCut.con");
    ASSERT_EQ(kept->position.size(), 3u);
    EXPECT_NEAR(kept->position[0], 262.0, 1e-3);
    EXPECT_NEAR(kept->rotation[0], 30.0, 1e-3);
    for (const char* gone : {"House", "Pine", "Birch"})
        EXPECT_EQ(countOf(loaded, gone), 0) << gone;
    EXPECT_LE(countOf(loaded, "Crate"), 2);
    EXPECT_NE(logText().find("Kv2031/Levels/Sample/Objects.con line 18 is cut short"), std::string::npos)
        << logText();
}

// A save while bots play (they carry kits the game made, all at the origin), a restart without
// them: the saved file holds the level's own objects and nothing the game made, and the
// restarted level has the same objects, its vehicles at their places and no loose kit.
TEST_F(SampleLevelEditRun, ASaveWhileBotsPlayKeepsTheLevelItsVehiclesIncludedAndNoCarriedKit)
{
    keepBots();
    limitBots(4);
    std::ofstream(fs::path(install) / "Settings/Default.con", std::ios::trunc) << defaults;
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 1\ngame.setServerPort " +
                                             std::to_string(e2etest::freeLoopbackPort()) + "\n");
    // The README's recipe, its save sooner.
    write("edit.con", "ToolHandler.setToolActive ObjectEditor 1\nObjectEditor.setToolSensitivity 4\n");
    runSteps({{"", 600},
              {"run edit.con", 10},
              {"Debug.logNetworkObjects", 5},
              {"Editor.saveAllTemplatesAndObjects", 30},
              {"Debug.logNetworkObjects", 5},
              {"quit"}});
    captureErrors = true;
    RunResult result = run({"+restart", "1", "+hostServer", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");
    const std::string playLog = logText();
    // The sample kits, whichever the bots took: kv_scout_kit, kv_assault_kit, kv_at_kit, ...
    const std::string anyKit = "kv_[a-z]+_kit";
    const std::size_t kitsCarried = e2etest::placesOf(playLog, anyKit).size();
    ASSERT_GT(kitsCarried, 0u) << "no bot carried a kit when the level was saved";

    // The level's own objects (StaticObjects.con less its vehicles, which stay with the level's
    // script), each once; nothing of the game's.
    const std::string objectsText = saved("Objects.con");
    const std::vector<SavedObject> level = savedObjects(objectsText);
    for (const char* made :
         {"kv_scout_kit", "kv_assault_kit", "kv_at_kit", "kv_medic_kit", "kv_engineer_kit",
          "ExpPackProjectile", "LandmineProjectile", "kv_soldier", "RidezUrezirFreeCamera"})
        EXPECT_EQ(countOf(level, made), 0) << made << " saved:\n" << objectsText;
    const std::vector<SavedObject> script = savedObjects(std::regex_replace(
        read("Kv2031/Levels/Sample/StaticObjects.con"), std::regex("Object.create (\\S+) (\\S+)"),
        "Object.create $1\nObject.absolutePosition $2"));
    for (const char* own : {"SampleTerrain", "House", "Crate", "Pine", "Birch"})
        EXPECT_EQ(countOf(level, own), countOf(script, own)) << own << " saved:\n" << objectsText;

    // Started again, without bots and before anyone spawns.
    std::string init = readFile(fs::path(KV_DATA_DIR) / "Kv2031/Levels/Sample/Init.con");
    init.erase(init.find("game.isAiLevel 1\n"), std::string("game.isAiLevel 1\n").size());
    overwrite("Kv2031/Levels/Sample/Init.con", init);
    fs::remove_all(fs::path(install) / "Tests");
    fs::remove_all(fs::path(home) / "Logs");
    std::ofstream(fs::path(install) / "Settings/Default.con", std::ios::trunc) << defaults;
    write("Settings/ServerSettings.con", "\ngame.serverGameStartDelay 3600\n");
    runSteps({{"", 30}, {"Debug.logNetworkObjects", 5}, {"Object.saveAll level/Reloaded.con", 5}, {"quit"}});
    result = run({"+restart", "1", "+hostServer", "1"}, 150);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << read("stderr.txt");
    expectSameObjects(level, savedObjects(saved("Reloaded.con")));
    const std::string log = logText();
    EXPECT_TRUE(e2etest::placesOf(log, anyKit).empty()) << "loose kits in the restarted level";
    for (const char* vehicle : {"Tank", "Car", "Boat", "Plane"})
    {
        const std::vector<e2etest::Place> places = e2etest::placesOf(log, vehicle);
        const auto shipped = std::find_if(script.begin(), script.end(),
                                          [&](const SavedObject& o) { return o.templateName == vehicle; });
        ASSERT_NE(shipped, script.end()) << vehicle;
        ASSERT_EQ(places.size(), 1u) << vehicle << " in the restarted level:\n" << log;
        EXPECT_LT(std::hypot(places[0].x - shipped->position[0], places[0].z - shipped->position[2]), 1.5)
            << vehicle << " stands at " << places[0].x << "/" << places[0].z;
    }
}
} // namespace sampleleveledit
} // namespace
