// The soldier pose and sense actions with their entries: fixed and chosen poses, the apply and
// finish conditions, the chooser's water rules and interval, and the sense value.
#include "MoveTestSupport.h"

#include "AIBotActionPlan/BAPASoldierPose.h"
#include "ai/BAPConConstant.h"
#include "ai/plan/EntrySoldierPose.h"

#include <gtest/gtest.h>

namespace soldierposesensetest
{
using namespace movetest;

// A condition that reads a bool owned by the test through a pointer. The test can flip the value
// after the action is built, and the bool must outlive the action.
class Flag final : public BAPCondition
{
    KV_AI_POOLED_CLASS(Flag, 4)
public:
    explicit Flag(const bool* value) : value(value) {}
    bool evaluate(IBot*) override { return *value; }
    i32 getType() const override { return 34; }
    const bool* value;
};

// Water of a given depth over flat ground.
struct Water final : BAPTerrainQuery
{
    // The depth doubles as the water level because the ground below is at height 0.
    explicit Water(f32 depth) : depth(depth) {}
    float getWaterLevel(float, float) const override { return depth; }
    float getTerrainHeight(float, float) const override { return 0.0f; }
    f32 depth;
};

class SoldierPoseSenseTest : public MoveFixture
{
protected:
    struct Step
    {
        bool handled, ok, finished;
    };
    Step run(BAPInterpreterEntry& entry, BAPStatement* action)
    {
        // ok starts as true and the other two as false, so a failure shows up only if the entry
        // really writes it.
        Step s{false, true, false};
        s.handled = entry.execute(action, &bot, &s.ok, &s.finished);
        return s;
    }
    EntrySoldierPose poseEntry;
    EntrySense senseEntry;
    // Both start false, so an action built on apply does nothing until the test sets it.
    bool apply = false;
    bool finish = false;
};

TEST_F(SoldierPoseSenseTest, AFixedPoseIsRequestedWhileTheApplyConditionHolds)
{
    auto* lie = new BAPASoldierPose(BotPoseLying, new Flag(&apply), 1);
    EXPECT_EQ(lie->getControlMask(), 0x30000000u) << "the crouch and lie inputs";
    EXPECT_EQ(lie->getType(), BAPSTSoldierPose);
    own->pose = BotPoseStanding;
    Step s = run(poseEntry, lie);
    EXPECT_TRUE(s.handled && s.ok);
    EXPECT_FALSE(s.finished);
    EXPECT_TRUE(bot.poses.empty()) << "the apply condition is false";
    apply = true;
    // The bot only records requests and its pose does not change by itself, so each of the three
    // updates asks again.
    for (int update = 0; update < 3; ++update)
    {
        s = run(poseEntry, lie);
        EXPECT_TRUE(s.ok);
        EXPECT_FALSE(s.finished);
    }
    EXPECT_EQ(bot.poses, (std::vector<u32>{3, 3, 3})) << "at every update until the soldier lies";
    // The test puts the soldier into the pose by hand; the request count must then stay at 3.
    own->pose = BotPoseLying;
    s = run(poseEntry, lie);
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.finished) << "lying, no finish condition";
    EXPECT_EQ(bot.poses.size(), 3u);

    // With a finish condition the soldier holds the pose until it holds.
    auto* crouch = new BAPASoldierPose(BotPoseCrouching, new Flag(&apply), new Flag(&finish), 2);
    own->pose = BotPoseCrouching;
    EXPECT_FALSE(run(poseEntry, crouch).finished);
    finish = true;
    EXPECT_TRUE(run(poseEntry, crouch).finished);

    // Without a soldier: failed, not finished, not handled.
    bot.vehicle = NoAiHandle;
    // The pose is reached and both conditions hold, so with a soldier this run would finish. The
    // false results come from the missing soldier alone.
    s = run(poseEntry, crouch);
    EXPECT_FALSE(s.handled);
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(s.finished);
    // Without an entry the action fails at once.
    bool ok = true, finished = false;
    EXPECT_FALSE(crouch->execute(&bot, &ok, &finished));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(finished);
    deleteStatement(lie);
    deleteStatement(crouch);
}

TEST_F(SoldierPoseSenseTest, TheChooserPicksByThreatAreaAndWater)
{
    // A fixed seed makes the drawn threshold repeatable, and a changed state proves that a number
    // was drawn.
    globalRandomGenerator.setState(777);
    BAPASoldierPose chosen(1, 3, 5, 2, 0.0f, nullptr, nullptr, 1);
    EXPECT_NE(globalRandomGenerator.getState(), 777) << "one draw for the threshold";
    EXPECT_GE(chosen.getThreshold(), 5.0f);
    EXPECT_LE(chosen.getThreshold(), 30.0f);
    EXPECT_EQ(chosen.getInterval(), 5.0f);
    const f32 where[3] = {0, 0, 0};
    // The threshold is random within 5..30, so the steps measure their threat from it instead of
    // using fixed numbers.
    const f32 high = chosen.getThreshold() + 0.5f;
    const f32 at = chosen.getThreshold();
    const struct
    {
        const char* what;
        f32 threat, area, time;
        i32 pose;
    } steps[] = {
        {"above the threshold: lying", high, 0.0f, 0.0f, 3},
        {"within 5 s: unchanged", 0.0f, 0.0f, 4.9f, 3},
        {"at the threshold, area 0: standing", at, 0.0f, 5.0f, 1},
        {"a negative area: crouching", 0.0f, -0.1f, 10.0f, 2},
    };
    // The steps share one object and must run in time order. The choice made at 0 s stands at 4.9
    // s despite the lower threat, and 5.0 s is the first time a new choice is made; a threat equal
    // to the threshold does not count as above it.
    for (const auto& s : steps)
        EXPECT_EQ(chosen.update(s.threat, s.area, s.time, where, nullptr), s.pose) << s.what;

    // A fixed lying pose in water: crouching in shallow water, standing above 0.4.
    const struct
    {
        f32 depth;
        i32 pose;
    } waters[] = {{0.0f, 3}, {0.2f, 2}, {0.4f, 2}, {0.5f, 1}};
    for (const auto& w : waters)
    {
        // A new action for each depth, so no earlier choice carries over. A depth of exactly 0.4
        // still counts as shallow and gives crouching.
        BAPASoldierPose lying(BotPoseLying, new BAPConTrue, 1);
        const Water water(w.depth);
        EXPECT_EQ(lying.update(0.0f, 0.0f, 0.0f, where, &water), w.pose) << "depth " << w.depth;
    }

    // Through the entry: the threat above the threshold asks for lying.
    apply = true;
    auto* entryChosen = new BAPASoldierPose(1, 3, 5, 2, 0.0f, new Flag(&apply), nullptr, 2);
    // Far above the largest possible threshold of 30, so the outcome does not depend on the draw.
    bot.threat = 1000.0f;
    own->pose = BotPoseStanding;
    run(poseEntry, entryChosen);
    EXPECT_EQ(bot.poses, std::vector<u32>{3});
    deleteStatement(entryChosen);
}

TEST_F(SoldierPoseSenseTest, SenseClearsTheValueUnlessSkipped)
{
    bool sense = false, skip = false;
    const struct
    {
        const char* what;
        bool sense, skip;
        bool finished;
        f32 value;
    } cases[] = {
        {"waiting for the sense condition", false, false, false, 0.5f},
        {"both: finished without clearing", true, true, true, 0.5f},
        {"skipped alone", false, true, true, 0.5f},
        {"sensed: cleared", true, false, true, 0.0f},
    };
    // The cases cover all four combinations of the two flags. Skip wins over sense: whenever it is
    // set the action finishes and leaves 0.5 in place.
    for (const auto& c : cases)
    {
        auto* action = new BAPASense(new Flag(&sense), new Flag(&skip), 1);
        EXPECT_EQ(action->getControlMask(), 0u);
        // Set again for each case, since a cleared value from one case would hide a wrong clear in
        // the next.
        bot.senseValue = 0.5f;
        sense = c.sense;
        skip = c.skip;
        const Step s = run(senseEntry, action);
        EXPECT_TRUE(s.handled) << c.what;
        EXPECT_TRUE(s.ok) << c.what;
        EXPECT_EQ(s.finished, c.finished) << c.what;
        EXPECT_EQ(bot.senseValue, c.value) << c.what;
        deleteStatement(action);
    }
}
} // namespace soldierposesensetest
