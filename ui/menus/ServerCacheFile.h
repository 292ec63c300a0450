// The server list cache file: the internet list kept between runs in the profile's
// "ServerList.con", one block of fifteen "game." lines per row. The values are texts that
// servers sent, so each is escaped when written ("%69" for '%', "%99" for DEL, and "%NN"
// with the byte's decimal code for blanks, quotes, backslashes and control bytes) and the
// file is read back by the reader below, never run as a console script.
//
//   std::string text = cachedServerBlock(values);            // one row's block
//   readServerCacheLines(splitLines(text), begin, set, end); // the rows again
#pragma once

#include "foundation/Types.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kv::ui
{
// A row's fields in the order of the block's value lines.
enum CachedField : vesk::tyr3::i32
{
    CachedHostName,
    CachedAddress,
    CachedHostPort,
    CachedQueryPort,
    CachedMapName,
    CachedPlayers,
    CachedMaxPlayers,
    CachedGameType,
    CachedPing,
    CachedPassword,
    CachedDedicated,
    CachedVersion,
    CachedStatus,
    CachedFieldCount
};
using CachedServer = std::array<std::string, CachedFieldCount>;

// "game.begin", a line per value, "game.end" and a blank line.
std::string cachedServerBlock(const CachedServer& values);

// Reads the lines of a cache file (without their line ends): "game.begin" calls begin, a
// value line calls value with its field and decoded text, "game.end" calls end. An empty
// line is passed over; a line of another form, or naming no field, is skipped with a log line.
void readServerCacheLines(const std::vector<std::string>& lines, const std::function<void()>& begin,
                          const std::function<void(CachedField, const std::string&)>& value,
                          const std::function<void()>& end);
} // namespace kv::ui
