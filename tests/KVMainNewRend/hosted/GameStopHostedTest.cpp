// The end of a hosted game: the level's sky goes with it, so the next level starts under a
// sky of its own. And the "Terrain" console object of a running game answers both the
// world's relight and the geometry's terrain settings.
#include "HostedGame.h"

#include "console/IConsole.h"
#include "fx/Sky.h"

#include <gtest/gtest.h>

namespace
{
using namespace vesk::tyr3;

class GameStopHosted : public apptest::HostedGame
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        folder.write("Kv2031/Levels/Cloudy/Init.con",
                     "ObjectTemplate.create FreeCamera RidezUrezirFreeCamera\n"
                     "Sky.initSky\nSky.addCloud\nSky.addCloud\nSky.cloudFog 3\n");
        host("Cloudy");
    }
};

TEST_F(GameStopHosted, TheLevelsSkyGoesWithTheGame)
{
    fx::Sky* sky = fx::sky();
    ASSERT_NE(sky, nullptr);
    ASSERT_TRUE(sky->isInitialised()) << "the level built its sky";
    ASSERT_EQ(sky->getCloudCount(), 2);
    server->stopServer();
    server = nullptr; // the stop releases it
    ASSERT_TRUE(setup->stopGame());
    EXPECT_FALSE(sky->isInitialised());
    EXPECT_EQ(sky->getCloudCount(), 0);
    EXPECT_EQ(sky->getFirstCloud(), nullptr);
    EXPECT_EQ(sky->getCloudFog(), 0);
}
TEST_F(GameStopHosted, TheTerrainConsoleObjectRelightsAndKeepsItsSettings)
{
    auto line = [](const std::string& text)
    {
        std::string out;
        const auto access = vesk::tyr3::io::mainConsole->getAccessLevel();
        vesk::tyr3::io::mainConsole->setAccessLevel(3);
        vesk::tyr3::io::mainConsole->execute(text + "\n", out, false, false, false, false, false);
        vesk::tyr3::io::mainConsole->setAccessLevel(access);
        return out;
    };
    EXPECT_EQ(line("Terrain.refreshTerrainSampling").find("Unknown"), std::string::npos);
    EXPECT_EQ(line("Terrain.refreshTerrainSampling").find("nauthorised"), std::string::npos);
    EXPECT_EQ(line("Terrain.textureLodFactor").find("Unknown"), std::string::npos)
        << "the geometry's members stay reachable";
}
} // namespace
