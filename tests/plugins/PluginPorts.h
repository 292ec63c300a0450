// Loopback UDP ports for the plug-in tests: a socket on a free one, and a run of free ones.
#pragma once

#include "platform/sockets/Sockets.h"

#include <vector>

namespace plugintest
{
namespace sockets = platform::sockets;

inline sockets::Handle openLoopbackUdp(sockets::Address& bound)
{
    sockets::Handle s = sockets::InvalidHandle;
    if (sockets::createUdp(s) != sockets::Error::None) return s;
    if (sockets::bind(s, sockets::Address::loopback(0)) != sockets::Error::None ||
        sockets::localAddress(s, bound) != sockets::Error::None)
        sockets::close(s);
    return s;
}

// A base port whose next `count` ports were free on every address just now.
inline unsigned freeBase(unsigned count)
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        sockets::Address first;
        sockets::Handle probe = openLoopbackUdp(first);
        sockets::close(probe);
        if (first.port == 0 || first.port + count > 65535) continue;
        bool free = true;
        std::vector<sockets::Handle> held;
        for (unsigned i = 0; i < count && free; ++i)
        {
            sockets::Handle s = sockets::InvalidHandle;
            sockets::createUdp(s);
            free = sockets::bind(s, sockets::Address::any(std::uint16_t(first.port + i))) ==
                   sockets::Error::None;
            held.push_back(s);
        }
        for (sockets::Handle& s : held)
            sockets::close(s);
        if (free) return first.port;
    }
    return 0;
}
} // namespace plugintest
