// The end of a hosted game: the level's sky goes with it, so the next level starts under a
// sky of its own.
#include "HostedGame.h"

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
} // namespace
