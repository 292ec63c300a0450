// A player hosting in full screen ("+hostServer 1") meets errors he did not cause: a stranger
// connects at the transport level and sends a payload no game message reads, and a console
// line names a template that does not exist. Both are logged and the hosted game goes on.
#include "LoopbackPeers.h"
#include "StrangerPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
class HostSurvivesErrors : public e2etest::LoopbackPeers
{
protected:
    e2etest::Peer host{"host", "Hosting level"};
};

TEST_F(HostSurvivesErrors, AStrangersBadPacketAndABadConsoleLineAreLoggedAndTheGameGoesOn)
{
    const std::string address = serveOnFreePort();
    ASSERT_FALSE(address.empty());
    const auto port = std::uint16_t(std::stoi(address.substr(address.find(':') + 1)));
    ASSERT_TRUE(startPeer(host, {"+restart", "1", "+hostServer", "1"}, "offscreen"));
    ASSERT_TRUE(ask(host, "rem the game is hosted and its frames turn"));
    ASSERT_NE(logOf(host).find("Hosting level"), std::string::npos) << allLogs();

    // Three bytes naming message type 0, from a connection that then falls silent: the host
    // drops it at its time-out (11 s) before it is asked again.
    e2etest::Stranger stranger(port);
    ASSERT_GE(stranger.joinWithin(30), 0) << "the host never accepted the connection";
    stranger.sendData({0xFF, 0xFF, 0xFF});
    EXPECT_FALSE(stranger.receiveOf({vesk::tyr3::net::PacketType::Disconnect}, 120000).empty())
        << "the host did not drop the silent connection";
    ASSERT_TRUE(ask(host, "rem still hosting after the bad packet")) << allLogs();

    ASSERT_TRUE(ask(host, "Object.create NoSuchTemplate 1/1/1"));
    ASSERT_TRUE(ask(host, "rem still hosting after the bad line")) << allLogs();
    stop(host);

    const std::string log = logOf(host);
    EXPECT_NE(log.find("NoSuchTemplate not found"), std::string::npos) << log;
    EXPECT_NE(log.find("Shutdown complete"), std::string::npos) << log;
    const std::string errors = read(folderOf(host) + "stderr.txt");
    for (const char* fault : {"Sanitizer", "runtime error", "release error"})
        EXPECT_EQ(errors.find(fault), std::string::npos) << errors;
}
} // namespace
