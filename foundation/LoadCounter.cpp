/*
 * Keeps the running totals of one load in a single instance and turns them into a percentage.
 * Bytes reported through addBytesRead trigger the redraw callback, which can ask getPercent for
 * the current figure. finish holds the figure at 100 until reset clears the flag, so reset has to
 * run before another load is measured.
 */
#include "foundation/LoadCounter.h"

#include <chrono>
#include <thread>

namespace vesk::tyr3
{
namespace
{
bool finished = false;
f32 creepValue = 0.0f;
u32 finishPauseMs = 100;

// Built at static initialisation so that it exists before any file is touched.
LoadCounter& counter = LoadCounter::instance();
} // namespace

LoadCounter& LoadCounter::instance()
{
    // Allocated once and not deleted, so the counter stays usable while other static objects are
    // destroyed at exit.
    static LoadCounter* c = new LoadCounter;
    return *c;
}

void LoadCounter::reset()
{
    LoadCounter& c = instance();
    finished = false;
    c.byteCount = 0;
    c.expectedBytes = 0;
    c.openCount = 0;
    c.existenceCheckCount = 0;
    creepValue = 0.0f;
}

f32 LoadCounter::getPercent()
{
    LoadCounter& c = instance();
    if (finished) return 100.0f;
    if (c.expectedBytes == 0)
    {
        // The value moves with the calls, not with the bytes: 4, 8, up to 100, then 0 again.
        creepValue += 4.0f;
        if (creepValue > 100.0f) creepValue = 0.0f;
        return creepValue;
    }
    if (c.byteCount >= c.expectedBytes)
    {
        c.expectedBytes = c.byteCount;
        return 100.0f;
    }
    f32 percent = f32(f64(c.byteCount) / f64(c.expectedBytes) * 100.0);
    // Above 95 shows as full: 960 of 1000 bytes gives 100, while 950 gives 95.
    return percent > 95.0f ? 100.0f : percent;
}

void LoadCounter::setCurrentFile(const std::string& fileName)
{
    LoadCounter& c = instance();
    if (c.redrawCallback) c.currentFile = fileName;
}

void LoadCounter::finish()
{
    LoadCounter& c = instance();
    if (c.redrawCallback)
    {
        c.expectedBytes = c.byteCount;
        finished = true;
        for (int i = 0; i < 5; ++i)
        {
            c.redrawCallback();
            if (finishPauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(finishPauseMs));
        }
    }
    c.redrawCallback = nullptr;
}

void LoadCounter::addBytesRead(u32 bytes)
{
    LoadCounter& c = instance();
    c.byteCount += bytes;
    if (c.redrawCallback) c.redrawCallback();
}

void LoadCounter::addOpen()
{
    ++instance().openCount;
}
void LoadCounter::addExistenceCheck()
{
    ++instance().existenceCheckCount;
}
void LoadCounter::setFinishPause(u32 milliseconds)
{
    finishPauseMs = milliseconds;
}
bool LoadCounter::isFinished()
{
    return finished;
}
} // namespace vesk::tyr3
