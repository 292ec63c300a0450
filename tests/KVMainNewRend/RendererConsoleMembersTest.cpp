// The console objects Renderer, Shadow and Hud of the application: scripts set values and read
// them back, members refuse when their target is absent, and the shipped start-up settings
// clear the frame to their fog colour.
#include "FakeSubsystems.h"
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/AnimatedMeshLighting.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "console/IConsole.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace graphicstest
{
using namespace vesk::tyr3;

namespace
{
// Shadow generator for the console tests. It keeps only what the shadow members can change: the
// colour, which is handed back as it was set, and the last count given to init. The remaining
// overrides do nothing. The members that scripts set as cullEpsilon and useFFPShadowGen come from
// the base class.
class ConsoleShadows : public kv::ShadowTextureGenerator
{
public:
    void init(kv::i32 count) override { initCount = count; }
    Vec4 getShadowColor() override { return color; }
    void setShadowColor(const Vec4& c) override { color = c; }
    void release() override {}
    void setLightDirection(const Vec3&) override {}
    void update(vesk::tyr3::rend::IRenderView*) override {}
    kv::u32 takeAppliedCount() override { return 0; }
    Vec4 color;
    // Stays -1 until init is called, so a test can tell whether a console command started the
    // generator again.
    kv::i32 initCount = -1;
};

// Numbers of a console answer such as "1/0.5/0".
std::vector<double> numbersOf(const std::string& text)
{
    // An empty answer gives an empty vector, which the callers' size check catches. Text that is
    // not a number becomes 0, because strtod returns 0 when it can convert nothing.
    std::vector<double> numbers;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, '/'))
        numbers.push_back(std::strtod(item.c_str(), nullptr));
    return numbers;
}

// Runs console lines against the renderer that the base fixture sets up. The console, the main
// view and the animated mesh lighting are shared by the whole program, so whatever a test changes
// there has to be put back before the next one.
class RendererConsoleTest : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        previousAccess = io::mainConsole->getAccessLevel();
        // Level 3 opens the members that level 1 answers with "Unauthorised method!".
        io::mainConsole->setAccessLevel(3);
        rend::IRenderView* view = rend::getMainRenderView();
        ASSERT_NE(view, nullptr);
        savedNear = view->getNearPlane();
        savedFov = view->getFieldOfView();
    }
    void TearDown() override
    {
        // The view is restored while the base fixture still has its renderer up; the base TearDown
        // comes last for that reason.
        rend::IRenderView* view = rend::getMainRenderView();
        view->setNearPlane(savedNear);
        view->setFieldOfView(savedFov);
        // The lighting values go back to fixed numbers, not to values saved in SetUp.
        rend::setAnimatedMeshDiffuseFactor(1.0f);
        rend::setAnimatedMeshAmbientColor(Vec3(0.3f, 0.3f, 0.3f));
        io::mainConsole->setAccessLevel(previousAccess);
        // Tests keep their generator and menu host as locals, which are gone by the time TearDown
        // runs. Both pointers are cleared before the base TearDown can follow them.
        if (side) side->shadowGenerator = nullptr;
        setup->menu = nullptr;
        RendererFixture::TearDown();
    }
    // Runs one console line and returns its answer without the trailing line ends, so tests can
    // compare exact text. An empty result means the line was accepted and had nothing to report.
    std::string run(const std::string& line)
    {
        std::string out;
        io::mainConsole->execute(line + "\n", out, false, false, false, false, false);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    u32 previousAccess = 1;
    f32 savedNear = 0.0f, savedFov = 0.0f;
};

TEST_F(RendererConsoleTest, ScriptSetsValuesThatReadBack)
{
    ConsoleShadows shadows;
    side->shadowGenerator = &shadows;
    apptest::FakeMenu menu;
    setup->menu = &menu;
    // One script reaches four targets: the graphics settings, the application object, the shadow
    // generator and the menu host. The fields are checked directly first, then the same values are
    // read back through the console.
    folder->write("Values.con", "renderer.drawSky 0\n"
                                "renderer.wireframe 1\n"
                                "renderer.nearPlane 0.5\n"
                                "renderer.fieldOfView 1.25\n"
                                "renderer.fogStart 40\n"
                                "renderer.fogEnd 400\n"
                                "renderer.vertexFogEnable 1\n"
                                "renderer.fogColorVec 1/0.5/0\n"
                                "renderer.globalAmbientColor 0/0/1\n"
                                "renderer.diffuseColor 0.25/0.5/0.75\n"
                                "renderer.useFrustumClipping 1\n"
                                "renderer.allowAllRefreshRates 1\n"
                                "renderer.coverPlaneRemovalHeight 90\n"
                                "renderer.lockFps 30\n"
                                "renderer.mipMapBias -0.5\n"
                                "renderer.extrapolateFrame 0\n"
                                "shadow.shadowColor 0.1/0.2/0.3/0.4\n"
                                "shadow.cullEpsilon 0.25\n"
                                "shadow.useFFPShadowGen 1\n"
                                "hud.useThumbnailMap 1\n");
    std::string result;
    ASSERT_TRUE(io::mainConsole->run("Values.con", io::ScriptArguments{}, result)) << result;

    const kv::GraphicsSettings& s = side->settings;
    EXPECT_FALSE(s.drawSky);
    EXPECT_TRUE(s.drawObjects);
    EXPECT_TRUE(s.wireframe);
    EXPECT_FALSE(s.extrapolateFrame);
    // Colours are packed as 0x00RRGGBB: 1 gives FF, 0.5 gives 7F and 0 gives 00, with the top byte
    // left at zero.
    EXPECT_EQ(s.fogColor.value, 0x00FF7F00u); // 0.5 x 255 truncated to 127
    EXPECT_EQ(s.ambientColor.value, 0x000000FFu);
    EXPECT_TRUE(setup->useFrustumClipping);
    EXPECT_TRUE(setup->allowAllRefreshRates);
    EXPECT_FLOAT_EQ(setup->lockFps, 30.0f);
    EXPECT_FLOAT_EQ(shadows.cullEpsilon, 0.25f);
    EXPECT_TRUE(shadows.useFFPShadowGen);
    EXPECT_TRUE(menu.thumbnailMap);

    struct Expected
    {
        const char* read;
        std::vector<double> values;
    };
    // The fog colour reads back as 127/255, about 0.498, because it is held in bytes. The diffuse
    // colour keeps its fractions: as a byte, 0.25 would come back as 63/255, about 0.247.
    // drawTrees is not in the script and shows its starting value.
    const Expected table[] = {
        {"renderer.drawSky", {0}},
        {"renderer.drawTrees", {1}},
        {"renderer.wireframe", {1}},
        {"renderer.nearPlane", {0.5}},
        {"renderer.fieldOfView", {1.25}},
        {"renderer.fogStart", {40}},
        {"renderer.fogEnd", {400}},
        {"renderer.vertexFogEnable", {1}},
        {"renderer.fogColorVec", {1, 127.0 / 255.0, 0}},
        {"renderer.globalAmbientColor", {0, 0, 1}},
        {"renderer.diffuseColor", {0.25, 0.5, 0.75}},
        {"renderer.useFrustumClipping", {1}},
        {"renderer.allowAllRefreshRates", {1}},
        {"renderer.coverPlaneRemovalHeight", {90}},
        {"renderer.lockFps", {30}},
        {"renderer.mipMapBias", {-0.5}},
        {"renderer.extrapolateFrame", {0}},
        {"shadow.shadowColor", {0.1, 0.2, 0.3, 0.4}},
        {"shadow.cullEpsilon", {0.25}},
        {"shadow.useFFPShadowGen", {1}},
        {"hud.useThumbnailMap", {1}},
    };
    for (const Expected& e : table)
    {
        const std::vector<double> got = numbersOf(run(e.read));
        ASSERT_EQ(got.size(), e.values.size()) << e.read << ": " << run(e.read);
        // The tolerance absorbs float rounding in the printed text, yet is far below one byte step
        // of 1/255, about 0.004.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], e.values[i], 1e-5) << e.read << " component " << i;
    }
}

TEST_F(RendererConsoleTest, ActiveShadowCountIsOneValueAndLeavesAStartedGenerator)
{
    ConsoleShadows shadows;
    shadows.init(10);
    side->shadowGenerator = &shadows;
    // This 10 is also what the member answers when there is no generator, so it does not depend on
    // the init call above.
    EXPECT_EQ(run("renderer.numberOfActiveShadows"), "10");
    run("shadow.numberOfActiveShadows 4");
    EXPECT_EQ(run("renderer.numberOfActiveShadows"), "4");
    run("renderer.numberOfActiveShadows 6");
    EXPECT_EQ(run("shadow.numberOfActiveShadows"), "6");
    // Had either write passed its count on to init, this would be 4 or 6.
    EXPECT_EQ(shadows.initCount, 10);
}

TEST_F(RendererConsoleTest, MembersRefuseWithoutTheirTarget)
{
    // No shadow generator and no menu host: the console finds no active member.
    for (const char* line :
         {"shadow.shadowColor", "shadow.cullEpsilon 1", "shadow.useFFPShadowGen", "shadow.setShadows 1"})
        EXPECT_EQ(run(line), "Unknown object or method!") << line;
    // The count is not held by the generator, so it still answers here.
    EXPECT_EQ(run("shadow.numberOfActiveShadows"), "10");
    // The HUD members need only the application object; without a menu host they do nothing.
    EXPECT_EQ(run("hud.fullscreenMap"), "0");
    EXPECT_EQ(run("hud.toggleFullscreenMap"), "");
}

TEST_F(RendererConsoleTest, ArgumentCountsAndAccess)
{
    apptest::FakeMenu menu;
    setup->menu = &menu;
    // These two are methods and need a value; a property such as drawSky answers a line without
    // arguments with its current value.
    EXPECT_EQ(run("renderer.animatedMeshDiffuseFactor"), "Too few arguments, the min no of arguments is 1!");
    EXPECT_EQ(run("renderer.animatedMeshAmbientColor"), "Too few arguments, the min no of arguments is 1!");
    EXPECT_EQ(run("shadow.setShadows 1 0"), "Too many arguments, the max no of arguments is 1!");
    EXPECT_EQ(run("renderer.drawSky 1 0"), "Properties only takes one argument!");
    EXPECT_EQ(run("shadow.setShadows 0"), "");
    EXPECT_EQ(menu.count("shadows off"), 1);

    EXPECT_EQ(run("renderer.animatedMeshDiffuseFactor 0.5"), "");
    EXPECT_EQ(run("renderer.animatedMeshAmbientColor 0.5/1/0"), "");
    EXPECT_FLOAT_EQ(rend::animatedMeshDiffuseFactor(), 0.5f);
    // Packed with a full alpha byte: 0.5 x 255 is cut to 127 (7F), 1 gives FF and 0 gives 00.
    EXPECT_EQ(rend::animatedMeshAmbientArgb(), 0xFF7FFF00u);

    // At level 1 the first four lines are refused, while lockFps, mipMapBias and extrapolateFrame
    // can still be set. TearDown restores the level.
    io::mainConsole->setAccessLevel(1);
    for (const char* line : {"renderer.drawSky 0", "renderer.fogColorVec 0/0/0",
                             "shadow.numberOfActiveShadows 2", "hud.toggleDebugMap"})
        EXPECT_EQ(run(line), "Unauthorised method!") << line;
    // The refused write left the value as it was.
    EXPECT_TRUE(side->settings.drawSky);
    EXPECT_EQ(run("renderer.lockFps 50"), "");
    EXPECT_EQ(run("renderer.mipMapBias 0.25"), "");
    EXPECT_EQ(run("renderer.extrapolateFrame 0"), "");
    EXPECT_FLOAT_EQ(setup->lockFps, 50.0f);
    EXPECT_FLOAT_EQ(side->settings.mipMapBias, 0.25f);
    EXPECT_FALSE(side->settings.extrapolateFrame);
}

TEST_F(RendererConsoleTest, FullScreenStaysOffWithTheNullDevice)
{
    // The null device flag is global, so its earlier value is put back at the end.
    const bool previous = rend::getNullDevice();
    rend::setNullDevice(true);
    run("renderer.fullScreen 1");
    EXPECT_EQ(run("renderer.fullScreen"), "0");
    // The same command now takes effect, which shows that the flag alone held it back before.
    rend::setNullDevice(false);
    run("renderer.fullScreen 1");
    EXPECT_EQ(run("renderer.fullScreen"), "1");
    run("renderer.fullScreen 0");
    rend::setNullDevice(previous);
}

TEST_F(RendererConsoleTest, HudMapModes)
{
    apptest::FakeMenu menu;
    setup->menu = &menu;
    // The host is asked to toggle the map, so the member first compares the wanted state with the
    // current one. Without that, the second "fullscreenMap 1" below would hide the map again.
    run("hud.fullscreenMap 0"); // already hidden: no toggle
    EXPECT_EQ(menu.count("full map"), 0);
    run("hud.fullscreenMap 1");
    EXPECT_EQ(run("hud.fullscreenMap"), "1");
    run("hud.fullscreenMap 1");
    EXPECT_EQ(menu.count("full map"), 1);

    menu.mapLocked = true;
    run("hud.fullscreenMap 0");
    EXPECT_EQ(run("hud.fullscreenMap"), "1"); // the locked map stays shown
    menu.mapLocked = false;
    run("hud.toggleFullscreenMap");
    EXPECT_EQ(run("hud.fullscreenMap"), "0");

    run("hud.toggleUseThumbnailMap");
    EXPECT_TRUE(menu.thumbnailMap);
    run("hud.toggleUseThumbnailMap");
    EXPECT_FALSE(menu.thumbnailMap);
    run("hud.toggleDebugMap");
    EXPECT_TRUE(menu.debugMap);
}

TEST_F(RendererConsoleTest, TwoScreenshotRequestsBeforeAFrameSaveOne)
{
    // Compared with its starting value, since only the step made by this frame matters.
    const kv::i32 before = side->screenshots.counter;
    run("renderer.createBackBufferImage");
    run("renderer.createBackBufferImage");
    ASSERT_TRUE(side->renderFrame());
    EXPECT_EQ(side->screenshots.counter, before + 1);
    // Rendering the frame uses up the request, so a later frame would not save another image.
    EXPECT_FALSE(side->screenshots.isRequested());
}

TEST_F(RendererConsoleTest, ShippedStartSettingsClearToTheirFogColour)
{
    std::filesystem::create_directories(folder->path() + "/Settings");
    std::filesystem::copy_file(std::string(KV_DATA_DIR) + "/Settings/Default.con",
                               folder->path() + "/Settings/Default.con");
    std::string result;
    ASSERT_TRUE(io::mainConsole->run("Settings/Default.con", io::ScriptArguments{}, result)) << result;
    // The top byte is dropped so that only red, green and blue are compared.
    const u32 fog = side->settings.fogColor.value & 0x00FFFFFFu;
    // With white ruled out, a frame that came out plain white could not pass the pixel check
    // below.
    EXPECT_NE(fog, 0x00FFFFFFu);

    ASSERT_TRUE(side->renderFrame());
    // The pixel is read with a full alpha byte, which is added to the fog colour before comparing.
    EXPECT_EQ(pixel(320, 240), 0xFF000000u | fog);
}
} // namespace
} // namespace graphicstest
