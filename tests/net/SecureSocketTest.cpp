#include "NetTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "io/IoModules.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "net/SecureSocket.h"

#include <algorithm>
#include <cstring>

using namespace nettest;

namespace
{
class SecureSocketTest : public SocketLayerTest
{
};
} // namespace

TEST_F(SecureSocketTest, plainTrafficPassesThroughAListeningSocket)
{
    auto inner = loopbackSocket();
    auto peer = loopbackSocket();
    peer->setRemoteAddress(localOf(*inner));
    SecureSocket secure;
    ASSERT_TRUE(secure.init(inner.get()));
    struct Case
    {
        const char* name;
        std::vector<u8> bytes;
        bool listening;
        int result;
    };
    const Case cases[] = {
        {"not listening", {1, 2, 3, 4, 5, 6, 7, 8}, false, 0},
        {"game datagram", {1, 2, 3, 4, 5, 6, 7, 8}, true, 8},
        {"challenge request", {'c', 'h', 'a', 'l'}, true, 0},
        {"connect request", {2, 0, 1, 0, 3, 0, 0, 0, 0}, true, 0},
        {"nine bytes of another type", {3, 0, 1, 0, 3, 0, 0, 0, 0}, true, 9},
    };
    for (const Case& c : cases)
    {
        if (c.listening) secure.listen();
        ASSERT_TRUE(peer->send(c.bytes.data(), int(c.bytes.size())));
        ASSERT_TRUE(waitReadable(*inner));
        u8 buffer[32] = {};
        EXPECT_EQ(secure.receiveFrom(buffer, sizeof buffer), c.result) << c.name;
        if (c.result > 0)
        {
            EXPECT_EQ(std::memcmp(buffer, c.bytes.data(), c.bytes.size()), 0) << c.name;
        }
    }
    // Replies go back unchanged to the last sender.
    EXPECT_EQ(*secure.getRemoteAddress(), NetAddress::ipv4(127, 0, 0, 1, localOf(*peer).port()));
    const u8 reply[3] = {9, 8, 7};
    ASSERT_TRUE(secure.send(reply, 3));
    ASSERT_TRUE(waitReadable(*peer));
    u8 got[8];
    EXPECT_EQ(peer->receive(got, sizeof got), 3);
}

TEST(SecureSocket, secureLinksAreNotAvailable)
{
    DebugCapture debug;
    SecureSocket secure;
    EXPECT_FALSE(secure.connect(NetAddress::ipv4(127, 0, 0, 1, 1)));
    EXPECT_FALSE(secure.acceptPeer(NetAddress::ipv4(127, 0, 0, 1, 1)));
    EXPECT_EQ(debug.lines(), (std::vector<std::string>{"Secure connections are not available", "\n",
                                                       "Secure connections are not available", "\n"}));
    ConnectionEvent event;
    EXPECT_TRUE(secure.update(1.0f));
    EXPECT_FALSE(secure.pollEvent(event));
    EXPECT_FALSE(secure.setBroadcast(1));
    EXPECT_FALSE(secure.setBlocking(true));
    EXPECT_EQ(secure.receiveFrom(nullptr, 0), 0); // no socket underneath
    EXPECT_FALSE(secure.send(nullptr, 0));
}

TEST(NetTransports, registerWithTheClassRegistry)
{
    struct Case
    {
        u32 classId;
        const char* name;
        u32 interfaceId;
    };
    const Case cases[] = {{NetServer::ClassId, "vesk.tyr3.io.NetServer.Standard", INetServer::IID},
                          {NetClient::ClassId, "vesk.tyr3.io.NetClient.Standard", INetClient::IID}};
    const std::vector<ClassListEntry>& classes = io::ioCoreClasses().classes;
    for (const Case& c : cases)
    {
        const auto entry = std::find_if(classes.begin(), classes.end(),
                                        [&](const ClassListEntry& e) { return e.classId == c.classId; });
        ASSERT_NE(entry, classes.end()) << c.name;
        EXPECT_EQ(std::string(entry->name), c.name);
        IBase* object = entry->creator(c.interfaceId, nullptr);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(object->queryInterface(IBase::IID), object);
        object->release();
        EXPECT_EQ(entry->creator(9999, nullptr), nullptr) << c.name;
    }
}
