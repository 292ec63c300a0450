#include "net/ServerWaitProbe.h"

#include "io/NetworkSettings.h"
#include "net/SocketLayer.h"
#include "net/TransportPacket.h"

#include <new>

namespace vesk::tyr3::net
{
void ServerWaitProbe::close()
{
    state = Closed;
    if (socket) socket->close();
    socket.reset();
    receiveBuffer.reset();
}

bool ServerWaitProbe::start(const std::string& address, float timeLimit)
{
    if (!socketLayer) return false;
    if (!socket)
    {
        socket.reset(socketLayer->createSocketTo(address));
        if (!socket)
        {
            close();
            return false;
        }
        server = *socket->getRemoteAddress();
    }
    timeLeft = timeLimit;
    resendTimer = FirstProbeDelay;
    receiveBuffer.reset(new (std::nothrow) u8[ReceiveBufferSize]);
    if (!receiveBuffer)
    {
        close();
        return false;
    }
    state = Waiting;
    return true;
}

bool ServerWaitProbe::receivedAnswer()
{
    for (;;)
    {
        const int length = socket->receiveFrom(receiveBuffer.get(), int(ReceiveBufferSize));
        if (length <= 0) return false;
        // Receiving aims the socket at the sender: aim it back at the server.
        const bool fromServer = socket->sameAddress(*socket->getRemoteAddress(), server);
        socket->setRemoteAddress(server);
        PacketHeader header;
        if (fromServer && PacketHeader::read(receiveBuffer.get(), u32(length), header) &&
            header.type == PacketType::ProbeReply)
            return true;
    }
}

ServerWaitProbe::Result ServerWaitProbe::update(float dt)
{
    if (state == Closed) return Closed;
    if (receivedAnswer())
    {
        close();
        return Answered;
    }
    timeLeft -= dt;
    if (timeLeft <= 0.0f)
    {
        close();
        return TimedOut;
    }
    resendTimer -= dt;
    if (resendTimer > 0.0f) return Waiting;
    u8 probe[ProbeSize] = {};
    writeControlHeader(probe, PacketType::ServerProbe, 0);
    if (!socket->send(probe, int(ProbeSize)))
    {
        close();
        return SendFailed;
    }
    resendTimer = resendInterval;
    return Waiting;
}
} // namespace vesk::tyr3::net
