// A dedicated KV2031 server's "lan" query port, probed on loopback by 200 sources that may be
// forged (loopback addresses of their own): status, packets and garbage queries draw no more
// than twice their bytes beyond the reply budget, while a browser at another address that
// sends back the cookie it was given gets the full status.
#include "LoopbackPeers.h"
#include "plugins/LoopbackMaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace queryreflection
{
using namespace std::chrono_literals;

// A UDP socket on a loopback address of its own.
class Source
{
public:
    explicit Source(std::uint32_t address)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(address);
        bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    }
    ~Source()
    {
        if (fd >= 0) ::close(fd);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    void send(std::uint16_t port, const std::string& text) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The datagrams that came, the first waited for up to `wait`.
    std::vector<std::string> receive(std::chrono::milliseconds wait) const
    {
        std::vector<std::string> got;
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, int(wait.count())) > 0)
        {
            char buffer[2048];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0) break;
            got.emplace_back(buffer, std::size_t(n));
            wait = 0ms;
        }
        return got;
    }

    bool bound = false;

private:
    int fd = -1;
};

std::size_t bytesOf(const std::vector<std::string>& packets)
{
    std::size_t n = 0;
    for (const std::string& p : packets)
        n += p.size();
    return n;
}

using QueryReflection = e2etest::LoopbackPeers;

TEST_F(QueryReflection, ForgedSourcesDrawLittleAndABrowserWithItsCookieGetsTheStatus)
{
    // A small budget: not even one full status goes to an address that has not shown it
    // receives. The master server of the settings, whose address needs no cookie, is none of
    // the test's.
    constexpr std::size_t Budget = 100;
    write("RidezurezirServers/MatchmakingSettings.ini",
          "\nmaster.host=127.0.0.2;\nquery.replyBudget=" + std::to_string(Budget) + ";\n");
    ASSERT_FALSE(serveOnFreePort().empty());
    e2etest::Peer server{"server", "Dedicated server"};
    ASSERT_TRUE(startPeer(server, {"+restart", "1", "+dedicated", "1"}, "kv2031-no-video"));
    const int port = lanQueryPort(folderOf(server) + "stderr.txt", 120s);
    ASSERT_NE(port, 0) << read(folderOf(server) + "stderr.txt");
    // The server answers once its game runs: a proven browser's status (below) waits for it.
    Source browser((127u << 24) | (5u << 8) | 1);
    ASSERT_TRUE(browser.bound);
    std::string cookie;
    for (int attempt = 0; attempt < 60 && cookie.empty(); ++attempt)
    {
        browser.send(std::uint16_t(port), "\\status\\\\cookie\\");
        cookie = mastertest::replyValue(browser.receive(1000ms), "cookie");
    }
    ASSERT_EQ(cookie.size(), 8u) << "the cookie reply";

    // 200 sources, three rounds of status, packets and a garbage byte each (within the rate
    // limit of an address).
    std::vector<std::unique_ptr<Source>> sources;
    for (std::uint32_t i = 1; i <= 200; ++i)
    {
        sources.push_back(std::make_unique<Source>((127u << 24) | (4u << 8) | i));
        ASSERT_TRUE(sources.back()->bound) << i;
    }
    const auto start = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    for (int round = 0; round < 3; ++round)
        for (const auto& s : sources)
            for (const std::string query : {"\\status\\", "\\packets\\", "x"})
            {
                s->send(std::uint16_t(port), query);
                sent += query.size();
            }
    // The browser's query with its cookie comes after them on the server's socket (asked again
    // while the flood fills the socket's queue): its full reply says that every query before it
    // was answered or dropped.
    std::vector<std::string> status;
    const auto final = [&]
    {
        return std::any_of(status.begin(), status.end(),
                           [](const std::string& p) { return p.find("\\final\\") != std::string::npos; });
    };
    for (int attempt = 0; attempt < 30 && !final(); ++attempt)
    {
        status.clear();
        browser.send(std::uint16_t(port), "\\status\\\\cookie\\" + cookie);
        for (std::vector<std::string> got = browser.receive(1000ms); !got.empty() && !final();
             got = browser.receive(1000ms))
            status.insert(status.end(), got.begin(), got.end());
    }
    ASSERT_TRUE(final()) << "no full status for the browser's cookie";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(mastertest::replyValue(status, "hostname"), "KV2031 Sample Server");
    EXPECT_EQ(mastertest::replyValue(status, "mapname"), "Sample");

    std::size_t received = 0;
    for (const auto& s : sources)
        received += bytesOf(s->receive(0ms));
    EXPECT_LE(double(received), double(Budget) * (seconds + 1.0) + 2.0 * double(sent))
        << sent << " bytes sent in " << seconds << " s";
    EXPECT_LT(received, sent) << "the forged sources draw less than they send";
    stop(server);
}
} // namespace queryreflection
