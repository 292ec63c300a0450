// The menu host's screens on the headless renderer: three menu files made by the GUI
// compiler (the main menu with the "Path" node, the in-game and the loading screens), their
// first load and the reloads of files not marked preloaded, the picture groups that screen
// switches unload, the HUD picture preload, the cursor and the pointer, and the request
// pass's texture detail.
#include "GraphicsTestSupport.h"
#include "GuiScreenSupport.h"

#include "ui/menuhost/KVMenu.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "fx/GuiTexture.h"
#include "gui/backend/Tyr3System.h"
#include "gui/classes/LayoutNodes.h"
#include "gui/classes/PathNodes.h"
#include "input/InputVocabulary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace
{
namespace quil = vesk::quil;
namespace io = vesk::tyr3::io;
using vesk::tyr3::menu::Tyr3System;

// Counts the files the GUI system opens by name, and its loads: a load ends with a
// zero-time update, which the frames (run at a frame time of their own) never ask for. A
// load of a file whose root is registered already answers that root and opens nothing.
class CountingSystem final : public Tyr3System
{
public:
    using Tyr3System::Tyr3System;
    // The count goes up before the base class tries to open the file, so an attempt on a file that
    // does not exist is counted as well. AMissingScreenNodeIsLoggedAndTheSwitchGoesOn relies on
    // this: it expects one open of "InGame" though that file was not written.
    quil::IStream* openIStream(const char* name) override
    {
        // A std::string must not be built from a null pointer, so a null name is counted under the
        // empty key.
        ++opened()[name ? name : ""];
        return Tyr3System::openIStream(name);
    }
    bool update(float dt) override
    {
        // The exact comparison with zero is enough here because SetUp gives the frames a time of
        // 0.05; a frame time of zero would make ordinary frames count as loads.
        if (dt == 0.0f) ++loads();
        return Tyr3System::update(dt);
    }
    // The map belongs to the class and not to an instance. Tests can read it without reaching the
    // GUI system, but it outlives each test, which is why SetUp clears it.
    static std::map<std::string, int>& opened()
    {
        static std::map<std::string, int> counts;
        return counts;
    }
    static int& loads()
    {
        static int count = 0;
        return count;
    }
};

// KVMenu receives the address of this function and makes its GUI system through it. That is how
// the counting subclass gets in place of a plain Tyr3System.
Tyr3System* makeCountingSystem(float width, float height)
{
    return new CountingSystem(width, height);
}

// shownPage() looks for the "Path" node by name, so that name has to stay. The page expected
// behind it for the main screen is "KorvathMenu", not the root "Korvath"; the root's name is the
// one that opened() counts as the file.
const char* const MainMenuSource = R"(vesk::quil::NameNode "Korvath" {
    Next node = vesk::quil::PathNode "Path" {
        Next node = vesk::quil::NameNode "KorvathMenu" {
            Next node = vesk::quil::PictureNode {
                Picture = "main.tga"
            }
        }
    }
}
)";
// The root's name serves twice: it is the file name that opened() looks for and the page that
// shownPage() is compared with. Renaming it means changing both kinds of check.
const char* const InGameSource = R"(vesk::quil::NameNode "InGame" {
    Next node = vesk::quil::PictureNode {
        Picture = "ingame.tga"
    }
}
)";
const char* const LoadMenuSource = R"(vesk::quil::NameNode "LoadMenu" {
    Next node = vesk::quil::PictureNode {
        Picture = "load.tga"
    }
}
)";

class MenuScreens : public graphicstest::RendererFixture
{
protected:
    // The base class has to run first, because the folder and the setup used below come from it.
    // The pictures are on disk before a test makes its menu, including "mouse_s2.tga", which the
    // cursor shows.
    void SetUp() override
    {
        RendererFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be asked for here before its members are used.
        if (HasFatalFailure()) return;
        CountingSystem::opened().clear();
        CountingSystem::loads() = 0;
        // This must differ from zero, or CountingSystem::update would take painted frames for
        // loads.
        setup->frameTime = 0.05f;
        for (const char* name : {"main.tga", "ingame.tga", "load.tga", "mouse_s2.tga"})
            writePicture(name);
    }
    void TearDown() override
    {
        // The setup keeps a plain pointer to the menu, so it is cleared before the menu is
        // destroyed, and the menu goes before the renderer below it. The check covers a SetUp that
        // failed before there was a setup.
        if (setup) setup->menu = nullptr;
        menu.reset();
        RendererFixture::TearDown();
    }

    // The name may carry a subfolder, as the HUD's names do ("Vehicle/..."); it is appended to the
    // texture folder as it stands. Four opaque pixels are enough, since the tests ask only whether
    // a picture is listed or loaded.
    void writePicture(const std::string& name) const
    {
        folder->write("Menu/Texture/" + name,
                      kvtest::tgaPicture(2, 2, {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}));
    }
    // Call this before loadMenus(), which looks for the files. With withInGame false the in-game
    // file stays absent while the other two are written. A failed assertion leaves only this
    // helper, and the calling test goes on.
    void writeMenus(bool withInGame = true) const
    {
        std::string errors;
        ASSERT_GT(kvtest::writeCompiledScreen(*folder, MainMenuSource, errors), 0u) << errors;
        if (withInGame)
        {
            ASSERT_GT(kvtest::writeCompiledScreen(*folder, InGameSource, errors), 0u) << errors;
        }
        ASSERT_GT(kvtest::writeCompiledScreen(*folder, LoadMenuSource, errors), 0u) << errors;
    }
    // The menu stays owned by the fixture; the setup gets a plain pointer to it.
    void makeMenu()
    {
        menu = std::make_unique<kv::ui::KVMenu>(&makeCountingSystem);
        setup->menu = menu.get();
        ASSERT_NE(menu->getGuiSystem(), nullptr);
        // The main screen shows its cursor only with this value: the case "main menu, effect not
        // 2" sets 1 and expects none.
        menu->initEffect = 2;
    }
    Tyr3System* gui() const { return menu->getGuiSystem(); }
    // Only the last part of each opened path is compared, so the folder does not matter and opens
    // of the same file through different paths are added up. Names are matched whole, without
    // adding an extension.
    int opened(const std::string& file) const
    {
        int count = 0;
        for (const auto& [name, n] : CountingSystem::opened())
            if (std::filesystem::path(name).filename() == file) count += n;
        return count;
    }
    // A switch takes two steps: screenWanted holds the request, and the next paint carries it out
    // and reports it in screenShown. Asking for the screen that is already shown passes too.
    void paintScreen(int screen)
    {
        menu->screenWanted = screen;
        menu->paint(nullptr);
        ASSERT_EQ(menu->screenShown, screen);
    }
    // The list's length is compared around the lookup, so that a name added by the lookup itself
    // is reported instead of passing for a preloaded picture.
    quil::Picture* picture(const char* name) const
    {
        const std::size_t before = gui()->getPictureCount();
        quil::Picture* found = gui()->findPicture(name);
        EXPECT_EQ(gui()->getPictureCount(), before) << name << " was not in the list";
        return found;
    }
    // A picture can be listed without having been read; then its texture object exists but holds
    // no texture, and the answer is false. A null picture answers false as well.
    static bool loaded(quil::Picture* p) { return p && Tyr3System::texture(p)->texture != nullptr; }
    // The page on show is the node the "Path" node currently has in. The answer is null when no
    // such node is registered or when the name belongs to another type.
    quil::Node* shownPage() const
    {
        auto* path = dynamic_cast<quil::PathNode*>(gui()->findNamedObject("Path"));
        return path ? path->getInNode() : nullptr;
    }

    // This member would outlive TearDown, and with it the renderer, if TearDown did not reset it.
    std::unique_ptr<kv::ui::KVMenu> menu;
};

// The mask 7 has the bits 1, 2 and 4 set, one for each file. After the three first loads, the
// switches must leave both counters where they are.
TEST_F(MenuScreens, AllThreeFilesPreloadedShowTheMainMenuWithoutLoadingAgain)
{
    writeMenus();
    makeMenu();
    EXPECT_TRUE(menu->loadMenus(7));
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenMain);
    EXPECT_EQ(menu->menuFilesPreloaded, 7u);
    for (const char* file : {"Korvath", "InGame", "LoadMenu"})
        EXPECT_EQ(opened(file), 1) << file;
    EXPECT_EQ(CountingSystem::loads(), 3);

    paintScreen(kv::ui::MenuScreenMain);
    EXPECT_EQ(shownPage(), gui()->findNamedObject("KorvathMenu"));
    paintScreen(kv::ui::MenuScreenLoading);
    EXPECT_EQ(shownPage(), gui()->findNamedObject("LoadMenu"));
    paintScreen(kv::ui::MenuScreenInGame);
    EXPECT_EQ(shownPage(), gui()->findNamedObject("InGame"));
    paintScreen(kv::ui::MenuScreenMain);
    // Both counters are needed: a repeated load that a registered root answers would raise loads()
    // but open no file.
    for (const char* file : {"Korvath", "InGame", "LoadMenu"})
        EXPECT_EQ(opened(file), 1) << file << " loaded again";
    EXPECT_EQ(CountingSystem::loads(), 3);
    // Nothing more is asked: the shown screen stays.
    menu->paint(nullptr);
    EXPECT_EQ(menu->screenShown, kv::ui::MenuScreenMain);
}

// The mask 6 is 7 without bit 1, the main menu's. The file is still loaded at the start, hence
// three loads, but it is not kept as preloaded: each switch to the main screen adds one load,
// giving 4 after the first round and 5 after the second.
TEST_F(MenuScreens, WithoutTheMainMenuBitTheLoadingMenuComesFirstAndTheMainMenuReloadsEachTime)
{
    writeMenus();
    makeMenu();
    menu->loadMenus(6);
    EXPECT_EQ(menu->screenWanted, kv::ui::MenuScreenLoading);
    EXPECT_EQ(CountingSystem::loads(), 3);
    menu->paint(nullptr);
    EXPECT_EQ(menu->screenShown, kv::ui::MenuScreenLoading);
    EXPECT_EQ(CountingSystem::loads(), 3);
    for (int round = 1; round <= 2; ++round)
    {
        paintScreen(kv::ui::MenuScreenMain);
        EXPECT_EQ(CountingSystem::loads(), 3 + round) << "the main menu is loaded again";
        EXPECT_EQ(shownPage(), gui()->findNamedObject("KorvathMenu"));
        paintScreen(kv::ui::MenuScreenLoading);
        paintScreen(kv::ui::MenuScreenInGame);
        // The count is unchanged since the main screen was painted, so the loading and in-game
        // screens added nothing in this round.
        EXPECT_EQ(CountingSystem::loads(), 3 + round) << "the other two stay";
    }
    for (const char* file : {"Korvath", "InGame", "LoadMenu"})
        EXPECT_EQ(opened(file), 1) << file << ": its registered root answers the loads";
}

TEST_F(MenuScreens, ScreenSwitchesUnloadTheMainAndLoadingGroupsButNeverTheHudPictures)
{
    for (const char* name : kv::ui::KVMenu::hudTextureNames())
    {
        const std::string file(name);
        // The list mixes formats. The .dds names get the bytes of a real DDS file, because
        // writePicture() produces only TGA data.
        if (file.ends_with(".dds"))
        {
            std::ifstream seed(std::string(KV_TEST_DATA_DIR) + "/../fuzz/seeds/textures/dds/argbmips.dds",
                               std::ios::binary);
            std::ostringstream bytes;
            bytes << seed.rdbuf();
            folder->write("Menu/Texture/" + file, bytes.str());
        }
        else
            writePicture(file);
    }
    writeMenus();
    makeMenu();
    // The HUD node looked up its own pictures when it was made; one of them
    // ("conp_neutral.tga") is in the preload list too.
    const std::size_t nodePictures = gui()->getPictureCount();
    menu->loadMenus(7);
    const std::size_t listed = gui()->getPictureCount();
    // The three are the pictures of the menu files. One is taken off because "conp_neutral.tga" is
    // already among nodePictures and a name is listed once. nodePictures therefore has to be read
    // before loadMenus().
    EXPECT_EQ(listed, nodePictures + 3u + kv::ui::KVMenu::HudTextureCount - 1u);
    quil::Picture* mainPicture = picture("main.tga");
    quil::Picture* inGamePicture = picture("ingame.tga");
    quil::Picture* loadPicture = picture("load.tga");
    // The space before the extension is part of the listed name; without it the lookup would be
    // for another picture.
    quil::Picture* hudPicture = picture("Vehicle/Icon_vehicle33 .tga");
    quil::Picture* serverIcon = picture("Menu/serverinfo/menu_icon_player_16x16.dds");
    EXPECT_EQ(gui()->getPictureGroup(mainPicture), 1);
    EXPECT_EQ(gui()->getPictureGroup(inGamePicture), 2);
    EXPECT_EQ(gui()->getPictureGroup(loadPicture), 4);
    // The HUD's pictures share group 2 with the in-game menu, so they survive the switches below
    // that unload groups 1 and 4.
    EXPECT_EQ(gui()->getPictureGroup(hudPicture), 2);
    EXPECT_EQ(gui()->getPictureGroup(serverIcon), 2);
    // The HUD's pictures are listed, not read, before a game: they load with its level.
    EXPECT_FALSE(loaded(hudPicture));
    EXPECT_FALSE(loaded(serverIcon));
    EXPECT_TRUE(loaded(inGamePicture));

    // Preloading again makes nothing new.
    menu->preloadHudTextures();
    EXPECT_EQ(gui()->getPictureCount(), listed);

    // Loading reads the pictures that are already listed. The list's length must stay the same, or
    // entries would have been made twice.
    menu->loadHudTextures();
    EXPECT_TRUE(loaded(hudPicture));
    EXPECT_TRUE(loaded(serverIcon));
    EXPECT_EQ(gui()->getPictureCount(), listed);

    graphicstest::LogCapture log;
    // The main screen is painted first so that its picture is really in use when the next switch
    // unloads it; the empty log shows that letting it go raised no message.
    paintScreen(kv::ui::MenuScreenMain);
    EXPECT_TRUE(loaded(mainPicture));
    paintScreen(kv::ui::MenuScreenInGame);
    EXPECT_TRUE(log.texts().empty()) << "the drawn picture is let go cleanly";
    EXPECT_FALSE(loaded(mainPicture));
    EXPECT_FALSE(loaded(loadPicture));
    EXPECT_TRUE(loaded(inGamePicture));
    EXPECT_TRUE(loaded(hudPicture));
    EXPECT_EQ(gui()->getCurrentPictureGroup(), 2);

    // The map loads no file and unloads nothing; its pictures are group 4.
    Tyr3System::texture(mainPicture)->ensureLoaded();
    ASSERT_TRUE(loaded(mainPicture));
    paintScreen(kv::ui::MenuScreenMap);
    EXPECT_TRUE(loaded(mainPicture));
    EXPECT_TRUE(loaded(inGamePicture));
    EXPECT_EQ(gui()->getCurrentPictureGroup(), 4);

    // Unlike the map, this switch unloads group 1: the main picture loaded by hand above is gone,
    // while the HUD's pictures in group 2 stay.
    paintScreen(kv::ui::MenuScreenLoading);
    EXPECT_FALSE(loaded(mainPicture));
    EXPECT_TRUE(loaded(hudPicture));
    EXPECT_TRUE(loaded(serverIcon));
}

TEST_F(MenuScreens, AMissingScreenNodeIsLoggedAndTheSwitchGoesOn)
{
    writeMenus(false);
    makeMenu();
    menu->loadMenus(7);
    // The capture starts after loadMenus(), so it holds only what the screen switches log, not
    // messages from the loading of the files.
    graphicstest::LogCapture log;
    paintScreen(kv::ui::MenuScreenInGame);
    EXPECT_TRUE(log.contains("The menu page InGame is missing: its screen shows nothing"));
    EXPECT_FALSE(log.contains("not found"));
    // The in-game bit was in the mask: the file is not looked for again.
    EXPECT_EQ(opened("InGame"), 1);
    // The first message is dropped and the screen is left and entered again, so a second message
    // could come only from the repeated switch.
    log.clear();
    paintScreen(kv::ui::MenuScreenMain);
    paintScreen(kv::ui::MenuScreenInGame);
    EXPECT_FALSE(log.contains("is missing")) << "told once";
}

TEST_F(MenuScreens, TheCursorFollowsTheMouseAndStaysOnTheScreen)
{
    writeMenus();
    makeMenu();
    menu->loadMenus(7);
    // This snapshot moves x by 1, which would be 40 units on a shown screen. The pointer staying
    // at 0 shows that the move was ignored, not kept for later.
    io::GameInputSnapshot input;
    // Before the first paint no screen shows: nothing moves.
    input.set(io::c_GIMouseLookX, 1.0f);
    menu->movePointer(input);
    EXPECT_EQ(gui()->getPointerX(), 0.0f);

    paintScreen(kv::ui::MenuScreenMain);
    ASSERT_TRUE(menu->hasCursor());
    auto* cursor = dynamic_cast<quil::PictureNode*>(gui()->getPointer()->getNode());
    ASSERT_NE(cursor, nullptr);
    EXPECT_STREQ(gui()->getPictureName(cursor->picture), "mouse_s2.tga");

    struct Step
    {
        // dx and dy are the mouse's moves, x and y the pointer's position afterwards. The
        // positions build on the row before, so the rows cannot be reordered alone.
        float dx, dy;
        bool xActive, yActive;
        float x, y;
    };
    // One unit of mouse movement is 40 on the screen: 1.5 gives 60 and -0.5 gives -20. In the
    // second row x is inactive and stays at 60, while y goes from -20 by 80 to 60. In the third,
    // 60 + 4000 is held at 400, and from that edge -0.25 leads to 390. The limits are 400 either
    // way in x and 300 in y.
    for (const Step& s :
         {Step{1.5f, -0.5f, true, true, 60.0f, -20.0f}, Step{2.0f, 2.0f, false, true, 60.0f, 60.0f},
          Step{100.0f, 0.0f, true, false, 400.0f, 60.0f}, Step{-0.25f, -100.0f, true, true, 390.0f, -300.0f},
          Step{-1000.0f, 1000.0f, true, true, -400.0f, 300.0f}})
    {
        io::GameInputSnapshot move;
        // An inactive axis is left out of the snapshot altogether, so its dx in the table (2.0 in
        // the second row) must have no effect.
        if (s.xActive) move.set(io::c_GIMouseLookX, s.dx);
        if (s.yActive) move.set(io::c_GIMouseLookY, s.dy);
        menu->movePointer(move);
        EXPECT_EQ(gui()->getPointerX(), s.x) << s.dx << ", " << s.dy;
        EXPECT_EQ(gui()->getPointerY(), s.y) << s.dx << ", " << s.dy;
    }
}

TEST_F(MenuScreens, TheCursorIsUpOnlyWhileItsScreenWantsIt)
{
    writeMenus();
    makeMenu();
    menu->loadMenus(7);
    // Screen 0 is the main menu, 1 the in-game menu and 3 the loading screen. The state function
    // runs once the screen is already up, and cursor is the answer expected after one more paint.
    struct Case
    {
        const char* what;
        int screen;
        std::function<void(kv::ui::KVMenu&)> state;
        bool cursor;
    };
    const Case cases[] = {
        {"main menu", 0, [](kv::ui::KVMenu&) {}, true},
        {"main menu, effect not 2", 0, [](kv::ui::KVMenu& m) { m.initEffect = 1; }, false},
        {"main menu during the delay", 0,
         [](kv::ui::KVMenu& m)
         {
             m.menuDelay = 1.5f;
             m.isMainMenu = false;
         },
         false},
        {"in-game menu with the view", 1, [](kv::ui::KVMenu& m) { m.inGameView = true; }, true},
        {"in-game menu without the view", 1, [](kv::ui::KVMenu& m) { m.inGameView = false; }, false},
        {"in-game menu, loading text", 1,
         [](kv::ui::KVMenu& m)
         {
             m.inGameView = true;
             m.showLoadingText = true;
         },
         false},
        {"loading, state 2", 3, [](kv::ui::KVMenu& m) { m.loadState = 2; }, true},
        {"loading, state 1", 3, [](kv::ui::KVMenu& m) { m.loadState = 1; }, false},
        {"loading, state 1 asking a password", 3,
         [](kv::ui::KVMenu& m)
         {
             m.loadState = 1;
             m.showPassword = 1;
         },
         true},
        {"loading, state 3", 3, [](kv::ui::KVMenu& m) { m.loadState = 3; }, false},
    };
    for (const Case& c : cases)
    {
        // A fresh start on the map screen, where no cursor is ever up.
        menu->initEffect = 2;
        // Fields set by the previous case would otherwise carry over; menuDelay at 1.5, for
        // instance, would still hold when the in-game cases run.
        menu->menuDelay = 0.0f;
        menu->isMainMenu = true;
        menu->inGameView = menu->showLoadingText = false;
        menu->loadState = menu->showPassword = 0;
        paintScreen(kv::ui::MenuScreenMap);
        ASSERT_FALSE(menu->hasCursor()) << c.what;
        paintScreen(c.screen);
        // The state changes between two paints of the same screen, so the cursor has to be decided
        // again at each paint. In the case with initEffect 1 the first paint puts the cursor up
        // and the second has to take it down.
        c.state(*menu);
        menu->paint(nullptr);
        EXPECT_EQ(menu->hasCursor(), c.cursor) << c.what;
        // hasCursor() and the node hanging on the pointer must agree: no cursor means a null node.
        EXPECT_EQ(gui()->getPointer()->getNode() != nullptr, c.cursor) << c.what;
    }
}

// No menu files are written, since the request pass is called directly and no screen is painted.
TEST_F(MenuScreens, TextureDetailChoosesTheDetailReductionAndTheMipMapBias)
{
    makeMenu();
    vesk::tyr3::rend::ITextureManager* textures = vesk::tyr3::rend::getTextureManager();
    ASSERT_NE(textures, nullptr);
    struct Case
    {
        int detail;
        unsigned reduction;
        float bias;
    };
    // From 1 to 4 the reduction is 4 minus the detail. Detail 5 keeps the full picture and adds
    // the bias of -1.5. The rows for 0 and 6 must follow it, as they expect its settings to
    // remain.
    for (const Case& c : {Case{1, 3, 0.0f}, Case{2, 2, 0.0f}, Case{3, 1, 0.0f}, Case{4, 0, 0.0f},
                          Case{5, 0, -1.5f}, Case{0, 0, -1.5f}, Case{6, 0, -1.5f}})
    {
        // Details outside the table keep the previous row's settings (the 5 before them).
        menu->textureDetail = c.detail;
        menu->videoApplyMask = 2;
        menu->showInfoText = 1;
        menu->processRequests();
        EXPECT_EQ(textures->getSkipMipmaps(), c.reduction) << c.detail;
        EXPECT_EQ(side->settings.getMipMapBias(), c.bias) << c.detail;
        // The asked detail is recorded as it came, even 0 and 6, for which the settings did not
        // change.
        EXPECT_EQ(menu->appliedTextureDetail, c.detail);
        EXPECT_EQ(menu->videoApplyMask, 0u);
        EXPECT_EQ(menu->showInfoText, 0) << "the message box closes";
    }
    // Both settings go back to zero so that what runs later on the same manager does not start
    // with the bias of the last row.
    textures->setSkipMipmaps(0);
    side->settings.setMipMapBias(0.0f);
}
} // namespace

namespace
{
// This in-game menu has a "MapPath" node between the root and the picture. The HUD node is put in
// behind it, so the chain becomes MapPath, HUD node, PictureNode.
const char* const InGameWithMapPathSource = R"(vesk::quil::NameNode "InGame" {
    Next node = vesk::quil::NameNode "MapPath" {
        Next node = vesk::quil::PictureNode {
            Picture = "ingame.tga"
        }
    }
}
)";

TEST_F(MenuScreens, HudNodeIsLinkedBehindMapPathAndGoesWithTheTree)
{
    // The files are written here one by one because writeMenus() would write the in-game menu that
    // has no "MapPath".
    std::string errors;
    ASSERT_GT(kvtest::writeCompiledScreen(*folder, MainMenuSource, errors), 0u) << errors;
    ASSERT_GT(kvtest::writeCompiledScreen(*folder, InGameWithMapPathSource, errors), 0u) << errors;
    ASSERT_GT(kvtest::writeCompiledScreen(*folder, LoadMenuSource, errors), 0u) << errors;
    makeMenu();
    menu->loadMenus(7);
    paintScreen(kv::ui::MenuScreenInGame);
    auto* mapPath = dynamic_cast<quil::Node*>(gui()->findNamedObject("MapPath"));
    ASSERT_NE(mapPath, nullptr);
    ASSERT_NE(menu->hudNode, nullptr);
    // Both neighbours are checked: the HUD node follows MapPath directly, and the picture that
    // used to follow MapPath now hangs behind the HUD node and is not lost.
    EXPECT_EQ(mapPath->getNext(), menu->hudNode);
    ASSERT_NE(menu->hudNode->getNext(), nullptr);
    EXPECT_STREQ(menu->hudNode->getNext()->getClassInfo()->getShortName(), "PictureNode");
    // Painted without a game: nothing of the HUD, the screen still shows.
    paintScreen(kv::ui::MenuScreenInGame);
    // The tree releases the node with the screen (the sanitizers see a double or lost release).
    menu.reset();
}
} // namespace
