#include "net/SecureSocket.h"

#include "platform/win32/DebugOutput.h"

#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
void debugLine(const char* text)
{
    platform::win32::outputDebugString(text);
    platform::win32::outputDebugString("\n");
}
} // namespace

bool SecureSocket::init(UdpSocket* udp)
{
    socket = udp;
    return true;
}

bool SecureSocket::send(const u8* data, int length)
{
    return socket != nullptr && socket->send(data, length);
}

int SecureSocket::route(int received, const u8* buffer)
{
    if (received < 1) return received;
    if (!listening) return 0;
    // Handshake requests: without secure links they get no answer.
    const bool challenge = received == 4 && std::memcmp(buffer, "chal", 4) == 0;
    const bool connectRequest = received == 9 && buffer[0] == 2;
    return challenge || connectRequest ? 0 : received;
}

int SecureSocket::receiveFrom(u8* buffer, int capacity)
{
    return socket != nullptr ? route(socket->receiveFrom(buffer, capacity), buffer) : 0;
}

int SecureSocket::receive(u8* buffer, int capacity)
{
    return socket != nullptr ? route(socket->receive(buffer, capacity), buffer) : 0;
}

NetAddress* SecureSocket::setRemoteAddress(const NetAddress& address)
{
    if (socket == nullptr) return getRemoteAddress();
    return socket->setRemoteAddress(address);
}

NetAddress* SecureSocket::getRemoteAddress()
{
    if (socket != nullptr) remoteCopy.copyFrom(*socket->getRemoteAddress());
    return &remoteCopy;
}

u32 SecureSocket::getAddressBytes(const NetAddress& address)
{
    return socket != nullptr ? socket->getAddressBytes(address) : 0;
}

int SecureSocket::resolve(const std::string& text, NetAddress& result)
{
    return socket != nullptr ? socket->resolve(text, result) : 1;
}

bool SecureSocket::addressToString(const NetAddress& address, std::string& text)
{
    return socket != nullptr && socket->addressToString(address, text);
}

bool SecureSocket::sameHost(const NetAddress& a, const NetAddress& b)
{
    return socket != nullptr && socket->sameHost(a, b);
}

bool SecureSocket::sameAddress(const NetAddress& a, const NetAddress& b)
{
    return socket != nullptr && socket->sameAddress(a, b);
}

bool SecureSocket::getLimits(SocketLimits& limits)
{
    return socket != nullptr && socket->getLimits(limits);
}

bool SecureSocket::connect(const NetAddress&)
{
    debugLine("Secure connections are not available");
    return false;
}

bool SecureSocket::listen()
{
    listening = true;
    return true;
}

void SecureSocket::disconnect(const NetAddress&) {}

bool SecureSocket::update(float)
{
    return true;
}

bool SecureSocket::pollEvent(ConnectionEvent&)
{
    return false;
}

bool SecureSocket::acceptPeer(const NetAddress&)
{
    debugLine("Secure connections are not available");
    return false;
}
} // namespace vesk::tyr3::net
