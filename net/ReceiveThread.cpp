/*
 * Starts a thread that asks for time-critical priority and runs on without it if refused. The new
 * thread hands its handle back through a promise before it runs the body, so the caller can
 * register it with the profiler.
 */
#include "net/ReceiveThread.h"

#include "foundation/Log.h"
#include "foundation/Profiler.h"
#include "foundation/Types.h"

#include "platform/win32/ProcessTimes.h"
#include "platform/win32/Thread.h"

#include <future>
#include <string>
#include <system_error>

namespace vesk::tyr3::net
{
bool startReceiveThread(std::thread& thread, const char* name, std::function<void()> body)
{
    std::promise<u64> handle;
    std::future<u64> threadHandle = handle.get_future();
    const std::string threadName = name;
    try
    {
        thread = std::thread(
            [&handle, threadName, body = std::move(body)]
            {
                handle.set_value(platform::win32::getCurrentThreadHandle());
                if (!platform::win32::setCurrentThreadTimeCritical())
                    LogStream(LogWarning)
                        << threadName << " keeps its priority: time-critical priority was refused";
                body();
            });
    }
    catch (const std::system_error&)
    {
        return false;
    }
    // This wait also keeps the promise, which the thread holds by reference, alive until it is
    // set.
    const u64 id = threadHandle.get();
    mainProfiler().addThread(id, u32(id), threadName);
    return true;
}
} // namespace vesk::tyr3::net
