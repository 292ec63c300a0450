// The roam behaviour (sectors, weights, ties, hand-over) over small grids of test units and
// recording builders.
#include "CoverTestSupport.h"

#include "ai/behaviours/BBRoam.h"
#include "ai/behaviours/CoverRating.h"
#include "foundation/Random.h"

#include <gtest/gtest.h>

namespace covertest
{
namespace
{
// Each case gives a direction and the pair of sector numbers expected in either numbering, so a
// change to one table cannot pass by agreeing with the other.
TEST(CoverSectors, BothNumberingsOfTheEightQuarters)
{
    struct Case
    {
        Vec3 d;
        cover::Sectors roam;
        cover::Sectors infantry;
    };
    // The zero direction must still give a valid pair, and it is the one of +x: 1 and 5 for roam,
    // 2 and 4 for infantry.
    const Case cases[] = {
        {{1, 0, 0}, {1, 5}, {2, 4}},  {{0, 0, 1}, {1, 4}, {0, 4}},  {{-1, 0, 0}, {0, 7}, {3, 7}},
        {{0, 0, -1}, {2, 6}, {1, 6}}, {{-2, 0, -1}, {3, 7}, {3, 5}}, {{0, 0, 0}, {1, 5}, {2, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.d.x << ", " << c.d.z);
        const cover::Sectors roam = cover::roamSectors(c.d);
        EXPECT_EQ(roam.a, c.roam.a);
        EXPECT_EQ(roam.b, c.roam.b);
        // The infantry variant takes two points. They lie 9 apart in height, yet the expected
        // sectors are those of the flat direction, so height must not count.
        const cover::Sectors infantry = cover::infantrySectors(Vec3(5, 9, 5), Vec3(5, 0, 5) + c.d);
        EXPECT_EQ(infantry.a, c.infantry.a);
        EXPECT_EQ(infantry.b, c.infantry.b);
    }
}

class Roam : public GridFixture
{
protected:
    // The bot's own unit is heavy armour, the one strength slot that hostile fills.
    Roam() { own->get<TestPhysical>()->type = CSTHeavyArmour; }
    ~Roam() override { globalRandomGenerator.setState(savedRandom); }
    // A hostile unit the world reports, alive, of basicTemp 1 and the strength.
    FireEntry* hostile(const Vec3& at, f32 strength, AiHandle* h)
    {
        // The unit is made first because its handle, written through h, is what goes into the
        // world's enemy list below.
        FireEntry* e = unit(at, 1.0f, nullptr, h);
        e->basicTemp = 1.0f;
        e->add<TestUnit>()->strengths[CSTHeavyArmour] = strength;
        world.enemies.push_back(*h);
        return e;
    }
    f32 think(RecordingRoamBuilder& builder)
    {
        // A new behaviour for each call keeps earlier choices out of the result. The builder
        // outlives it, so its enabled state carries over, and the target has to be read before the
        // behaviour goes.
        BBRoam behaviour(6, 1, &builder, firetest::BotCount);
        const f32 score = behaviour.think(&cbot, true, 3.0f);
        target = behaviour.getTarget(&cbot);
        return score;
    }

    // Taken before a test body can reseed the shared generator; the destructor puts it back so
    // later tests are not affected.
    i32 savedRandom = globalRandomGenerator.getState();
    RecordingRoamBuilder ground{IRoamPlanBuilder::Roam2d};
    RecordingRoamBuilder air{IRoamPlanBuilder::Roam3d};
    AiHandle target = NoAiHandle;
};

TEST_F(Roam, HeadsForTheStrongestUnsensedUnitAndScoresAFixedValue)
{
    AiHandle strong, weak, group;
    hostile(Vec3(50.0f, 0.0f, 0.0f), 9.0f, &strong);
    FireEntry* w = hostile(Vec3(-40.0f, 0.0f, 10.0f), 2.0f, &weak);
    // A group member adds to its primary's weight.
    FireEntry* member = unit(Vec3(-41.0f, 0.0f, 10.0f), 1.0f, nullptr, &group);
    // The member is not put on the enemy list as hostile would do. It is tied to the weak unit
    // through secondaries, and the expected target stays the primary.
    member->basicTemp = 2.0f;
    member->add<TestUnit>()->strengths[CSTHeavyArmour] = 1.0f;
    w->secondaries = {group};
    // Remembering the strength 9 unit takes it out of the choice, which leaves the strength 2 unit
    // as the winner.
    cbot.remember(strong, Vec3(50.0f, 0.0f, 0.0f));

    EXPECT_EQ(think(ground), 0.8f);
    EXPECT_EQ(target, weak);
    EXPECT_EQ(ground.position, Vec3(-40.0f, 0.0f, 10.0f));
    EXPECT_TRUE(ground.isEnabled(&cbot));

    // The air builder is handed the target's handle where the ground builder gets a position.
    EXPECT_EQ(think(air), 0.8f);
    EXPECT_EQ(air.target, weak);
}

TEST_F(Roam, NothingLivingToRoamToScoresZeroAndDropsThePlan)
{
    AiHandle dead;
    hostile(Vec3(50.0f, 0.0f, 0.0f), 9.0f, &dead)->get<TestPhysical>()->health = 0.0f;
    // Enabled beforehand, so that finding it disabled afterwards shows that think did it.
    ground.enable(&cbot);
    EXPECT_EQ(think(ground), 0.0f);
    EXPECT_FALSE(ground.isEnabled(&cbot));
    EXPECT_EQ(ground.calls, 0);

    world.enemies.clear();
    EXPECT_EQ(think(ground), 0.0f);
}

// Each sector that ties with the best so far costs one draw, and a draw above 0.5 replaces the
// choice. With draws 0.7, 0.2 and 0.4 the choice goes from west to east at sector 1 and stays
// there.
TEST_F(Roam, EqualSectorsAreDecidedByOneDrawEachInOrder)
{
    AiHandle east, west;
    hostile(Vec3(30.0f, 0.0f, 0.0f), 4.0f, &east); // sectors 1 and 5
    hostile(Vec3(-30.0f, 0.0f, 0.0f), 4.0f, &west); // sectors 0 and 7
    for (i32 seed : {1, 77, 4242, 99991, 123456789})
    {
        SCOPED_TRACE(seed);
        globalRandomGenerator.setState(seed);
        RandomGenerator copy(seed);
        AiHandle expected = west; // sector 0 comes first
        for (AiHandle tie : {east, east, west}) // sectors 1, 5 and 7 tie with it
            if (RandomGenerator::unitDraw(copy.next()) > 0.5f) expected = tie;
        EXPECT_EQ(think(ground), 0.8f);
        EXPECT_EQ(target, expected);
        // Equal states prove that exactly three draws were used, none for the first sector.
        EXPECT_EQ(globalRandomGenerator.getState(), copy.getState());
    }
}

TEST_F(Roam, TheCheapUpdateDropsThePlanAndAsksForANewChoiceWhileItRan)
{
    BBRoam behaviour(6, 1, &ground, firetest::BotCount);
    ground.enable(&cbot);
    EXPECT_EQ(behaviour.think(&cbot, false, 1.0f), 0.0f);
    EXPECT_TRUE(behaviour.isDirty(&cbot));
    EXPECT_FALSE(ground.isEnabled(&cbot));
    // The builder is already disabled on this second call, so nothing is dropped and no new choice
    // is asked for.
    EXPECT_EQ(behaviour.think(&cbot, false, 1.0f), 0.0f);
    EXPECT_FALSE(behaviour.isDirty(&cbot));
}

TEST_F(Roam, WithoutARoamBuilderItScoresNothing)
{
    AiHandle h;
    // A living enemy is present, so the zero comes from the absent builder and not from an empty
    // world.
    hostile(Vec3(50.0f, 0.0f, 0.0f), 9.0f, &h);
    BBRoam bare(6, 1, nullptr, firetest::BotCount);
    EXPECT_EQ(bare.think(&cbot, true, 1.0f), 0.0f);
}
} // namespace
} // namespace covertest
