// Applying the video fields on a headless renderer: the display mode the menus run in and
// the window that follows it, the engine switches (environment maps, light maps), the
// menu fonts, the please-wait text; and the start-up's option and control scripts.
#include "GraphicsTestSupport.h"
#include "MenuHostFixture.h"

#include "ui/menuhost/KVMenu.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"
#include "ENGINE/RendPCDX8/StandardMeshSubShaderBuilder.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/Setup.h"
#include "fx/DifFontData.h"
#include "fx/GuiFont.h"
#include "support/LogCapture.h"
#include "gui/backend/Tyr3System.h"

#include <array>
#include <filesystem>
#include <memory>

namespace
{
namespace rend = vesk::tyr3::rend;
using Mode = std::array<int, 4>;

class VideoApply : public graphicstest::RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(side->createShaderHandler());
        std::filesystem::copy(std::string(KV_DATA_DIR) + "/Font", folder->path() + "/Font",
                              std::filesystem::copy_options::recursive);
        menu = std::make_unique<kv::ui::KVMenu>();
        setup->menu = menu.get();
        ASSERT_NE(menu->getGuiSystem(), nullptr);
        menu->graphicsQuality = 2;
    }
    void TearDown() override
    {
        rend::StandardMeshShader::setEnvMapsEnabled(true);
        if (rend::IStandardMeshSubShaderBuilder* meshes = rend::getStandardMeshBuilder())
            meshes->setLightmapEnable(true);
        if (setup) setup->menu = nullptr;
        menu.reset();
        RendererFixture::TearDown();
    }
    Mode rendererMode() const
    {
        const rend::DisplayModeRecord* mode = rend::getRenderer()->getCurrentDisplayMode();
        return mode ? Mode{int(mode->width), int(mode->height), int(mode->bitsPerPixel),
                           int(mode->refreshRate)}
                    : Mode{};
    }
    std::array<int, 2> windowSize() const
    {
        int width = 0, height = 0;
        setup->window->platformWindow().getClientSize(width, height);
        return {width, height};
    }

    std::unique_ptr<kv::ui::KVMenu> menu;
    menutest::RelativeScriptPaths relativePaths;
};

TEST_F(VideoApply, TheMenusRunTheirModeAndTheWindowFollowsOnlyATakenOne)
{
    ASSERT_EQ(windowSize(), (std::array<int, 2>{640, 480}));
    menu->useMenuDisplayMode();
    EXPECT_EQ(rendererMode()[0], 800);
    EXPECT_EQ(windowSize(), (std::array<int, 2>{800, 600}));
    // The refresh rate is the one the renderer chose: the next apply finds the modes equal.
    EXPECT_EQ(menu->currentDisplayMode[3], rendererMode()[3]);

    menu->gameDisplayMode = {1024, 768, 32, 0};
    menu->useGameDisplayMode();
    EXPECT_EQ(rendererMode()[0], 1024);
    EXPECT_EQ(rendererMode()[1], 768);
    EXPECT_EQ(windowSize(), (std::array<int, 2>{1024, 768}));

    // Already in force: neither window nor renderer is touched.
    setup->window->platformWindow().setClientSize(900, 700);
    const Mode before = rendererMode();
    menu->applyVideoSettings();
    EXPECT_EQ(windowSize(), (std::array<int, 2>{900, 700}));
    EXPECT_EQ(rendererMode(), before);

    // A mode the renderer does not list is refused: the window stays as it was.
    menu->currentDisplayMode = {1000, 750, 32, 0};
    menu->applyVideoSettings();
    EXPECT_EQ(rendererMode(), before);
    EXPECT_EQ(windowSize(), (std::array<int, 2>{900, 700}));

    // Back to the main menu.
    menu->useMenuDisplayMode();
    EXPECT_EQ(rendererMode()[0], 800);
    EXPECT_EQ(windowSize(), (std::array<int, 2>{676, 532}));
}

TEST_F(VideoApply, TheModeInForceWithAnyRefreshRateResetsNoDevice)
{
    // The start-up's case: the device runs 800 x 600 at a rate of its own, the menus ask for
    // 800 x 600 at any rate (0), first from the profile's options and again on the first frame.
    rend::DisplayModeRecord started{800, 600, 32, 60, 0};
    ASSERT_TRUE(rend::getRenderer()->setDisplayMode(&started));
    ASSERT_EQ(rendererMode(), (Mode{800, 600, 32, 60}));
    testsupport::LogCapture log;
    menu->useMenuDisplayMode();
    menu->useMenuDisplayMode();
    EXPECT_FALSE(log.contains("FullScreen Mode") || log.contains("Windowed Mode")) << "no device reset";
    EXPECT_EQ(menu->currentDisplayMode, (Mode{800, 600, 32, 60})) << "the rate in force is taken";
}

TEST_F(VideoApply, EngineSwitchesFollowTheFields)
{
    rend::IStandardMeshSubShaderBuilder* meshes = rend::getStandardMeshBuilder();
    ASSERT_NE(meshes, nullptr);
    struct Case
    {
        bool environmentMaps, lightmaps, shadows;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, true, true}, Case{false, true, false}})
    {
        menu->environmentMapping = c.environmentMaps;
        menu->lightmaps = c.lightmaps;
        menu->shadows = c.shadows;
        menu->applyVideoSettings();
        EXPECT_EQ(setup->environmentMaps, c.environmentMaps);
        EXPECT_EQ(rend::StandardMeshShader::envMapsDisabled, !c.environmentMaps);
        EXPECT_EQ(meshes->getLightmapEnable(), c.lightmaps);
        EXPECT_EQ(setup->dynamicShadows, c.shadows);
    }

    // The request pass puts a light-map change into force as well.
    menu->lightmaps = false;
    meshes->setLightmapEnable(true);
    menu->videoApplyMask = 4;
    menu->processRequests();
    EXPECT_FALSE(meshes->getLightmapEnable());
    EXPECT_FALSE(menu->appliedLightmaps);

    // A dedicated server applies nothing.
    setup->dedicated = true;
    menu->environmentMapping = true;
    menu->applyVideoSettings();
    EXPECT_FALSE(setup->environmentMaps);
    setup->dedicated = false;
}

TEST_F(VideoApply, PendingChangesShowThePleaseWaitTextUntilTheNextFrame)
{
    menu->textureDetail = 3;
    menu->videoApplyMask = 2;
    menu->applyVideoSettings();
    EXPECT_EQ(menu->showInfoText, 2);
    EXPECT_EQ(menu->infoText, u"INFO_MESSAGE_PLEASE_WAIT") << "the key stands for a text the lexicon lacks";
    menu->processRequests();
    EXPECT_EQ(menu->showInfoText, 0);
    EXPECT_EQ(menu->videoApplyMask, 0u);

    // At start both are left pending, and nothing is shown yet.
    menu->applyVideoSettingsAtStart();
    EXPECT_EQ(menu->showInfoText, 0);
    EXPECT_EQ(menu->videoApplyMask, 6u);
}

TEST_F(VideoApply, MenuFontsTakeTheSizeClassOfTheMenuWidth)
{
    vesk::tyr3::menu::Tyr3System* gui = menu->getGuiSystem();
    // Only fonts the GUI already loaded are rescaled; none is loaded for it.
    menu->currentDisplayMode = {1024, 768, 32, 0};
    menu->applyVideoSettings();
    EXPECT_EQ(gui->findLoadedFont("Trebuchet MS14.dif"), nullptr);

    auto* font = dynamic_cast<vesk::tyr3::fx::GuiDifFont*>(
        vesk::tyr3::menu::Tyr3System::font(gui->findFont("Trebuchet MS11.dif")));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getData().getLevel(), 2);
    menu->applyVideoSettings();
    EXPECT_EQ(font->getData().getLevel(), 3);
    menu->useMenuDisplayMode();
    EXPECT_EQ(font->getData().getLevel(), 2);

    // A ratio written through the game display width is what the next rebuild uses.
    const auto kept = vesk::tyr3::fx::DifFontData::fontRatios;
    menu->gameDisplayMode = {1024, 768, 32, 0};
    menu->setFontRatio(2.0f);
    EXPECT_EQ(menu->getFontRatio(), 2.0f);
    menu->useGameDisplayMode();
    EXPECT_EQ(font->getData().getLevel(), 3);
    const vesk::tyr3::fx::DifGlyph* wide = font->getData().getGlyph('W');
    ASSERT_NE(wide, nullptr);
    // 11.0 wide in the file: snap(22.0) x 800 / 1024.
    EXPECT_EQ(wide->width, 22.0f * 0.78125f);
    vesk::tyr3::fx::DifFontData::fontRatios = kept;
}

TEST_F(VideoApply, StartUpRunsTheOptionScriptsAndEachControlScriptOnce)
{
    folder->write("Settings/Profile.con", "rem ** Custom **\n");
    folder->write("Settings/Video.con", "rem ** Custom **\nrun Profiles/Custom/Video.con\n");
    folder->write("Settings/Profiles/Custom/Video.con", "rem *** Generated ***\n\n"
                                                        "game.setGameDisplayMode 1024 768 32 0\n"
                                                        "game.setShadows 0\n"
                                                        "game.setGraphicsQuality 3\n");
    // The control scripts leave a mark the test can clear.
    for (const char* name : {"Common", "Infantry", "Land", "Air"})
        folder->write(std::string("Settings/Profiles/Custom/Controls/") + name + ".con",
                      "game.setKoreanYTextOffset 5.0\n");
    folder->write("Settings/Profiles/Custom/GeneralOptions.con", "PlayerName=Kestrel\n");
    menu->shadows = true;
    menu->loadProfileOptions();
    EXPECT_EQ(menu->playerName, "Kestrel") << "the general options come first";
    EXPECT_EQ(menu->gameDisplayMode, (Mode{1024, 768, 32, 0}));
    EXPECT_FALSE(menu->shadows);
    EXPECT_FALSE(setup->dynamicShadows) << "applied at once";
    EXPECT_EQ(menu->videoApplyMask, 6u);
    EXPECT_EQ(menu->koreanTextOffset, 5.0f);

    menu->koreanTextOffset = 0.0f;
    menu->loadLevelsAndProfile();
    EXPECT_EQ(menu->koreanTextOffset, 0.0f) << "the control scripts ran a second time";
    EXPECT_TRUE(menu->profileLoaded);
}
TEST_F(VideoApply, LoadingTheVideoOptionsAppliesTheTerrainIntensity)
{
    ASSERT_TRUE(side->createPatchSubShaderBuilder());
    rend::IPatchSubShaderBuilder* water = kv::patchTerrainBuilder();
    ASSERT_NE(water, nullptr);
    water->setSpecularEnable(true);
    water->setEnvMapEnable(true);
    setup->intensityScale = 0.3f;
    EXPECT_TRUE(menu->LoadVideoOptions());
    EXPECT_FALSE(water->getSpecularEnable()) << "below half the intensity the water has no highlight";
    EXPECT_FALSE(water->getEnvMapEnable());
    setup->intensityScale = 1.0f;
    EXPECT_TRUE(menu->LoadVideoOptions());
    EXPECT_TRUE(water->getSpecularEnable());
}
} // namespace
