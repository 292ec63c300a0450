// A soldier bot of the sample level boards the level's tank: the bot's change behaviour takes
// the tank as its new place (when a teammate beside it calls "get in" on the radio, or on its
// own, as every side knows of the empty armed tank), the bot walks round to the tank's back (a
// soldier boards the tank from behind), presses use there and ends seated in the tank, driving
// its side's view of it.
#include "AiBotsHostedTest.h"

#include "AIBotActionPlan/BAPInfoWrapper.h"
#include "AIInterfaces/AiHandleTable.h"
#include "ai/AIMain.h"
#include "ai/AIRadio.h"
#include "ai/AiBot.h"
#include "ai/AiUnit.h"
#include "ai/BotManager.h"
#include "game/RadioMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace
{
using namespace aibotshosted;

// Where a point stands from the vehicle on the ground: its distance, and the cosine between the
// vehicle's heading and the direction to the point (-1 straight behind).
struct Bearing
{
    f32 distance = 0.0f, cosine = 0.0f;
};
Bearing bearingFrom(world::IObject* vehicle, const Vec3& point)
{
    const Vec3 at = *vehicle->getAbsolutePosition();
    const Vec3 ahead = vehicle->getAbsoluteMatrix()->rows[2].xyz();
    const f32 dx = point.x - at.x, dz = point.z - at.z;
    const f32 d = std::sqrt(dx * dx + dz * dz);
    const f32 h = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
    return {d, d > 0.0f && h > 0.0f ? (dx * ahead.x + dz * ahead.z) / (d * h) : 0.0f};
}

class AiBotBoardingHostedTest : public aibotshosted::AiBotsHostedTest
{
protected:
    // The bot of team 1 "Rex" standing at (x, z) beside the parked tank (at (268, 244), heading
    // 30 degrees right of +z); its index in `index`.
    void rexAt(f32 x, f32 z)
    {
        tank = topLevelObject("Tank");
        ASSERT_NE(tank, nullptr);
        tankUnit = ai::AiUnit::of(tank);
        ASSERT_NE(tankUnit, nullptr);
        index = addSpawnedBot("Rex", 1);
        ASSERT_GE(index, 0);
        rex = playerNamed("Rex");
        placeSoldier(rex, x, z);
    }

    // Within 90 s the bot's change plan takes it to the tank: it pressed use behind the tank
    // and within reach (in the frame before it sat in the tank it stood there, a step's slack)
    // and drives its side's view of the tank.
    void walksBehindTheTankAndBoardsIt()
    {
        ai::AiBot* bot = ai::getAIMain()->getBotManager()->getBot(u32(index));
        ASSERT_NE(bot, nullptr);
        const ai::AiHandle tankEntry = tankUnit->getEntry(1);
        ASSERT_NE(ai::lookupAiHandle(tankEntry), nullptr);
        const i32 change = behaviourId("Change");
        bool changing = false, aimedAtTheTank = false;
        std::optional<Vec3> lastOnFoot;
        Bearing pressedFrom;
        for (int i = 0; i < 90 * 30 && rex->getVehicle()->getRootParent() != tank; ++i)
        {
            lastOnFoot = *rex->getVehicle()->getAbsolutePosition();
            pressedFrom = bearingFrom(tank, *lastOnFoot);
            if (activeBehaviour(index) == change)
            {
                changing = true;
                const auto* wrapper = dynamic_cast<const ai::BAPInfoWrapperVehicle*>(bot->getCurrentPlan());
                if (wrapper && wrapper->vehicleHandle == tankEntry) aimedAtTheTank = true;
            }
            frame();
        }
        EXPECT_TRUE(changing) << "the change behaviour won";
        EXPECT_TRUE(aimedAtTheTank) << "the change plan's place is the tank";
        ASSERT_TRUE(lastOnFoot);
        ASSERT_EQ(rex->getVehicle()->getRootParent(), tank)
            << "the bot did not get in; it stands at " << lastOnFoot->x << ", " << lastOnFoot->z << " ("
            << pressedFrom.distance << " m from the tank, cosine " << pressedFrom.cosine << "), behaviour "
            << activeBehaviour(index);
        EXPECT_LT(pressedFrom.distance, 12.375f + 0.5f) << lastOnFoot->x << ", " << lastOnFoot->z;
        EXPECT_LT(pressedFrom.cosine, -0.8f + 0.05f) << lastOnFoot->x << ", " << lastOnFoot->z;

        for (int i = 0; i < 30 && bot->getVehicleHandle() != tankEntry; ++i)
            frame();
        EXPECT_EQ(bot->getVehicleHandle(), tankEntry);
        EXPECT_EQ(line("AI.getBotVehicle " + std::to_string(index)), "Tank");
    }

    world::IObject* tank = nullptr;
    ai::AiUnit* tankUnit = nullptr;
    i32 index = -1;
    kv::game::KVPlayer* rex = nullptr;
};


TEST_F(AiBotBoardingHostedTest, ASoldierBotToldToGetInWalksBehindTheTankAndBoardsIt)
{
    // Rex stands 10 m to the right of the tank (the crates are on its left); a player of team 1
    // beside him calls "get in" (the sample's bots heed it: its AI settings subscribe to it).
    world::IObject* parked = topLevelObject("Tank");
    ASSERT_NE(parked, nullptr);
    const Vec3 tankAt = *parked->getAbsolutePosition();
    const Vec3 ahead = parked->getAbsoluteMatrix()->rows[2].xyz();
    const f32 rightX = ahead.z, rightZ = -ahead.x;
    rexAt(tankAt.x + 10.0f * rightX, tankAt.z + 10.0f * rightZ);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(spawnOnTeamOne());
    placeSoldier(player, tankAt.x + 13.0f * rightX, tankAt.z + 13.0f * rightZ);
    frame();
    server->sendRadio(player->getPlayerId(), kv::game::RMLocalGetIn, false);
    ASSERT_NE(ai::aiRadio(), nullptr);
    EXPECT_GT(ai::aiRadio()->getMessageValue(kv::game::RMLocalGetIn, u32(index)), 0.0f) << "the bot heard the call";
    walksBehindTheTankAndBoardsIt();
}

// Unasked, from 20 m behind the tank and to its left: the path to the tank's back ends short
// of it by the bot's waypoint radius, beyond the distance at which it presses use; the bot
// goes the last steps straight to the point behind the tank and gets in.
TEST_F(AiBotBoardingHostedTest, ASoldierBotFromFarBehindTheKnownTankWalksToItsBackAndBoardsIt)
{
    ASSERT_TRUE(spawnOnTeamOne());
    placeSoldier(player, 40.0f, 470.0f);
    rexAt(250.0f, 232.0f);
    if (HasFatalFailure()) return;
    walksBehindTheTankAndBoardsIt();
}
} // namespace
