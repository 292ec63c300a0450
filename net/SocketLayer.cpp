#include "net/SocketLayer.h"

#include "io/NetworkSettings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

namespace vesk::tyr3::net
{
namespace ps = platform::sockets;

namespace
{
SocketLayer* makeSocketLayer()
{
    static SocketLayer layer;
    return &layer;
}

// The process's factory, in place before main.
const bool socketLayerInstalled = (socketLayer = makeSocketLayer()) != nullptr;
} // namespace

bool SocketLayer::startup()
{
    ps::Version granted;
    if (ps::startup({1, 1}, granted) != ps::Error::None) return false;
    if (granted.major == 1 && granted.minor == 1) return true;
    ps::cleanup();
    return false;
}

void SocketLayer::shutdown()
{
    ps::cleanup();
}

std::string SocketLayer::getHostName()
{
    std::string name;
    if (ps::hostName(name) != ps::Error::None) return {};
    if (name.size() > 255) name.resize(255);
    return name;
}

UdpSocket* SocketLayer::createSocketTo(const std::string& addressText)
{
    if (addressText.empty()) return nullptr;
    UdpSocket* socket = new (std::nothrow) UdpSocket;
    if (socket == nullptr) return nullptr;
    NetAddress remote;
    if (socket->resolve(addressText, remote) != 0 || !socket->openTo(remote))
    {
        delete socket;
        return nullptr;
    }
    socket->setRemoteAddress(remote);
    return socket;
}

UdpSocket* SocketLayer::createSocketAt(const std::string& addressText, bool blocking)
{
    UdpSocket* socket = new (std::nothrow) UdpSocket;
    if (socket == nullptr) return nullptr;
    if (!socket->openAt(addressText, blocking))
    {
        delete socket;
        return nullptr;
    }
    return socket;
}

UdpSocket* SocketLayer::createSocket()
{
    UdpSocket* socket = new (std::nothrow) UdpSocket;
    if (socket == nullptr) return nullptr;
    if (!socket->openAny(false))
    {
        delete socket;
        return nullptr;
    }
    return socket;
}

int SocketLayer::waitForData(const std::vector<UdpSocket*>& sockets, float timeoutSeconds)
{
    std::vector<ps::WaitEntry> entries;
    for (UdpSocket* socket : sockets)
    {
        if (entries.size() == MaxWaitSockets) break;
        if (socket == nullptr) continue;
        const ps::Handle handle = socket->getHandle();
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [handle](const ps::WaitEntry& e) { return e.handle == handle; });
        if (!listed) entries.push_back({handle});
    }
    if (entries.empty()) return -1;
    if (!(timeoutSeconds > 0.0f)) timeoutSeconds = 0.0f;
    if (timeoutSeconds > 1.0e9f) timeoutSeconds = 1.0e9f; // beyond a year: no limit
    const float whole = std::floor(timeoutSeconds);
    const auto timeout = std::chrono::seconds(i64(whole)) +
                         std::chrono::microseconds(i64((timeoutSeconds - whole) * 1000000.0f));
    int ready = 0;
    const ps::Error error =
        ps::wait(entries, std::chrono::duration_cast<std::chrono::microseconds>(timeout), ready);
    return error == ps::Error::None ? ready : -1;
}
} // namespace vesk::tyr3::net
