// The strategic map's debug views on the headless renderer: the texture bytes of a view and
// the quad that shows it at 0.8 opacity.
#include "RendererTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/ScreenQuad.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "ai/strategic/SAIMap.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace strategictest
{
using namespace vesk::tyr3;

namespace
{
class StrategicMapViewTest : public rend::test::RendererStartedTest
{
protected:
    u32 pixel(u32 x, u32 y) { return rend::test::backBufferPixel(renderer->getD3DDevice(), x, y); }
};
} // namespace

TEST_F(StrategicMapViewTest, StatusViewWritesItsBytesAndShowsThem)
{
    ai::SAIMap map(1, 2, 1, 0.0f, 0.0f, 200.0f, 100.0f, nullptr);
    map.getStatus(map.getFront())[0] = ai::StatusOwned;
    map.getStatus(map.getFront())[1] = ai::StatusHostile;
    EXPECT_EQ(map.createDebugView(8), nullptr);
    std::unique_ptr<ai::SAIMapDebugView> view = map.createDebugView(6);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getQuad(), nullptr);
    EXPECT_FLOAT_EQ(view->getQuad()->getAlpha(), 0.8f);
    view->place(Vec2(0.0f, 0.0f), Vec2(1.0f, 1.0f));

    rend::IRenderer* r = rend::getRenderer();
    r->beginScene();
    r->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u, 1.0f, 0);
    view->refresh();
    r->endScene();

    // The texture holds b0, b1, b2 per cell: Owned (0, 255, 0), Hostile (0, 0, 255).
    rend::LockInfo info;
    ASSERT_TRUE(view->getTexture()->lock(nullptr, rend::TF_RGB_888, 0, &info, rend::TextureLockReadOnly));
    const auto* bytes = static_cast<const u8*>(info.bits);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 6), (std::vector<int>{0, 255, 0, 0, 0, 255}));
    view->getTexture()->unlock(0);

    // Over black at 0.8: green on the left half, red on the right.
    const u32 left = pixel(100, 240), right = pixel(540, 240);
    EXPECT_NEAR(int((left >> 8) & 0xFF), 204, 3) << std::hex << left;
    EXPECT_NEAR(int((left >> 16) & 0xFF), 0, 3) << std::hex << left;
    EXPECT_NEAR(int((right >> 16) & 0xFF), 204, 3) << std::hex << right;
    EXPECT_NEAR(int(right & 0xFF), 0, 3) << std::hex << right;
}
} // namespace strategictest
