// Collects the log messages emitted while it lives (all six levels).
#pragma once

#include "foundation/Log.h"
#include "foundation/RateLimiter.h"

#include <mutex>
#include <string>
#include <vector>

namespace testsupport
{
// Stores log messages as records that a test can query afterwards. LogCapture puts one static sink
// on every log level; the sink finds the living capture through a shared pointer and appends to
// its list under a mutex. Keep one capture alive at a time, because the destructor clears the
// sinks and the pointer instead of restoring earlier ones.
struct CapturedLog
{
    int level;
    std::string module;
    std::string fileName;
    int line;
    std::string expression;
    std::string text;
    std::string path;
    // The content file being read when the message came (empty outside any).
    std::string contentFile;
};

class LogCapture
{
public:
    LogCapture()
    {
        // Lines of a rate-limited kind that earlier tests used up are heard again.
        vesk::tyr3::resetLogRateLimits();
        // Set before the sinks, so that the first message already finds its capture.
        current() = this;
        for (int l = 0; l < vesk::tyr3::LogLevelCount; ++l)
            vesk::tyr3::setLogSink(l, &sink);
    }
    ~LogCapture()
    {
        for (int l = 0; l < vesk::tyr3::LogLevelCount; ++l)
            vesk::tyr3::setLogSink(l, nullptr);
        current() = nullptr;
    }
    std::vector<CapturedLog> messages() const
    {
        // Returns a copy, so callers can walk it while logging goes on.
        std::lock_guard lock(mutex);
        return logs;
    }
    std::vector<std::string> texts(int level = vesk::tyr3::LogError) const
    {
        std::vector<std::string> r;
        // messages() takes the lock itself; holding it here too would lock a non-recursive mutex
        // twice.
        for (const auto& m : messages())
            if (m.level == level) r.push_back(m.text);
        return r;
    }
    // Searches the text of every level, case-sensitively.
    bool contains(const std::string& part) const
    {
        for (const auto& m : messages())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
    void clear()
    {
        std::lock_guard lock(mutex);
        logs.clear();
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* c = nullptr;
        return c;
    }
    static void sink(int level, const std::string& module, const std::string& fileName, int line,
                     const std::string& expression, const std::string& text, const std::string& path)
    {
        LogCapture* c = current();
        if (!c) return;
        std::lock_guard lock(c->mutex);
        c->logs.push_back(
            {level, module, fileName, line, expression, text, path, vesk::tyr3::currentContentFile()});
    }

    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex;
    std::vector<CapturedLog> logs;
};
} // namespace testsupport
