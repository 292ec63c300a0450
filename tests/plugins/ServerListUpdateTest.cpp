// The list's updates over the network: the master's list from the loopback test master,
// queries to responders of the test's own on loopback, under a clock of the test's own.
#include "plugins/common/ServerList.h"
#include "LoopbackMaster.h"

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
const std::string ListKey = "tK3yQ9";

std::uint32_t listNow = 5000;
std::uint32_t listClock()
{
    return listNow;
}

using Entries = std::vector<std::pair<std::string, std::uint16_t>>;
// The master's answer listing the entries, changed by the function.
template <class Change> mastertest::ListScenario listing(Entries servers, Change change)
{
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
    sockets::Handle socket = sockets::InvalidHandle;
    std::uint16_t port = 0;
    std::string reply;           // empty: silent
    bool fromOtherPort = false;  // answers from a socket of another port
    int queries = 0;
};

class Responders
{
public:
    explicit Responders(int n)
    {
        sockets::Version granted;
        sockets::startup({2, 2}, granted);
        sockets::createUdp(other);
        sockets::bind(other, sockets::Address::loopback(0));
        all.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
        {
            Responder& r = all[std::size_t(i)];
            sockets::createUdp(r.socket);
            sockets::bind(r.socket, sockets::Address::loopback(0));
            sockets::Address bound;
            sockets::localAddress(r.socket, bound);
            r.port = bound.port;
            r.reply = "\\hostname\\Server" + std::to_string(i) + "\\numplayers\\0\\final\\\\queryid\\1.1";
        }
    }
    ~Responders()
    {
        for (Responder& r : all)
            sockets::close(r.socket);
        sockets::close(other);
        sockets::cleanup();
    }
    // Answers up to `limit` waiting queries; the number answered.
    int pump(int limit = 1 << 30)
    {
        int answered = 0;
        for (Responder& r : all)
        {
            bool readable = false;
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
                if (r.reply.empty()) continue;
                std::size_t sent = 0;
                sockets::sendTo(r.fromOtherPort ? other : r.socket, r.reply.data(), r.reply.size(), from, sent);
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
        std::vector<std::pair<std::string, std::uint16_t>> out;
        for (const Responder& r : all)
            out.emplace_back("127.0.0.1", r.port);
        return out;
    }
    std::vector<Responder> all;
    sockets::Handle other = sockets::InvalidHandle;
};

struct Report
{
    std::string server; // hostname or "-"
    int progress;
};

class ListFixture : public ::testing::Test
{
protected:
    void SetUp() override { listNow = 5000; }

    // A list of the test's master port and clock.
    void makeList(std::uint16_t masterPort, int maxQueries = 10)
    {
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
        auto* self = static_cast<ListFixture*>(instance);
        if (message == ListMessageState) self->states.push_back(list.state);
        if (message == ListMessageServer)
        {
            self->reports.push_back({record->getString("hostname", "-"), progress});
            if (progress == 100) self->queriesAtFull = self->responders ? self->responders->queries() : 0;
        }
    }

    // Steps the list (and answers queries) until it is idle; the first error of a step.
    ListError run(int answersPerStep = 1 << 30)
    {
        ListError first = ListErrorNone;
        for (int i = 0; i < 20000 && list->state != ListIdle; ++i)
        {
            const ListError e = list->think();
            if (first == ListErrorNone) first = e;
            maxBusy = std::max(maxBusy, list->busySlots());
            if (responders) responders->pump(answersPerStep);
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

    std::unique_ptr<Responders> responders;
    std::unique_ptr<ServerList> list;
    std::vector<int> states;
    std::vector<Report> reports;
    int maxBusy = 0;
    int queriesAtFull = -1;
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
        ListError updateResult;
        ListError thinkResult;
        bool listsBoth; // else lists nothing
    };
    responders = std::make_unique<Responders>(2);
    const auto two = responders->entries();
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
    ASSERT_EQ(master.requests().size(), 1u);
    EXPECT_NE(master.requests()[0].find("\\list\\cmp\\gamename\\kvrath2031d\\where\\numplayers > 0\\final\\"),
              std::string::npos);
    EXPECT_EQ(list->update(false, std::string(300, 'x').c_str(), ListQueryStatus), ListErrorMaster);
    EXPECT_EQ(list->state, ListIdle);
}

TEST_F(ListFixture, NoMasterListeningIsAnErrorAndTheListStaysIdle)
{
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
    entries.push_back(entries[1]);
    mastertest::LoopbackListMaster master(ListKey, listing(entries));
    makeList(master.port());
    list->addServer("127.0.0.1", entries[0].second, 50, "\\hostname\\Known");
    ASSERT_EQ(list->update(true, nullptr, ListQueryStatus), ListErrorNone);
    run();
    // The known one, then entry 1 twice (a fresh reply's duplicates are kept).
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->nth(0)->port, entries[0].second);
    EXPECT_EQ(list->nth(1)->port, entries[1].second);
    EXPECT_EQ(list->nth(2)->port, entries[1].second);
}

TEST_F(ListFixture, TenSlotsQueryTwentyFiveServersAtMostTenAtATimeAndReachFullOnlyAtTheEnd)
{
    responders = std::make_unique<Responders>(25);
    mastertest::LoopbackListMaster master(ListKey, listing(responders->entries()));
    makeList(master.port(), 10);
    ASSERT_EQ(list->update(true, nullptr, ListQueryStatus), ListErrorNone);
    run(3); // the servers answer a few at a time
    EXPECT_EQ(maxBusy, 10);
    EXPECT_EQ(responders->queries(), 25);
    ASSERT_EQ(reports.size(), 25u);
    for (std::size_t i = 0; i + 1 < reports.size(); ++i)
        EXPECT_LE(reports[i].progress, reports[i + 1].progress);
    EXPECT_EQ(reports.back().progress, 100);
    EXPECT_EQ(queriesAtFull, 25); // 100 only once every query was out
    EXPECT_EQ(states, (std::vector<int>{ListRequesting, ListQuerying, ListIdle}));
}

TEST_F(ListFixture, AReplyFromAnotherPortIsIgnoredAndTheSlotTimesOut)
{
    responders = std::make_unique<Responders>(2);
    responders->all[1].fromOtherPort = true;
    makeList(1);
    ASSERT_EQ(list->auxUpdate("127.0.0.1", responders->all[0].port, true, ListQueryStatus), ListErrorNone);
    ASSERT_EQ(list->auxUpdate("127.0.0.1", responders->all[1].port, true, ListQueryStatus), ListErrorNone);
    for (int i = 0; i < 200 && reports.empty(); ++i)
    {
        list->think();
        responders->pump();
    }
    for (int i = 0; i < 50; ++i)
    {
        list->think();
        responders->pump();
    }
    EXPECT_EQ(list->state, ListQuerying); // the second still waits for its own port
    EXPECT_EQ(list->busySlots(), 1);
    listNow += 3000;
    list->think();
    EXPECT_EQ(list->busySlots(), 1); // not more than 3000 ms yet
    listNow += 1;
    list->think();
    list->think();
    EXPECT_EQ(list->state, ListIdle);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].server, "Server0");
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
    EXPECT_EQ(list->auxUpdate("127.0.0.1", responders->all[0].port, true, ListQueryBasic), ListErrorNone);
    EXPECT_EQ(list->nth(list->count() - 1)->ping, ServerRecord::Unmeasured);
    for (int i = 0; i < 200 && reports.size() < 2; ++i)
    {
        list->think();
        responders->pump();
    }
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(responders->all[0].queries, 2);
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
        mastertest::LoopbackListMaster master(ListKey, listing({}, [&](mastertest::ListScenario& s) { s.chunk = 3; s.fieldList = c.text; }));
        makeList(master.port());
        reports.clear();
        ASSERT_EQ(list->update(true, nullptr, ListQueryMasterInfo), ListErrorNone);
        run();
        EXPECT_EQ(list->state, ListIdle);
        EXPECT_EQ(listed(), c.records);
        EXPECT_EQ(reports.size(), c.records.size());
        EXPECT_NE(master.requests().at(0).find("\\list\\info2\\"), std::string::npos);
    }
}

TEST_F(ListFixture, GroupsReadOtherAsKeyValueText)
{
    mastertest::ListScenario scenario;
    scenario.fieldList = "\\fieldlist0\\2\\ip\\other\\10.0.0.9:1\\\x01mapname\x01Sample\x01numplayers\x01" "3";
    mastertest::LoopbackListMaster master(ListKey, scenario);
    makeList(master.port());
    ASSERT_EQ(list->update(false, nullptr, ListQueryGroups), ListErrorNone);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->nth(0)->getString("mapname", "-"), "Sample");
    EXPECT_EQ(list->nth(0)->getInt("numplayers", 0), 3);
    EXPECT_NE(master.requests().at(0).find("\\list\\groups\\"), std::string::npos);
}

TEST(ServerListLan, OnlyLocalNetworkSendersAreTaken)
{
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
