// The armed sample tank on the hosted AI level: a bot the server seats in it, with an enemy
// soldier standing 60 m away off the tank's nose, takes up its fire behaviour, turns the
// turret (and the camera on it) to the enemy and fires the cannon at him.
#include "AiBotsHostedTest.h"

#include "world/TerrainContracts.h"

#include <gtest/gtest.h>

namespace
{
using namespace aibotshosted;

class AiTankFireHostedTest : public AiBotsHostedTest
{
protected:
    // The angle in degrees between two directions on the ground.
    static f32 groundAngle(Vec3 a, Vec3 b)
    {
        a.y = b.y = 0.0f;
        const f32 c = a.dot(b) / std::sqrt(a.lengthSquared() * b.lengthSquared());
        return std::acos(std::clamp(c, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
    }
    // The first weapon mounted on the vehicle, or null.
    static kv::game::KVFireArms* cannonOf(world::IObject* vehicle)
    {
        auto* control = vesk::tyr3::queryInterfaceAs<world::IPlayerControlObject>(vehicle);
        if (!control || control->getWeapons().empty()) return nullptr;
        return kv::game::KVFireArms::from(control->getWeapons().front());
    }
};

TEST_F(AiTankFireHostedTest, ABotInTheTankTurnsTheTurretToAnEnemyAndFiresTheCannon)
{
    world::IObject* tank = topLevelObject("Tank");
    ASSERT_NE(tank, nullptr);
    kv::game::KVFireArms* cannon = cannonOf(tank);
    ASSERT_NE(cannon, nullptr) << "the tank carries its cannon";
    i32 index = -1;
    seatBot(tank, 1, index);
    if (HasFatalFailure()) return;
    ai::AiBot* bot = botAt(index);
    // The tank holds where it stands.
    const Vec3 at = *tank->getAbsolutePosition();
    line("AI.botMoveTo 5 " + std::to_string(at.x) + "/" + std::to_string(at.y) + "/" + std::to_string(at.z) + " " +
         std::to_string(index));

    // The enemy: a team-2 soldier who gives no input, 60 m from the tank, 30 degrees right of
    // its nose, out in the open.
    kv::game::KVPlayer* enemy =
        kv::game::KVPlayer::from(server->getPlayer(server->createPlayer("Target", 2, nullptr, {}, true)));
    ASSERT_NE(enemy, nullptr);
    enemy->setSpawnGroup(2);
    ASSERT_TRUE(server->spawnPlayer(enemy));
    Vec3 nose = tank->getAbsoluteMatrix()->rows[2].xyz();
    nose.y = 0.0f;
    nose = nose * (1.0f / nose.length());
    const Vec3 right(nose.z, 0.0f, -nose.x);
    const Vec3 toward = nose * std::cos(0.5236f) + right * std::sin(0.5236f);
    const Vec3 spot = at + toward * 60.0f;
    placeSoldier(enemy, spot.x, spot.z);
    vesk::tyr3::Mat4 m = *enemy->getVehicle()->getAbsoluteMatrix();
    m.rows[3].y = vesk::tyr3::geom::currentTerrainInterface().getHeight(spot.x, spot.z) + 1.0f;
    enemy->getVehicle()->setAbsoluteMatrix(m);
    auto* armour = vesk::tyr3::interfaceCast<world::IArmor>(
        enemy->getVehicle()->getComponent(world::ComponentId::Armor, world::IArmor::IID));
    ASSERT_NE(armour, nullptr);

    // The cannon is the armament's weapon in the slot of a weapon fired without a selection.
    ai::fire::OwnView own;
    ASSERT_TRUE(own.read(bot));
    ASSERT_NE(own.armament->getWeapon(0), nullptr);
    EXPECT_EQ(own.armament->getWeapon(0)->getObject()->getTemplate()->getName(), "TankCannon");

    const Vec3 barrelBefore = cannon->getFireTransformation()[2].xyz();
    EXPECT_GT(groundAngle(barrelBefore, spot - at), 20.0f) << "the barrel points along the hull at first";
    const i32 fire = behaviourId("Fire");
    EXPECT_TRUE(runUntil(10 * 30, [&] { return activeBehaviour(index) == fire; }))
        << "active: " << activeBehaviour(index);

    // The turret turns to the enemy and the cannon fires: rounds leave and the enemy is hit.
    const i32 totalBefore = cannon->getTotalAmmo();
    const f32 hitPointsBefore = armour->getHitPoints();
    f32 closestAim = 180.0f;
    const bool fired = runUntil(30 * 30,
                                [&]
                                {
                                    const Vec3 muzzle = cannon->getFireTransformation()[3].xyz();
                                    const Vec3 target = *enemy->getVehicle()->getAbsolutePosition();
                                    closestAim = std::min(closestAim, groundAngle(
                                        cannon->getFireTransformation()[2].xyz(), target - muzzle));
                                    return cannon->getTotalAmmo() < totalBefore &&
                                           armour->getHitPoints() < hitPointsBefore;
                                });
    EXPECT_TRUE(fired) << "rounds left: " << totalBefore - cannon->getTotalAmmo()
                       << ", hit points: " << armour->getHitPoints() << " of " << hitPointsBefore;
    EXPECT_LT(closestAim, 3.0f) << "the turret turned to the enemy";
    EXPECT_GT(groundAngle(tank->getAbsoluteMatrix()->rows[2].xyz(), spot - at), 20.0f)
        << "the hull stayed as it was: the turret turned";
}
} // namespace
