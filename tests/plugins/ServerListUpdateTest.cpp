// The list's updates over the network: the master's list from the loopback test master,
// queries to responders of the test's own on loopback, under a clock of the test's own.
#include "LoopbackMaster.h"
#include "PluginPorts.h"
#include "plugins/common/QueryReporter.h"
#include "plugins/common/ServerList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vesk::matchmaking::lobby;
namespace sockets = platform::sockets;

namespace listtest
{
// Drives a server list through whole updates over loopback sockets and checks the states, reports
// and records that come out. The fixture builds a list on a hand-set clock, and its callback logs
// state changes and server reports. A test then alternates think(), which moves the list on, with
// pump(), which answers the queries waiting at the responders. Queries time out when a test adds
// to listNow, so no test waits out a real time-out. The LAN tests judge senders and replies by
// direct calls, and the last one plays the servers itself with raw sockets.
const std::string ListKey = "tK3yQ9";

// Milliseconds. The clock stands still until a test adds to it, so a query can be held out for as
// many steps as a test likes. It is a global that outlives one test, which is why SetUp() puts it
// back to 5000.
std::uint32_t listNow = 5000;
std::uint32_t listClock()
{
    return listNow;
}

using Entries = std::vector<std::pair<std::string, std::uint16_t>>;
// The master's answer listing the entries, changed by the function.
template <class Change> mastertest::ListScenario listing(Entries servers, Change change)
{
    // The servers go in before the change runs, so the function sees a filled scenario and may
    // overwrite any part of it.
    mastertest::ListScenario scenario;
    scenario.servers = std::move(servers);
    change(scenario);
    return scenario;
}
mastertest::ListScenario listing(Entries servers)
{
    return listing(std::move(servers), [](mastertest::ListScenario&) {});
}

// Servers of the test: one loopback UDP socket each, answering a query with its text.
struct Responder
{
    // Opened and closed by Responders; the struct itself only carries the handle.
    sockets::Handle socket = sockets::InvalidHandle;
    // Picked by the system at the bind, so it differs from run to run and tests must read it here.
    std::uint16_t port = 0;
    std::string reply;           // empty: silent
    bool fromOtherPort = false;  // answers from a socket of another port
    bool wantsCookie = false;    // answers a query without its cookie with the cookie alone
    // Counts silent servers' queries too, so a test can tell a query that was never sent from one
    // that was left unanswered.
    int queries = 0;
    std::vector<std::string> texts; // the queries received
};

// The cookie a cookie-wanting responder hands out.
const std::string TestCookie = "c00k1e01";

class Responders
{
public:
    explicit Responders(int n)
    {
        // Paired with the cleanup() in the destructor, so the socket library stays up for as long
        // as this object lives.
        sockets::Version granted;
        sockets::startup({2, 2}, granted);
        // One extra socket shared by all responders. A reply sent through it has the right address
        // but a port that was never queried.
        sockets::createUdp(other);
        sockets::bind(other, sockets::Address::loopback(0));
        // Sized once, before the loop: the references taken below stay valid because the vector
        // does not grow again.
        all.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
        {
            Responder& r = all[std::size_t(i)];
            sockets::createUdp(r.socket);
            // Port 0 lets the system choose a free port, so the number is known only after the
            // bind and has to be read back with localAddress().
            sockets::bind(r.socket, sockets::Address::loopback(0));
            sockets::Address bound;
            sockets::localAddress(r.socket, bound);
            r.port = bound.port;
            // The index in the name lets a test see which server answered: responder 0 says
            // Server0, responder 1 says Server1.
            r.reply = "\\hostname\\Server" + std::to_string(i) + "\\numplayers\\0\\final\\\\queryid\\1.1";
        }
    }
    ~Responders()
    {
        // The sockets are closed before cleanup() ends the library's use.
        for (Responder& r : all)
            sockets::close(r.socket);
        sockets::close(other);
        sockets::cleanup();
    }
    // Answers up to `limit` waiting queries; the number answered.
    int pump(int limit = 1 << 30)
    {
        // Goes through the servers in order and empties each one's socket before the next. The
        // limit counts over all servers together, and a query to a silent server uses it up as
        // well.
        int answered = 0;
        for (Responder& r : all)
        {
            bool readable = false;
            // A wait of zero only polls, so pump() never blocks. The limit is tested first: once
            // it is reached, the remaining queries stay in their sockets for the next call.
            while (answered < limit && sockets::waitReadable(r.socket, std::chrono::microseconds(0), readable) ==
                                           sockets::Error::None &&
                   readable)
            {
                char text[1500];
                std::size_t n = 0;
                sockets::Address from;
                if (sockets::receiveFrom(r.socket, text, sizeof text, n, from) != sockets::Error::None) break;
                ++r.queries;
                ++answered;
                // Built from pointer and length because a datagram carries no terminating zero.
                r.texts.emplace_back(text, n);
                if (r.reply.empty()) continue;
                std::string value;
                const bool proven = findQueryKey(r.texts.back(), "cookie", value) && value == TestCookie;
                const std::string reply =
                    r.wantsCookie && !proven ? "\\cookie\\" + TestCookie + "\\final\\" : r.reply;
                std::size_t sent = 0;
                // Goes to the address the query came from, so the responders need not know the
                // list's port.
                sockets::sendTo(r.fromOtherPort ? other : r.socket, reply.data(), reply.size(), from, sent);
            }
        }
        return answered;
    }
    int queries() const
    {
        int n = 0;
        for (const Responder& r : all)
            n += r.queries;
        return n;
    }
    std::vector<std::pair<std::string, std::uint16_t>> entries() const
    {
        // In the order of `all`, so entry i belongs to responder i; tests use the same index for
        // both.
        std::vector<std::pair<std::string, std::uint16_t>> out;
        for (const Responder& r : all)
            out.emplace_back("127.0.0.1", r.port);
        return out;
    }
    std::vector<Responder> all;
    sockets::Handle other = sockets::InvalidHandle;
};

// A copy of what the list showed during one callback. It must be taken then, because the list's
// slots and records move on with the next step.
struct Report
{
    std::string server; // hostname or "-"
    int progress;
    int busy;         // queries still out at the report
};

class ListFixture : public ::testing::Test
{
protected:
    void SetUp() override { listNow = 5000; }

    // A list of the test's master port and clock.
    void makeList(std::uint16_t masterPort, int maxQueries = 10)
    {
        // Replaces the list of an earlier case, so each case starts with no records. The logs in
        // states and reports are left as they are; a test that loops over cases clears them
        // itself.
        ListNetwork net;
        net.gameKey = ListKey;
        net.maxQueries = maxQueries;
        net.masterPort = masterPort;
        net.masterTimeoutMs = 5000;
        net.clock = listClock;
        list = std::make_unique<ServerList>(ListLimits{}, net, onMessage, this);
    }

    static void onMessage(ServerList& list, int message, void* instance, ServerRecord* record, int progress)
    {
        // The callback is static, so the fixture comes in through the instance pointer that
        // makeList() passed as `this`.
        auto* self = static_cast<ListFixture*>(instance);
        if (message == ListMessageState) self->states.push_back(list.state);
        if (message != ListMessageState && message != ListMessageServer)
            ADD_FAILURE() << "message " << message;
        if (message == ListMessageServer)
        {
            if (record == nullptr)
            {
                // ADD_FAILURE() records the failure but does not leave the function, so the return
                // is what keeps the null record from being read below.
                ADD_FAILURE() << "a server report without its record";
                return;
            }
            self->reports.push_back({record->getString("hostname", "-"), progress, list.busySlots()});
        }
    }

    // Steps the list (and answers queries) until it is idle; the first error of a step.
    ListError run(int answersPerStep = 1 << 30)
    {
        // Each step lets the list send, notes how many slots are in use, then answers. The clock
        // is not moved here, so a silent server would hold the list until the step limit. That
        // limit turns a stuck list into a failed check instead of an endless loop.
        ListError first = ListErrorNone;
        for (int i = 0; i < 20000 && list->state != ListIdle; ++i)
        {
            const ListError e = list->think();
            // Later steps without an error do not wipe out the one found first.
            if (first == ListErrorNone) first = e;
            // Taken between think() and pump(), when the slots filled by this step have not been
            // answered yet.
            maxBusy = std::max(maxBusy, list->busySlots());
            if (responders) responders->pump(answersPerStep);
            // The master is not served by this loop, so real time has to pass for its reply to
            // arrive. Once querying, both sides run in this loop and no sleep is needed.
            if (list->state == ListRequesting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return first;
    }

    std::vector<std::string> listed() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->nth(i)->addressText() + ":" + std::to_string(list->nth(i)->port) + " " +
                          list->nth(i)->getString("hostname", "-"));
        return out;
    }

    // Stays null in tests without servers, which run() checks for. Declared before the list, so
    // the list is destroyed first, while the responders' sockets are still open.
    std::unique_ptr<Responders> responders;
    std::unique_ptr<ServerList> list;
    std::vector<int> states;
    std::vector<Report> reports;
    // The highest number of used slots seen by run(); tests that step the list by hand leave it at
    // 0.
    int maxBusy = 0;
};
} // namespace listtest

using namespace listtest;

// Each scenario: the master's reply and what the list holds after the update.
TEST_F(ListFixture, MasterReplyScenarios)
{
    struct Case
    {
        const char* name;
        mastertest::ListScenario master;
        // What update() itself returns; thinkResult is the first error of the steps after it.
        ListError updateResult;
        ListError thinkResult;
        bool listsBoth; // else lists nothing
    };
    responders = std::make_unique<Responders>(2);
    const auto two = responders->entries();
    // Cutting the reply into pieces must not change the outcome, so those cases expect the same as
    // the whole reply. A reply closed before its end reports an error yet keeps the servers
    // already read. The first byte is h XOR 0xEC: 0 gives 0xEC, 5 gives 0xE9 and 200 gives 0x24,
    // and all three fail while stepping and list nothing. A greeting without a usable challenge
    // fails earlier, in update().
    const std::vector<Case> cases = {
        {"whole reply", listing(two), ListErrorNone, ListErrorNone, true},
        {"chunks of 1", listing(two, [&](mastertest::ListScenario& s) { s.chunk = 1; }), ListErrorNone, ListErrorNone, true},
        {"chunks of 5", listing(two, [&](mastertest::ListScenario& s) { s.chunk = 5; }), ListErrorNone, ListErrorNone, true},
        {"chunks of 7", listing(two, [&](mastertest::ListScenario& s) { s.headerLength = 6; s.chunk = 7; }), ListErrorNone, ListErrorNone, true},
        {"header of 127", listing(two, [&](mastertest::ListScenario& s) { s.headerLength = 127; s.chunk = 64; }), ListErrorNone, ListErrorNone, true},
        {"closed before final", listing(two, [&](mastertest::ListScenario& s) { s.closeEarly = true; }), ListErrorNone, ListErrorMaster, true},
        {"h of 0", listing(two, [&](mastertest::ListScenario& s) { s.firstByte = 0xEC; }), ListErrorNone, ListErrorSecure, false},
        {"h of 5", listing(two, [&](mastertest::ListScenario& s) { s.firstByte = 5 ^ 0xEC; }), ListErrorNone, ListErrorSecure, false},
        {"h of 200", listing(two, [&](mastertest::ListScenario& s) { s.firstByte = 200 ^ 0xEC; }), ListErrorNone, ListErrorSecure, false},
        {"no secure", listing(two, [&](mastertest::ListScenario& s) { s.greeting = "\\basic\\\\nothing\\ABCDEF"; }), ListErrorSecure, ListErrorNone,
         false},
        {"short challenge", listing(two, [&](mastertest::ListScenario& s) { s.greeting = "\\basic\\\\secure\\ABC"; }), ListErrorSecure, ListErrorNone,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mastertest::LoopbackListMaster master(ListKey, c.master);
        ASSERT_NE(master.port(), 0);
        makeList(master.port());
        states.clear();
        reports.clear();
        EXPECT_EQ(list->update(true, nullptr, ListQueryStatus), c.updateResult);
        // When update() failed, the list is already idle, so run() takes no step and returns
        // ListErrorNone. That is why the two greeting cases expect no error here.
        EXPECT_EQ(run(), c.thinkResult);
        EXPECT_EQ(list->state, ListIdle);
        const std::string a = "127.0.0.1:" + std::to_string(two[0].second);
        const std::string b = "127.0.0.1:" + std::to_string(two[1].second);
        const std::vector<std::string> both{a + " Server0", b + " Server1"};
        EXPECT_EQ(listed(), c.listsBoth ? both : std::vector<std::string>());
        EXPECT_EQ(reports.size(), c.listsBoth ? 2u : 0u);
        if (c.updateResult == ListErrorNone)
        {
            EXPECT_EQ(master.validated(), 1);
            ASSERT_EQ(master.requests().size(), 1u);
            // Compared from \enctype to the end, since the text before it is not fixed here. If
            // the key is missing, find() gives npos and substr() throws, which fails the test.
            EXPECT_EQ(master.requests()[0].substr(master.requests()[0].find("\\enctype")),
                      "\\enctype\\2\\final\\\\queryid\\1.1\\\\list\\cmp\\gamename\\kvrath2031d\\final\\");
            EXPECT_EQ(states.front(), ListRequesting);
        }
        else
            EXPECT_TRUE(states.empty()); // errors report no state
    }
}

TEST_F(ListFixture, AFilterGoesIntoTheRequestAndATooLongOneIsRefused)
{
    mastertest::LoopbackListMaster master(ListKey, {});
    makeList(master.port());
    EXPECT_EQ(list->update(false, "numplayers > 0", ListQueryStatus), ListErrorNone);
    // Checked without any run(): the request has to be at the master by the time update() returns.
    ASSERT_EQ(master.requests().size(), 1u);
    EXPECT_NE(master.requests()[0].find("\\list\\cmp\\gamename\\kvrath2031d\\where\\numplayers > 0\\final\\"),
              std::string::npos);
    // The filter of 300 characters must be refused by update() itself, leaving the list idle.
    EXPECT_EQ(list->update(false, std::string(300, 'x').c_str(), ListQueryStatus), ListErrorMaster);
    EXPECT_EQ(list->state, ListIdle);
}

TEST_F(ListFixture, NoMasterListeningIsAnErrorAndTheListStaysIdle)
{
    // A master is started only to learn a port and is gone at the end of the inner block, which
    // leaves a real port number with nobody listening on it.
    std::uint16_t closedPort = 0;
    {
        mastertest::LoopbackListMaster gone(ListKey, {});
        closedPort = gone.port();
    }
    makeList(closedPort);
    EXPECT_EQ(list->update(true, nullptr, ListQueryStatus), ListErrorMaster);
    EXPECT_EQ(list->state, ListIdle);
    EXPECT_TRUE(states.empty());
}

TEST_F(ListFixture, AnEntryPresentAtTheStartIsNotAddedTwiceButDuplicatesOfAFreshReplyAre)
{
    responders = std::make_unique<Responders>(2);
    auto entries = responders->entries();
    // The master now lists responder 0 once and responder 1 twice.
    entries.push_back(entries[1]);
    mastertest::LoopbackListMaster master(ListKey, listing(entries));
    makeList(master.port());
    // Entry 0 is in the list before the update begins, so the master's copy of it must not make a
    // second record: one known plus two fresh ones give 3.
    list->addServer("127.0.0.1", entries[0].second, 50, "\\hostname\\Known");
    ASSERT_EQ(list->update(true, nullptr, ListQueryStatus), ListErrorNone);
    run();
    // The known one, then entry 1 twice (a fresh reply's duplicates are kept).
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->nth(0)->port, entries[0].second);
    EXPECT_EQ(list->nth(1)->port, entries[1].second);
    EXPECT_EQ(list->nth(2)->port, entries[1].second);
}

TEST_F(ListFixture, TenSlotsQueryTwentyFiveServersAtMostTenAtATimeAndReachFullOnceTheLastIsSent)
{
    responders = std::make_unique<Responders>(25);
    mastertest::LoopbackListMaster master(ListKey, listing(responders->entries()));
    makeList(master.port(), 10);
    ASSERT_EQ(list->update(true, nullptr, ListQueryStatus), ListErrorNone);
    run(3); // the servers answer a few at a time
    // Equality, not an upper bound: the list must fill all ten slots as well as never exceed them.
    EXPECT_EQ(maxBusy, 10);
    EXPECT_EQ(responders->queries(), 25);
    ASSERT_EQ(reports.size(), 25u);
    // Three answers a step, each refilled at once: the records sent so far of 25, and 100
    // from the step that sent the last record on, while ten queries are still out.
    std::vector<int> expected;
    // 10 of 25 gives 40, then 52, 64, 76 and 88. Three reports of each make 15, which leaves 10 of
    // the 25 reports at 100.
    for (int sent : {10, 13, 16, 19, 22})
        expected.insert(expected.end(), 3, sent * 100 / 25);
    expected.insert(expected.end(), 10, 100);
    std::vector<int> progress;
    for (const Report& r : reports)
        progress.push_back(r.progress);
    EXPECT_EQ(progress, expected);
    // Report 15 is the first one after the last record was sent. Its own slot is already free when
    // the callback runs and nothing is left to refill it, so 10 - 1 = 9 are busy.
    EXPECT_EQ(reports[15].busy, 9);
    EXPECT_EQ(states, (std::vector<int>{ListRequesting, ListQuerying, ListIdle}));
}

// Each answer reports the records sent a query so far, of all listed (integer division):
// servers asked at once all report the same, 100 comes only once the last record has been
// sent, and a query that times out reports nothing (its server is not listed). The reports
// while silent servers are outstanding, then those once their queries time out.
TEST_F(ListFixture, EachAnswerReportsTheRecordsSentOfAllAndATimeOutReportsNothing)
{
    struct Case
    {
        const char* servers; // in listing order: 'a' answers, '-' stays silent
        int slots;
        // Progress values joined by blanks, gathered while the clock stands still.
        const char* beforeTimeOuts;
        // Slots still held by silent servers at that point; the list may be idle only if this is
        // 0.
        int outstanding;
        const char* afterTimeOuts;
    };
    // Take "a--a" in 2 slots. Two of four are sent, so the first answer reports 50; its slot goes
    // to the second silent server and both slots hang. After the time-outs the fourth is sent and
    // reports 100. In "-a-" with 1 slot the answer comes when two of three are sent, 200 / 3 = 66,
    // and the last server times out without a report, so 100 is never seen.
    const Case cases[] = {
        // asked at once
        {"aa", 2, "100 100", 0, ""},
        {"a-aa", 4, "100 100 100", 1, ""},
        {"--", 2, "", 2, ""},
        // one at a time, and two at a time
        {"aaaa", 1, "25 50 75 100", 0, ""},
        {"aaaa", 2, "50 50 100 100", 0, ""},
        // time-outs before, between and after answers
        {"-a", 1, "", 1, "100"},
        {"a--a", 2, "50", 2, "100"},
        {"-a-", 1, "", 1, "66"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.servers) + " in " + std::to_string(c.slots) + " slots");
        // All cases run inside one test, so SetUp() does not reset the clock between them although
        // each case moves it on.
        listNow = 5000;
        const std::string servers = c.servers;
        responders = std::make_unique<Responders>(int(servers.size()));
        for (std::size_t i = 0; i < servers.size(); ++i)
            if (servers[i] == '-') responders->all[i].reply.clear();
        mastertest::LoopbackListMaster master(ListKey, listing(responders->entries()));
        makeList(master.port(), c.slots);
        reports.clear();
        states.clear();
        ASSERT_EQ(list->update(true, nullptr, ListQueryStatus), ListErrorNone);
        // No pump() is needed while the master is still being read: queries sent by the last of
        // these steps wait in the responders' sockets.
        for (int i = 0; i < 20000 && list->state == ListRequesting; ++i)
        {
            list->think();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The clock stands still: every answer that can come comes, no query times out.
        for (int i = 0; i < 100 && list->state != ListIdle; ++i)
        {
            list->think();
            responders->pump();
        }
        auto progressOf = [&]
        {
            std::string text;
            for (const Report& r : reports)
            {
                if (!text.empty()) text += ' ';
                text += std::to_string(r.progress);
            }
            // Emptied after each reading, so the second call returns only what came after the
            // time-outs.
            reports.clear();
            return text;
        };
        EXPECT_EQ(progressOf(), c.beforeTimeOuts);
        EXPECT_EQ(list->busySlots(), c.outstanding);
        EXPECT_EQ(list->state == ListIdle, c.outstanding == 0);
        for (int i = 0; i < 20000 && list->state != ListIdle; ++i)
        {
            // Just over the 3000 ms limit, so every query out from an earlier round is due. An
            // answer pumped in one round is read in the next, when 3001 ms have already passed, so
            // the list must take waiting replies before it looks for time-outs.
            listNow += 3001;
            list->think();
            responders->pump();
        }
        EXPECT_EQ(progressOf(), c.afterTimeOuts);
        // The end of the update is its state change to idle.
        EXPECT_EQ(list->state, ListIdle);
        EXPECT_EQ(states, (std::vector<int>{ListRequesting, ListQuerying, ListIdle}));
        for (std::size_t i = 0; i < servers.size(); ++i)
        {
            // Looked up by address and port rather than by place, so the check does not depend on
            // the order of the records.
            const ServerRecord* r =
                list->nth(list->find(sockets::Address::loopback().networkValue(), responders->all[i].port));
            ASSERT_NE(r, nullptr) << i;
            // A server that timed out still has its record; what marks it is that its ping was
            // never measured.
            EXPECT_EQ(r->ping == ServerRecord::Unmeasured, servers[i] == '-') << i;
        }
    }
}

TEST_F(ListFixture, QueuedServersAreAskedNewestFirstAndOneThatTimesOutIsNotReported)
{
    responders = std::make_unique<Responders>(3);
    // Queued last, asked first (the later ones go in before it): silent, it times out.
    responders->all[2].reply.clear();
    // The master port 1 is a filler, since this test never calls update(). The single slot makes
    // the order of asking visible.
    makeList(1, 1);
    // No think() runs between these calls, so all three are queued before the first query goes
    // out: Server2, then Server1, then Server0.
    for (const Responder& r : responders->all)
        list->auxUpdate("127.0.0.1", r.port, true, ListQueryStatus);
    // With the clock still, the silent server keeps the only slot, so however many steps run,
    // nothing may be reported.
    for (int i = 0; i < 50; ++i)
    {
        list->think();
        responders->pump();
    }
    EXPECT_TRUE(reports.empty());
    // Frees the slot for the other two.
    listNow += 3001;
    for (int i = 0; i < 200 && list->state != ListIdle; ++i)
    {
        list->think();
        responders->pump();
    }
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].server, "Server1");
    // Server1 is the second of three to be sent, 2 * 100 / 3 = 66. The query that timed out counts
    // as sent though it made no report.
    EXPECT_EQ(reports[0].progress, 66);
    EXPECT_EQ(reports[1].server, "Server0");
    EXPECT_EQ(reports[1].progress, 100);
    EXPECT_EQ(list->state, ListIdle);
}

TEST_F(ListFixture, AServerThatWantsItsCookieIsAskedOnceMoreWithIt)
{
    responders = std::make_unique<Responders>(2);
    responders->all[0].wantsCookie = true;
    responders->all[1].wantsCookie = true;
    // The same text as the demand for a cookie, so this server answers in one way whether or not
    // the query carries the cookie.
    responders->all[1].reply = "\\cookie\\" + TestCookie + "\\final\\"; // never answers in full
    makeList(1, 2);
    for (const Responder& r : responders->all)
        list->auxUpdate("127.0.0.1", r.port, true, ListQueryStatus);
    // The clock does not move in this test, so giving up on the second server must come from its
    // repeated cookie and not from a time-out.
    for (int i = 0; i < 200 && list->state != ListIdle; ++i)
    {
        list->think();
        responders->pump();
    }
    EXPECT_EQ(list->state, ListIdle);
    // Server0's answer, both asked at once; Server1, given up, is not reported.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].server, "Server0");
    // Two slots for two servers: both were sent before any answer, so 2 of 2 gives 100. Asking
    // again with the cookie does not count as another record sent.
    EXPECT_EQ(reports[0].progress, 100);
    // The first query carries an empty cookie key; the second repeats it with the cookie filled
    // in.
    EXPECT_EQ(responders->all[0].texts,
              (std::vector<std::string>{"\\status\\\\cookie\\", "\\status\\\\cookie\\" + TestCookie}));
    // A server that keeps sending cookies is asked twice, then given up.
    EXPECT_EQ(responders->all[1].queries, 2);
    const ServerRecord* given =
        list->nth(list->find(sockets::Address::loopback().networkValue(), responders->all[1].port));
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->getString("hostname", "-"), "-");
    // The cookie belongs to the exchange and must not end up among the server's values.
    EXPECT_EQ(given->getString("cookie", "-"), "-");
}

TEST_F(ListFixture, AReplyFromAnotherPortIsIgnoredAndTheSlotTimesOut)
{
    responders = std::make_unique<Responders>(2);
    responders->all[1].fromOtherPort = true;
    // With the default of 10 slots both queries go out at once, so the second server's wait does
    // not hold up the first.
    makeList(1);
    ASSERT_EQ(list->auxUpdate("127.0.0.1", responders->all[0].port, true, ListQueryStatus), ListErrorNone);
    ASSERT_EQ(list->auxUpdate("127.0.0.1", responders->all[1].port, true, ListQueryStatus), ListErrorNone);
    for (int i = 0; i < 200 && reports.empty(); ++i)
    {
        list->think();
        responders->pump();
    }
    // More steps after the first report, so that the second server's reply from the wrong port has
    // time to arrive and be passed over.
    for (int i = 0; i < 50; ++i)
    {
        list->think();
        responders->pump();
    }
    EXPECT_EQ(list->state, ListQuerying); // the second still waits for its own port
    EXPECT_EQ(list->busySlots(), 1);
    // Sent at 5000 and now 8000: exactly 3000 ms old, which is still within the limit. One more
    // millisecond ends the wait.
    listNow += 3000;
    list->think();
    EXPECT_EQ(list->busySlots(), 1); // not more than 3000 ms yet
    listNow += 1;
    // Two steps leave room for one to free the slot and the next to find nothing left and turn
    // idle.
    list->think();
    list->think();
    EXPECT_EQ(list->state, ListIdle);
    ASSERT_EQ(reports.size(), 1u); // the time-out is not reported
    EXPECT_EQ(reports[0].server, "Server0");
    EXPECT_EQ(reports[0].progress, 100);
    const ServerRecord* silent = list->nth(list->find(sockets::Address::loopback().networkValue(),
                                                      responders->all[1].port));
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(silent->ping, ServerRecord::Unmeasured);
    EXPECT_EQ(silent->getString("hostname", "-"), "-");
}

TEST_F(ListFixture, AuxUpdateWhileQueryingQueuesAnAnsweredServerAgain)
{
    responders = std::make_unique<Responders>(2);
    responders->all[1].reply.clear(); // keeps the update querying
    makeList(1);
    list->auxUpdate("127.0.0.1", responders->all[0].port, true, ListQueryStatus);
    list->auxUpdate("127.0.0.1", responders->all[1].port, true, ListQueryStatus);
    for (int i = 0; i < 200 && reports.empty(); ++i)
    {
        list->think();
        responders->pump();
    }
    ASSERT_EQ(reports.size(), 1u);
    // The silent second server keeps the list querying, so this call joins a running update
    // instead of starting a new one. The answered server has its record already and must still be
    // asked again.
    EXPECT_EQ(list->auxUpdate("127.0.0.1", responders->all[0].port, true, ListQueryBasic), ListErrorNone);
    EXPECT_EQ(list->nth(list->count() - 1)->ping, ServerRecord::Unmeasured);
    for (int i = 0; i < 200 && reports.size() < 2; ++i)
    {
        list->think();
        responders->pump();
    }
    EXPECT_EQ(reports.size(), 2u);
    // One query from the first round and one from the repeat, which shows the second report did
    // not come from a late copy of the first answer.
    EXPECT_EQ(responders->all[0].queries, 2);
    // The silent query is still out and the clock stands still, so without halt() the list would
    // go on querying.
    list->halt();
    list->think();
    EXPECT_EQ(list->state, ListIdle);
}

TEST_F(ListFixture, FieldLists)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> records; // "address:port name"
    };
    const std::vector<Case> cases = {
        {"two fields", "\\fieldlist0\\2\\ip\\hostname\\10.1.2.3:23000\\Alpha\\10.1.2.4\\Beta",
         {"10.1.2.3:23000 Alpha", "0.0.0.0:0 Beta"}},
        {"21 fields halt", "\\fieldlist0\\21\\a\\b\\c", {}},
        {"no count", "\\fieldlist0\\\\ip\\", {}},
        {"short key", "\\key\\2\\ip\\hostname\\1.2.3.4:1\\A", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No servers but a field list, sent in pieces of 3, so names and values are split between
        // reads.
        mastertest::LoopbackListMaster master(ListKey, listing({}, [&](mastertest::ListScenario& s) { s.chunk = 3; s.fieldList = c.text; }));
        makeList(master.port());
        reports.clear();
        ASSERT_EQ(list->update(true, nullptr, ListQueryMasterInfo), ListErrorNone);
        run();
        EXPECT_EQ(list->state, ListIdle);
        EXPECT_EQ(listed(), c.records);
        // There are no responders in this test: each record is reported from the master's text
        // alone, without a query.
        EXPECT_EQ(reports.size(), c.records.size());
        EXPECT_NE(master.requests().at(0).find("\\list\\info2\\"), std::string::npos);
    }
}

TEST_F(ListFixture, GroupsReadOtherAsKeyValueText)
{
    mastertest::ListScenario scenario;
    // Inside the value of `other` the byte 0x01 stands where key-value text has a backslash, so
    // the inner text does not break up the outer fields. The 3 is a literal of its own because a
    // hex escape takes in every hex digit after it, and "\x013" would be one character.
    scenario.fieldList = "\\fieldlist0\\2\\ip\\other\\10.0.0.9:1\\\x01mapname\x01Sample\x01numplayers\x01" "3";
    mastertest::LoopbackListMaster master(ListKey, scenario);
    makeList(master.port());
    // With false the result is read right after the call and no run() follows, so update() has to
    // finish the whole exchange before it returns.
    ASSERT_EQ(list->update(false, nullptr, ListQueryGroups), ListErrorNone);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->nth(0)->getString("mapname", "-"), "Sample");
    EXPECT_EQ(list->nth(0)->getInt("numplayers", 0), 3);
    EXPECT_NE(master.requests().at(0).find("\\list\\groups\\"), std::string::npos);
}

TEST(ServerListLan, OnlyLocalNetworkSendersAreTaken)
{
    // The neighbours of each range matter most: 172.16 to 172.31 are in while 172.15 and 172.32
    // are out, and 192.168 is in while 192.169 is out. The all-zero and all-ones addresses are no
    // senders.
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},    {"127.255.0.9", true},  {"10.1.2.3", true},     {"172.16.0.1", true},
        {"172.31.255.255", true}, {"172.32.0.1", false}, {"172.15.0.1", false},  {"192.168.4.4", true},
        {"192.169.0.1", false}, {"169.254.1.1", true},  {"8.8.8.8", false},     {"0.0.0.0", false},
        {"255.255.255.255", false},
    };
    for (const auto& [text, local] : cases)
    {
        sockets::Address address;
        ASSERT_TRUE(sockets::parseIpv4(text, address)) << text;
        EXPECT_EQ(isLocalNetwork(address), local) << text;
    }
}

TEST(ServerListLan, TheMachinesOwnAddressesAndNetworksAreLocalSenders)
{
    // This machine on 192.0.2.2/24 and 203.0.113.9/32: neither is a private address.
    const std::vector<sockets::LocalAddress> own = {
        {{{192, 0, 2, 2}, 0}, {{255, 255, 255, 0}, 0}},
        {{{203, 0, 113, 9}, 0}, {{255, 255, 255, 255}, 0}},
    };
    const std::pair<const char*, bool> cases[] = {
        {"192.0.2.2", true},   {"192.0.2.77", true},   {"192.0.2.255", false}, {"192.0.3.1", false},
        {"203.0.113.9", true}, {"203.0.113.8", false}, {"10.1.2.3", true},     {"8.8.8.8", false},
    };
    for (const auto& [text, local] : cases)
    {
        sockets::Address address;
        ASSERT_TRUE(sockets::parseIpv4(text, address)) << text;
        EXPECT_EQ(isLocalSender(address, own), local) << text;
    }
    // The machine's own interfaces are found, loopback among them.
    std::vector<sockets::LocalAddress> found;
    ASSERT_EQ(sockets::localAddresses(found), sockets::Error::None);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                            [](const sockets::LocalAddress& a)
                            { return a.address == sockets::Address::loopback(); }));
}

TEST(ServerListLan, RepliesAreJudgedBySenderPortFinalAndEcho)
{
    LanListing lan;
    // The broadcast goes to ports 22000 to 22010 in steps of 1, both ends included. The echo is
    // the mark by which a reply shows it answers this listing.
    lan.start(22000, 22010, 1, "a1b2c3d4", {});
    EXPECT_EQ(lan.broadcastText(), "\\status\\\\echo\\a1b2c3d4\\cookie\\");
    const std::string full = "\\hostname\\A\\echo\\a1b2c3d4\\final\\\\queryid\\2.1";
    struct Case
    {
        const char* name;
        std::string reply;
        const char* sender;
        std::uint16_t port;
        LanReply kind;
    };
    // Each case breaks one condition. A wrong port or a missing final is Ignored. A complete reply
    // from a right port without the matching echo is Other. A sender off the local network is
    // Dropped even when port and echo are right.
    const Case cases[] = {
        {"the echo of this listing", full, "127.0.0.1", 22000, LanReply::Answer},
        {"the last port", full, "192.168.1.9", 22010, LanReply::Answer},
        {"a cookie reply with the echo", "\\echo\\a1b2c3d4\\cookie\\0badf00d\\final\\", "10.0.0.1", 22005,
         LanReply::Answer},
        {"another echo", "\\echo\\ffffffff\\final\\", "127.0.0.1", 22001, LanReply::Other},
        {"no echo", "\\hostname\\B\\final\\", "127.0.0.1", 22001, LanReply::Other},
        {"a port the broadcast did not go to", full, "127.0.0.1", 22011, LanReply::Ignored},
        {"a port below the first", full, "127.0.0.1", 21999, LanReply::Ignored},
        {"no final", "\\hostname\\A\\echo\\a1b2c3d4", "127.0.0.1", 22000, LanReply::Ignored},
        {"off the local network", full, "8.8.8.8", 22000, LanReply::Dropped},
    };
    // Keeps the line written for the dropped sender out of the test's output; its wording is
    // checked in the next test.
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sockets::Address from;
        ASSERT_TRUE(sockets::parseIpv4(c.sender, from));
        from.port = c.port;
        EXPECT_EQ(lan.judge(c.reply, from, 1000), c.kind);
    }
    testing::internal::GetCapturedStderr();
    // A step of 2 takes only the ports it went to.
    lan.start(22000, 22010, 2, "a1b2c3d4", {});
    // 22002 is one step of 2 from 22000; 22003 lies inside the range but between two steps, so it
    // was never asked.
    EXPECT_EQ(lan.judge(full, sockets::Address::loopback(22002), 0), LanReply::Answer);
    EXPECT_EQ(lan.judge(full, sockets::Address::loopback(22003), 0), LanReply::Ignored);
}

TEST(ServerListLan, TheDropLineIsWrittenAtMostOnceASecond)
{
    LanListing lan;
    lan.start(22000, 22010, 1, "a1b2c3d4", {});
    testing::internal::CaptureStderr();
    // 2,000 forged replies over three seconds.
    for (int i = 0; i < 2000; ++i)
    {
        const sockets::Address from{{8, 8, std::uint8_t(i / 250), std::uint8_t(i % 250)}, 22000};
        EXPECT_EQ(lan.judge("\\final\\", from, std::uint32_t(5000 + i * 3000 / 2000)), LanReply::Dropped);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    int lines = 0;
    for (std::size_t at = errors.find("not on the local network"); at != std::string::npos;
         at = errors.find("not on the local network", at + 1))
        ++lines;
    // The times run from 5000 to 7998. A line at 5000 allows the next at 6000 and the one after at
    // 7001; the next would be due at 8001, after the last reply.
    EXPECT_EQ(lines, 3) << errors;
    // The drops that got no line of their own are added up and named in a later one.
    EXPECT_NE(errors.find("more since the last line"), std::string::npos) << errors;
}

// A LAN listing on loopback: a real server on the first of the listing's ports answers the
// broadcast with its echo after forged replies from every other port of the range and from
// ports outside it.
TEST_F(ListFixture, ALanListingAsksTheRealAnswerFirstAndTakesNoMoreRecordsThanPorts)
{
    // No Responders object is made here, so the test starts the socket library itself and matches
    // it with the cleanup() at its end.
    sockets::Version granted;
    sockets::startup({2, 2}, granted);
    // Eleven ports in a row, first to first + 10, the same range handed to lanUpdate() below; 0
    // means none were found.
    const unsigned first = plugintest::freeBase(11);
    ASSERT_NE(first, 0u);
    std::vector<sockets::Handle> ports(11, sockets::InvalidHandle);
    for (unsigned i = 0; i < 11; ++i)
    {
        sockets::createUdp(ports[i]);
        ASSERT_EQ(sockets::bind(ports[i], sockets::Address::loopback(std::uint16_t(first + i))),
                  sockets::Error::None);
    }
    // Bound after the eleven, whose ports are therefore taken, so none of these can land inside
    // the range.
    std::vector<sockets::Handle> outside(50, sockets::InvalidHandle);
    for (sockets::Handle& s : outside)
    {
        sockets::createUdp(s);
        sockets::bind(s, sockets::Address::loopback(0));
    }
    ListNetwork net;
    // Pointing the broadcast at loopback sends it to the sockets bound above instead of out to a
    // network.
    net.broadcastAddress = "127.0.0.1";
    net.lanListingMs = 100;
    // One query at a time, so the first query to arrive shows which record is asked first.
    net.maxQueries = 1;
    net.clock = listClock;
    list = std::make_unique<ServerList>(ListLimits{}, net, onMessage, this);
    ASSERT_EQ(list->lanUpdate(true, std::uint16_t(first), std::uint16_t(first + 10), 1), ListErrorNone);

    // The broadcast reaches the real server, which learns the browser's address and echo.
    char text[512];
    std::size_t n = 0;
    sockets::Address browser;
    bool readable = false;
    // A real wait of up to five seconds, independent of listNow, which does not move meanwhile.
    ASSERT_EQ(sockets::waitReadable(ports[0], std::chrono::seconds(5), readable), sockets::Error::None);
    ASSERT_TRUE(readable);
    // The sender's address is the socket the list waits on, and replies have to go back to it.
    ASSERT_EQ(sockets::receiveFrom(ports[0], text, sizeof text, n, browser), sockets::Error::None);
    std::string echo;
    ASSERT_TRUE(findQueryKey(std::string_view(text, n), "echo", echo));

    auto sendFrom = [&](sockets::Handle s, const std::string& reply)
    {
        std::size_t sent = 0;
        sockets::sendTo(s, reply.data(), reply.size(), browser, sent);
    };
    // Each round sends 10 forged replies from the range and 50 from outside, 720 in all, before
    // the real one.
    for (int round = 0; round < 12; ++round)
    {
        // Starts at 1: port 0 of the range belongs to the real server and sends no forgery.
        for (unsigned i = 1; i < 11; ++i)
            sendFrom(ports[i], "\\hostname\\Forged\\final\\");
        for (sockets::Handle s : outside)
            sendFrom(s, "\\hostname\\Forged\\final\\");
        list->think(); // the socket's queue holds a few hundred datagrams at most
    }
    sendFrom(ports[0], "\\hostname\\Real\\echo\\" + echo + "\\final\\\\queryid\\2.1");
    // The clock is still here, so the listing stays open while these steps read what is queued,
    // the real answer at the end of it.
    for (int i = 0; i < 100; ++i)
        list->think();
    // One more than the 100 ms of the listing, so the next step closes it and goes over to
    // querying.
    listNow += 101;
    list->think();
    ASSERT_EQ(list->state, ListQuerying);

    // One record per port of the range, the real server's first; the ports outside make none.
    ASSERT_EQ(list->count(), 11);
    // The real answer came last of all and still leads, since its echo puts it ahead of the
    // replies without one.
    EXPECT_EQ(list->nth(0)->port, first);
    // The first query goes to the real server.
    list->think();
    ASSERT_EQ(sockets::waitReadable(ports[0], std::chrono::seconds(5), readable), sockets::Error::None);
    ASSERT_TRUE(readable);
    ASSERT_EQ(sockets::receiveFrom(ports[0], text, sizeof text, n, browser), sockets::Error::None);
    // The broadcast was already taken off this socket above, so this is the list's own query: an
    // empty cookie key and no echo.
    EXPECT_EQ(std::string(text, n), "\\status\\\\cookie\\");
    // No one answers this query and the clock stands still, so the update has to be ended by hand.
    list->halt();
    list->think();
    for (sockets::Handle& s : ports)
        sockets::close(s);
    for (sockets::Handle& s : outside)
        sockets::close(s);
    sockets::cleanup();
}
