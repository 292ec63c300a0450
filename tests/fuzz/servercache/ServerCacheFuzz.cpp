// Fuzz target of the server list cache reader: the input is the text of a profile's
// "ServerList.con" (texts that servers sent, escaped). The rows it reads are written again
// and read back: the same rows must come out, value for value, whatever the values hold.
#include "fuzz/FuzzQuietLog.h"
#include "ui/menus/ServerCacheFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kv::ui;

namespace
{
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t start = 0; start < text.size();)
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

// The rows of a text: each the record as it stands at its "game.end".
std::vector<CachedServer> rows(const std::string& text)
{
    std::vector<CachedServer> out;
    CachedServer record;
    readServerCacheLines(
        lines(text), [&] { record = {}; },
        [&](CachedField field, const std::string& value)
        {
            if (field < 0 || field >= CachedFieldCount) std::abort();
            record[std::size_t(field)] = value;
        },
        [&] { out.push_back(record); });
    return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return 0;
    const std::vector<CachedServer> read = rows(std::string(reinterpret_cast<const char*>(data), size));
    std::string written;
    for (const CachedServer& row : read)
        written += cachedServerBlock(row);
    if (rows(written) != read) std::abort();
    return 0;
}
