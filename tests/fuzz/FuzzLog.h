// Fuzz targets log nothing: a damaged input logs on purpose, and the lines would only slow
// the run and bury libFuzzer's own output.
#pragma once

#include "foundation/Log.h"

#include <string>

namespace fuzzsupport
{
inline void quietLog(vesk::tyr3::i32, const std::string&, const std::string&, vesk::tyr3::i32,
                     const std::string&, const std::string&, const std::string&)
{
}

inline void silenceLog()
{
    for (vesk::tyr3::i32 level = 0; level < vesk::tyr3::LogLevelCount; ++level)
        vesk::tyr3::setLogSink(level, &quietLog);
}
} // namespace fuzzsupport
