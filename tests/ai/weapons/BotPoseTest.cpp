// A bot's pose control over the sample soldier: which of crouch and lie one pose step holds
// for each pose the soldier is in and the pose wanted, the rest after a change, and a bot
// bringing a soldier through every change with each key down for exactly one update.
#include "SoldierTestSupport.h"

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/IAIMain.h"
#include "ai/AITemplate.h"
#include "ai/AiBot.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiUnit.h"
#include "ai/BehaviourSelector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;
using kv::game::KVSoldier;
using soldiertest::KVSoldierTest;

// The units are created on this side and the bot acts for it, so getEntry(Side) yields the entry
// of the same side the bot is built with.
constexpr i32 Side = 1;
// Poses are numbered from 1 here, while the soldier's getPose() counts from 0; poseOf() adds the
// one before the two are compared.
constexpr u32 Stand = 1, Crouch = 2, Lie = 3;

// A clock that stands still until a test moves it, so waits such as the ten second rest are
// crossed by adding to time and never by waiting.
struct PoseClock final : IAIMainCore
{
    f32 getTime() override { return time; }
    f32 getFrameTime() override { return 0.0f; }
    f64 getRealTime() override { return 0.0; }
    bool reset() override { return true; }
    f32 time = 50.0f;
};

// Keeps the order of life the handles need: the handle table exists before the first unit is made
// and goes only after the last one is released.
class BotPoseTest : public KVSoldierTest
{
protected:
    BotPoseTest() { createAiHandleTable(); }
    ~BotPoseTest() override
    {
        // This body runs before the base fixture's destructor. Each object first loses its pointer
        // to the unit and only then is the unit released, so no object is left holding a released
        // unit.
        for (auto& [object, unit] : units)
        {
            object->setComponent(world::ComponentId::AiUnitPart, nullptr);
            unit->release();
        }
        destroyAiHandleTable();
    }

    // The object's AI unit; the bot controls its side entry.
    AiHandle controlled(world::IObject* object)
    {
        // The unit is attached to its object before initialize() runs, and is noted in units so
        // that the destructor can detach and release it. A unit made here but not noted would
        // outlive the handle table.
        AiUnit* unit = AiUnitFactory::create(&unitTemplate, Side, object);
        object->setComponent(world::ComponentId::AiUnitPart, unit);
        units.emplace_back(object, unit);
        unit->initialize();
        return unit->getEntry(Side);
    }
    std::unique_ptr<AiBot> bot(AiHandle vehicle)
    {
        auto b =
            std::make_unique<AiBot>(new AiObjectHandle(nullptr), 0, nullptr, 1.0f, 1.0f, 0u, 0.5f, nullptr,
                                    nullptr, new BehaviourState, nullptr, u32(Side), nullptr, nullptr);
        // The vehicle handle decides whose pose the bot steers. A later call can move the same bot
        // to another unit, or to none with NoAiHandle.
        b->setVehicleHandle(vehicle);
        return b;
    }
    // A standing soldier brought into the pose the way a player does it.
    KVSoldier* soldierIn(u32 pose)
    {
        // Soldiers stand two units apart: the first at 0, the next at 2 once controlled() has
        // added a unit for the first. Without controlled() in between, two soldiers would get the
        // same place.
        KVSoldier* s = spawn(2.0f * f32(units.size()), 0.0f);
        if (!s) return nullptr;
        // Ten updates without input come first, then the pose key is down for exactly one update,
        // and sixty more updates without input let the change of pose finish before the test looks
        // at it.
        step(s, input({}), 10);
        if (pose == Crouch) step(s, input({{soldiertest::PICrouch, 1.0f}}), 1);
        if (pose == Lie) step(s, input({{soldiertest::PILie, 1.0f}}), 1);
        step(s, input({}), 60);
        return s;
    }
    static u32 poseOf(KVSoldier* s) { return u32(s->getPose() + 1); }
    static f32 crouchOf(AiBot& b) { return b.getInputs().values[AiBot::PICrouch]; }
    static f32 lieOf(AiBot& b) { return b.getInputs().values[AiBot::PILie]; }

    PoseClock clock;
    AITemplate unitTemplate{"pose_unit"};
    std::vector<std::pair<world::IObject*, AiUnit*>> units;
};

TEST_F(BotPoseTest, OneStepPressesWhatLeadsFromTheSoldiersPoseToTheWantedOne)
{
    struct Case
    {
        u32 actual, wanted;
        // -1: the key is left as it was.
        f32 crouch, lie;
        bool changing, error;
    };
    // The pressed key depends on both poses. Going down to lie or up from lie to stand uses the
    // lie key, while stand to crouch, crouch to stand and lie to crouch use the crouch key. Equal
    // poses release both. An unknown wanted pose leaves both keys alone, and logs an error from
    // crouch or lie but not from stand.
    const Case cases[] = {
        {Stand, Stand, 0, 0, false, false},   {Stand, Crouch, 1, 0, true, false},
        {Stand, Lie, 0, 1, true, false},      {Crouch, Stand, 1, 0, true, false},
        {Crouch, Crouch, 0, 0, false, false}, {Crouch, Lie, 0, 1, true, false},
        {Lie, Stand, 0, 1, true, false},      {Lie, Crouch, 1, 0, true, false},
        {Lie, Lie, 0, 0, false, false},       {Stand, 4, -1, -1, false, false},
        {Crouch, 4, -1, -1, false, true},     {Lie, 0, -1, -1, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pose " << c.actual << ", wanted " << c.wanted);
        KVSoldier* s = soldierIn(c.actual);
        ASSERT_NE(s, nullptr);
        // Checked before the bot acts, so that a soldier who failed to take the starting pose
        // stops the test here instead of showing up as a wrong key.
        ASSERT_EQ(poseOf(s), c.actual);
        auto b = bot(controlled(s));
        b->requestPose(c.wanted);
        EXPECT_EQ(b->getDesiredPose(), c.wanted);
        // Keys already down show what the step leaves alone.
        b->getInputs().setInput(AiBot::PICrouch, 0.5f);
        b->getInputs().setInput(AiBot::PILie, 0.5f);
        // Starts after the soldier and bot are set up, so only texts logged from here on are
        // compared.
        testsupport::LogCapture log;
        b->updatePose();
        EXPECT_EQ(crouchOf(*b), c.crouch < 0 ? 0.5f : c.crouch);
        EXPECT_EQ(lieOf(*b), c.lie < 0 ? 0.5f : c.lie);
        EXPECT_EQ(b->isPoseChanging(), c.changing);
        // A press notes the clock's time. Without one the value stays at the lowest float, so a
        // bot that has never pressed a key has no rest to wait out.
        EXPECT_EQ(b->getPoseInputTime(), c.changing ? clock.time : -3.4028235e38f);
        EXPECT_EQ(log.texts(), c.error ? std::vector<std::string>{"Internal error, unknown pose."}
                                       : std::vector<std::string>{});
    }
}

TEST_F(BotPoseTest, AChangeRunsToItsEndAndThePoseRestsTenSecondsUnlessLyingIsWanted)
{
    KVSoldier* s = soldierIn(Stand);
    ASSERT_NE(s, nullptr);
    auto b = bot(controlled(s));
    b->requestPose(Crouch);
    b->updatePose();
    ASSERT_TRUE(b->isPoseChanging());
    b->requestPose(Lie);
    EXPECT_EQ(b->getDesiredPose(), Crouch) << "ignored during the change";
    // One update with the crouch key down is enough for the soldier to crouch. The next pose step
    // sees the wanted pose reached, ends the change and lets go of the key.
    step(s, b->getInputs(), 1);
    b->updatePose();
    EXPECT_FALSE(b->isPoseChanging()) << "crouching";
    EXPECT_EQ(crouchOf(*b), 0.0f);

    // Within ten seconds of the change only lie is released; standing waits.
    b->requestPose(Stand);
    // The crouch press was at 50, so the steps run at 50, 55 and 59.9, all inside the ten seconds.
    // The crouch key keeps its 0.5 because the step doesn't touch it, while lie drops from 1 to 0
    // each time.
    for (f32 dt : {0.0f, 5.0f, 4.9f})
    {
        clock.time += dt;
        b->getInputs().setInput(AiBot::PICrouch, 0.5f);
        b->getInputs().setInput(AiBot::PILie, 1.0f);
        b->updatePose();
        EXPECT_EQ(crouchOf(*b), 0.5f);
        EXPECT_EQ(lieOf(*b), 0.0f);
        EXPECT_FALSE(b->isPoseChanging());
    }
    // Lying is not kept waiting.
    b->requestPose(Lie);
    // Still at 59.9, less than ten seconds after the crouch press, yet lie goes down at once.
    b->updatePose();
    EXPECT_EQ(lieOf(*b), 1.0f);
    EXPECT_TRUE(b->isPoseChanging());
    step(s, b->getInputs(), 1);
    b->updatePose();
    EXPECT_EQ(poseOf(s), Lie);
    // Ten seconds after the start the wanted pose is taken up again.
    b->requestPose(Stand);
    // Lie went down at 59.9 and the clock now reads 69.9. From lying, standing up takes the lie
    // key again.
    clock.time += 10.0f;
    b->updatePose();
    EXPECT_EQ(lieOf(*b), 1.0f);
    EXPECT_TRUE(b->isPoseChanging());
}

TEST_F(BotPoseTest, TheBotBringsTheSoldierThroughEveryChangeWithOnePressEach)
{
    KVSoldier* s = soldierIn(Stand);
    ASSERT_NE(s, nullptr);
    auto b = bot(controlled(s));
    u32 from = Stand;
    // Covers all six changes between two different poses; the last two entries repeat stand to lie
    // and lie to stand.
    for (u32 wanted : {Crouch, Stand, Lie, Crouch, Lie, Stand, Lie, Stand})
    {
        SCOPED_TRACE(testing::Message() << from << " to " << wanted);
        // Eleven seconds put the previous press outside the ten second rest, so the new request is
        // acted on in the first pose step.
        clock.time += 11.0f;
        b->requestPose(wanted);
        int pressedUpdates = 0;
        // Ninety updates of a thirtieth of a second make three seconds, time for the change to
        // finish but too short for the rest to end within the loop.
        for (int update = 0; update < 90; ++update)
        {
            b->updatePose();
            // Counts updates with either key down. A key held for a second update, or pressed
            // again, would make this 2 and could turn the soldier out of the pose just reached.
            if (crouchOf(*b) != 0.0f || lieOf(*b) != 0.0f) ++pressedUpdates;
            step(s, b->getInputs(), 1);
            clock.time += 1.0f / 30.0f;
        }
        EXPECT_EQ(pressedUpdates, 1);
        EXPECT_EQ(poseOf(s), wanted);
        EXPECT_FALSE(b->isPoseChanging());
        from = wanted;
    }
}

TEST_F(BotPoseTest, ABotThatControlsNoSoldierWantsToStand)
{
    KVSoldier* s = soldierIn(Stand);
    ASSERT_NE(s, nullptr);
    // A seat of a vehicle: its unit's object is no soldier.
    lines({"ObjectTemplate.create PlayerControlObject pose_tank"});
    world::IObject* tank = makeObject(findTemplate("pose_tank"));
    ASSERT_NE(tank, nullptr);
    tank->init();
    auto b = bot(controlled(s));
    b->requestPose(Lie);
    b->updatePose();
    ASSERT_TRUE(b->isPoseChanging());
    // The bot changes over in the middle of a pose change, so the step must drop both the running
    // change and the wish to lie.
    b->setVehicleHandle(controlled(tank));
    b->getInputs().setInput(AiBot::PILie, 0.5f);
    b->updatePose();
    EXPECT_EQ(b->getDesiredPose(), Stand);
    EXPECT_FALSE(b->isPoseChanging());
    EXPECT_EQ(lieOf(*b), 0.5f) << "nothing pressed or released in a vehicle";

    // No vehicle at all: nothing changes.
    b->requestPose(Crouch);
    b->setVehicleHandle(NoAiHandle);
    // Twenty seconds rule out the rest after the earlier press as the reason that nothing happens.
    // Unlike with the tank, the wanted pose stays at crouch.
    clock.time += 20.0f;
    b->updatePose();
    EXPECT_EQ(b->getDesiredPose(), Crouch);
    EXPECT_FALSE(b->isPoseChanging());
    EXPECT_EQ(lieOf(*b), 0.5f);
}
} // namespace
