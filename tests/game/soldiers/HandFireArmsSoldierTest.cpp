// A soldier with a hand firearm: the weapon goes into its slots and comes out again, the
// soldier reaches it through its firearm interface, and its spread follows the soldier's
// movement input.
#include "SoldierTestSupport.h"

#include "game/items/KVItem.h"
#include "game/soldier/SoldierFireArm.h"
#include "game/weapons/KVHandFireArms.h"

using namespace soldiertest;
using kv::game::KVHandFireArms;

namespace
{
class HandFireArmsSoldierTest : public KVSoldierTest
{
protected:
    // A hand firearm of slot 2 with the extra template lines, held by the soldier.
    KVHandFireArms* hold(KVSoldier* s, const std::vector<std::string>& extra)
    {
        const std::string name = "held" + std::to_string(++guns);
        lines({"ObjectTemplate.create HandFireArms " + name, "ObjectTemplate.itemIndex 2",
               "ObjectTemplate.setMinDev 0.2"});
        lines(extra);
        auto* gun = KVHandFireArms::from(makeObject(findTemplate(name)));
        if (!gun) return nullptr;
        gun->init();
        kv::game::itemOf(gun)->onPickedUp(nullptr, s);
        s->enableItem(2);
        return gun;
    }
    int guns = 0;
};

TEST_F(HandFireArmsSoldierTest, TheSoldierReachesItsFirearmThroughTheInterface)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    KVHandFireArms* gun = hold(s, {"ObjectTemplate.setDevMod 0.8 0.6 0.4", "ObjectTemplate.zoomFov 0.5"});
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(s->getActiveItemIndex(), 2);
    EXPECT_TRUE(gun->isSelected());
    world::IObject* held = s->getItemContainer()->getItem(2);
    ASSERT_EQ(held, gun);

    kv::game::ISoldierFireArm* side = kv::game::soldierFireArmOf(held);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side, static_cast<kv::game::ISoldierFireArm*>(gun));
    EXPECT_FLOAT_EQ(side->getDevMod(), 0.8f) << "the standing modifier of the carrying soldier";
    side->setZoom(true);
    EXPECT_TRUE(gun->isZoomed());
    EXPECT_EQ(side->getChangeLockTime(), -1.0f);
    EXPECT_EQ(kv::game::soldierFireArmOf(s), nullptr) << "the soldier itself is no firearm";

    kv::game::itemOf(gun)->onDropped(s);
    EXPECT_EQ(s->getItemContainer()->getItem(2), nullptr);
    EXPECT_EQ(gun->getOwnerId(), -1);
    EXPECT_FLOAT_EQ(gun->getDevMod(), 1.0f) << "without a soldier";
}

TEST_F(HandFireArmsSoldierTest, SpreadGrowsWhileTheSoldierMovesAndSinksWhenItStops)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    KVHandFireArms* gun = hold(s, {"ObjectTemplate.setSpeedDev 1 0.5 0.25 0.1"});
    ASSERT_NE(gun, nullptr);
    step(s, input({{PIThrottle, 1.0f}}));
    EXPECT_NEAR(gun->getSpeedDeviation(), 0.4f, 1e-5f) << "throttle factor less the decrease";
    EXPECT_NEAR(gun->getDeviation(), 0.6f, 1e-5f) << "with the minimum";
    step(s, input({{PIThrottle, 1.0f}, {PIYaw, 1.0f}}));
    EXPECT_NEAR(gun->getSpeedDeviation(), 1.0f, 1e-5f) << "capped at the maximum";
    step(s, input({{PIThrottle, 0.005f}}));
    EXPECT_NEAR(gun->getSpeedDeviation(), 0.9f, 1e-5f) << "a throttle below 0.01 is no movement";
    step(s, input({}), 12);
    EXPECT_EQ(gun->getSpeedDeviation(), 0.0f);
    EXPECT_NEAR(gun->getDeviation(), 0.2f, 1e-5f);
}
TEST_F(HandFireArmsSoldierTest, LyingScalesTheSpreadAndASpreadAboveTheNewCapSinksToIt)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    KVHandFireArms* gun =
        hold(s, {"ObjectTemplate.setSpeedDev 2 1 0 0.1", "ObjectTemplate.setDevMod 1 1 0.5"});
    ASSERT_NE(gun, nullptr);
    step(s, input({{PIThrottle, 1.0f}}), 3);
    ASSERT_NEAR(gun->getSpeedDeviation(), 2.0f, 1e-5f);

    // Lying: the cap halves to 1, the decrease doubles to 0.2; moving on, the spread sinks
    // to the cap and stays there.
    step(s, input({{PICrouch, 1.0f}, {PILie, 1.0f}, {PIThrottle, 1.0f}}));
    ASSERT_EQ(s->getPose(), kv::game::SoldierPose::Lying);
    EXPECT_FLOAT_EQ(gun->getDevMod(), 0.5f);
    EXPECT_NEAR(gun->getSpeedDeviation(), 1.8f, 1e-5f);
    step(s, input({{PIThrottle, 1.0f}}), 5);
    ASSERT_EQ(s->getPose(), kv::game::SoldierPose::Lying);
    EXPECT_NEAR(gun->getSpeedDeviation(), 1.0f, 1e-5f);

    // Still: down by 0.2 a step to 0; moving again adds 0.5 x 0.5 x 1 less 0.2.
    step(s, input({}), 6);
    EXPECT_EQ(gun->getSpeedDeviation(), 0.0f);
    step(s, input({{PIThrottle, 1.0f}}));
    EXPECT_NEAR(gun->getSpeedDeviation(), 0.05f, 1e-5f);
}
TEST_F(HandFireArmsSoldierTest, TurningAndTheSoldiersOwnConditionAddTheirSpreads)
{
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    KVHandFireArms* gun =
        hold(s, {"ObjectTemplate.setTurnDev 1 0.5 0.25 0.1", "ObjectTemplate.setMiscDev 0.5 0.3 0.1"});
    ASSERT_NE(gun, nullptr);
    constexpr i32 PIMouseLookY = 5;
    step(s, input({{PIMouseLookY, 0.5f}}));
    EXPECT_NEAR(gun->getTurnDeviation(), 0.15f, 1e-5f) << "|look Y| x pitch factor less the decrease";
    EXPECT_NEAR(gun->getMiscDeviation(), 0.2f, 1e-5f) << "added while the soldier is steady";
    step(s, input({{PIMouseLookX, -1.0f}, {PIMouseLookY, 0.005f}}));
    EXPECT_NEAR(gun->getTurnDeviation(), 0.3f, 1e-5f) << "|look X| x yaw factor; look Y below 0.01 is none";
    EXPECT_NEAR(gun->getMiscDeviation(), 0.4f, 1e-5f);
    step(s, input({}), 2);
    EXPECT_NEAR(gun->getTurnDeviation(), 0.1f, 1e-5f);
    EXPECT_NEAR(gun->getMiscDeviation(), 0.5f, 1e-5f) << "capped at its maximum";
    EXPECT_NEAR(gun->getDeviation(), 0.2f + 0.1f + 0.5f, 1e-5f);
}
} // namespace
