// The name tags of 64 team mates in view drawn with the sample font on the headless device at
// 800 x 600 (each frame also runs the tags' update with its aim ray), beside the same frame
// without tags. Each run reports the time of a frame and the tags drawn per frame.
#include "FakePlayers.h"
#include "GameTestSupport.h"
#include "GridTestSupport.h"
#include "GuiBenchDevice.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/ClassRegistry.h"
#include "fx/GuiScreenFont.h"
#include "game/KVPlayer.h"
#include "ui/hud/NameTags.h"
#include "world/ICamera.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;

constexpr int Players = 64;

// The font that counts the tags it draws.
class CountingFont final : public kv::IFont
{
public:
    explicit CountingFont(fx::GuiScreenFont& font) : font(font) {}
    bool load(const std::string& file) override { return font.load(file); }
    i32 getLineHeight() override { return font.getLineHeight(); }
    u32 getColor() override { return font.getColor(); }
    void setColor(u32 argb) override { font.setColor(argb); }
    void drawText(i32 x, i32 y, const std::string& text) override
    {
        ++drawn;
        font.drawText(x, y, text);
    }
    i32 getTextWidth(const std::string& text) override { return font.getTextWidth(text); }

    fx::GuiScreenFont& font;
    long drawn = 0;
};

class SoldierTemplate final : public world::ObjectTemplate
{
public:
    u32 getClassId() override { return KVPlayer::SoldierClassId; }
    world::IObject* createObject() override { return nullptr; }
};

// The game's players: the local one at (0, 20, 0) looking along +z, 64 team mates on foot on
// an 8 x 8 grid in front of him, within the tag distance.
struct BenchGame final : gametest::GameFixture
{
    BenchGame()
    {
        manager().initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
        lines("ObjectTemplate.create Camera fixed");
        cameraTemplate = templates().findTemplate("fixed");
        view = classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView);
        if (!view || !cameraTemplate) return;
        Mat4 eye = Mat4::identity();
        eye.rows[3] = Vec4(0.0f, 20.0f, 0.0f, 1.0f);
        view->setCameraMatrix(eye);
        KVPlayer* local = player("Local", Vec3(0.0f, 19.0f, -1.0f));
        players().setLocalPlayer(local);
        local->setRenderView(view);
        for (int i = 0; i < Players; ++i)
            player("Soldier" + std::to_string(i),
                   Vec3(-35.0f + 10.0f * float(i % 8), 20.0f, 20.0f + 8.0f * float(i / 8)));
        manager().updateGrid();
    }
    ~BenchGame() override
    {
        manager().removeAllObjects();
        soldier->release();
        if (view) view->release();
    }
    void TestBody() override {}

    KVPlayer* player(const std::string& name, const Vec3& at)
    {
        KVPlayer* p = KVPlayer::from(players().createPlayer(KVPlayer::ClassId, name, -1));
        if (!p) return nullptr;
        p->setTeam(1);
        p->setAlive(true);
        auto* body = new worldtest::FakeVehicle(soldier);
        body->radius = 1.0f;
        auto* g = new worldtest::TestGeometry;
        g->collides = true;
        body->setComponent(world::ComponentId::Geometry, g);
        g->release();
        body->setFlags(world::ObjectFlags::IsVisible | world::ObjectFlags::HasCollision, 0);
        body->setFlags(world::ObjectFlags::IsInGrid, 0);
        body->setAbsolutePosition(at);
        world::IObject* camera = cameraTemplate->createObject();
        body->addChild(camera);
        body->cameras.push_back(queryInterfaceAs<world::ICamera>(camera));
        body->player = p;
        body->occupied = true;
        p->setSecondaryObject(body);
        p->setVehicle(body, -1);
        return p;
    }

    SoldierTemplate* soldier = new SoldierTemplate;
    world::IObjectTemplate* cameraTemplate = nullptr;
    rend::IRenderView* view = nullptr;
};

void frames(benchmark::State& state, bool withTags)
{
    // The world's singletons first: making them later would replace the started renderer.
    worldtest::startWorld();
    kvbench::GuiBenchDevice device("");
    fx::GuiScreenFont screenFont;
    if (!device.ready || !screenFont.load("font/KV2031.font"))
    {
        state.SkipWithError(("no headless device or font: " + device.errors).c_str());
        return;
    }
    rend::IRenderer* renderer = rend::getRenderer();
    CountingFont font(screenFont);
    kv::ui::hud::NameTagRenderer tags(100.0f, 300.0f);
    auto frame = [&](BenchGame* game)
    {
        renderer->beginScene();
        renderer->clear(rend::CF_Target | rend::CF_Depth, 0xFF000000u, 1.0f, 0);
        if (game)
        {
            tags.draw(&font, game->view);
            tags.update(0.01f);
        }
        renderer->endScene();
        renderer->present();
    };
    // The first text loads the font's texture from the program folder.
    frame(nullptr);
    font.drawText(0, 0, "[warm]");
    font.drawn = 0;
    auto game = std::make_unique<BenchGame>();
    if (!game->view || !game->cameraTemplate)
    {
        state.SkipWithError("no render view or camera template");
        return;
    }
    BenchGame* tagged = withTags ? game.get() : nullptr;
    frame(tagged);
    font.drawn = 0;
    for (auto _ : state)
        frame(tagged);
    state.counters["tags"] = double(font.drawn) / double(state.iterations());
}

void BM_Frame_64NameTags(benchmark::State& state)
{
    frames(state, true);
}
BENCHMARK(BM_Frame_64NameTags)->Unit(benchmark::kMicrosecond);

void BM_Frame_WithoutTags(benchmark::State& state)
{
    frames(state, false);
}
BENCHMARK(BM_Frame_WithoutTags)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
