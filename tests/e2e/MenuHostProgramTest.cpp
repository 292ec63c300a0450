// The program with its menu host: the host is made at start-up (its "game" console members
// answer), and frames and scripts still run while no menu file exists; with three menu
// files made by the GUI compiler the main menu shows.
#include "ProgramRun.h"

#include "KVMainNewRend/ScreenShot.h"
#include "tools/guic/GuiCompiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using e2etest::ProgramRun;
using e2etest::RunResult;

class MenuHostProgram : public ProgramRun
{
protected:
    void probeAfterFrames(int probeFrame, int quitFrame)
    {
        quitAfterFrames(quitFrame);
        write("Settings/Default.con", "\nDebug.runScriptAfterFrames " + std::to_string(probeFrame) +
                                          " Tests/Probe.con\nDebug.runScriptAfterFrames " +
                                          std::to_string(quitFrame) + " Tests/Quit.con\n");
        // The probe sets the chat text's source blend factor through the menu host and copies
        // the marker to a file named by the answer: "ONE" when the host answered, else the
        // name the variable started with.
        write("Tests/Probe.con", "var v_blend = Refused.txt\n"
                                 "game.chatSrcBlendFunc one -> v_blend\n"
                                 "FileManager.copyFile Tests/Marker.txt v_blend\n");
    }
};

TEST_F(MenuHostProgram, TheProgramStartsWithItsMenuHost)
{
    probeAfterFrames(1, 3);
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n") << "frames turned and scripts ran";
    EXPECT_EQ(read("ONE"), "frames turned\n") << "the menu host answered";
    EXPECT_FALSE(fs::exists(fs::path(install) / "Refused.txt"));
    const std::string log = logText();
    EXPECT_EQ(log.find("KvMenu init fails"), std::string::npos) << log;
}

// One screen of one colour filling the 800 x 600 space.
std::string screenSource(const std::string& root, const std::string& inner)
{
    return "vesk::quil::NameNode \"" + root + "\" {\n    Next node = " + inner + "\n}\n";
}

std::string pictureNode(const std::string& picture)
{
    return "vesk::quil::PictureNode {\n        Picture = \"" + picture + "\"\n    }";
}

// A 2 x 2 picture of one colour (0xAARRGGBB), rows from the top.
std::string solidPicture(std::uint32_t argb)
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = bytes[14] = 2;
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (int i = 0; i < 4; ++i)
        for (int shift : {0, 8, 16, 24})
            bytes += char((argb >> shift) & 0xFF);
    return bytes;
}

TEST_F(MenuHostProgram, ThreeMenuFilesShowTheMainMenu)
{
    const std::string mainMenu =
        screenSource("Korvath", "vesk::quil::PathNode \"Path\" {\n        Next node = " +
                                    screenSource("KorvathMenu", pictureNode("main.tga")) + "    }");
    // These files in place of the shipped menus' files of the same names.
    for (const char* shipped : {"Korvath", "Path", "KorvathMenu", "InGame", "LoadMenu"})
        fs::remove(fs::path(install) / "Menu" / shipped);
    for (const std::string& source : {mainMenu, screenSource("InGame", pictureNode("ingame.tga")),
                                      screenSource("LoadMenu", pictureNode("load.tga"))})
    {
        std::vector<kv::guic::CompiledFile> files;
        std::string errors;
        ASSERT_TRUE(kv::guic::compileGuiSource(source, "Menu.guitext", "", files, errors)) << errors;
        for (const kv::guic::CompiledFile& file : files)
            write("Menu/" + file.path, std::string(file.bytes.begin(), file.bytes.end()));
    }
    write("Menu/Texture/main.tga", solidPicture(0xFFFF0000));
    write("Menu/Texture/ingame.tga", solidPicture(0xFF00FF00));
    write("Menu/Texture/load.tga", solidPicture(0xFF0000FF));
    write("Menu/Texture/mouse_s2.tga", solidPicture(0xFFFFFFFF));
    // A restarted run loads the files with the loading menu first; the menu's upkeep then
    // asks for the main menu, which is loaded again.
    quitAfterFrames(8);
    write("Settings/Default.con", "\nDebug.runScriptAfterFrames 4 Tests/Shot.con\n");
    write("Tests/Shot.con", "renderer.createBackBufferImage\n");
    const RunResult result = run({"+restart", "1"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << logText();
    EXPECT_EQ(read("Tests/Done.txt"), "frames turned\n");
    const std::string log = logText();
    EXPECT_EQ(log.find("not found"), std::string::npos) << log;
    EXPECT_EQ(log.find("No menu files"), std::string::npos) << log;

    kv::ScreenPicture shot;
    const std::string bytes = readFile(shotFile(0));
    ASSERT_TRUE(kv::decodeTarga(std::vector<kv::u8>(bytes.begin(), bytes.end()), shot)) << "no screenshot";
    const std::size_t centre = (std::size_t(shot.height / 2) * shot.width + shot.width / 2) * 4;
    // Blue, green, red: the main menu's picture.
    EXPECT_LT(shot.pixels[centre + 0], 40);
    EXPECT_LT(shot.pixels[centre + 1], 40);
    EXPECT_GT(shot.pixels[centre + 2], 200);
}
} // namespace
