// The strategic map's debug views on the headless renderer: what each view's texture holds
// after a pass, and the quad that shows it at 0.8 opacity.
#include "FakeSAI.h"
#include "RendererTestSupport.h"
#include "SAIMapTestWorld.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/ScreenQuad.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "ai/strategic/SAI.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace strategictest
{
namespace
{
class StrategicMapViewTest : public rend::test::RendererStartedTest
{
protected:
    u32 pixel(u32 x, u32 y) { return rend::test::backBufferPixel(renderer->getD3DDevice(), x, y); }
    // The texture's rows, without the padding of its pitch.
    static std::vector<u8> readBack(rend::ITexture2D* texture, i32 columns, i32 rows)
    {
        rend::LockInfo info;
        if (!texture->lock(nullptr, rend::TF_RGB_888, 0, &info, rend::TextureLockReadOnly)) return {};
        std::vector<u8> bytes;
        for (i32 r = 0; r < rows; ++r)
        {
            const auto* row = static_cast<const u8*>(info.bits) + size_t(r) * size_t(info.pitch);
            bytes.insert(bytes.end(), row, row + 3 * columns);
        }
        texture->unlock(0);
        return bytes;
    }
};
} // namespace

TEST_F(StrategicMapViewTest, EveryViewHoldsItsLayersBytes)
{
    // 2 x 2 cells: an own tank in (0, 0), an enemy ship in (1, 1).
    SAIMap map(1, 2, 2, 0.0f, 0.0f, 200.0f, 200.0f, nullptr);
    TestWorld world;
    StrategicMapObject tank = unit(1, bits({ITGround}), {0, 0, 4, 0, 0, 0}, 0.5f);
    tank.position = Vec3(50.0f, 0.0f, 50.0f);
    world.add(tank);
    StrategicMapObject ship = unit(2, bits({ITNaval}), {0, 0, 0, 6, 0, 0});
    ship.position = Vec3(150.0f, 0.0f, 150.0f);
    world.add(ship);
    map.setWorld(&world);
    aitest::FakeSAI side1(1);
    ASSERT_TRUE(map.update(side1, 100.0f));

    EXPECT_EQ(map.createDebugView(8), nullptr);
    for (i32 kind = 0; kind < 8; ++kind)
    {
        std::unique_ptr<SAIMapDebugView> view = map.createDebugView(kind);
        ASSERT_NE(view, nullptr) << kind;
        std::vector<u8> expected(12);
        view->writePixels(expected.data());
        rend::IRenderer* r = rend::getRenderer();
        r->beginScene();
        view->refresh();
        r->endScene();
        EXPECT_EQ(readBack(view->getTexture(), 2, 2), expected) << "kind " << kind;
    }
    // The balance view: +2 spread by the blur to the near cells, -4 to the far ones.
    std::unique_ptr<SAIMapDebugView> balance = map.createDebugView(5);
    std::vector<u8> bytes(12);
    balance->writePixels(bytes.data());
    EXPECT_EQ(bytes, (std::vector<u8>{0, 0, 127, 0, 0, 127, 0, 0, 127, 0, 0, 127})) << "all cells -0.5";
}

TEST_F(StrategicMapViewTest, StatusViewShowsOverThePicture)
{
    SAIMap map(1, 2, 1, 0.0f, 0.0f, 200.0f, 100.0f, nullptr);
    map.getStatus(map.getFront())[0] = StatusOwned;
    map.getStatus(map.getFront())[1] = StatusHostile;
    std::unique_ptr<SAIMapDebugView> view = map.createDebugView(6);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getQuad(), nullptr);
    EXPECT_FLOAT_EQ(view->getQuad()->getAlpha(), 0.8f);
    view->place(Vec2(0.0f, 0.0f), Vec2(1.0f, 1.0f));

    rend::IRenderer* r = rend::getRenderer();
    r->beginScene();
    r->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u, 1.0f, 0);
    view->refresh();
    r->endScene();

    // b0, b1, b2 per cell: Owned (0, 255, 0), Hostile (0, 0, 255).
    EXPECT_EQ(readBack(view->getTexture(), 2, 1), (std::vector<u8>{0, 255, 0, 0, 0, 255}));
    // Over black at 0.8: green on the left half, red on the right.
    const u32 left = pixel(100, 240), right = pixel(540, 240);
    EXPECT_NEAR(int((left >> 8) & 0xFF), 204, 3) << std::hex << left;
    EXPECT_NEAR(int((left >> 16) & 0xFF), 0, 3) << std::hex << left;
    EXPECT_NEAR(int((right >> 16) & 0xFF), 204, 3) << std::hex << right;
    EXPECT_NEAR(int(right & 0xFF), 0, 3) << std::hex << right;
}

// The side's strategic AI shows five views of its map while they are shown: the temperature
// (off screen and at the bottom left), the status, the balance and the weight.
TEST_F(StrategicMapViewTest, TheStrategicAIPlacesItsViewsAndDrawsThemOnlyWhileShown)
{
    SAI sai(1, 0.0f, 0.0f, 4096.0f, 4096.0f);
    rend::IRenderer* r = rend::getRenderer();
    const auto frame = [&]
    {
        r->beginScene();
        r->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u, 1.0f, 0);
        sai.updateMapViews();
        r->endScene();
    };
    frame();
    EXPECT_TRUE(sai.getDebugViews().empty()) << "not made before they are shown";
    sai.setMapViewsShown(true);
    frame();
    const i32 kinds[] = {0, 0, 6, 5, 7};
    const Vec2 corners[] = {{-1.0f, -1.0f}, {0.1f, 0.8f}, {0.31f, 0.8f}, {0.52f, 0.8f}, {0.8f, 0.5f}};
    ASSERT_EQ(sai.getDebugViews().size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        const SAIMapDebugView& view = *sai.getDebugViews()[i];
        EXPECT_EQ(view.getKind(), kinds[i]) << i;
        ASSERT_NE(view.getQuad(), nullptr);
        EXPECT_EQ(view.getQuad()->getPosition(), corners[i]) << i;
        // The first one is off screen and has no size; the others a fifth of the screen.
        EXPECT_EQ(view.getQuad()->getSize(), i == 0 ? Vec2(0.0f, 0.0f) : Vec2(0.2f, 0.2f)) << i;
    }
    // The one cell is neutral: the status view is blue, the weight view (1.0) white.
    const u32 status = pixel(262, 432), weight = pixel(576, 288);
    EXPECT_NEAR(int(status & 0xFF), 204, 3) << std::hex << status;
    EXPECT_NEAR(int((status >> 16) & 0xFF), 0, 3) << std::hex << status;
    EXPECT_NEAR(int((weight >> 8) & 0xFF), 204, 3) << std::hex << weight;

    sai.setMapViewsShown(false);
    frame();
    EXPECT_EQ(pixel(262, 432) & 0xFFFFFFu, 0u) << "hidden views are not drawn";
    sai.setMapViewsShown(true);
    frame();
    EXPECT_EQ(sai.getDebugViews().size(), 5u) << "made once";
    EXPECT_NEAR(int(pixel(262, 432) & 0xFF), 204, 3);
}
} // namespace strategictest
