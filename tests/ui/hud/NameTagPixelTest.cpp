// A name tag drawn with the sample font on the headless renderer (640 x 480): the debug
// switch's vehicle tag of a team-1 vehicle straight ahead shows in red, centred on the
// screen's middle column and above its middle row.
#include "FakePlayers.h"
#include "GraphicsTestSupport.h"
#include "GridTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/ScreenShot.h"
#include "foundation/ClassRegistry.h"
#include "fx/GuiFontManager.h"
#include "fx/GuiScreenFont.h"
#include "ui/hud/NameTags.h"

#include <algorithm>
#include <filesystem>

namespace
{
using namespace vesk::tyr3;

// Draws one vehicle tag into a real back buffer and judges it by its pixels. The fixture starts
// the world and then the renderer, and copies the fonts into the test's folder. The test puts a
// vehicle with a team-1 driver ten units in front of the camera, draws the tag between beginScene
// and endScene, reads the picture back and measures the box around the red pixels. The template
// and the driver are kept in the fixture so that TearDown can release them even when an assertion
// ends the test early.
class TankTemplate final : public world::ObjectTemplate
{
public:
    TankTemplate() { setName("Tank"); }
    u32 getClassId() override { return world::IPlayerControlObject::TemplateClassId; }
    world::IObject* createObject() override { return nullptr; }
};

class NameTagPixels : public graphicstest::RendererFixture
{
protected:
    void SetUp() override
    {
        // The world's singletons before the renderer starts: made later they would replace it.
        worldtest::startWorld();
        RendererFixture::SetUp();
        std::filesystem::copy(std::string(KV_DATA_DIR) + "/Font", folder->path() + "/Font",
                              std::filesystem::copy_options::recursive);
        fx::setGuiFontLanguage("English");
    }
    void TearDown() override
    {
        // Still null when the test stopped before making the driver. The player manager has to let
        // go of the player before the test's own reference is given up.
        if (driver)
        {
            world::playerManager()->removePlayer(driver);
            driver->release();
        }
        // The vehicle was built on the tank template, so the objects go before the template is
        // released.
        if (world::IObjectManager* objects = world::objectManager()) objects->removeAllObjects();
        if (tank) tank->release();
        fx::setGuiFontLanguage("");
        RendererFixture::TearDown();
    }

    TankTemplate* tank = nullptr;
    worldtest::FakePlayer* driver = nullptr;
};

TEST_F(NameTagPixels, AVehicleTagIsDrawnInItsTeamsColourCentredOverIt)
{
    fx::GuiScreenFont font;
    ASSERT_TRUE(font.load("font/KV2031.font"));
    RefPtr<rend::IRenderView> view(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
    ASSERT_NE(view.get(), nullptr);
    Mat4 eye = Mat4::identity();
    // Row 3 of the matrix holds the position. The rotation stays identity, so the camera looks
    // along +z from a height of 20.
    eye.rows[3] = Vec4(0.0f, 20.0f, 0.0f, 1.0f);
    view->setCameraMatrix(eye);

    world::IPlayerManager* players = world::playerManager();
    ASSERT_NE(players, nullptr);
    driver = new worldtest::FakePlayer(1, 1);
    players->addPlayer(driver);
    players->setLocalPlayer(driver);
    tank = new TankTemplate;
    auto* vehicle = new worldtest::FakeVehicle(tank);
    vehicle->player = driver;
    // Same height as the eye and no sideways offset, which puts the tag on the middle column.
    vehicle->setAbsolutePosition(Vec3(0.0f, 20.0f, 10.0f));

    kv::ui::hud::NameTagRenderer tags(50.0f, 300.0f);
    tags.setShowAllVehicleNameTags(true);
    rend::IRenderer* renderer = rend::getRenderer();
    renderer->beginScene();
    // Clearing to black lets the scan below take whatever is not black as part of the tag.
    renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u, 1.0f, 0);
    tags.draw(&font, view.get());
    renderer->endScene();

    kv::ScreenPicture picture;
    ASSERT_TRUE(kv::readBackBuffer(picture));
    ASSERT_EQ(picture.width, 640u);
    // The box starts inside out, so right stays below left if no red pixel is found.
    int left = 640, right = -1, top = 480, bottom = -1, other = 0;
    for (u32 y = 0; y < picture.height; ++y)
        for (u32 x = 0; x < picture.width; ++x)
        {
            // Rows follow each other without gaps at four bytes a pixel, blue first: pixel (1, 1)
            // of a 640 wide picture starts at byte (640 + 1) * 4 = 2564.
            const u8* p = &picture.pixels[(std::size_t(y) * picture.width + x) * 4];
            const u32 r = p[2], g = p[1], b = p[0];
            if (r + g + b == 0) continue;
            // Clearly red: the team colour 255, 40, 40 passes, as 40 is below 127. A dim edge
            // pixel in which red still leads falls through both branches and is not counted.
            if (r > 120 && g < r / 2 && b < r / 2)
            {
                left = std::min(left, int(x));
                right = std::max(right, int(x));
                top = std::min(top, int(y));
                bottom = std::max(bottom, int(y));
            }
            else if (g > r || b > r)
                ++other; // drawn in another colour than the team's (edges are darker red)
        }
    ASSERT_GE(right, left) << "no red tag";
    EXPECT_EQ(other, 0);
    EXPECT_NEAR((left + right) / 2.0, 320.0, 4.0) << "centred by the text's width";
    EXPECT_GT(right - left, font.getTextWidth("[Tank]") / 2);
    // Inked pixels can't reach beyond the measured width, while the half width above makes sure
    // that more than a letter or two was drawn.
    EXPECT_LE(right - left, font.getTextWidth("[Tank]"));
    EXPECT_LT(bottom, 240) << "above the tank: its tag point is 1.5 up";
    EXPECT_GT(top, 150);
}
} // namespace
