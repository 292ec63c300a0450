// The remote console over loopback: a test client sends requests to the server on a port the
// system picks and reads back the replies byte for byte; malformed, truncated and stalled
// requests are dropped with a log line while the server goes on.
#include "ConsoleTestSupport.h"

#include "console/RemoteConsoleServices.h"
#include "support/LogCapture.h"

#include "platform/sockets/Sockets.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include <sys/ioctl.h>
#include <unistd.h>

using namespace vesk::tyr3;
using namespace vesk::tyr3::io;
namespace ps = platform::sockets;
namespace pw = platform::win32;

namespace
{
using Lines = std::vector<std::string>;
using Bytes = std::vector<u8>;

void putU32(Bytes& out, u32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(u8(value >> (8 * i)));
}

// A request as the wire format gives it: count, then per line its length and bytes + NUL.
Bytes encodeRequest(const Lines& lines)
{
    Bytes out;
    putU32(out, u32(lines.size()));
    for (const auto& line : lines)
    {
        putU32(out, u32(line.size() + 1));
        out.insert(out.end(), line.begin(), line.end());
        out.push_back(0);
    }
    return out;
}

u32 readU32(const Bytes& b, std::size_t at)
{
    return u32(b[at]) | (u32(b[at + 1]) << 8) | (u32(b[at + 2]) << 16) | (u32(b[at + 3]) << 24);
}

// Lines of a complete reply at the front of the bytes; nothing while it is incomplete.
std::optional<Lines> decodeReply(const Bytes& b, std::size_t& used)
{
    if (b.size() < 4) return std::nullopt;
    const u32 count = readU32(b, 0);
    std::size_t at = 4;
    Lines lines;
    for (u32 i = 0; i < count; ++i)
    {
        if (b.size() < at + 4) return std::nullopt;
        const u32 length = readU32(b, at);
        at += 4;
        if (b.size() < at + length) return std::nullopt;
        EXPECT_GE(length, 1u);
        EXPECT_EQ(b[at + length - 1], 0) << "reply line without its zero byte";
        lines.emplace_back(reinterpret_cast<const char*>(b.data() + at), length - 1);
        at += length;
    }
    used = at;
    return lines;
}

std::chrono::steady_clock::time_point fakeTime;
std::chrono::steady_clock::time_point fakeNow()
{
    return fakeTime;
}

class TestClient
{
public:
    explicit TestClient(u16 port, ps::Address address = ps::Address::loopback())
    {
        EXPECT_EQ(ps::createTcp(socket), ps::Error::None);
        address.port = port;
        connected = ps::connect(socket, address) == ps::Error::None;
        ps::setNonBlocking(socket, true);
    }
    ~TestClient() { close(); }
    void close()
    {
        if (socket != ps::InvalidHandle) ps::close(socket);
    }

    void send(const Bytes& bytes)
    {
        std::size_t sent = 0;
        ASSERT_EQ(ps::send(socket, bytes.data(), bytes.size(), sent), ps::Error::None);
        ASSERT_EQ(sent, bytes.size());
    }
    // Everything that has arrived; false once the server closed the connection.
    bool drain()
    {
        u8 buffer[65536];
        for (;;)
        {
            std::size_t got = 0;
            const ps::Error error = ps::receive(socket, buffer, sizeof buffer, got);
            if (error == ps::Error::WouldBlock) return true;
            if (error != ps::Error::None || got == 0) return false;
            received.insert(received.end(), buffer, buffer + got);
        }
    }

    ps::Handle socket = ps::InvalidHandle;
    bool connected = false;
    Bytes received;
};

class RemoteConsoleTest : public ::testing::Test, public consoletest::ConsoleFixtureBase
{
protected:
    RemoteConsoleTest()
        : settingsPath(std::filesystem::path(::testing::TempDir()) /
                       ("remote-console-" + std::to_string(::getpid()) + ".ini")),
          settings(settingsPath.string()), host(console, 0, &settings)
    {
        ps::Version granted;
        ps::startup({2, 2}, granted);
    }
    ~RemoteConsoleTest() override
    {
        setRemoteConsoleIdleSeconds(DefaultRemoteConsoleIdleSeconds);
        ps::cleanup();
        std::filesystem::remove(settingsPath);
    }

    void SetUp() override
    {
        fakeTime = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        host.getServer().setClock(&fakeNow);
    }

    void start()
    {
        ASSERT_TRUE(host.enable());
        ASSERT_TRUE(host.getServer().isListening());
        port = host.getServer().getBoundPort();
        ASSERT_NE(port, 0);
    }

    // A connected client that the server has accepted.
    std::unique_ptr<TestClient> connectClient()
    {
        auto client = std::make_unique<TestClient>(port);
        EXPECT_TRUE(client->connected);
        const std::size_t before = host.getServer().getConnectionCount();
        for (int i = 0; i < 200 && host.getServer().getConnectionCount() == before; ++i)
            host.busyStep();
        EXPECT_EQ(host.getServer().getConnectionCount(), before + 1);
        return client;
    }

    // Steps the server until a whole reply arrived (at most about 2 s); the reply's bytes are
    // taken off the client's buffer.
    std::optional<Lines> awaitReply(TestClient& client, Bytes* raw = nullptr)
    {
        for (int i = 0; i < 400; ++i)
        {
            host.busyStep();
            client.drain();
            std::size_t used = 0;
            if (auto lines = decodeReply(client.received, used))
            {
                if (raw) raw->assign(client.received.begin(), client.received.begin() + std::ptrdiff_t(used));
                client.received.erase(client.received.begin(),
                                      client.received.begin() + std::ptrdiff_t(used));
                return lines;
            }
            bool readable = false;
            ps::waitReadable(client.socket, std::chrono::milliseconds(5), readable);
        }
        return std::nullopt;
    }

    // Steps the server a few times; true when the server closed the client's connection.
    bool closedByServer(TestClient& client)
    {
        for (int i = 0; i < 50; ++i)
        {
            host.busyStep();
            if (!client.drain()) return true;
            bool readable = false;
            ps::waitReadable(client.socket, std::chrono::milliseconds(2), readable);
        }
        return false;
    }

    std::filesystem::path settingsPath;
    pw::Registry settings;
    RemoteConsoleHost host;
    u16 port = 0;
};

TEST_F(RemoteConsoleTest, ConsoleMessageRunsEachLineAndRepliesWithItsResult)
{
    testsupport::LogCapture log;
    start();
    EXPECT_TRUE(log.contains("Remote console listening on 127.0.0.1:" + std::to_string(port)));
    auto client = connectClient();

    client->send(encodeRequest({"ConsoleMessage 0", "testObj.add 2 3", "testObj.record first"}));
    Bytes raw;
    auto reply = awaitReply(*client, &raw);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (Lines{"5", ""}));
    // Count 2; "5" travels as length 2, '5', 0; the empty result as length 1, 0.
    EXPECT_EQ(raw, (Bytes{2, 0, 0, 0, 2, 0, 0, 0, '5', 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(consoletest::recorded(), (Lines{"first"}));

    // Flag 1: the commands run and nothing comes back; the next request's reply is the next
    // thing on the wire.
    client->send(encodeRequest({"ConsoleMessage 1", "testObj.record second"}));
    client->send(encodeRequest({"ConsoleMessage 0", "testObj.join a b"}));
    reply = awaitReply(*client);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (Lines{"a+b"}));
    EXPECT_EQ(consoletest::recorded(), (Lines{"first", "second"}));
    // No echo, printing or history.
    EXPECT_TRUE(takeOutput().empty());
    EXPECT_TRUE(console.getCommandHistory().empty());
}

// A remote client whose line is refused reads why in its reply, as the console's own
// refusals read; the next line runs.
TEST_F(RemoteConsoleTest, ARefusedLineIsAnsweredWithWhy)
{
    start();
    auto client = connectClient();
    testsupport::LogCapture log;
    client->send(
        encodeRequest({"ConsoleMessage 0", "testObj.add one 2", "nosuch.member", "testObj.add 1 2"}));
    const Lines refusal{"testObj.add: argument 1 \"one\" is not a int; the call is refused"};
    EXPECT_EQ(awaitReply(*client), (Lines{refusal[0], "Unknown object or method!", "3"}));
    EXPECT_EQ(log.texts(LogLog), refusal);
}

TEST_F(RemoteConsoleTest, ConsoleRunTypesKeysAndRepliesWithEditLineAndNewLines)
{
    start();
    auto client = connectClient();
    auto press = [&](const std::string& key)
    {
        client->send(encodeRequest({"ConsoleRun 0", key}));
        auto reply = awaitReply(*client);
        EXPECT_TRUE(reply);
        return reply.value_or(Lines{"<no reply>"});
    };

    EXPECT_EQ(press("a"), (Lines{"a"}));
    EXPECT_EQ(console.getEditLine(), "a");
    press(std::string(1, '\x08'));
    for (char c : std::string("testObj.add 1 2"))
        press(std::string(1, c));
    EXPECT_EQ(console.getEditLine(), "testObj.add 1 2");
    // Enter: the edit line empties and the echoed command and its result come back.
    EXPECT_EQ(press("\r"), (Lines{"", "> testObj.add 1 2", "3"}));
    // Only the first character of the first request line is a key.
    EXPECT_EQ(press("xyz"), (Lines{"x"}));

    // Without a reply flag of 0 the run service does nothing.
    client->send(encodeRequest({"ConsoleRun 1", "q"}));
    client->send(encodeRequest({"ConsoleRun 0"}));
    auto reply = awaitReply(*client);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->empty()); // no key line: nothing typed, no lines
    EXPECT_EQ(console.getEditLine(), "x");
}

TEST_F(RemoteConsoleTest, LogServiceHandsOverItsStoreOnce)
{
    start();
    auto client = connectClient();
    client->send(encodeRequest({"LogService 0"}));
    Bytes raw;
    auto reply = awaitReply(*client, &raw);
    ASSERT_TRUE(reply);
    EXPECT_EQ(raw, (Bytes{0, 0, 0, 0}));

    host.getLogService().queue("one");
    host.getLogService().queue("two");
    client->send(encodeRequest({"LogService 0"}));
    EXPECT_EQ(awaitReply(*client), (Lines{"one", "two"}));
    client->send(encodeRequest({"LogService 0"}));
    EXPECT_EQ(awaitReply(*client), Lines{});
}

TEST_F(RemoteConsoleTest, ClientsAreAcceptedOnePerStepAndIdleOnesStayUntilTheIdleTimeOut)
{
    start();
    TestClient first(port), second(port);
    ASSERT_TRUE(first.connected && second.connected);
    // Both are waiting before the first step; each step takes one.
    for (int i = 0; i < 100 && host.getServer().getConnectionCount() == 0; ++i)
        host.busyStep();
    EXPECT_EQ(host.getServer().getConnectionCount(), 1u);
    host.busyStep();
    EXPECT_EQ(host.getServer().getConnectionCount(), 2u);

    // Clients that send nothing keep their connections up to the idle time-out, and the
    // steps return at once.
    fakeTime += std::chrono::seconds(DefaultRemoteConsoleIdleSeconds);
    for (int i = 0; i < 5; ++i)
        host.busyStep();
    EXPECT_EQ(host.getServer().getConnectionCount(), 2u);

    // A client that goes away between requests is removed quietly.
    {
        testsupport::LogCapture log;
        first.close();
        for (int i = 0; i < 100 && host.getServer().getConnectionCount() == 2; ++i)
            host.busyStep();
        EXPECT_EQ(host.getServer().getConnectionCount(), 1u);
        EXPECT_TRUE(log.texts(LogWarning).empty());
    }

    // Past the time-out the silent one is dropped with a line.
    testsupport::LogCapture log;
    fakeTime += std::chrono::milliseconds(1);
    host.busyStep();
    EXPECT_EQ(host.getServer().getConnectionCount(), 0u);
    EXPECT_TRUE(log.contains("was idle for 60 s"));
}

// Silent clients, and clients that send a byte now and then, cannot keep the others out.
TEST_F(RemoteConsoleTest, SilentAndTricklingClientsAreDroppedSoOthersGetIn)
{
    setRemoteConsoleIdleSeconds(20);
    start();
    std::vector<std::unique_ptr<TestClient>> silent;
    for (u32 i = 0; i < host.getServer().getLimits().maxConnections - 1; ++i)
        silent.push_back(connectClient());
    auto trickler = connectClient();
    const Bytes request = encodeRequest({"ConsoleMessage 0", "testObj.add 2 2"});
    // One byte every three seconds keeps the bytes coming but never finishes the request.
    testsupport::LogCapture log;
    for (std::size_t i = 0; i < 3 && host.getServer().getConnectionCount() == silent.size() + 1; ++i)
    {
        trickler->send(Bytes{request[i]});
        for (int k = 0; k < 5; ++k)
            host.busyStep();
        fakeTime += std::chrono::seconds(3);
        host.busyStep();
    }
    EXPECT_TRUE(closedByServer(*trickler));
    EXPECT_TRUE(log.contains("stalled in the middle of a request"));
    EXPECT_EQ(host.getServer().getConnectionCount(), silent.size());

    // The silent ones go after the idle time-out of the setting; a new client is then served.
    fakeTime += std::chrono::seconds(20);
    host.busyStep();
    EXPECT_EQ(host.getServer().getConnectionCount(), 0u);
    auto client = connectClient();
    client->send(request);
    EXPECT_EQ(awaitReply(*client), (Lines{"4"}));
}

// Counts the request lines it is given, and from which client (the first line names it).
class CountingService final : public RemoteService
{
public:
    CountingService() : RemoteService("Count") {}
    bool handle(const std::vector<std::string>& lines) override
    {
        served.push_back(lines.empty() ? "?" : lines.front());
        linesThisStep += u32(lines.size()) + 1;
        return true;
    }
    bool handleWithReply(const std::vector<std::string>& lines, std::vector<std::string>&) override
    {
        return handle(lines);
    }
    std::vector<std::string> served;
    u32 linesThisStep = 0;
};

// Bytes a client has sent that its peer has not yet received (0 once all arrived).
int unreceivedBytes(const TestClient& client)
{
    int pending = 0;
    ::ioctl(client.socket, TIOCOUTQ, &pending);
    return pending;
}

TEST_F(RemoteConsoleTest, OneStepServesClientsInTurnWithinItsLineBudget)
{
    RemoteConsoleLimits limits;
    limits.maxLinesPerUpdate = 6;
    host.getServer().setLimits(limits);
    start();
    CountingService counter;
    host.getServer().registerService(&counter);
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(connectClient());
    // Each client queues three requests of three lines (the service line included).
    for (int i = 0; i < 3; ++i)
    {
        const std::string name(1, char('A' + i));
        Bytes bytes;
        for (int r = 0; r < 3; ++r)
        {
            const Bytes one = encodeRequest({"Count 1", name, "line"});
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        clients[std::size_t(i)]->send(bytes);
    }
    for (auto& client : clients)
        for (int i = 0; i < 1000 && unreceivedBytes(*client) > 0; ++i)
        {
            bool readable = false;
            ps::waitReadable(client->socket, std::chrono::milliseconds(1), readable);
        }

    std::vector<u32> linesPerStep;
    for (int step = 0; step < 10 && counter.served.size() < 9; ++step)
    {
        counter.linesThisStep = 0;
        host.busyStep();
        linesPerStep.push_back(counter.linesThisStep);
    }
    // Two requests of three lines fill a step; the clients take turns across steps.
    EXPECT_EQ(counter.served, (Lines{"A", "B", "C", "A", "B", "C", "A", "B", "C"}));
    EXPECT_EQ(linesPerStep, (std::vector<u32>{6, 6, 6, 6, 3}));

    // A single request larger than the budget is served alone.
    counter.served.clear();
    clients[1]->send(encodeRequest({"Count 1", "big", "1", "2", "3", "4", "5", "6", "7", "8"}));
    clients[2]->send(encodeRequest({"Count 1", "small"}));
    for (auto& client : clients)
        for (int i = 0; i < 1000 && unreceivedBytes(*client) > 0; ++i)
        {
            bool readable = false;
            ps::waitReadable(client->socket, std::chrono::milliseconds(1), readable);
        }
    counter.linesThisStep = 0;
    host.busyStep();
    EXPECT_EQ(counter.served, (Lines{"big"}));
    EXPECT_EQ(counter.linesThisStep, 10u);
    host.busyStep();
    EXPECT_EQ(counter.served, (Lines{"big", "small"}));
}

TEST_F(RemoteConsoleTest, SwitchingOffStopsServingAndOnAgainKeepsTheListener)
{
    start();
    auto client = connectClient();
    ASSERT_TRUE(host.disable());
    EXPECT_FALSE(host.isOn());
    client->send(encodeRequest({"ConsoleMessage 0", "testObj.add 1 1"}));
    for (int i = 0; i < 20; ++i)
        host.busyStep();
    client->drain();
    EXPECT_TRUE(client->received.empty());

    // On again: the services replace themselves and the same listener goes on.
    ConsoleMessageService other(console);
    EXPECT_FALSE(host.getServer().registerService(&other));
    EXPECT_EQ(host.getServer().findService("ConsoleMessage"), &other);
    ASSERT_TRUE(host.enable());
    EXPECT_NE(host.getServer().findService("ConsoleMessage"), &other);
    EXPECT_EQ(host.getServer().getBoundPort(), port);
    EXPECT_EQ(awaitReply(*client), (Lines{"2"}));
}

TEST_F(RemoteConsoleTest, SwitchingOnTwiceKeepsOneListenerOnLoopback)
{
    testsupport::LogCapture log;
    start();
    ASSERT_TRUE(host.enable());
    EXPECT_EQ(host.getServer().getBoundPort(), port);
    EXPECT_EQ(host.getServer().getListenAddress(), "127.0.0.1");
    std::size_t listening = 0;
    for (const auto& message : log.messages())
        listening += message.text.find("Remote console listening on") != std::string::npos;
    EXPECT_EQ(listening, 1u);
    auto client = connectClient();
    client->send(encodeRequest({"ConsoleMessage 0", "testObj.add 1 1"}));
    EXPECT_EQ(awaitReply(*client), (Lines{"2"}));
}

TEST_F(RemoteConsoleTest, ListenAddressComesFromTheSetting)
{
    pw::RegistryKey key;
    ASSERT_EQ(settings.createKey(pw::RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key),
              pw::RegistryResult::Success);
    ASSERT_EQ(settings.setString(key, "RemoteConsoleAddress", "127.0.0.2"), pw::RegistryResult::Success);
    testsupport::LogCapture log;
    start();
    EXPECT_EQ(host.getServer().getListenAddress(), "127.0.0.2");
    EXPECT_TRUE(log.contains("Remote console listening on 127.0.0.2:" + std::to_string(port)));
    EXPECT_FALSE(TestClient(port).connected);
    TestClient other(port, ps::Address{{127, 0, 0, 2}, 0});
    EXPECT_TRUE(other.connected);
    // Once listening, the address no longer changes.
    EXPECT_FALSE(host.getServer().setListenAddress("127.0.0.1"));
}

TEST_F(RemoteConsoleTest, UnreadableAddressSettingFallsBackToLoopback)
{
    pw::RegistryKey key;
    ASSERT_EQ(settings.createKey(pw::RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key),
              pw::RegistryResult::Success);
    ASSERT_EQ(settings.setString(key, "RemoteConsoleAddress", "everywhere"), pw::RegistryResult::Success);
    testsupport::LogCapture log;
    start();
    EXPECT_EQ(host.getServer().getListenAddress(), "127.0.0.1");
    EXPECT_TRUE(log.contains("is not an IPv4 address"));
    EXPECT_TRUE(TestClient(port).connected);
}

// A service that steps the server from inside a request, as a long command does through the
// application's busy step.
class ReenteringService final : public RemoteService
{
public:
    explicit ReenteringService(RemoteConsole& server) : RemoteService("Reenter"), server(server) {}
    bool handle(const std::vector<std::string>&) override { return server.update(); }
    bool handleWithReply(const std::vector<std::string>&, std::vector<std::string>& reply) override
    {
        reply.push_back(server.update() ? "stepped" : "failed");
        return true;
    }

private:
    RemoteConsole& server;
};

TEST_F(RemoteConsoleTest, ServiceThatStepsTheServerAgainIsSafe)
{
    start();
    ReenteringService service(host.getServer());
    host.getServer().registerService(&service);
    auto client = connectClient();
    client->send(encodeRequest({"Reenter 0"}));
    EXPECT_EQ(awaitReply(*client), (Lines{"stepped"}));
}

struct MalformedCase
{
    const char* name;
    Bytes bytes;
    bool closeAfterSending; // the client goes away after the bytes
    bool stall;             // the clock passes the stall time-out after the bytes
    bool expectDropped;
    const char* log;                  // part of a warning, or "" for none
    std::optional<Lines> expectReply; // when the connection stays: the reply to "ConsoleMessage 0 / add 4 4"
};

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes u32Bytes(u32 v)
{
    Bytes b;
    putU32(b, v);
    return b;
}

Bytes textBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

const Lines addReply{"8"};

std::vector<MalformedCase> malformedCases()
{
    return {
        {"ZeroLineCount", u32Bytes(0), false, false, false, "without a service line", addReply},
        {"HugeLineCount", u32Bytes(0xffffffffu), false, false, true, "request lines", {}},
        {"HugeLineLength", concat({u32Bytes(1), u32Bytes(0xfffffff0u)}), false, false, true, "a line of", {}},
        {"RequestOverTheByteLimit",
         concat({u32Bytes(1000), u32Bytes(60000), Bytes(60000, 'x'), u32Bytes(60000)}),
         false,
         false,
         true,
         "a request of more than",
         {}},
        {"LineWithoutZeroByte",
         concat({u32Bytes(2), u32Bytes(16), textBytes("ConsoleMessage 1"), u32Bytes(22),
                 textBytes("testObj.record no-zero")}),
         false, false, false, "", addReply},
        {"LineCutAtItsFirstZeroByte",
         concat({u32Bytes(2), u32Bytes(19), textBytes("ConsoleMessage 1"), Bytes{0, 'z', 'z'}, u32Bytes(24),
                 textBytes("testObj.record cut"), Bytes{0}, textBytes("extra")}),
         false, false, false, "", addReply},
        {"ShortCountThenClose", Bytes{1, 0}, true, false, true, "Faulty control Info!", {}},
        {"ShortLengthThenClose",
         concat({u32Bytes(2), Bytes{5, 0, 0}}),
         true,
         false,
         true,
         "Faulty control Info!",
         {}},
        {"CloseInTheMiddleOfALine",
         concat({u32Bytes(1), u32Bytes(100), textBytes("Console")}),
         true,
         false,
         true,
         "closed the connection in the middle",
         {}},
        {"StallInTheMiddleOfALine",
         concat({u32Bytes(1), u32Bytes(100), textBytes("Console")}),
         false,
         true,
         true,
         "stalled",
         {}},
        {"StallInsideACountField", Bytes{3, 0}, false, true, true, "Faulty control Info!", {}},
        {"UnknownServiceWithoutReply", encodeRequest({"NoSuchService 1", "x"}), false, false, false,
         "unknown service", addReply},
        {"ServiceLineWithoutFlag", encodeRequest({"ConsoleMessage", "testObj.record noflag"}), false, false,
         false, "without a service name and reply flag", addReply},
        {"ServiceLineWithBinaryFlag", encodeRequest({"ConsoleMessage \x01\x02", "testObj.record bin"}), false,
         false, false, "without a service name and reply flag", addReply},
        {"EmptyServiceLine", encodeRequest({""}), false, false, false, "without a service name", addReply},
        {"FlagTwoMeansNoReply", encodeRequest({"ConsoleMessage 2", "testObj.record two"}), false, false,
         false, "", addReply},
    };
}

class RemoteConsoleMalformedTest : public RemoteConsoleTest,
                                   public ::testing::WithParamInterface<MalformedCase>
{
};

TEST_P(RemoteConsoleMalformedTest, PeerIsSurvived)
{
    const MalformedCase& c = GetParam();
    RemoteConsoleLimits limits;
    limits.maxRequestBytes = 100000;
    host.getServer().setLimits(limits);
    start();
    testsupport::LogCapture log;
    auto client = connectClient();
    client->send(c.bytes);
    for (int i = 0; i < 10; ++i)
        host.busyStep();
    if (c.closeAfterSending) client->close();
    if (c.stall) fakeTime += limits.stallTimeout + std::chrono::milliseconds(1);

    if (c.expectDropped)
    {
        if (!c.closeAfterSending)
        {
            EXPECT_TRUE(closedByServer(*client));
        }
        for (int i = 0; i < 10; ++i)
            host.busyStep();
        EXPECT_EQ(host.getServer().getConnectionCount(), 0u);
    }
    else
    {
        client->send(encodeRequest({"ConsoleMessage 0", "testObj.add 4 4"}));
        EXPECT_EQ(awaitReply(*client), c.expectReply);
        EXPECT_TRUE(client->received.empty()) << "bytes beyond the one reply";
    }
    if (*c.log)
    {
        bool found = false;
        for (const auto& text : log.texts(LogWarning))
            found = found || text.find(c.log) != std::string::npos;
        EXPECT_TRUE(found) << "no warning containing \"" << c.log << "\"";
    }
    else
        EXPECT_TRUE(log.texts(LogWarning).empty());
    EXPECT_TRUE(log.texts(LogError).empty()) << "a peer must not raise an error report";
    // Lines that were cut or had no zero byte still ran as their text.
    const std::map<std::string, Lines> recordedByCase = {{"LineWithoutZeroByte", {"no-zero"}},
                                                         {"LineCutAtItsFirstZeroByte", {"cut"}},
                                                         {"FlagTwoMeansNoReply", {"two"}},
                                                         {"ServiceLineWithoutFlag", {}},
                                                         {"ServiceLineWithBinaryFlag", {}}};
    auto expected = recordedByCase.find(c.name);
    if (expected != recordedByCase.end())
    {
        EXPECT_EQ(consoletest::recorded(), expected->second);
    }

    // The server goes on: a new client is served.
    auto next = connectClient();
    next->send(encodeRequest({"ConsoleMessage 0", "testObj.add 4 4"}));
    EXPECT_EQ(awaitReply(*next), addReply);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteConsoleMalformedTest, ::testing::ValuesIn(malformedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteConsoleTest, UnknownServiceGetsAnEmptyReplyNotThePreviousOne)
{
    start();
    auto client = connectClient();
    client->send(encodeRequest({"ConsoleMessage 0", "testObj.add 1 2"}));
    EXPECT_EQ(awaitReply(*client), (Lines{"3"}));
    client->send(encodeRequest({"Nobody 0", "testObj.add 1 2"}));
    EXPECT_EQ(awaitReply(*client), Lines{});
}

TEST_F(RemoteConsoleTest, ClientThatTakesNoReplyIsDroppedAfterTheStallTimeOut)
{
    start();
    auto client = connectClient();
    // A reply far larger than the socket buffers, which the client never reads.
    const std::string big(16384, 'L');
    for (std::size_t i = 0; i < LogStoreService::MaxLines; ++i)
        host.getLogService().queue(big);
    testsupport::LogCapture log;
    client->send(encodeRequest({"LogService 0"}));
    for (int i = 0; i < 5; ++i)
        host.busyStep();
    EXPECT_EQ(host.getServer().getConnectionCount(), 1u);
    fakeTime += std::chrono::seconds(6);
    host.busyStep();
    EXPECT_EQ(host.getServer().getConnectionCount(), 0u);
    EXPECT_TRUE(log.contains("does not take its reply"));
}

// The text naming a client in the server's log lines: its own address and port.
std::string peerText(const TestClient& client)
{
    ps::Address local;
    ps::localAddress(client.socket, local);
    return ps::endpointText(local);
}

// Waits until every byte the client sent has reached the server's socket.
void awaitDelivered(const TestClient& client)
{
    for (int i = 0; i < 1000 && unreceivedBytes(client) > 0; ++i)
    {
        bool readable = false;
        ps::waitReadable(client.socket, std::chrono::milliseconds(1), readable);
    }
}

// Clients that each send one byte of a request and wait cannot keep a new client out, however
// many they are and however fresh their bytes: the new client takes a place and is answered.
struct HalfSentCase
{
    const char* name;
    u32 halfSent;
    bool pastRequestYield; // the clock passes the request yield time (not the stall time-out)
    const char* reason;    // why a half-sent client gave its place; "" when a place was free
};

void PrintTo(const HalfSentCase& c, std::ostream* out)
{
    *out << c.name;
}

class RemoteConsoleHalfSentTest : public RemoteConsoleTest, public ::testing::WithParamInterface<HalfSentCase>
{
};

TEST_P(RemoteConsoleHalfSentTest, ANewClientIsAnswered)
{
    const HalfSentCase& c = GetParam();
    const RemoteConsoleLimits limits;
    start();
    testsupport::LogCapture log;
    std::vector<std::unique_ptr<TestClient>> holders;
    for (u32 i = 0; i < c.halfSent; ++i)
    {
        auto holder = std::make_unique<TestClient>(port);
        ASSERT_TRUE(holder->connected);
        const std::string taken = "gave its place to " + peerText(*holder);
        const std::size_t before = host.getServer().getConnectionCount();
        for (int k = 0; k < 200 && host.getServer().getConnectionCount() == before && !log.contains(taken);
             ++k)
            host.busyStep();
        ASSERT_TRUE(host.getServer().getConnectionCount() > before || log.contains(taken)) << i;
        holder->send(Bytes{1});
        awaitDelivered(*holder);
        host.busyStep();
        holders.push_back(std::move(holder));
    }
    const std::size_t held = std::min<std::size_t>(c.halfSent, limits.maxConnections);
    EXPECT_EQ(host.getServer().getConnectionCount(), held);
    if (c.pastRequestYield) fakeTime += limits.requestYield + std::chrono::milliseconds(1);

    TestClient client(port);
    ASSERT_TRUE(client.connected);
    client.send(encodeRequest({"ConsoleMessage 0", "testObj.add 2 2"}));
    EXPECT_EQ(awaitReply(client), (Lines{"4"}));
    EXPECT_EQ(host.getServer().getConnectionCount(), std::min<std::size_t>(held + 1, limits.maxConnections));
    const std::string taken = "gave its place to " + peerText(client);
    if (*c.reason)
    {
        bool found = false;
        for (const std::string& text : log.texts(LogWarning))
            found =
                found || (text.find(taken) != std::string::npos && text.find(c.reason) != std::string::npos);
        EXPECT_TRUE(found) << "no client gave its place " << c.reason;
    }
    else
        EXPECT_FALSE(log.contains(taken));
    EXPECT_FALSE(log.contains("refused")) << "every client got a place";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteConsoleHalfSentTest,
    ::testing::Values(HalfSentCase{"OneHalfSentClient", 1, false, ""},
                      HalfSentCase{"AllButOnePlace", 7, false, ""},
                      HalfSentCase{"EveryPlaceJustNow", 8, false, "having completed no request"},
                      HalfSentCase{"EveryPlacePastTheRequestYield", 8, true, "in the middle of a request"},
                      HalfSentCase{"TwelveClients", 12, false, "having completed no request"},
                      HalfSentCase{"TwelveClientsPastTheRequestYield", 12, true,
                                   "in the middle of a request"}),
    [](const auto& info) { return std::string(info.param.name); });

// Of two clients on a full server, which one gives its place to a third, and why; the other
// one and the new client are then served.
enum class Holder
{
    Served,   // completed a request and waits
    Fresh,    // connected, sent nothing
    HalfSent, // sent one byte of a request
};

struct PlaceCase
{
    const char* name;
    Holder first;
    std::chrono::milliseconds afterFirst;
    Holder second;
    std::chrono::milliseconds afterSecond;
    int gives; // 0: the first, 1: the second
    const char* reason;
};

std::vector<PlaceCase> placeCases()
{
    using std::chrono::milliseconds;
    const RemoteConsoleLimits limits;
    const milliseconds none{0};
    return {
        {"AHalfSentRequestBeforeAServedClient", Holder::Served, none, Holder::HalfSent, none, 1,
         "having completed no request in 0 ms"},
        {"AStalledRequestFirst", Holder::HalfSent, none, Holder::Served, limits.requestYield, 0,
         "in the middle of a request"},
        {"AStalledRequestBeforeAnIdleClient", Holder::Served, none, Holder::HalfSent,
         limits.requestYield + milliseconds(1), 1, "in the middle of a request"},
        // A client that has been served keeps its place longer than one that never asked: a
        // stall of the program's own cannot make it the one that goes.
        {"AFreshClientBeforeAnIdleOne", Holder::Served, limits.yieldIdle, Holder::Fresh, none, 1,
         "having completed no request in 0 ms"},
        {"AnIdleClientBeforeABusyOne", Holder::Served, limits.yieldIdle, Holder::Served, none, 0,
         "between requests"},
        {"OfTwoFreshClientsTheOlder", Holder::Fresh, milliseconds(5), Holder::Fresh, none, 0,
         "having completed no request in 5 ms"},
        {"OfTwoBusyClientsTheOneWhoseRequestEndedFirst", Holder::Served, milliseconds(300), Holder::Served,
         milliseconds(300), 0, "after 600 ms since its last request"},
    };
}

void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class RemoteConsolePlaceTest : public RemoteConsoleTest, public ::testing::WithParamInterface<PlaceCase>
{
};

TEST_P(RemoteConsolePlaceTest, TheRightClientGivesItsPlace)
{
    const PlaceCase& c = GetParam();
    RemoteConsoleLimits limits;
    limits.maxConnections = 2;
    host.getServer().setLimits(limits);
    start();
    const Bytes request = encodeRequest({"ConsoleMessage 0", "testObj.add 2 2"});
    const Bytes rest(request.begin() + 1, request.end());
    std::unique_ptr<TestClient> holders[2];
    const Holder kinds[2] = {c.first, c.second};
    const std::chrono::milliseconds after[2] = {c.afterFirst, c.afterSecond};
    for (int i = 0; i < 2; ++i)
    {
        holders[i] = connectClient();
        if (kinds[i] == Holder::Served)
        {
            holders[i]->send(request);
            ASSERT_EQ(awaitReply(*holders[i]), (Lines{"4"}));
        }
        else if (kinds[i] == Holder::HalfSent)
        {
            holders[i]->send(Bytes{request[0]});
            awaitDelivered(*holders[i]);
            host.busyStep();
        }
        fakeTime += after[i];
    }

    testsupport::LogCapture log;
    TestClient newcomer(port);
    ASSERT_TRUE(newcomer.connected);
    EXPECT_TRUE(closedByServer(*holders[c.gives]));
    bool found = false;
    for (const std::string& text : log.texts(LogWarning))
        found = found || (text.find("gave its place to " + peerText(newcomer)) != std::string::npos &&
                          text.find(c.reason) != std::string::npos);
    EXPECT_TRUE(found) << "no line with \"" << c.reason << "\"";
    EXPECT_EQ(host.getServer().getConnectionCount(), 2u);

    newcomer.send(request);
    EXPECT_EQ(awaitReply(newcomer), (Lines{"4"}));
    TestClient& stays = *holders[1 - c.gives];
    stays.send(kinds[1 - c.gives] == Holder::HalfSent ? rest : request);
    EXPECT_EQ(awaitReply(stays), (Lines{"4"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteConsolePlaceTest, ::testing::ValuesIn(placeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A request line holding line ends runs as that many console lines: they count against the
// step's budget and against the lines one request may hold.
TEST_F(RemoteConsoleTest, LineEndsInsideARequestLineCountAsLines)
{
    RemoteConsoleLimits limits;
    limits.maxLinesPerUpdate = 6;
    limits.maxLines = 8;
    host.getServer().setLimits(limits);
    start();
    CountingService counter;
    host.getServer().registerService(&counter);
    auto a = connectClient();
    auto b = connectClient();
    // Four lines each as the console splits them: together over one step's budget.
    a->send(encodeRequest({"Count 1", "A\nx\ny"}));
    b->send(encodeRequest({"Count 1", "B\nx\ny"}));
    for (TestClient* client : {a.get(), b.get()})
        for (int i = 0; i < 1000 && unreceivedBytes(*client) > 0; ++i)
        {
            bool readable = false;
            ps::waitReadable(client->socket, std::chrono::milliseconds(1), readable);
        }
    for (int i = 0; i < 200 && counter.served.empty(); ++i)
        host.busyStep();
    EXPECT_EQ(counter.served, (Lines{"A\nx\ny"}));
    for (int i = 0; i < 200 && counter.served.size() < 2; ++i)
        host.busyStep();
    EXPECT_EQ(counter.served, (Lines{"A\nx\ny", "B\nx\ny"}));

    // Nine lines once split: more than one request may hold.
    testsupport::LogCapture log;
    a->send(encodeRequest({"Count 1", "a\nb\nc\nd\ne\nf\ng\nh"}));
    EXPECT_TRUE(closedByServer(*a));
    EXPECT_TRUE(log.contains("counting the line ends inside them"));
    EXPECT_EQ(counter.served.size(), 2u);
}

TEST(RemoteConsoleServerTest, PortInUseIsLoggedAndNotListenedOnElsewhere)
{
    ps::Version granted;
    ASSERT_EQ(ps::startup({2, 2}, granted), ps::Error::None);
    ps::Handle blocker = ps::InvalidHandle;
    ASSERT_EQ(ps::createTcp(blocker), ps::Error::None);
    ASSERT_EQ(ps::bind(blocker, ps::Address::loopback()), ps::Error::None);
    ASSERT_EQ(ps::listen(blocker, 1), ps::Error::None);
    ps::Address taken;
    ASSERT_EQ(ps::localAddress(blocker, taken), ps::Error::None);

    testsupport::LogCapture log;
    RemoteConsole server(taken.port);
    EXPECT_TRUE(server.update());
    EXPECT_TRUE(log.contains("Remote console disabled: port " + std::to_string(taken.port) +
                             " on 127.0.0.1 is in use by another program"));
    EXPECT_FALSE(server.isListening());
    EXPECT_TRUE(server.update()); // no retry, no crash
    ps::close(blocker);
    ps::cleanup();
}
} // namespace
