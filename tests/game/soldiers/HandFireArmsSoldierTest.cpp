// A soldier with a hand firearm: the weapon goes into its slots and comes out again, the
// soldier reaches it through its firearm interface, and its spread follows the soldier's
// movement input.
#include "SoldierTestSupport.h"

#include "game/items/KVItem.h"
#include "game/items/KVKit.h"
#include "game/soldier/SoldierFireArm.h"
#include "game/weapons/KVHandFireArms.h"
#include "world/IObjectManager.h"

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
    // A hand firearm template launching shells from magazines of five rounds.
    void loaded(const std::string& name, i32 index, const std::vector<std::string>& extra = {})
    {
        if (!findTemplate("shell"))
            lines({"ObjectTemplate.create Projectile shell", "ObjectTemplate.timeToLive CRD_NONE/10/0/0"});
        lines({"ObjectTemplate.create HandFireArms " + name, "ObjectTemplate.projectileTemplate shell",
               "ObjectTemplate.itemIndex " + std::to_string(index), "ObjectTemplate.magSize 5",
               "ObjectTemplate.numOfMag 2", "ObjectTemplate.roundOfFire 10", "ObjectTemplate.reloadTime 1"});
        lines(extra);
    }
    // A firearm of that template picked up by the soldier, ready to fire.
    KVHandFireArms* pickUp(KVSoldier* s, const std::string& name)
    {
        auto* gun = KVHandFireArms::from(makeObject(findTemplate(name)));
        if (!gun) return nullptr;
        gun->init();
        kv::game::itemOf(gun)->onPickedUp(nullptr, s);
        return gun;
    }
    // A spawned soldier his own player controls, with the argument of that player's messages.
    KVSoldier* controlled(TestPlayer*& controller, u32& argument)
    {
        KVSoldier* s = spawn();
        if (!s) return nullptr;
        controller = player(false);
        s->setPlayer(controller);
        argument = kv::game::playerArgument(controller);
        return s;
    }
    static void ready(KVHandFireArms* gun) { gun->handleMessage(kv::game::FireArmsMessage::Ready, NoPlayer); }
    // Fires one round through the soldier and lets the round cycle end.
    static void fireOnce(KVSoldier* s, KVHandFireArms* gun, u32 argument)
    {
        s->handleMessage(6, argument);
        for (int i = 0; i < 4; ++i)
            gun->update(1.0f / 30.0f, 0);
    }
    static constexpr u32 NoPlayer = kv::game::FireArmsMessage::NoPlayer;
    int guns = 0;
};

TEST_F(HandFireArmsSoldierTest, PlayerMessagesSelectRaiseFireAndReloadTheFirearm)
{
    lines({"AnimationStateMachine.createState Ub_StandRaiseWeaponrifle",
           "AnimationStateMachine.createState Ub_StandReload",
           "AnimationStateMachine.createState Ub_LieReload", "AnimationStateMachine.createState Lb_TestLie",
           "AnimationStateMachine.setFlag 64", "AnimationStateMachine.setSpeed 0 1 1",
           "AnimationStateMachine.createState Lb_TestCrawl", "AnimationStateMachine.setFlag 64",
           "AnimationStateMachine.setSpeed 1 0 0"});
    loaded("rifle", 2);
    loaded("pistol", 3);
    struct Case
    {
        const char* lowerState; // null: standing
        bool firstPerson;
        const char* reload; // null: no reload animation, the look angles stay
    } cases[] = {{nullptr, false, "Ub_StandReload"},
                 {nullptr, true, "Ub_StandReload"},
                 {"Lb_TestLie", false, "Ub_LieReload"},
                 {"Lb_TestCrawl", false, nullptr},
                 {"Lb_TestCrawl", true, "Ub_LieReload"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lowerState ? c.lowerState : "standing");
        SCOPED_TRACE(c.firstPerson);
        TestPlayer* p = nullptr;
        u32 argument = 0;
        KVSoldier* s = controlled(p, argument);
        ASSERT_NE(s, nullptr);
        KVHandFireArms* rifle = pickUp(s, "rifle");
        KVHandFireArms* pistol = pickUp(s, "pistol");
        ASSERT_NE(rifle, nullptr);
        ASSERT_NE(pistol, nullptr);
        EXPECT_EQ(s->getItemContainer()->getItem(2), rifle);
        EXPECT_EQ(s->getItemContainer()->getItem(3), pistol);

        s->handleMessage(11, argument); // select slot 3, then slot 2
        EXPECT_EQ(s->getActiveItemIndex(), 3);
        s->handleMessage(10, argument);
        EXPECT_EQ(s->getActiveItemIndex(), 2);
        EXPECT_EQ(rifle->getParent(), s);
        EXPECT_TRUE(rifle->isSelected());
        EXPECT_FALSE(pistol->isSelected());
        EXPECT_EQ(s->channel(1).getCurrentState(), stateId("Ub_StandRaiseWeaponrifle"));

        ready(rifle);
        fireOnce(s, rifle, argument);
        EXPECT_EQ(rifle->getMagazines(), (std::vector<i32>{4, 5}));

        if (c.lowerState) s->setAnimationState(0, c.lowerState, true);
        s->setFirstPerson(c.firstPerson);
        ASSERT_EQ(s->isFirstPerson(), c.firstPerson);
        s->lookOffsetPitch = 0.3f;
        s->lookOffsetYaw = -0.2f;
        const i32 before = s->channel(1).getCurrentState();
        s->handleMessage(8, argument);
        EXPECT_GT(rifle->getReloadTimer(), 0.0f) << "the firearm reloads";
        s->channel(1).update(0.0f, 0, "");
        if (c.reload)
        {
            EXPECT_EQ(s->channel(1).getCurrentState(), stateId(c.reload));
            EXPECT_EQ(s->lookOffsetPitch, 0.0f);
            EXPECT_EQ(s->lookOffsetYaw, 0.0f);
        }
        else
        {
            EXPECT_EQ(s->channel(1).getCurrentState(), before);
            EXPECT_EQ(s->lookOffsetPitch, 0.3f);
        }

        // A reload message in a later update, while reloading, starts nothing.
        rifle->update(1.0f / 30.0f, 0);
        s->lookOffsetPitch = 0.3f;
        s->handleMessage(8, argument);
        EXPECT_EQ(s->lookOffsetPitch, 0.3f);
        s->removePlayer();
    }
}

TEST_F(HandFireArmsSoldierTest, ARunningRoundHoldsTheSelectionUntilItsChangeLock)
{
    loaded("rifle", 2, {"ObjectTemplate.timeToNotAllowChange 0.05"});
    loaded("pistol", 3);
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    KVHandFireArms* rifle = pickUp(s, "rifle");
    ASSERT_NE(pickUp(s, "pistol"), nullptr);
    s->enableItem(2);
    ready(rifle);
    s->handleMessage(6, NoPlayer);
    ASSERT_FLOAT_EQ(rifle->getRoundTimer(), 0.1f);
    EXPECT_FLOAT_EQ(rifle->getChangeLockTime(), 0.05f);
    s->handleMessage(11, NoPlayer);
    EXPECT_EQ(s->getActiveItemIndex(), 2) << "the round runs above the lock";
    rifle->update(1.0f / 30.0f, 0);
    rifle->update(1.0f / 30.0f, 0);
    s->handleMessage(11, NoPlayer);
    EXPECT_EQ(s->getActiveItemIndex(), 3);
}

TEST_F(HandFireArmsSoldierTest, AnEmptyFirearmCuesItsOutOfAmmoStateInFirstPerson)
{
    lines({"AnimationStateMachine.createState WeaponOutOfAmmodry"});
    loaded("dry", 2, {"ObjectTemplate.numOfMag 0"});
    loaded("full", 3);
    struct Case
    {
        const char* gun;
        bool firstPerson;
        bool cue;
    } cases[] = {{"dry", true, true}, {"dry", false, false}, {"full", true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gun);
        SCOPED_TRACE(c.firstPerson);
        KVSoldier* s = spawn();
        ASSERT_NE(s, nullptr);
        s->setPlayer(player(false));
        s->setFirstPerson(c.firstPerson);
        KVHandFireArms* gun = pickUp(s, c.gun);
        ASSERT_NE(gun, nullptr);
        s->enableItem(i8(kv::game::itemOf(gun)->getItemIndex()));
        ready(gun);
        ASSERT_EQ(s->isFirstPerson(), c.firstPerson);
        ASSERT_EQ(s->getActiveItemIndex(), kv::game::itemOf(gun)->getItemIndex());
        s->handleMessage(6, NoPlayer);
        geom::AsmInstance* played = gun->getAsmInstance();
        const i32 cue = stateId("WeaponOutOfAmmodry");
        if (c.cue)
        {
            ASSERT_NE(played, nullptr);
            played->update(0.0f, 0, "");
            EXPECT_EQ(played->getCurrentState(), cue);
        }
        else if (played)
        {
            played->update(0.0f, 0, "");
            EXPECT_NE(played->getCurrentState(), cue);
        }
        s->removePlayer();
    }
}

TEST_F(HandFireArmsSoldierTest, TheDetonatorFiresTheExplosivePackOrReportsItMissing)
{
    loaded("ExpPack", 4);
    loaded("Detonator", 11);
    for (const bool withPack : {false, true})
    {
        SCOPED_TRACE(withPack);
        KVSoldier* s = spawn();
        ASSERT_NE(s, nullptr);
        if (withPack)
        {
            ASSERT_NE(pickUp(s, "ExpPack"), nullptr);
        }
        KVHandFireArms* detonator = pickUp(s, "Detonator");
        ASSERT_NE(detonator, nullptr);
        s->enableItem(11);
        ready(detonator);
        testsupport::LogCapture log;
        s->handleMessage(6, NoPlayer);
        EXPECT_EQ(log.texts(),
                  withPack ? std::vector<std::string>{} : std::vector<std::string>{"ExpPack NotFound!"});
        EXPECT_GT(detonator->getRoundTimer(), 0.0f) << "the detonator takes the fire message all the same";
    }
}

TEST_F(HandFireArmsSoldierTest, SelectingAUsableItemPassesOverEmptyFirearms)
{
    loaded("dry", 2, {"ObjectTemplate.numOfMag 0"});
    loaded("full", 3);
    loaded("ExpPack", 4, {"ObjectTemplate.numOfMag 0"});
    loaded("Detonator", 11);
    lines({"ObjectTemplate.create Kit pack", "ObjectTemplate.addTemplate dry",
           "ObjectTemplate.addTemplate full", "ObjectTemplate.addTemplate ExpPack",
           "ObjectTemplate.addTemplate Detonator"});
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    s->addKitByName("pack");
    ASSERT_NE(s->getKitId(), -1);

    s->selectItem(0);
    s->selectUsableItem();
    EXPECT_EQ(s->getActiveItemIndex(), 3) << "the empty firearm of slot 2 is passed over";

    // An empty explosive pack gives way to the detonator.
    s->enableItem(4);
    s->selectUsableItem();
    EXPECT_EQ(s->getActiveItemIndex(), 11);

    // For a player whose state flag is set a client chooses nothing; a server still does.
    TestPlayer* p = player(false);
    p->stateFlag = true;
    s->setPlayer(p);
    s->selectItem(0);
    s->selectUsableItem();
    EXPECT_EQ(s->getActiveItemIndex(), 0);
    {
        ServerGameHooks server;
        s->selectUsableItem();
        EXPECT_EQ(s->getActiveItemIndex(), 3);
    }

    // Without a kit nothing is chosen.
    ASSERT_TRUE(s->dropKit());
    s->selectUsableItem();
    EXPECT_EQ(s->getActiveItemIndex(), -1);
}

TEST_F(HandFireArmsSoldierTest, AnEmptyHeldFirearmThatAsksForItGivesWayOnTheNextInput)
{
    loaded("dry", 2, {"ObjectTemplate.numOfMag 0", "ObjectTemplate.changeWeaponWhenNoAmmo 1"});
    loaded("stubborn", 4, {"ObjectTemplate.numOfMag 0"});
    loaded("full", 3);
    lines({"ObjectTemplate.create Kit pack", "ObjectTemplate.addTemplate dry",
           "ObjectTemplate.addTemplate full", "ObjectTemplate.addTemplate stubborn"});
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    s->addKitByName("pack");
    ASSERT_NE(s->getKitId(), -1);
    const io::PlayerInputSnapshot input;
    struct Case
    {
        i32 held, after;
        const char* why;
    } cases[] = {{3, 3, "a firearm with rounds is kept"},
                 {4, 4, "an empty one without the switch is kept"},
                 {2, 3, "the empty one with the switch gives way to the full one"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        s->enableItem(c.held);
        ASSERT_EQ(s->getActiveItemIndex(), c.held);
        s->handleInput(nullptr, &input, 1.0f / 30.0f);
        EXPECT_EQ(s->getActiveItemIndex(), c.after);
    }
}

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

TEST_F(HandFireArmsSoldierTest, TheUpperBodyLeadsTheHeldItemsAnimationOnceAndByTheItemsName)
{
    // Body states that play something: a bare state ends by itself.
    const std::string aim = "AnimationStateMachine.addAnimation Animations/Soldier/Aim.baf 1.0 c_AsmLooping";
    lines({"AnimationStateMachine.createState WeaponTestAim",
           "AnimationStateMachine.createState WeaponTestOther",
           "AnimationStateMachine.createState StopDummyState", "AnimationStateMachine.createState Ub_TestAim",
           aim, "AnimationStateMachine.setOtherState 1 WeaponTestAim",
           "AnimationStateMachine.createState Ub_TestEmpty", aim,
           "AnimationStateMachine.createState Ub_TestDraw", "AnimationStateMachine.addTransitionItem",
           "AnimationStateMachine.createState Ub_TestDrawheld1", aim,
           "AnimationStateMachine.setOtherState 1 WeaponTestAim"});
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    s->setPlayer(player(false));
    ASSERT_TRUE(s->isFirstPerson());
    KVHandFireArms* gun = hold(s, {});
    ASSERT_NE(gun, nullptr);
    auto gunState = [&] { return gun->getAsmInstance() ? gun->getAsmInstance()->getCurrentState() : -1; };

    s->setChannelState(1, stateId("Ub_TestAim"));
    s->frameUpdate(Step);
    EXPECT_EQ(gunState(), stateId("WeaponTestAim"));
    gun->playState(stateId("WeaponTestOther"));
    s->frameUpdate(Step);
    EXPECT_EQ(gunState(), stateId("WeaponTestOther")) << "an upper-body state hands its weapon state once";

    s->setChannelState(1, stateId("Ub_TestEmpty"));
    EXPECT_EQ(gunState(), stateId("StopDummyState")) << "a state without weapon animation parks the item";

    // A state that leads on by the held item's name: "Ub_TestDraw" + "held1".
    s->setChannelState(1, stateId("Ub_TestDraw"));
    s->frameUpdate(Step);
    EXPECT_EQ(s->channel(1).getCurrentState(), stateId("Ub_TestDrawheld1"));
    s->frameUpdate(Step);
    EXPECT_EQ(gunState(), stateId("WeaponTestAim"));

    // In third person the body's weapon states are not handed over.
    s->setFirstPerson(false);
    s->setChannelState(1, stateId("Ub_TestEmpty"));
    gun->playState(stateId("WeaponTestOther"));
    s->setChannelState(1, stateId("Ub_TestAim"));
    s->frameUpdate(Step);
    EXPECT_EQ(gunState(), stateId("WeaponTestOther"));
}

TEST_F(HandFireArmsSoldierTest, TheLegsStateTheViewAndTheScopeShowOrHideTheHeldItem)
{
    lines({"AnimationStateMachine.createState Lb_TestHideWeapon",
           "AnimationStateMachine.addAnimation Animations/Soldier/Stand.baf 1.0 c_AsmLooping",
           "AnimationStateMachine.setFlag 2"});
    using world::ObjectFlags::IsDisabled;
    using world::ObjectFlags::IsVisible;
    struct Case
    {
        const char* name;
        bool hideWeapon, firstPerson, scope, zoomed;
        bool itemEnabled, soldierVisible, itemVisible;
    } cases[] = {
        {"hidden in first person", true, true, false, false, false, false, true},
        {"hidden in third person", true, false, false, false, false, true, true},
        {"shown in first person", false, true, false, false, true, true, true},
        {"zoomed without scope", false, true, false, true, true, true, true},
        {"scope in first person", false, true, true, true, true, false, false},
        {"scope in third person: left as it was", false, false, true, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KVSoldier* s = spawn();
        ASSERT_NE(s, nullptr);
        if (c.firstPerson) s->setPlayer(player(false));
        ASSERT_EQ(s->isFirstPerson(), c.firstPerson);
        KVHandFireArms* gun = hold(s, {"ObjectTemplate.zoomFov 0.5",
                                       std::string("ObjectTemplate.useScope ") + (c.scope ? "1" : "0")});
        ASSERT_NE(gun, nullptr);
        if (c.zoomed) gun->setZoom(true);
        ASSERT_EQ(gun->isZoomed(), c.zoomed);
        s->setAnimationState(0, c.hideWeapon ? "Lb_TestHideWeapon" : "Lb_Stand", true);
        // Start from the opposite of what the frame should leave.
        if (c.hideWeapon)
        {
            s->setFlags(IsVisible, 0);
            gun->setFlags(IsVisible, 0);
        }
        else
        {
            kv::game::itemOf(gun)->disable();
            s->setFlags(0, IsVisible);
            gun->setFlags(0, IsVisible);
        }
        s->frameUpdate(Step);
        EXPECT_EQ(!(gun->flags & IsDisabled), c.itemEnabled);
        EXPECT_EQ(bool(s->flags & IsVisible), c.soldierVisible);
        EXPECT_EQ(bool(gun->flags & IsVisible), c.itemVisible);
    }
}

// Taking a seat puts the held firearm away at once, so the fire a vehicle hands its seated
// soldier fires nothing; a seat pose that hides the weapon keeps it away frame after frame,
// and the standing states a player gets back on leaving raise it again.
TEST_F(HandFireArmsSoldierTest, ASeatedSoldiersFirearmStaysAwayUntilHeStandsAgain)
{
    lines({"AnimationStateMachine.createState Lb_TestSit",
           "AnimationStateMachine.addAnimation Animations/Soldier/Stand.baf 1.0 c_AsmLooping",
           "AnimationStateMachine.setFlag 2"});
    loaded("rifle", 2);
    auto* vehicle = new FakeSeat; // taken down with the test's objects
    TestPlayer* p = nullptr;
    u32 argument = 0;
    KVSoldier* s = controlled(p, argument);
    ASSERT_NE(s, nullptr);
    KVHandFireArms* rifle = pickUp(s, "rifle");
    ASSERT_NE(rifle, nullptr);
    s->handleMessage(10, argument); // select slot 2
    ASSERT_EQ(s->getActiveItemIndex(), 2);
    ready(rifle);
    using world::ObjectFlags::IsDisabled;

    vehicle->addChild(s);
    s->sitInVehicle("Lb_Stand", "", 0); // a seat pose that shows the weapon
    EXPECT_TRUE(rifle->flags & IsDisabled) << "put away on taking the seat";
    fireOnce(s, rifle, argument);
    EXPECT_EQ(rifle->getMagazines(), (std::vector<i32>{5, 5}));

    s->sitInVehicle("Lb_TestSit", "", 0);
    for (int i = 0; i < 3; ++i)
        s->frameUpdate(Step);
    EXPECT_TRUE(rifle->flags & IsDisabled) << "the seat pose keeps it away";
    fireOnce(s, rifle, argument);
    EXPECT_EQ(rifle->getMagazines(), (std::vector<i32>{5, 5}));

    vehicle->removeChild(s);
    s->setPlayer(p); // as leaving the vehicle hands the player his soldier back
    s->frameUpdate(Step);
    EXPECT_FALSE(rifle->flags & IsDisabled);
    ready(rifle);
    fireOnce(s, rifle, argument);
    EXPECT_EQ(rifle->getMagazines(), (std::vector<i32>{4, 5})) << "standing, he fires it";
}

// The held firearm hangs on the weapon hand: every frame its skeleton's bone 0 takes the
// hand's world matrix and its body, bound to that bone, follows, as the soldier walks and
// turns; a firearm in another slot, not held, is left as it is.
TEST_F(HandFireArmsSoldierTest, TheHeldFirearmsBodyFollowsTheWeaponHandEveryFrame)
{
    lines({"ObjectTemplate.create SimpleObject gunbody"});
    const std::vector<std::string> onTheGrip = {"ObjectTemplate.createSkeleton Animations/Soldier/Rifle.ske",
                                                "ObjectTemplate.addTemplate gunbody",
                                                "ObjectTemplate.bindToSkeletonPart Rifle_Grip"};
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    KVHandFireArms* held = hold(s, onTheGrip);
    loaded("spare", 3, onTheGrip);
    KVHandFireArms* spare = pickUp(s, "spare");
    ASSERT_TRUE(held && spare);
    ASSERT_TRUE(held->getSkeleton() && spare->getSkeleton());
    ASSERT_EQ(held->getBoundPartCount(), 1u);
    world::IObject* body = held->getFirstChild();
    ASSERT_NE(body, nullptr);
    const i32 hand = s->getSoldierTemplate()->rightHandBoneIndex;
    ASSERT_GE(hand, 0);
    const Mat4 spareRest = spare->getSkeleton()->getBones()[0].local;
    for (int frame = 0; frame < 20; ++frame)
    {
        step(s, input({{PIThrottle, 1.0f}, {PIMouseLookX, frame < 10 ? 0.5f : -0.5f}}), 1);
        const Mat4& onHand = s->getSkeleton()->getBones()[hand].world;
        geomtest::expectNear(held->getSkeleton()->getBones()[0].local, onHand);
        Mat4 turned, expected;
        turned.setMulAffine(world::partTurn(), onHand);
        expected.setMulAffine(turned, world::partTurn());
        geomtest::expectNear(*body->getLocalMatrix(), expected);
        geomtest::expectNear(spare->getSkeleton()->getBones()[0].local, spareRest);
    }
}
} // namespace
