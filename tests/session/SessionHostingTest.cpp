// The session's answer to the shell's server start: the game server made current with the
// start values, the level of the map list loaded and the transport open.
#include "ServerTestSupport.h"

#include "KVMainNewRend/services/NetworkService.h"
#include "net/SocketLayer.h"
#include "session/client/IGameClient.h"
#include "world/SimpleObjectTemplate.h"

using namespace vesk::tyr3;
using kv::session::GameServer;

namespace
{
class SessionHostingTest : public servertest::ServerFixture
{
protected:
    SessionHostingTest()
    {
        net::socketLayer->startup();
        writeData("Kv2031/Levels/Ridge/Init.con", "rem level\n");
    }
    ~SessionHostingTest() override
    {
        if (auto* hosted = dynamic_cast<GameServer*>(kv::game::currentGameObject())) hosted->stopServer();
        kv::game::releaseGameInstance();
        world::setEnableFreeCamera(false);
        net::socketLayer->shutdown();
    }
};

TEST_F(SessionHostingTest, HostedGameServerTakesTheStartValues)
{
    kv::GameServerStart start;
    start.gameTimeSeconds = 600;
    start.scoreLimit = 40;
    start.maxPlayers = 24;
    start.levelPath = "Kv2031/Levels/Ridge/";
    start.gameModeScript = "conquest.con";
    start.numberOfRounds = 3;
    start.spawnTime = 12.0f;
    start.spawnDelay = 4.0f;
    start.gameStartDelay = 15.0f;
    start.redTeamRatio = 2.0f;
    start.blueTeamRatio = 1.0f;
    start.freeCamera = true;
    start.address = "127.0.0.1";
    start.port = 0;
    start.bandwidthChokeLimit = 9000;
    start.maxAllowedConnectionType = 3;
    start.autoBalanceTeams = true;
    start.soldierFriendlyFire = 1.5f;
    start.vehicleFriendlyFire = 0.4f;
    start.soldierFriendlyFireOnSplash = 0.6f;
    start.vehicleFriendlyFireOnSplash = -1.0f;
    start.kickBack = 2.0f;
    start.kickBackOnSplash = -1.0f;
    start.ticketRatio = 1.25f;
    start.allowNoseCam = false;
    start.externalViews = false;
    start.nameTagDistance = 40.0f;
    start.nameTagDistanceScope = 200.0f;
    start.maxPlayersPerAddress = 2;
    start.exemptLocalAddresses = true;
    start.remoteAdminPassword = "s3cret";

    ASSERT_EQ(kv::networkSession().hostGame(start), kv::HostResult::Started);
    auto* hosted = dynamic_cast<GameServer*>(kv::game::currentGameObject());
    ASSERT_NE(hosted, nullptr);
    EXPECT_NE(hosted->getBoundPort(), 0);
    EXPECT_EQ(hosted->getGameLevelPath(), "Kv2031/Levels/Ridge/");
    EXPECT_EQ(hosted->getGameModeScript(), "conquest.con");
    EXPECT_EQ(hosted->getTimeLimit(), 600u);
    EXPECT_EQ(hosted->getScoreLimit(), 40);
    EXPECT_EQ(hosted->getMaxNrOfPlayers(), 24);
    EXPECT_FLOAT_EQ(hosted->getSpawnWaveTime(), 12.0f);
    EXPECT_FLOAT_EQ(hosted->getSpawnDelay(), 4.0f);
    EXPECT_FLOAT_EQ(hosted->getDelayBeforeStartingGame(), 15.0f);
    EXPECT_EQ(hosted->getBandwidthChokeLimit(), 9000);
    EXPECT_EQ(hosted->getMaxAllowedConnectionType(), net::ConnectionType(3));
    EXPECT_TRUE(hosted->getAutoBalanceTeam());
    EXPECT_TRUE(world::getEnableFreeCamera());
    // The rule values, friendly fire clamped.
    EXPECT_EQ(hosted->getSoldierFFRatio(), 1.0f);
    EXPECT_EQ(hosted->getVehicleFFRatio(), 0.4f);
    EXPECT_EQ(hosted->getSoldierFFRatioOnSplash(), 0.6f);
    EXPECT_EQ(hosted->getVehicleFFRatioOnSplash(), 0.0f);
    EXPECT_EQ(hosted->getKickBackRatio(), 2.0f);
    EXPECT_EQ(hosted->getKickBackOnSplash(), -1.0f);
    EXPECT_EQ(hosted->getTicketRatio(), 1.25f);
    EXPECT_FALSE(hosted->getAllowNoseCam());
    EXPECT_FALSE(hosted->getExternalViews());
    EXPECT_EQ(hosted->getMaxNameTagDistance1(), 40.0f);
    EXPECT_EQ(hosted->getMaxNameTagDistance2(), 200.0f);
    EXPECT_EQ(hosted->getThirdStartValue(), 2);
    EXPECT_EQ(hosted->getMaxPlayersPerAddress(), 2u);
    // Remote admin from the server settings is on with their password.
    EXPECT_TRUE(hosted->isRemoteAdminEnabled());
    EXPECT_TRUE(hosted->checkRemoteAdminPassword("s3cret"));

    // The shell's level change ends the round; the next round end relaunches.
    EXPECT_TRUE(kv::networkSession().endRoundForLevelChange());
    EXPECT_TRUE(hosted->isLevelChangePending());
    EXPECT_EQ(hosted->getGameState(), kv::game::GameState::RoundEnded);
    server = hosted;
}

TEST_F(SessionHostingTest, ALevelThatCannotBePlayedIsNotHosted)
{
    struct Case
    {
        const char* what;
        const char* init; // null: no Init.con
    };
    const Case cases[] = {{"a damaged Init.con", "rem level\n\x7f\x05\x1b[garbage\n"},
                          {"no Init.con", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(tmp / "data/Kv2031/Levels/Ridge/Init.con");
        if (c.init) writeData("Kv2031/Levels/Ridge/Init.con", c.init);
        kv::GameServerStart start;
        start.levelPath = "Kv2031/Levels/Ridge/";
        start.gameModeScript = "conquest.con";
        start.address = "127.0.0.1";
        start.port = 0;
        EXPECT_EQ(kv::networkSession().hostGame(start), kv::HostResult::LevelNotLoaded);
        auto* hosted = dynamic_cast<GameServer*>(kv::game::currentGameObject());
        ASSERT_NE(hosted, nullptr);
        EXPECT_FALSE(hosted->isLevelLoaded());
        EXPECT_EQ(hosted->getBoundPort(), 0) << "the transport opened";
    }
    server = nullptr;
}

TEST_F(SessionHostingTest, JoinMakesTheGameClientWhichConnectsOrFails)
{
    ASSERT_TRUE(kv::networkSession().createGameClient());
    EXPECT_NE(kv::session::gameClientOf(kv::game::currentGameObject()), nullptr);
    // Nothing answers on that port: the connect fails once its time-out has passed.
    EXPECT_EQ(kv::networkSession().connect("127.0.0.1", 1, "", 0.2f), kv::session::ConnectFailed);
    server = nullptr;
}
} // namespace
