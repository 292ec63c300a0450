// The sample car on the hosted AI level: a bot the server seats in it gets the car's
// interpreter and behaviours, finds its way on the land's search map, and ordered to a point
// 60 m behind the car it turns round and drives there by its throttle and steering inputs
// alone.
#include "AiBotsHostedTest.h"

#include "world/NullTerrain.h"
#include "world/TerrainContracts.h"

#include <gtest/gtest.h>

namespace
{
using namespace aibotshosted;

class AiCarHostedTest : public AiBotsHostedTest
{
protected:
    // A car made as a level's object script makes one, on the yard's ground at (x, z),
    // facing +z.
    static world::IObject* placeCar(f32 x, f32 z)
    {
        const f32 y = vesk::tyr3::geom::currentTerrainInterface().getHeight(x, z) + 1.0f;
        line("Object.create Car " + std::to_string(x) + "/" + std::to_string(y) + "/" + std::to_string(z));
        world::IObject* found = nullptr;
        for (const auto& [id, o] : *world::objectManager()->getObjects())
            if (o && !o->getParent() && o->getTemplate() && o->getTemplate()->getName() == "Car" &&
                botGroundDistance(*o->getAbsolutePosition(), Vec3(x, 0.0f, z)) < 1.0f)
                found = o;
        return found;
    }
};

TEST_F(AiCarHostedTest, ABotSeatedInTheCarDrivesItToAPointBehindIt)
{
    world::IObject* car = placeCar(246.0f, 226.0f);
    ASSERT_NE(car, nullptr);
    i32 index = -1;
    seatBot(car, 2, index);
    if (HasFatalFailure()) return;
    ai::AiBot* bot = botAt(index);
    // The car's inputs while it drives: throttle and steering, as its seat hands them on.
    bool throttled = false, steered = false;
    const Vec3 start = *car->getAbsolutePosition();
    f32 closest = 0.0f;
    EXPECT_TRUE(drivesToThePointBehind(index, car, closest, [&] {
        const auto& in = bot->getHandedInputs();
        throttled = throttled || in.values[vesk::tyr3::io::c_PIThrottle] != 0.0f;
        steered = steered || in.values[vesk::tyr3::io::c_PIYaw] != 0.0f;
    })) << "it came within " << closest << " m";
    EXPECT_TRUE(throttled);
    EXPECT_TRUE(steered);
    EXPECT_GT(botGroundDistance(*car->getAbsolutePosition(), start), 30.0f) << "it moved";
    EXPECT_EQ(playerNamed("Driver")->getVehicle()->getRootParent(), car) << "with the bot in it";
}
} // namespace
