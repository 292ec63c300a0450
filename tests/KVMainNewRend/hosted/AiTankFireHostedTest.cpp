// The sample level's armed tank with a bot in it: the bot senses an enemy soldier standing in
// the open 60 m ahead of the tank, its fire behaviour takes over, the turret turns the cannon
// onto him and a shell hits him.
#include "AiBotsHostedTest.h"

#include "game/KVPlayer.h"
#include "game/rules/VehicleEntry.h"
#include "world/NullTerrain.h"
#include "world/PlayerControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using namespace aibotshosted;

constexpr i32 TankVehicleType = 1;

class AiTankFireHostedTest : public AiBotsHostedTest
{
};

// The horizontal angle in degrees between two directions.
f32 groundAngle(const Vec3& a, const Vec3& b)
{
    const f32 la = std::hypot(a.x, a.z), lb = std::hypot(b.x, b.z);
    if (la == 0.0f || lb == 0.0f) return 180.0f;
    const f32 c = (a.x * b.x + a.z * b.z) / (la * lb);
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * 57.29578f;
}

TEST_F(AiTankFireHostedTest, ABotInTheTankTurnsItsTurretOntoASensedEnemyAndHitsHimWithTheCannon)
{
    world::IObject* tank = topLevelObject("Tank");
    ASSERT_NE(tank, nullptr);
    auto* control = vesk::tyr3::queryInterfaceAs<world::IPlayerControlObject>(tank);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->getWeapons().size(), 1u);
    kv::game::KVFireArms* cannon = kv::game::KVFireArms::from(control->getWeapons()[0]);
    ASSERT_NE(cannon, nullptr);
    i32 index = -1;
    seatBot(tank, TankVehicleType, index);
    if (HasFatalFailure()) return;
    ai::AiBot* bot = botAt(index);
    ASSERT_NE(bot, nullptr);

    // The enemy: a team-2 soldier who gives no input, 60 m ahead of the tank, off its barrel's
    // line as it stands (the barrel looks along the hull).
    kv::game::KVPlayer* enemy =
        kv::game::KVPlayer::from(server->getPlayer(server->createPlayer("Target", 2, nullptr, {}, true)));
    ASSERT_NE(enemy, nullptr);
    enemy->setSpawnGroup(2);
    ASSERT_TRUE(server->spawnPlayer(enemy));
    const Vec3 from = *tank->getAbsolutePosition();
    Vec3 ahead = tank->getAbsoluteMatrix()->rows[2].xyz();
    ahead.y = 0.0f;
    ahead = ahead * (1.0f / ahead.length());
    const Vec3 right(ahead.z, 0.0f, -ahead.x);
    const Vec3 spot = from + ahead * 59.0f + right * 10.0f;
    placeSoldier(enemy, spot.x, spot.z);
    world::IObject* target = enemy->getVehicle();
    vesk::tyr3::Mat4 m = *target->getAbsoluteMatrix();
    m.rows[3].y = vesk::tyr3::geom::currentTerrainInterface().getHeight(spot.x, spot.z) + 1.0f;
    target->setAbsoluteMatrix(m);
    world::IArmor* armour = kv::game::armorOnWayUp(target);
    ASSERT_NE(armour, nullptr);
    const f32 full = armour->getHitPoints();
    const Vec3 barrelAtStart = cannon->getFireTransformation().rows[2].xyz();
    const Vec3 toEnemy = *target->getAbsolutePosition() - cannon->getFireTransformation().rows[3].xyz();
    ASSERT_GT(groundAngle(barrelAtStart, toEnemy), 5.0f);

    // Each shot: where the barrel pointed when the cannon's ammunition fell, watched from
    // before the fire behaviour takes over.
    const i32 ammo = cannon->getTotalAmmo();
    i32 rounds = ammo;
    f32 firstShotOff = -1.0f;
    auto watchShots = [&]
    {
        const i32 now = cannon->getTotalAmmo();
        world::IObject* body = enemy->getVehicle();
        if (now < rounds && firstShotOff < 0.0f && body)
        {
            const vesk::tyr3::Mat4 fired = cannon->getFireTransformation();
            firstShotOff = groundAngle(fired.rows[2].xyz(), *body->getAbsolutePosition() - fired.rows[3].xyz());
        }
        rounds = now;
    };

    // The fire behaviour also rates the enemies the side's AI world lists, sensed or not, and
    // the sweep that found him there may test its lines of sight a frame later: the two come
    // in either order.
    const i32 fire = behaviourId("Fire");
    const std::string info = "AI.getBehaviourInfo " + std::to_string(index) + " " + std::to_string(fire);
    ai::AiUnit* enemyUnit = ai::AiUnit::of(target);
    ASSERT_NE(enemyUnit, nullptr);
    const auto& known = bot->getEnemyKnown();
    auto sensesHim = [&]
    {
        return std::any_of(known.begin(), known.end(),
                           [&](const ai::KnownEntry* e) { return e->handle == enemyUnit->getEntryHandle(1); });
    };
    runUntil(10 * 30,
             [&]
             {
                 watchShots();
                 return sensesHim() && activeBehaviour(index) == fire;
             });
    EXPECT_TRUE(sensesHim()) << "it senses him";
    EXPECT_EQ(activeBehaviour(index), fire) << "fire: " << line(info);

    const bool hit = runUntil(30 * 30,
                              [&]
                              {
                                  watchShots();
                                  world::IObject* body = enemy->getVehicle();
                                  world::IArmor* a = body ? kv::game::armorOnWayUp(body) : nullptr;
                                  return !a || a != armour || a->getHitPoints() < full;
                              });
    EXPECT_LT(cannon->getTotalAmmo(), ammo) << "the cannon fired";
    EXPECT_GE(firstShotOff, 0.0f);
    EXPECT_LT(firstShotOff, 3.0f) << "its barrel turned onto the enemy before the first shot";
    EXPECT_TRUE(hit) << "a shell hit him; rounds left " << cannon->getTotalAmmo() << ", active "
                     << activeBehaviour(index);
    EXPECT_EQ(playerNamed("Driver")->getVehicle()->getRootParent(), tank) << "the bot stayed in the tank";
}
} // namespace
