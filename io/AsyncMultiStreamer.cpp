/*
 * Runs the reads and writes of each job strictly in order, with at most one outstanding per job.
 * Starting a job issues its first request; after that, each update of the streamer collects
 * finished results and issues the next requests. The streamer lists jobs without owning them and
 * each job points back to it, so whichever goes first cuts the link: a job through forget, the
 * streamer through detach.
 */
#include "io/AsyncMultiStreamer.h"

#include "io/IoModules.h"

#include <algorithm>
#include <vector>

namespace vesk::tyr3::io
{
namespace
{
class StandardAsyncMultiStreamer;

class StandardAsyncJob final : public RefCounted<AsyncJob>
{
public:
    StandardAsyncJob(AsyncStream* stream, StandardAsyncMultiStreamer* owner) : stream(stream), owner(owner)
    {
        stream->addRef();
    }
    ~StandardAsyncJob() override;

    IBase* queryInterface(u32 id) override
    {
        if (id == IBase::IID || id == AsyncRequest::IID || id == AsyncJob::IID) return this;
        return nullptr;
    }

    // current is -1 both before the start and after the end, so started is needed to tell the two
    // apart.
    bool isDone() override { return started && current < 0; }
    bool wait(u32) override { return false; }

    bool start() override
    {
        if (requests.empty() || started) return false;
        started = true;
        issue(0);
        return true;
    }

    i32 addRead(void* buffer, u32 offset, u32 size) override
    {
        return add(buffer, nullptr, offset, size, true);
    }
    i32 addWrite(const void* buffer, u32 offset, u32 size) override
    {
        return add(nullptr, buffer, offset, size, false);
    }
    u32 getRequestCount() override { return u32(requests.size()); }
    bool isRequestDone(u32 index) override
    {
        return index < requests.size() && requests[index].request && requests[index].request->isDone();
    }
    u32 getResult(u32 index) override { return index < requests.size() ? requests[index].result : 0; }

    // Finishes the current request when it is done and issues the next.
    void progress()
    {
        // Loops because a request may be done as soon as it is issued; several can then finish in
        // one call.
        while (current >= 0)
        {
            Record& r = requests[size_t(current)];
            if (!r.request->isDone()) return;
            r.result = r.isRead ? stream->finishRead(r.request) : stream->finishWrite(r.request);
            size_t next = size_t(current) + 1;
            if (next >= requests.size())
            {
                // The finished request is kept, not released, so that isRequestDone can still ask
                // it.
                current = -1;
                return;
            }
            if (!startRequest(next)) return;
        }
    }

    void detach() { owner = nullptr; }

private:
    struct Record
    {
        // The job owns this reference until its destructor; null means never issued.
        AsyncRequest* request = nullptr;
        // The buffers are borrowed and must stay valid until their request has finished.
        void* readBuffer = nullptr;
        const void* writeBuffer = nullptr;
        u32 offset = 0;
        u32 size = 0;
        u32 result = 0;
        bool isRead = true;
    };

    i32 add(void* readBuffer, const void* writeBuffer, u32 offset, u32 size, bool isRead)
    {
        // The list is fixed once the job runs, so indexes already handed out and the order of work
        // stay true.
        if (started) return -1;
        requests.push_back({nullptr, readBuffer, writeBuffer, offset, size, 0, isRead});
        return i32(requests.size()) - 1;
    }

    // Starts request i; when none comes back the job ends here.
    bool startRequest(size_t i)
    {
        Record& r = requests[i];
        AsyncRequest* request = r.isRead ? stream->readAsync(r.readBuffer, r.offset, r.size)
                                         : stream->writeAsync(r.writeBuffer, r.offset, r.size);
        if (r.request) r.request->release();
        r.request = request;
        // If the stream gives no request, the job counts as done; requests not issued keep result
        // 0 and isRequestDone answers false for them.
        current = request ? i32(i) : -1;
        return request != nullptr;
    }

    void issue(size_t i)
    {
        // Polls at once, so a stream that completes its requests immediately finishes the whole
        // job inside start.
        if (startRequest(i)) progress();
    }

    AsyncStream* stream;
    StandardAsyncMultiStreamer* owner;
    std::vector<Record> requests;
    bool started = false;
    i32 current = -1;
};

class StandardAsyncMultiStreamer final : public RefCounted<AsyncMultiStreamer>
{
public:
    ~StandardAsyncMultiStreamer() override
    {
        // Jobs that were never removed must not reach back into a streamer that is gone.
        for (StandardAsyncJob* job : jobs)
            job->detach();
    }

    IBase* queryInterface(u32 id) override
    {
        return (id == IBase::IID || id == AsyncMultiStreamer::IID) ? this : nullptr;
    }

    AsyncJob* createJob(AsyncStream* stream) override
    {
        if (!stream) return nullptr;
        auto* job = new StandardAsyncJob(stream, this);
        jobs.push_back(job);
        return job;
    }

    void removeJob(AsyncJob* job) override
    {
        // Only the pointer is compared, so removing a job that is not listed, or removing one
        // twice, does nothing.
        auto it = std::find(jobs.begin(), jobs.end(), static_cast<StandardAsyncJob*>(job));
        if (it == jobs.end()) return;
        (*it)->detach();
        jobs.erase(it);
    }

    void update() override
    {
        // progress calls into the stream, which could lead to jobs being removed or released. The
        // copy keeps the loop valid, and the lookup skips a job that has left the list before it
        // is touched.
        std::vector<StandardAsyncJob*> snapshot = jobs;
        for (StandardAsyncJob* job : snapshot)
            if (std::find(jobs.begin(), jobs.end(), job) != jobs.end()) job->progress();
    }

    // A job released while still listed leaves the list.
    void forget(StandardAsyncJob* job) { std::erase(jobs, job); }

private:
    std::vector<StandardAsyncJob*> jobs;
};

// Defined after the streamer class because forget needs its full definition. The requests are
// released before the stream that issued them.
StandardAsyncJob::~StandardAsyncJob()
{
    if (owner) owner->forget(this);
    for (Record& r : requests)
        if (r.request) r.request->release();
    stream->release();
}
} // namespace

KV_REGISTER_CLASS(ioClassClasses, StandardAsyncMultiStreamer, AsyncMultiStreamer::ClassId,
                  "vesk.tyr3.io.AsyncMultiStreamer.Standard");
} // namespace vesk::tyr3::io
