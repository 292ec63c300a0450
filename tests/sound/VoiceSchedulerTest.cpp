// The voice scheduler: the limit across patches, who gets a voice by priority and distance,
// voices that keep their grant, and the limit's changes.
#include "FakeSoundInstance.h"

#include "sound/VoiceScheduler.h"

#include <gtest/gtest.h>

namespace soundtest
{
namespace
{
// Drives the scheduler with fake instances that count their plays, stops and updates. A round runs
// in a fixed order: recheckVoices opens it, requestVoice enters the candidates, and startVoices
// plays those that still hold a place. Requests and voices already playing compete for the same
// limit, so a better request can push out either. Without a limit, as in the first test, a round
// grants nothing.
TEST(VoiceScheduler, WithoutALimitNothingStarts)
{
    VoiceScheduler s;
    FakeSoundInstance a(1, 10);
    s.recheckVoices();
    s.requestVoice(&a, false);
    s.startVoices(0.1f);
    EXPECT_EQ(a.plays, 0);
    EXPECT_EQ(s.getFreeVoices(), 0u);
}

// Runs one round per case, with the requests entered in order. In the first case, 0 and 1 fill the
// limit of 2; then 2 arrives with priority 2 and takes the place of 1, which at distance 20 ranks
// below 0 at distance 10.
TEST(VoiceScheduler, PriorityThenDistanceDecides)
{
    struct Request
    {
        i32 priority;
        f32 distance;
    };
    struct Case
    {
        const char* what;
        u32 limit;
        std::vector<Request> requests;
        std::vector<std::string> started; // in start order, worst first
        std::vector<std::string> evicted;
    } cases[] = {
        {"a higher priority evicts the farther of two", 2, {{1, 10}, {1, 20}, {2, 30}}, {"0", "2"}, {"1"}},
        {"a nearer voice of equal priority evicts", 2, {{1, 10}, {1, 20}, {1, 5}}, {"0", "2"}, {"1"}},
        {"equal priority and distance is refused", 2, {{1, 10}, {1, 20}, {1, 20}}, {"1", "0"}, {}},
        {"a lower priority is refused", 1, {{3, 50}, {2, 1}}, {"0"}, {}},
        {"room for all: worst starts first", 4, {{2, 5}, {1, 1}, {2, 9}}, {"1", "2", "0"}, {}},
    };
    for (const Case& c : cases)
    {
        VoiceScheduler s;
        s.setMaxVoices(c.limit);
        std::vector<std::string> log;
        std::vector<std::unique_ptr<FakeSoundInstance>> voices;
        for (std::size_t i = 0; i < c.requests.size(); ++i)
        {
            voices.push_back(std::make_unique<FakeSoundInstance>(c.requests[i].priority,
                                                                 c.requests[i].distance, std::to_string(i)));
            voices.back()->log = &log;
        }
        s.recheckVoices();
        for (auto& v : voices)
            s.requestVoice(v.get(), true);
        s.startVoices(0.1f);
        EXPECT_EQ(log, c.started) << c.what;
        std::vector<std::string> evicted;
        // An evicted instance gets a stop although it never played. A refused one, like the last
        // request of the third case, gets none and so does not show up here.
        for (auto& v : voices)
            if (v->stops) evicted.push_back(v->name);
        EXPECT_EQ(evicted, c.evicted) << c.what;
        EXPECT_EQ(s.getFreeVoices(), c.limit - u32(c.started.size())) << c.what;
        // The looping flag was true in every request, but it must reach only the instances that
        // were started.
        for (auto& v : voices)
            EXPECT_EQ(v->looped, v->plays > 0) << c.what;
    }
}

TEST(VoiceScheduler, PlayingVoicesKeepTheirGrant)
{
    VoiceScheduler s;
    s.setMaxVoices(2);
    FakeSoundInstance a(1, 10), b(1, 20), c(5, 1);
    s.recheckVoices();
    s.requestVoice(&a, false);
    s.requestVoice(&b, false);
    s.startVoices(0.1f);
    EXPECT_EQ(s.getFreeVoices(), 0u);

    b.playing = false; // b ended on its own
    s.recheckVoices();
    s.startVoices(0.1f);
    EXPECT_EQ(a.plays, 1) << "no second play for a voice that keeps playing";
    // a was not requested again: its grant carries over and brings one update a round, while b
    // misses the second.
    EXPECT_EQ(a.updates, 2);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(s.getFreeVoices(), 1u);

    // A better request takes the free voice, then the next one pushes a out.
    FakeSoundInstance d(5, 2);
    s.recheckVoices();
    s.requestVoice(&c, false);
    s.requestVoice(&d, false);
    s.startVoices(0.1f);
    EXPECT_EQ(a.stops, 1);
    EXPECT_EQ(c.plays, 1);
    EXPECT_EQ(d.plays, 1);
}

TEST(VoiceScheduler, LimitChangesStopEverything)
{
    VoiceScheduler s;
    s.setMaxVoices(3);
    FakeSoundInstance a(1, 1), b(1, 2), waiting(1, 3);
    s.recheckVoices();
    s.requestVoice(&a, false);
    s.requestVoice(&b, false);
    s.startVoices(0.0f);
    s.setMaxVoices(1);
    EXPECT_EQ(a.stops, 1);
    EXPECT_EQ(b.stops, 1);
    EXPECT_EQ(s.getFreeVoices(), 1u);

    s.recheckVoices();
    s.requestVoice(&waiting, false);
    // Unlike an eviction, a changed limit drops the pending request silently, so the instance has
    // to be requested again.
    s.setMaxVoices(2);
    EXPECT_EQ(waiting.stops, 0) << "pending instances are not told";
    EXPECT_EQ(s.getPendingVoices(), 0u);
    s.startVoices(0.0f);
    EXPECT_EQ(waiting.plays, 0) << "the request was forgotten";

    s.recheckVoices();
    s.requestVoice(&waiting, false);
    s.startVoices(0.0f);
    EXPECT_EQ(waiting.plays, 1);
    s.stopAllVoices();
    EXPECT_EQ(waiting.stops, 1);
    // Stopping the voices leaves the limit at 2.
    EXPECT_EQ(s.getFreeVoices(), 2u);
    // Every record came back: a full round works again.
    s.recheckVoices();
    // Both fit the limit of 2 only if the earlier stops gave back their places.
    s.requestVoice(&a, false);
    s.requestVoice(&b, false);
    s.startVoices(0.0f);
    EXPECT_EQ(a.plays, 2);
    EXPECT_EQ(b.plays, 2);
}
} // namespace
} // namespace soundtest
