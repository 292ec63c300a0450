// The fuzz targets feed broken input on purpose: the log lines it causes are dropped.
#pragma once

#include "foundation/Log.h"

namespace fuzzsupport
{
inline void dropLogLine(vesk::tyr3::i32, const std::string&, const std::string&, vesk::tyr3::i32,
                        const std::string&, const std::string&, const std::string&)
{
}

// Sends every log level nowhere.
inline void silenceLog()
{
    for (vesk::tyr3::i32 level = 0; level < vesk::tyr3::LogLevelCount; ++level)
        vesk::tyr3::setLogSink(level, &dropLogLine);
}
} // namespace fuzzsupport
