// The asynchronous multi-streamer runs lists of asynchronous reads and writes on
// AsyncStreams, one request after the other, advanced by polling. A job is made on a
// stream, filled with requests, started once and then advanced by the streamer's update
// (called by its users) until it is done; the caller then removes and releases it.
//
// One instance, the "AsyncMultiStreamer" singleton, reached through asyncMultiStreamer().
//
//   AsyncJob* job = streamer->createJob(stream);
//   job->addRead(buffer, 0, size); job->start();
//   while (!job->isDone()) streamer->update();
//   u32 got = job->getResult(0); streamer->removeJob(job); job->release();
#pragma once

#include "io/Stream.h"

namespace vesk::tyr3::io
{
class AsyncJob : public AsyncRequest
{
public:
    static constexpr u32 IID = 0x919274fd;

    // isDone: the job was started and no request is current. wait answers false: a job
    // advances through start and the streamer's update.

    // Issues the first request; false when the job holds none or was started already.
    virtual bool start() = 0;
    // Index of the new request, or -1 once the job has started.
    virtual i32 addRead(void* buffer, u32 offset, u32 size) = 0;
    virtual i32 addWrite(const void* buffer, u32 offset, u32 size) = 0;
    virtual u32 getRequestCount() = 0;
    // The request was issued and reports done (false for one never issued).
    virtual bool isRequestDone(u32 index) = 0;
    // Bytes transferred by the request; 0 until it finished.
    virtual u32 getResult(u32 index) = 0;
};

class AsyncMultiStreamer : public IBase
{
public:
    static constexpr u32 IID = 0x050f1a00;
    static constexpr u32 ClassId = 0xab8d45fc;

    // A job on the stream (a reference to the stream is kept); the caller owns the job.
    virtual AsyncJob* createJob(AsyncStream* stream) = 0;
    // Takes the job out of the list; no reference changes.
    virtual void removeJob(AsyncJob* job) = 0;
    // Advances every listed job.
    virtual void update() = 0;
};

// The process-wide multi-streamer; null before io start-up.
AsyncMultiStreamer* asyncMultiStreamer();
} // namespace vesk::tyr3::io
