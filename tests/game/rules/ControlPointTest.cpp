// Control points on the game server: a team takes a neutral point by standing in it alone
// long enough, loses a held one to enemies close (or to nobody close, when asked), hands
// its spawn group and linked spawners to the holder, tells the HUD and scores the
// capturers; the template's restrictions (unchangeable team, one team only, a least
// number of attackers), the area values, the team geometry, the round restart, and the
// states in which nothing happens.
#include "SpawnerPointTestSupport.h"

#include "game/KVSpawnPointManager.h"
#include "game/rules/ControlPoint.h"
#include "game/rules/ObjectSpawner.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace kv::game;
using namespace ruletest;

namespace
{
// Exact in binary, so the timers reach 0 exactly.
constexpr f32 Step = 1.0f / 64.0f;

// Time stands still here unless a test calls update: a point moves just by the steps the test
// gives it, and other placed points stay as they were. Players, spawn group and the linked spawner
// are then read to see what the point did to them.
class ControlPointTest : public RuleFixture
{
protected:
    // The spawner template offers the same tank to teams 1 and 2, so the linked spawner has
    // something to make for either holder. Group 3 is set to team 0 by hand, so an owner seen
    // later was put there by the point.
    ControlPointTest()
    {
        vehicleTemplate("tank");
        lines("ObjectTemplate.create ObjectSpawner yard\nObjectTemplate.setObjectTemplate 1 tank\n"
              "ObjectTemplate.setObjectTemplate 2 tank");
        getSpawnPointManager()->selectGroup(3);
        getSpawnPointManager()->getGroup(3)->team = 0;
    }

    // A point of the template "hill" (spawn group 3, spawners of id 3) with extra lines,
    // and a switched-off spawner linked to it.
    KVControlPoint* point(const std::string& extra = {})
    {
        // The counter gives each call its own template name (hill0, hill1 and so on), because some
        // tests make two points with different settings.
        const std::string name = "hill" + std::to_string(pointCount++);
        lines("ObjectTemplate.create ControlPoint " + name +
              "\nObjectTemplate.spawnGroupId 3\nObjectTemplate.objectSpawnerId 3\n" + extra);
        // The spawner must be placed and carry id 3 before the point is placed: a point whose
        // template names an owner switches its linked spawners on at once, and
        // EnemiesCloseDrainAHeldPoint reads that right after this call.
        linked = KVObjectSpawner::from(place("yard", Vec3(50, 0, 0)));
        linked->setOSId(3);
        linked->setActive(false);
        return KVControlPoint::from(place(name));
    }
    static void run(KVControlPoint* p, f32 seconds)
    {
        // The half rounds to the nearest whole number of steps: 4.0 s gives 256 updates, and 5.1 s
        // gives 326, which is 5.09375 s and so just past the 5 s a point needs here.
        for (int i = 0; i < int(seconds / Step + 0.5f); ++i)
            p->update(Step, 0);
    }
    SpawnGroup& group() { return *getSpawnPointManager()->getGroup(3); }
    void removePlayers()
    {
        // The loop walks a copy of the list, since removePlayer changes the list that getPlayers
        // hands out.
        for (IPlayer* pl : std::vector<IPlayer*>(players().getPlayers()))
        {
            players().removePlayer(pl);
            pl->release();
        }
    }

    // Holds the spawner of the latest point() call; one made by an earlier call stays in the world
    // with the same id 3.
    KVObjectSpawner* linked = nullptr;
    int pointCount = 0;
};

TEST_F(ControlPointTest, APlayerAloneForFiveSecondsTakesTheNeutralPoint)
{
    KVControlPoint* p = point();
    ASSERT_NE(p, nullptr);
    worldtest::FakePlayer* taker = playerAt(1, Vec3(3, 0, 4));
    playerAt(2, Vec3(30, 0, 0)); // outside
    // These 256 steps leave about a second on the timer, so the point shows the team that is
    // taking it while it still belongs to nobody.
    run(p, 4.0f);
    EXPECT_EQ(p->getState(), KVControlPoint::BeingTaken);
    EXPECT_EQ(p->getCapturingTeam(), 1);
    EXPECT_EQ(p->getTeam(), 0);
    EXPECT_FALSE(p->isActive());

    run(p, 1.1f);
    EXPECT_EQ(p->getState(), KVControlPoint::Held);
    EXPECT_EQ(p->getTeam(), 1);
    EXPECT_TRUE(p->isActive());
    // The whole list is compared, so one capture in both runs is allowed and no message while the
    // point was being taken.
    EXPECT_EQ(rules.captures, (std::vector<Capture>{Capture{0, 1, p->getControlPointId()}}));
    EXPECT_EQ(group().team, 1);
    EXPECT_EQ(linked->getTeam(), 1u);
    EXPECT_TRUE(linked->isActive());
    ASSERT_FALSE(rules.scores.empty());
    EXPECT_EQ(rules.scores.front(), (std::pair<i32, i32>{taker->getPlayerId(), 1}));
    // After the capture the timer is full again, so the next change of hands has to run the whole
    // 5 s.
    EXPECT_FLOAT_EQ(p->getGetControlTimer(), 5.0f);
}

TEST_F(ControlPointTest, TooFewAttackersNeverMoveTheTimer)
{
    KVControlPoint* p = point("ObjectTemplate.minNrToTakeControl 2");
    playerAt(1, Vec3(1, 0, 0));
    // One attacker stays twice the needed time and the timer still reads 5, so time spent below
    // the minimum is not saved up. When the second arrives, the two need the full time from there.
    run(p, 10.0f);
    EXPECT_FLOAT_EQ(p->getGetControlTimer(), 5.0f);
    EXPECT_EQ(p->getTeam(), 0);
    playerAt(1, Vec3(0, 0, 1));
    run(p, 5.1f);
    EXPECT_EQ(p->getTeam(), 1);
}

TEST_F(ControlPointTest, TwoAttackingTeamsInsideChangeNothing)
{
    KVControlPoint* p = point();
    playerAt(1, Vec3(1, 0, 0));
    run(p, 2.0f);
    // The value after 2 s is kept for comparison: the arrival of the second team must freeze the
    // timer where it is, neither refilling it nor letting it run on, and the state stays
    // BeingTaken.
    const f32 timer = p->getGetControlTimer();
    playerAt(2, Vec3(-1, 0, 0));
    run(p, 10.0f);
    EXPECT_FLOAT_EQ(p->getGetControlTimer(), timer);
    EXPECT_EQ(p->getState(), KVControlPoint::BeingTaken);
    EXPECT_EQ(p->getTeam(), 0);
}

TEST_F(ControlPointTest, EnemiesCloseDrainAHeldPoint)
{
    const struct
    {
        const char* setting;
        i32 team;
        bool active;
    } cases[] = {{"", 0, false}, {"ObjectTemplate.loseControlWhenEnemyClose 0", 1, false}};
    // An owner and an enemy stand inside together for 5.1 s. By default the point falls to
    // neutral; with loseControlWhenEnemyClose 0 it keeps team 1, yet it is inactive and its linked
    // spawner is off in both cases.
    for (const auto& c : cases)
    {
        KVControlPoint* p = point(std::string("ObjectTemplate.team 1\n") + c.setting);
        EXPECT_TRUE(p->isActive());
        EXPECT_TRUE(linked->isActive());
        playerAt(1, Vec3(1, 0, 0));
        playerAt(2, Vec3(-1, 0, 0));
        run(p, 5.1f);
        EXPECT_EQ(p->getTeam(), c.team) << c.setting;
        EXPECT_EQ(p->isActive(), c.active) << c.setting;
        EXPECT_FALSE(linked->isActive()) << c.setting;
        // Without this the two players of the first case would still be around for the second,
        // which stands at the same place.
        removePlayers();
    }
}

TEST_F(ControlPointTest, AnAttackerAloneTakesAHeldPointToNeutralThenToItsTeam)
{
    KVControlPoint* p = point("ObjectTemplate.team 1\nObjectTemplate.disableWhenLosingControl 1");
    playerAt(2, Vec3(2, 0, 0));
    run(p, 1.0f);
    EXPECT_EQ(p->getState(), KVControlPoint::BeingLost);
    EXPECT_FALSE(p->isActive());
    // 64 and 256 steps make 320, exactly 5 s, and the point is still being lost; the single update
    // that follows turns it neutral. This boundary can be checked because the step adds up without
    // rounding.
    run(p, 4.0f);
    EXPECT_EQ(p->getState(), KVControlPoint::BeingLost);
    p->update(Step, 0);
    EXPECT_EQ(p->getState(), KVControlPoint::Neutral);
    EXPECT_EQ(p->getTeam(), 0);
    EXPECT_EQ(group().team, 0);
    run(p, 5.1f);
    EXPECT_EQ(p->getTeam(), 2);
    // Two captures are told for one attacker who never moves: first the loss to neutral, then the
    // take by team 2.
    EXPECT_EQ(rules.captures.size(), 2u);
    EXPECT_EQ(rules.captures.back(), (Capture{0, 2, p->getControlPointId()}));
}

TEST_F(ControlPointTest, NobodyCloseKeepsOrLosesAHeldPointAsTheTemplateSays)
{
    KVControlPoint* kept = point("ObjectTemplate.team 1");
    // A minute with nobody near changes nothing by default. With loseControlWhenNotClose 1 the
    // second point drains in the usual 5 s, without an enemy.
    run(kept, 60.0f);
    EXPECT_EQ(kept->getTeam(), 1);
    EXPECT_TRUE(kept->isActive());
    EXPECT_EQ(kept->getState(), KVControlPoint::Held);

    KVControlPoint* lost = point("ObjectTemplate.team 1\nObjectTemplate.loseControlWhenNotClose 1");
    run(lost, 5.1f);
    EXPECT_EQ(lost->getTeam(), 0);
    EXPECT_FALSE(lost->isActive());
}

TEST_F(ControlPointTest, AnUnchangeableTeamNeverChangesNorTellsTheHud)
{
    KVControlPoint* p = point("ObjectTemplate.unableToChangeTeam 1");
    playerAt(1, Vec3(1, 0, 0));
    bool held = false;
    // 700 steps are almost 11 s, more than twice the take time. The state is sampled after each
    // update, because the point passes through Held at some moment although its team stays 0, and
    // a look at the end alone could miss that.
    for (int i = 0; i < 700; ++i)
    {
        p->update(Step, 0);
        held = held || p->getState() == KVControlPoint::Held;
        ASSERT_EQ(p->getTeam(), 0);
    }
    EXPECT_TRUE(held);
    EXPECT_TRUE(rules.captures.empty());
}

TEST_F(ControlPointTest, OnlyTheNamedTeamTakesThePoint)
{
    KVControlPoint* p = point("ObjectTemplate.onlyTakeableByTeam 2");
    worldtest::FakePlayer* one = playerAt(1, Vec3(1, 0, 0));
    run(p, 10.0f);
    EXPECT_EQ(p->getState(), KVControlPoint::Neutral);
    // A full timer shows that team 1 did not even start a take, which is more than the team
    // staying 0 would show.
    EXPECT_FLOAT_EQ(p->getGetControlTimer(), 5.0f);
    players().removePlayer(one);
    one->release();
    playerAt(2, Vec3(1, 0, 0));
    run(p, 5.1f);
    EXPECT_EQ(p->getTeam(), 2);
}

// A team's base that never changes team: an enemy who stays in it, alone or beside an owner,
// switches its spawn group off unless only the base's own team may take it (the sample's
// bases say so, or a team camped out of its base can never spawn again).
TEST_F(ControlPointTest, AnEnemyCampingInABaseClosesItsSpawnGroupUnlessOnlyItsTeamTakesIt)
{
    const struct
    {
        const char* setting;
        bool ownerInside, open;
    } cases[] = {
        {"", false, false},
        {"", true, false},
        {"ObjectTemplate.onlyTakeableByTeam 1", false, true},
        {"ObjectTemplate.onlyTakeableByTeam 1", true, true},
    };
    for (const auto& c : cases)
    {
        KVControlPoint* p =
            point(std::string("ObjectTemplate.team 1\nObjectTemplate.unableToChangeTeam 1\n") + c.setting);
        // The first two cases leave group 3 at team 0, so this makes sure the next case starts
        // with an open group and its result is not a leftover.
        ASSERT_EQ(group().team, 1);
        if (c.ownerInside) playerAt(1, Vec3(1, 0, 0));
        playerAt(2, Vec3(-1, 0, 0));
        // A minute is twelve times the 5 s timer, so the group is seen in its lasting state and
        // not in passing.
        run(p, 60.0f);
        EXPECT_EQ(p->getTeam(), 1) << c.setting << c.ownerInside;
        EXPECT_EQ(p->isActive(), c.open) << c.setting << c.ownerInside;
        EXPECT_EQ(group().team, c.open ? 1 : 0) << c.setting << c.ownerInside;
        removePlayers();
        p->reset();
    }
}

TEST_F(ControlPointTest, UntakeableAttackersScoreEveryUpdateWithNoTimeToGetControl)
{
    KVControlPoint* p = point("ObjectTemplate.timeToGetControl 0\nObjectTemplate.onlyTakeableByTeam 2");
    playerAt(1, Vec3(1, 0, 0));
    // Three single updates keep the expected count exact: the team 1 player may not take this
    // point, yet with a take time of 0 he is scored at each update.
    for (int i = 0; i < 3; ++i)
        p->update(Step, 0);
    EXPECT_EQ(rules.scores.size(), 3u);
    EXPECT_EQ(p->getTeam(), 0);
}

TEST_F(ControlPointTest, AreaValuesCountOnlyWhileActive)
{
    KVControlPoint* p = point("ObjectTemplate.team 1\nObjectTemplate.setAreaValue 7");
    u32 team1 = 0, team2 = 0;
    sumTeamAreaValues(team1, team2);
    EXPECT_EQ(team1, 7u);
    EXPECT_EQ(team2, 0u);
    p->deactivate();
    EXPECT_EQ(p->getTeam1Value(), 0u);
    // The sum goes into the same two variables and team 1 falls from 7 to 0, so the function
    // starts afresh and does not add to what they held.
    sumTeamAreaValues(team1, team2);
    EXPECT_EQ(team1, 0u);
}

TEST_F(ControlPointTest, TheRoundRestartPutsTheTemplatesOwnerBack)
{
    KVControlPoint* p = point();
    playerAt(2, Vec3(1, 0, 0));
    run(p, 5.1f);
    ASSERT_EQ(p->getTeam(), 2);
    // The single capture counted below is the take by team 2 before the restart; putting the owner
    // back adds none.
    resetControlPointsAndSpawners();
    EXPECT_EQ(p->getTeam(), 0);
    EXPECT_EQ(p->getState(), KVControlPoint::Neutral);
    EXPECT_FALSE(p->isActive());
    EXPECT_EQ(group().team, 0);
    EXPECT_FALSE(linked->isActive());
    EXPECT_EQ(rules.captures.size(), 1u) << "the restart tells no HUD";
}

TEST_F(ControlPointTest, NothingHappensOutsideAPlayingRoundOrOnAClient)
{
    KVControlPoint* p = point();
    playerAt(1, Vec3(1, 0, 0));
    game->setGameState(GameState::BeforeRound);
    run(p, 6.0f);
    // The round is set back to playing before the server is switched off, so each condition is
    // tried alone. The full timer at the end shows that neither run counted any time.
    game->setGameState(GameState::Playing);
    game->server = false;
    run(p, 6.0f);
    EXPECT_EQ(p->getTeam(), 0);
    EXPECT_FLOAT_EQ(p->getGetControlTimer(), 5.0f);
}

TEST_F(ControlPointTest, TheFirstChildShowsTheHoldersGeometry)
{
    lines("ObjectTemplate.create AnimatedBundle pole");
    KVControlPoint* p = point("ObjectTemplate.addTemplate pole\nObjectTemplate.setTeamGeometry 1 pole_one");
    IObject* pole = p->getFirstChild();
    ASSERT_NE(pole, nullptr);
    // Geometry is named for team 1 only, so the child is hidden while the point is neutral and
    // shown as soon as team 1 holds it.
    EXPECT_TRUE(pole->flags & world::ObjectFlags::IsDisabled) << "no geometry for team 0";
    p->setTeam(1);
    EXPECT_FALSE(pole->flags & world::ObjectFlags::IsDisabled);
}
} // namespace
