// Network settings that the file layer's console members publish before the network
// subsystem exists in the link: the bit stream's relative-position compression switch
// (console: BitStream.relativeCompressionEnabled) and the slot of the process's socket
// factory, which the network subsystem fills from its own start-up code.
//
//   if (net::relativeCompressionEnabled) ... write a compressed relative position ...
#pragma once

namespace vesk::tyr3::net
{
// True at start; while false, relative positions are written as three raw floats.
extern bool relativeCompressionEnabled;

class SocketLayer;
// The network's socket factory, used by the server and client transports; null until the
// network subsystem's static initialisation fills it.
extern SocketLayer* socketLayer;
} // namespace vesk::tyr3::net
