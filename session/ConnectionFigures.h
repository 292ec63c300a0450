// A connection's figures as the statistics page shows them: ping, and per direction the
// packets, kilobytes (bytes x 0.001) and packets lost per second.
//
//   out.connections.push_back(connectionFigures(id, statistics));
#pragma once

#include "KVMainNewRend/services/GameStatistics.h"

namespace vesk::tyr3::net
{
struct ConnectionStatistics;
}

namespace kv::session
{
GameStatistics::Connection connectionFigures(vesk::tyr3::i32 number,
                                             const vesk::tyr3::net::ConnectionStatistics& statistics);
} // namespace kv::session
