/*
 * Runs positioned reads and writes one after another on a single background thread, in the order
 * they were posted. start() duplicates the descriptor, queues a Job and hands back a Transfer.
 * Both hold the same TransferState: the worker fills it in, and the caller polls it or waits on
 * it. The queue has a mutex of its own, held only to push or pop, so posting does not wait for a
 * transfer in progress.
 */
#include "platform/win32/AsyncFileIo.h"

#include "platform/win32/Files.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace platform::win32
{
namespace
{
// Held by both the Job and the Transfer, so it lives until the later of the two lets go. The mutex
// guards done and bytes.
struct TransferState
{
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::int64_t bytes = -1;
};

struct Job
{
    std::shared_ptr<TransferState> state;
    int fd;
    bool isRead;
    void* readBuffer;
    const void* writeBuffer;
    std::size_t size;
    std::uint64_t offset;
};

// One worker thread for the whole process; it lives until the process ends.
class Worker
{
public:
    static Worker& instance()
    {
        // Never deleted, so the detached thread still has its mutex and queue while static
        // destructors run at exit.
        static Worker* worker = new Worker;
        return *worker;
    }

    void post(Job job)
    {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(job));
        }
        wake.notify_one();
    }

private:
    Worker()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        for (;;)
        {
            Job job;
            {
                std::unique_lock lock(mutex);
                // The predicate covers spurious wakeups and a job posted before the thread got
                // here, whose notification went unheard.
                wake.wait(lock, [this] { return !queue.empty(); });
                job = std::move(queue.front());
                queue.pop_front();
            }
            std::int64_t n = job.isRead ? readAt(job.fd, job.readBuffer, job.size, job.offset)
                                        : writeAt(job.fd, job.writeBuffer, job.size, job.offset);
            ::close(job.fd);
            {
                // The duplicate descriptor is closed by now, so a caller that sees done knows it
                // is gone. Setting both fields under one lock means done is not seen without its
                // byte count.
                std::lock_guard lock(job.state->mutex);
                job.state->bytes = n;
                job.state->done = true;
            }
            job.state->doneSignal.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
};

class Transfer final : public AsyncTransfer
{
public:
    explicit Transfer(std::shared_ptr<TransferState> state) : state(std::move(state)) {}
    // The worker uses the caller's raw buffer pointer, so letting go earlier could leave it
    // working on freed memory.
    ~Transfer() override { wait(~0u); }

    bool isDone() const override
    {
        std::lock_guard lock(state->mutex);
        return state->done;
    }
    bool wait(std::uint32_t timeoutMs) override
    {
        std::unique_lock lock(state->mutex);
        if (timeoutMs == ~0u)
        {
            state->doneSignal.wait(lock, [this] { return state->done; });
            return true;
        }
        return state->doneSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [this] { return state->done; });
    }
    std::int64_t result() const override
    {
        std::lock_guard lock(state->mutex);
        // -1 stands for both pending and failed; isDone() tells them apart.
        return state->done ? state->bytes : -1;
    }

private:
    std::shared_ptr<TransferState> state;
};

std::shared_ptr<AsyncTransfer> start(int fd, bool isRead, void* readBuffer, const void* writeBuffer,
                                     std::size_t size, std::uint64_t offset)
{
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return nullptr;
    auto state = std::make_shared<TransferState>();
    // From here the worker owns the duplicate and closes it after the transfer.
    Worker::instance().post({state, copy, isRead, readBuffer, writeBuffer, size, offset});
    return std::make_shared<Transfer>(state);
}
} // namespace

std::shared_ptr<AsyncTransfer> AsyncFileIo::startRead(int fd, void* buffer, std::size_t size,
                                                      std::uint64_t offset)
{
    return start(fd, true, buffer, nullptr, size, offset);
}

std::shared_ptr<AsyncTransfer> AsyncFileIo::startWrite(int fd, const void* buffer, std::size_t size,
                                                       std::uint64_t offset)
{
    return start(fd, false, nullptr, buffer, size, offset);
}
} // namespace platform::win32
