// The name tags on the shipped sample level hosted by the shell: the local player and a bot
// spawned as real soldiers, the bot placed in front of the local player's eye, seen through the
// local player's render view. A team mate is tagged by distance, an enemy never aimed at is not.
#include "HostedGame.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/services/FxService.h"
#include "KVMainNewRend/services/GameService.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/ScoreManager.h"
#include "io/NetworkSettings.h"
#include "net/SocketLayer.h"
#include "session/server/GameServer.h"
#include "ui/hud/NameTags.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using kv::game::KVPlayer;
using namespace vesk::tyr3;

class TagTexts final : public kv::IFont
{
public:
    bool load(const std::string&) override { return true; }
    i32 getLineHeight() override { return 10; }
    u32 getColor() override { return colour; }
    void setColor(u32 argb) override { colour = argb; }
    void drawText(i32, i32, const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
    u32 colour = 0;
};

class NameTagsHosted : public apptest::HostedGame
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        host("Sample");
        if (HasFatalFailure()) return;
        local = player;
        server->setGameState(kv::game::GameState::Playing);
        kv::game::scoreManager()->getTeamScore(1).setTickets(100);
        kv::game::scoreManager()->getTeamScore(2).setTickets(100);
    }
    KVPlayer* spawn(KVPlayer* p, i32 team)
    {
        p->setTeam(team);
        p->setSpawnGroup(team);
        EXPECT_TRUE(server->spawnPlayer(p));
        return p;
    }
    // The local player's view placed where his soldier's camera looks from.
    rend::IRenderView* localView()
    {
        rend::IRenderView* view = local->getRenderView();
        Mat4 eye;
        if (!view || !local->getCamera() || !local->getCamera()->computeViewMatrix(0.0f, eye)) return nullptr;
        view->setCameraMatrix(eye);
        return view;
    }

    KVPlayer* local = nullptr;
};

TEST_F(NameTagsHosted, AMateInFrontIsTaggedAndAnEnemyNeverAimedAtIsNot)
{
    spawn(local, 1);
    const i32 botId = server->createUnspawnedBot("Bot", 1);
    ASSERT_GE(botId, 0);
    KVPlayer* bot = spawn(KVPlayer::from(server->getPlayer(botId)), 1);
    ASSERT_TRUE(local->isAlive() && bot->isAlive());
    rend::IRenderView* view = localView();
    ASSERT_NE(view, nullptr);
    const Mat4& eye = *view->getCameraMatrix();
    const Vec3 front = eye[3].xyz() + eye[2].xyz() * 12.0f - eye[1].xyz() * 1.0f;
    world::IObject* soldier = bot->getVehicle();
    ASSERT_NE(soldier, nullptr);
    soldier->setAbsolutePosition(front);
    world::objectManager()->updateGrid();

    kv::ui::hud::NameTagRenderer tags(75.0f, 300.0f);
    tags.setScreenSize(800, 600);
    TagTexts font;
    tags.draw(&font, view);
    // (An earlier game's bot may still hold the name: the new one's is its own.)
    EXPECT_EQ(font.texts, std::vector<std::string>{"[" + bot->getName() + "]"}) << "a team mate 12 away";

    bot->setTeam(2);
    font.texts.clear();
    tags.draw(&font, view);
    EXPECT_TRUE(font.texts.empty()) << "an enemy never aimed at";
}
} // namespace
