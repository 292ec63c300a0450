// The transports' receive threads: started at time-critical priority (a refusal is logged
// and the thread runs on) and registered with the profiler under their name.
//
//   if (!startReceiveThread(thread, "NetServerThread", [this] { threadMain(); })) ...
#pragma once

#include <functional>
#include <thread>

namespace vesk::tyr3::net
{
// False when the thread cannot be made.
bool startReceiveThread(std::thread& thread, const char* name, std::function<void()> body);
} // namespace vesk::tyr3::net
