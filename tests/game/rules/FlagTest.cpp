// Flags and flag bases: the base makes its flag on the server, an enemy takes it at home,
// carries it to his own base and captures; a dead carrier leaves it lying, a friend
// returns it, an enemy picks it up, the timer sends it home.
#include "RulesTestSupport.h"

#include "game/rules/Flag.h"
#include "support/LogCapture.h"
#include "world/NullTerrain.h"
#include "world/ObjectManager.h"

using namespace rulestest;
using namespace kv::game;
using Score = RulesGame::Score;

namespace
{
// The kinds of score as the recording rules object stores them beside the player; the tests
// compare whole pairs, so both the man and the reason must match.
constexpr i32 CaptureScore = 0, AttackScore = 1, DefenceScore = 2;

// Tests drive bases and flags by separate update calls. A base's update makes its flag, gives it
// to an enemy and takes in a captured one; a flag's update handles it while it lies on the ground.
class FlagTest : public RulesFixture
{
protected:
    // The two sides differ on purpose. The red flag has 20 s to respawn and hangs 1.5 above its
    // base; the blue flag sets no respawn time, which
    // AFlagWithoutRespawnTimeGoesHomeAtTheNextUpdate relies on. A base reaches 5, a lying flag 2.
    FlagTest()
    {
        lines(
            "ObjectTemplate.create Flag red_flag\nObjectTemplate.radius 2\nObjectTemplate.timeToReSpawn 20\n"
            "ObjectTemplate.create Flag blue_flag\nObjectTemplate.radius 2\n"
            "ObjectTemplate.create FlagBase red_base\nObjectTemplate.flagTemplate red_flag\n"
            "ObjectTemplate.team 1\nObjectTemplate.radius 5\nObjectTemplate.setFlagLocation 0/1.5/0 0/0/0\n"
            "ObjectTemplate.create FlagBase blue_base\nObjectTemplate.flagTemplate blue_flag\n"
            "ObjectTemplate.team 2\nObjectTemplate.radius 5");
    }
    // A base at the position whose flag the first update made.
    KVFlagBase* base(const std::string& name, const Vec3& at)
    {
        // The flag does not exist until the base has had an update on the server, so getFlag may
        // be used only after this step. A null base is passed on for the test's own assert.
        auto* b = createAs<KVFlagBase>(name, at);
        if (b) b->update(0.1f, 0);
        return b;
    }
    // A carried flag is a child of the soldier who has it; at home or on the ground it has no
    // parent.
    static bool carried(KVFlag* f) { return f->getParent() != nullptr; }
    // The base's flag taken by a raider of the other team, who dies at (x, 0, 0).
    struct Raid
    {
        KVPlayer* raider;
        TestSoldier* body;
    };
    // The order matters: the raider must be alive and 1 from the base when it updates, or he gets
    // no flag, and his body is moved before dropItem, since the flag comes to lie where the body
    // is. The caller must pass the team opposed to the base.
    Raid raidAndDie(KVFlagBase* b, const std::string& name, i32 team, float x)
    {
        KVPlayer* raider = player(name, team);
        TestSoldier* body = soldier(*b->getAbsolutePosition() + Vec3(1, 0, 0), raider);
        b->update(0.1f, 0);
        body->setAbsolutePosition(Vec3(x, 0, 0));
        raider->setAlive(false);
        rules->dropItem(b->getFlag(), raider, body, false);
        return {raider, body};
    }
    // Where a flag dropped at (x, z) lies.
    static Vec3 lying(float x, float z)
    {
        // A dropped flag rests 1.5 above the terrain, whatever height the body had.
        return Vec3(x, vesk::tyr3::geom::currentTerrainInterface().getHeight(x, z) + 1.5f, z);
    }
};

TEST_F(FlagTest, AFlagIsTakenCarriedCapturedAndGoesHome)
{
    KVFlagBase* red = base("red_base", Vec3(0, 0, 0));
    KVFlagBase* blue = base("blue_base", Vec3(100, 0, 0));
    ASSERT_TRUE(red && blue && red->getFlag() && blue->getFlag());
    KVFlag* redFlag = red->getFlag();
    EXPECT_EQ(*redFlag->getAbsolutePosition(), Vec3(0, 1.5f, 0));
    EXPECT_EQ(redFlag->getFlagTeam(), 1);
    EXPECT_EQ(redFlag->getItemIndex(), 7);
    const std::vector<IObject*>& flags = *manager().getFlagObjects();
    // The flag must be in the manager's list exactly once; a second entry would show up as a
    // second flag wherever that list is read.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), redFlag), 1);

    KVPlayer* raider = player("raider", 2);
    TestSoldier* body = soldier(Vec3(3, 0, 0), raider);
    // The raider stands 3 from the base, inside its radius of 5. The red base's update does the
    // taking; the flag itself needs none.
    red->update(0.1f, 0);
    EXPECT_FALSE(red->isFlagAtHome());
    EXPECT_TRUE(carried(redFlag));
    EXPECT_EQ(body->getItem(7), redFlag);
    EXPECT_TRUE(raider->getHasFlag());
    EXPECT_EQ(rules->scores, (std::vector<Score>{{raider, AttackScore}}));

    // Carried: the timer holds while he runs home.
    redFlag->update(30.0f, 0);
    // 30 s is more than the 20 s respawn time, so a timer that ran during the carry would have
    // sent the flag home.
    EXPECT_EQ(redFlag->getRespawnTimer(), 20.0f);
    body->setAbsolutePosition(Vec3(97, 0, 0));
    // At 97 the raider is 3 from his own base at 100. The update of the blue base makes the
    // capture and sends the red flag home, though the red base gets no update here.
    blue->update(0.1f, 0);
    EXPECT_TRUE(red->isFlagAtHome());
    EXPECT_FALSE(carried(redFlag));
    EXPECT_FALSE(raider->getHasFlag());
    EXPECT_EQ(body->getItem(7), nullptr);
    EXPECT_EQ(*redFlag->getAbsolutePosition(), Vec3(0, 1.5f, 0));
    EXPECT_EQ(rules->scores.back(), (Score{raider, CaptureScore}));
}

TEST_F(FlagTest, NoCaptureWhileTheCarriersOwnFlagIsAway)
{
    KVFlagBase* red = base("red_base", Vec3(0, 0, 0));
    KVFlagBase* blue = base("blue_base", Vec3(100, 0, 0));
    ASSERT_TRUE(red && blue);
    KVPlayer* raider = player("raider", 2);
    TestSoldier* body = soldier(Vec3(1, 0, 0), raider);
    red->update(0.1f, 0);
    ASSERT_TRUE(raider->getHasFlag());
    // Only the mark is changed; the blue flag itself is not moved. That is enough to stop the
    // capture at distance 1.
    blue->setFlagAtHome(false);
    body->setAbsolutePosition(Vec3(99, 0, 0));
    blue->update(0.1f, 0);
    EXPECT_TRUE(raider->getHasFlag());
    // His flag comes home and he is still within radius: the capture follows.
    blue->returnFlag();
    blue->update(0.1f, 0);
    EXPECT_FALSE(raider->getHasFlag());
    EXPECT_TRUE(red->isFlagAtHome());
}

TEST_F(FlagTest, TheNearestEnemyStrictlyWithinRadiusTakesTheFlag)
{
    struct Case
    {
        float first, second;
        int taker; // 0 none, 1 first, 2 second
    };
    // The numbers are distances along two axes against a radius of 5. 3 beats 4 whichever player
    // has it, 5 and 6 give no taker because the edge itself is outside, and with 3 and 3 the
    // player made first gets the flag.
    const Case cases[] = {{3, 4, 1}, {4, 3, 2}, {5, 6, 0}, {3, 3, 1}};
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string tag = std::to_string(n++);
        // n was already raised by the line above, so the bases stand at z 1000, 2000 and so on,
        // far out of reach of the players left over from earlier cases.
        KVFlagBase* red = base("red_base", Vec3(0, 0, 1000.0f * float(n)));
        ASSERT_TRUE(red);
        const Vec3 at = *red->getAbsolutePosition();
        KVPlayer* a = player("a" + tag, 2);
        KVPlayer* b = player("b" + tag, 2);
        soldier(at + Vec3(c.first, 0, 0), a);
        soldier(at + Vec3(0, 0, c.second), b);
        red->update(0.1f, 0);
        EXPECT_EQ(a->getHasFlag(), c.taker == 1) << c.first << " " << c.second;
        EXPECT_EQ(b->getHasFlag(), c.taker == 2) << c.first << " " << c.second;
    }
}

TEST_F(FlagTest, ADeadPlayerCannotTakeAFlag)
{
    KVFlagBase* red = base("red_base", Vec3(0, 0, 0));
    ASSERT_TRUE(red);
    KVPlayer* raider = player("raider", 2);
    soldier(Vec3(1, 0, 0), raider);
    // He stands 1 from the base, where a living raider would get the flag, so being dead is the
    // sole reason he does not.
    raider->setAlive(false);
    red->update(0.1f, 0);
    EXPECT_TRUE(red->isFlagAtHome());
    EXPECT_FALSE(raider->getHasFlag());
    EXPECT_TRUE(rules->scores.empty());
}

TEST_F(FlagTest, ADeadCarrierLeavesTheFlagOnTheGroundWhereAFriendReturnsIt)
{
    KVFlagBase* red = base("red_base", Vec3(0, 0, 0));
    ASSERT_TRUE(red);
    KVFlag* flag = red->getFlag();
    KVPlayer* raider = raidAndDie(red, "raider", 2, 40).raider;
    EXPECT_FALSE(carried(flag));
    EXPECT_FALSE(raider->getHasFlag());
    EXPECT_FALSE(red->isFlagAtHome());
    EXPECT_EQ(*flag->getAbsolutePosition(), lying(40, 0));
    // The one score is for taking the flag from its base; dropping it adds nothing.
    EXPECT_EQ(rules->scores.size(), 1u);

    // It lies; the timer runs until a defender comes close.
    flag->update(5.0f, 0);
    // On the ground the timer runs, 20 - 5 = 15. The defender then stands 1 from the flag, within
    // its radius of 2, and the return fills the timer again.
    EXPECT_EQ(flag->getRespawnTimer(), 15.0f);
    KVPlayer* defender = player("defender", 1);
    soldier(lying(41, 0), defender);
    flag->update(0.1f, 0);
    EXPECT_TRUE(red->isFlagAtHome());
    EXPECT_EQ(flag->getRespawnTimer(), 20.0f);
    EXPECT_EQ(*flag->getAbsolutePosition(), Vec3(0, 1.5f, 0));
    EXPECT_EQ(rules->scores.back(), (Score{defender, DefenceScore}));
}

TEST_F(FlagTest, ALyingFlagIsPickedUpByAnEnemyOrGoesHomeByItself)
{
    KVFlagBase* red = base("red_base", Vec3(0, 0, 0));
    ASSERT_TRUE(red);
    KVFlag* flag = red->getFlag();
    raidAndDie(red, "raider", 2, 40);

    KVPlayer* second = player("second", 2);
    // The dead raider's body also lies at 40, nearer than the second man at distance 1, but only
    // the living one is a candidate.
    TestSoldier* other = soldier(lying(40, 1), second);
    flag->update(0.1f, 0);
    EXPECT_TRUE(second->getHasFlag());
    EXPECT_EQ(other->getItem(7), flag);

    // Dropped again, nobody near: home after the timer, no score.
    other->setAbsolutePosition(Vec3(60, 0, 0));
    second->setAlive(false);
    rules->dropItem(flag, second, other, false);
    const std::size_t scores = rules->scores.size();
    // 19 s are short of the 20 s respawn time and 20.5 s are past it. The dead carrier on the same
    // spot does not pick the flag up again.
    flag->update(19.0f, 0);
    EXPECT_FALSE(red->isFlagAtHome());
    flag->update(1.5f, 0);
    EXPECT_TRUE(red->isFlagAtHome());
    EXPECT_EQ(rules->scores.size(), scores);
}

TEST_F(FlagTest, AFlagWithoutRespawnTimeGoesHomeAtTheNextUpdate)
{
    KVFlagBase* blue = base("blue_base", Vec3(0, 0, 0));
    ASSERT_TRUE(blue);
    KVFlag* flag = blue->getFlag();
    raidAndDie(blue, "raider", 1, 50);
    ASSERT_FALSE(blue->isFlagAtHome());
    // An update of 0 s is enough, so it is the missing respawn time that sends the flag home and
    // not time passing.
    flag->update(0.0f, 0);
    EXPECT_TRUE(blue->isFlagAtHome());
}

TEST_F(FlagTest, MovingTheBaseMovesTheFlagOnlyWhileItIsHome)
{
    KVFlagBase* red = base("red_base", Vec3(0, 0, 0));
    ASSERT_TRUE(red);
    KVFlag* flag = red->getFlag();
    red->setAbsolutePosition(Vec3(10, 0, 10));
    EXPECT_EQ(*flag->getAbsolutePosition(), Vec3(10, 1.5f, 10));
    // The flag stays where it is and only the mark changes, so the next move of the base shows
    // that the mark alone decides whether the flag follows.
    red->setFlagAtHome(false);
    red->setAbsolutePosition(Vec3(20, 0, 20));
    EXPECT_EQ(*flag->getAbsolutePosition(), Vec3(10, 1.5f, 10));
}

TEST_F(FlagTest, FlagsAreMadeOnlyOnTheServerFromAFlagTemplate)
{
    // The server switch must be off before base() runs its update, because that update is where
    // the flag would be made.
    rules->server = false;
    KVFlagBase* red = base("red_base", Vec3(0, 0, 0));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->getFlag(), nullptr);

    rules->server = true;
    lines("ObjectTemplate.create FlagBase broken\nObjectTemplate.flagTemplate rules_soldier\n"
          "ObjectTemplate.create FlagBase missing\nObjectTemplate.flagTemplate nothing");
    // One name leads to a template that is not a flag, the other to no template at all; both end
    // the same way.
    for (const char* name : {"broken", "missing"})
    {
        testsupport::LogCapture log;
        KVFlagBase* b = base(name, Vec3(0, 0, 0));
        ASSERT_TRUE(b);
        b->update(0.1f, 0);
        EXPECT_EQ(b->getFlag(), nullptr);
        // There are two lines because there were two updates, one inside base() and one here: a
        // base without a flag tries again at each update and logs each failure.
        EXPECT_EQ(log.texts(),
                  (std::vector<std::string>{"Unable to create FLAG!", "Unable to create FLAG!"}));
    }
}

TEST_F(FlagTest, ADestroyedFlagLeavesTheFlagListAndItsBase)
{
    KVFlagBase* red = base("red_base", Vec3(0, 0, 0));
    ASSERT_TRUE(red && red->getFlag());
    KVFlag* flag = red->getFlag();
    flag->destroy();
    // After the removals have been processed, the base must answer null as well, or its next
    // update would work on a flag that is gone.
    manager().processRemovals();
    const std::vector<IObject*>& flags = *manager().getFlagObjects();
    EXPECT_EQ(std::count(flags.begin(), flags.end(), static_cast<IObject*>(flag)), 0);
    EXPECT_EQ(red->getFlag(), nullptr);
}

TEST_F(FlagTest, TemplatesKeepTheirDefaultsAndWriteTheirProperties)
{
    lines("ObjectTemplate.create Flag plain_flag\nObjectTemplate.create FlagBase plain_base");
    auto* flag = dynamic_cast<FlagTemplate*>(templates().findTemplate("plain_flag"));
    auto* flagBase = dynamic_cast<FlagBaseTemplate*>(templates().findTemplate("plain_base"));
    ASSERT_TRUE(flag && flagBase);
    // The default radius is checked only for being above 0, so its value may be tuned. The item
    // index is fixed at 7, the slot the other tests read on the soldier.
    EXPECT_GT(flag->radius, 0.0f);
    EXPECT_GT(flagBase->radius, 0.0f);
    EXPECT_EQ(flag->itemIndex, 7);
}
} // namespace
