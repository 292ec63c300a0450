/*
 * Checks InputTickBuffer on a clock the tests move by hand, so that due ticks can be counted
 * exactly. Each test pushes events, moves fakeNow, and calls sampleAndCount(), which writes the
 * ticks that have fallen due and returns how many are unread; the getters read the oldest of those
 * and next() drops it. SetUp samples and flushes once, so a test starts with no unread ticks and a
 * schedule that begins at fakeNow. One game map and one player map, made for each test, supply the
 * values.
 */
#include "InputTestSupport.h"

#include "input/InputTickBuffer.h"
#include "support/LogCapture.h"

using namespace inputtest;

namespace
{
constexpr f64 Period = 1.0 / 30.0;

f64 fakeNow = 0.0;
f64 fakeClock()
{
    return fakeNow;
}
// Moves the clock on by whole periods and a little, so that rounding never loses a tick.
void advance(f64 periods)
{
    fakeNow += periods * Period + 1e-7;
}

// A game map and a player map made for the test, and a buffer on the fake clock.
class InputTickBufferTest : public ::testing::Test
{
protected:
    // The events member is constructed before this runs, so input has already been started and
    // polled quiet; startInput() does nothing the second time.
    void SetUp() override
    {
        startInput();
        ControlMapManager* manager = controlMapManager();
        game = manager->create("tickTestGameMap");
        game->addKeyToTriggerMapping(i32(c_GIMenu), IDFKeyboard, KeyEscape, c_CMNonRepetive, false);
        player = manager->create("tickTestPlayerMap");
        player->addKeysToAxisMapping(i32(c_PIThrottle), IDFKeyboard, KeyW, KeyS, false);
        player->addAxisToAxisMapping(i32(c_PIYaw), IDFMouse, 0, false, false);
        // KeyW also drives the throttle above, so one key press shows up in two actions.
        player->addKeyToTriggerMapping(i32(c_PIFire), IDFKeyboard, KeyW, c_CMPushAndHold, false);
        fakeNow = 100.0;
        buffer = std::make_unique<InputTickBuffer>(30.0f, 64);
        // Must come before the first sample, or the schedule would be based on another clock.
        buffer->setClock(&fakeClock);
        ASSERT_TRUE(buffer->setGameControlMap("tickTestGameMap"));
        ASSERT_TRUE(buffer->addPlayer("tickTestPlayerMap", 1));
        buffer->sampleAndCount(); // the first sample catches up 10 ticks from 0
        buffer->flush();
    }
    void TearDown() override
    {
        // The buffer holds references to the maps, so it goes before they are deleted.
        buffer.reset();
        controlMapManager()->deleteByName("tickTestGameMap");
        controlMapManager()->deleteByName("tickTestPlayerMap");
    }
    // Unread ticks' game-input c_GIMenu values, one character each.
    std::string menuTicks()
    {
        std::string s;
        // The count is taken once and next() drops one tick per round, so the buffer is empty
        // afterwards. Three due ticks with a press in the first give "1..".
        for (i32 n = buffer->sampleAndCount(); n > 0; --n)
        {
            GameInputSnapshot g;
            EXPECT_TRUE(buffer->getGameInput(g));
            s += g.values[c_GIMenu] > 0.5f ? '1' : '.';
            buffer->next();
        }
        return s;
    }

    EventInjector events;
    ControlMap* game = nullptr;
    ControlMap* player = nullptr;
    std::unique_ptr<InputTickBuffer> buffer;
};

TEST_F(InputTickBufferTest, TicksFallDueAtTheFixedRate)
{
    EXPECT_EQ(buffer->sampleAndCount(), 0);
    fakeNow += Period * 0.5;
    EXPECT_EQ(buffer->sampleAndCount(), 0);
    // 0.5 + 0.6 makes 1.1 periods, so one tick is due and 0.1 carries over.
    fakeNow += Period * 0.6;
    EXPECT_EQ(buffer->sampleAndCount(), 1);
    EXPECT_EQ(buffer->sampleAndCount(), 1); // same period: nothing new written
    advance(2.0);
    // The unread tick from before plus the two new ones; sampling adds to the backlog and doesn't
    // replace it.
    EXPECT_EQ(buffer->sampleAndCount(), 3);
    EXPECT_TRUE(buffer->next());
    EXPECT_EQ(buffer->sampleAndCount(), 2);
    buffer->flush();
    EXPECT_FALSE(buffer->next());
    EXPECT_EQ(buffer->sampleAndCount(), 0);
}

TEST_F(InputTickBufferTest, AStallGivesTenTicksAndRestartsTheSchedule)
{
    // Half a second is 15 periods, but one call writes at most 10 ticks. The other five are
    // dropped: the tick time jumps to the present instead of being caught up in later calls.
    fakeNow += 0.5;
    const i32 before = buffer->getWriteCount();
    EXPECT_EQ(buffer->sampleAndCount(), 10);
    EXPECT_EQ(buffer->getWriteCount() - before, 10);
    EXPECT_EQ(buffer->getTickTime(), fakeNow);
    buffer->flush();
    // 0.9 of a period yields nothing and 1.1 yields one tick, so the new schedule starts at the
    // moment of the stalled sample.
    fakeNow += Period * 0.9;
    EXPECT_EQ(buffer->sampleAndCount(), 0);
    fakeNow += Period * 0.2;
    EXPECT_EQ(buffer->sampleAndCount(), 1);
}

TEST_F(InputTickBufferTest, ARestartedScheduleOwesNothingForTheTimeBefore)
{
    // Unread ticks and a long wait not yet sampled (a level load) are both dropped.
    fakeNow += Period * 2.5;
    // Two ticks are written and half a period is left over.
    ASSERT_EQ(buffer->sampleAndCount(), 2);
    fakeNow += 5.0;
    buffer->restartSchedule();
    EXPECT_EQ(buffer->sampleAndCount(), 0);
    EXPECT_EQ(buffer->getTickTime(), fakeNow);
    // If that half period had survived the restart, 0.5 + 0.9 would already make a tick due here.
    fakeNow += Period * 0.9;
    EXPECT_EQ(buffer->sampleAndCount(), 0);
    fakeNow += Period * 0.2;
    EXPECT_EQ(buffer->sampleAndCount(), 1);
}

TEST_F(InputTickBufferTest, SnapshotsCarryValuesAndMasks)
{
    events.key(SDL_SCANCODE_W, true);
    events.motion(10, 0);
    advance(1.0);
    ASSERT_EQ(buffer->sampleAndCount(), 1);
    PlayerInputSnapshot p;
    ASSERT_TRUE(buffer->getPlayerInput(p, 1));
    const u64 mapped = (u64(1) << c_PIThrottle) | (u64(1) << c_PIYaw) | (u64(1) << c_PIFire);
    EXPECT_EQ(p.mappedMask, mapped);
    // Throttle and fire come from keys, so yaw, read from a mouse axis, is the one analog action.
    EXPECT_EQ(p.analogMask, u64(1) << c_PIYaw);
    EXPECT_EQ(p.values[c_PIThrottle], 1.0f);
    EXPECT_EQ(p.values[c_PIFire], 1.0f);
    // 10 counts at 0.03 each for a 1/30 s tick.
    EXPECT_NEAR(p.values[c_PIYaw], 0.3f, 1e-4f);
    GameInputSnapshot g;
    ASSERT_TRUE(buffer->getGameInput(g));
    EXPECT_EQ(g.mappedMask, u64(1) << c_GIMenu);
    EXPECT_EQ(g.analogMask, 0u);
    PlayerInputSnapshot untouched;
    // A marker value: a failed read has to leave the caller's snapshot as it was.
    untouched.values[0] = 7.0f;
    EXPECT_FALSE(buffer->getPlayerInput(untouched, 99)); // never added
    EXPECT_EQ(untouched.values[0], 7.0f);
}

TEST_F(InputTickBufferTest, APressDuringACatchUpShowsInTheFirstTickOnly)
{
    events.tap(SDL_SCANCODE_ESCAPE);
    // All three ticks are written by one sample, so the press must be given to the first and not
    // repeated in the others. The second half shows the same for a key that stays down.
    advance(3.0);
    EXPECT_EQ(menuTicks(), "1..");
    events.key(SDL_SCANCODE_ESCAPE, true);
    advance(3.0);
    EXPECT_EQ(menuTicks(), "1..");
}

TEST_F(InputTickBufferTest, AddingAPlayerAgainSwitchesItsMapAndKeepsItsTicks)
{
    events.key(SDL_SCANCODE_W, true);
    advance(1.0);
    ASSERT_EQ(buffer->sampleAndCount(), 1);
    // Player 1 already exists, so this replaces its map and leaves the unread tick alone.
    ASSERT_TRUE(buffer->addPlayer("tickTestGameMap", 1));
    PlayerInputSnapshot p;
    ASSERT_TRUE(buffer->getPlayerInput(p, 1));
    EXPECT_EQ(p.values[c_PIThrottle], 1.0f); // recorded with the old map
    buffer->next();
    advance(1.0);
    ASSERT_EQ(buffer->sampleAndCount(), 1);
    ASSERT_TRUE(buffer->getPlayerInput(p, 1));
    // The mask now holds the game map's single action, which proves that new ticks are sampled
    // from the new map.
    EXPECT_EQ(p.mappedMask, u64(1) << c_GIMenu);
}

TEST_F(InputTickBufferTest, UnknownMapsAndReleasedRecordsAreHandled)
{
    testsupport::LogCapture log;
    EXPECT_FALSE(buffer->addPlayer("noSuchControlMap", 2));
    EXPECT_TRUE(log.contains("PlayerControlMap dont exist!"));
    EXPECT_FALSE(buffer->setGameControlMap("noSuchControlMap"));
    // Ticks go on being scheduled and counted without records; the getters report false because
    // there is nothing to copy.
    buffer->releaseRecords();
    advance(2.0);
    EXPECT_EQ(buffer->sampleAndCount(), 2); // nothing is written into released records
    GameInputSnapshot g;
    EXPECT_FALSE(buffer->getGameInput(g));
    PlayerInputSnapshot p;
    EXPECT_FALSE(buffer->getPlayerInput(p, 1));
}

TEST_F(InputTickBufferTest, ARemovedMapStillFeedsTheBufferButIsNoLongerUpdated)
{
    events.key(SDL_SCANCODE_ESCAPE, true);
    advance(1.0);
    EXPECT_EQ(menuTicks(), "1");
    // Deleting takes the map off the manager, which is what updates it. Its values then stay as
    // the last update left them, with c_GIMenu at 1, and the buffer copies those into the next
    // tick.
    controlMapManager()->deleteByName("tickTestGameMap"); // the buffer keeps its reference
    events.key(SDL_SCANCODE_ESCAPE, false);
    events.key(SDL_SCANCODE_ESCAPE, true);
    advance(1.0);
    EXPECT_EQ(menuTicks(), "1"); // the last state the map had
}
} // namespace
