// Logging: every subsystem reports through a temporary LogStream that carries a level,
// the reporting source path and line and an optional expression. When the temporary
// dies the message is filtered by the module (the folder of the source file) and handed
// to the sink the application installed for that level.
//
//   KV_LOG_ERROR << "cannot open " << name;      // level 4, no source path
//   KV_LOG_PROGRESS << "init done";              // level 5, with source path and line
#pragma once

#include "foundation/Types.h"

#include <sstream>
#include <string>

namespace vesk::tyr3
{
enum LogLevel : i32
{
    LogDebug = 0,
    LogInfo = 1,
    LogWarning = 2,
    LogAssert = 3,
    LogError = 4,
    LogLog = 5,
};
constexpr i32 LogLevelCount = 6;

// Names the application's sink writes for each level ("Debug" ... "Log"); "" outside 0..5.
const char* logLevelName(i32 level);

using LogSink = void (*)(i32 level, const std::string& module, const std::string& fileName, i32 line,
                         const std::string& expression, const std::string& text, const std::string& path);

class LogStream : public std::ostringstream
{
public:
    LogStream(i32 level, std::string path = {}, i32 line = 0, std::string expression = {});
    ~LogStream() override;

    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    // Filters and delivers the message; the destructor calls it.
    void emit();

    // Splits a source path at backslashes into its module and file name.
    static void splitSourcePath(const std::string& path, std::string& module, std::string& fileName);

private:
    i32 level;
    std::string path;
    std::string expression;
    i32 line;
};

// Installs the sink of one level (null removes it). Levels outside 0..5 are ignored.
void setLogSink(i32 level, LogSink sink);

// Per-level module filters. Levels outside 0..5 are refused (nothing changes).
void turnOnAll(i32 level);
void turnOffAll(i32 level);
void turnOn(i32 level, const std::string& module);
void turnOff(i32 level, const std::string& module);
// True when a message of that level from that module would pass the filter.
bool isLogPassing(i32 level, const std::string& module);

// __FILE__ with '/' turned into '\', so that the module filter sees folder names.
const char* logSourcePath(const char* file);

// Marks the reading of one content file (mesh, texture, height map, menu file, ...) on this
// thread: an error logged meanwhile says that file is damaged, and the application logs the
// first one with the file's name and goes on without it (or what was read of it) rather than
// stop.
//
//   ContentFileScope reading(path);
//   if (!parse(file)) return false; // KV_LOG_ERROR inside names what is wrong
class ContentFileScope
{
public:
    explicit ContentFileScope(std::string file);
    ~ContentFileScope();
    ContentFileScope(const ContentFileScope&) = delete;
    ContentFileScope& operator=(const ContentFileScope&) = delete;

private:
    std::string previous;
    bool previousTold;
};
// The innermost content file being read on this thread; empty outside any.
const std::string& currentContentFile();
// True for the first error met in the innermost content file: one line names a damaged file,
// what its damage causes after that is not told again.
bool takeFirstContentFileError();
} // namespace vesk::tyr3

// The returned stream is a temporary: the message goes out at the end of the full expression.
#define KV_LOG_ERROR ::vesk::tyr3::LogStream(::vesk::tyr3::LogError)
#define KV_LOG_PROGRESS                                                                                      \
    ::vesk::tyr3::LogStream(::vesk::tyr3::LogLog, ::vesk::tyr3::logSourcePath(__FILE__), __LINE__)
#define KV_LOG_AT(level) ::vesk::tyr3::LogStream((level), ::vesk::tyr3::logSourcePath(__FILE__), __LINE__)
#define KV_ASSERT_LOG(expr)                                                                                  \
    ::vesk::tyr3::LogStream(::vesk::tyr3::LogAssert, ::vesk::tyr3::logSourcePath(__FILE__), __LINE__, #expr)
