// Fuzz target of the server record parser: the input is a server's reply (backslash
// key/value text), read into two records of a list with small caps, then read back,
// sorted by a key it holds, and the list cleared. Every cap must hold.
#include "plugins/common/ServerList.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vesk::matchmaking::lobby;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    ListLimits limits;
    limits.maxRecords = 2;
    limits.maxPairs = 64;
    limits.maxTextLength = 40;
    limits.maxPlayers = 256;
    ServerList list(limits);
    ServerRecord* first = list.addServer("10.0.0.1", 23000, 20, reply);
    ServerRecord* second = list.appendRecord(0x0200000A, 23001, int(size % 8));
    if (first == nullptr || second == nullptr) std::abort();
    // The reply again, cut in half: a cut reply is read as far as it goes.
    second->parseKeyValues(reply.substr(0, size / 2));
    if (list.appendRecord(3, 3, 0) != nullptr) std::abort();
    for (ServerRecord* record : {first, second})
    {
        if (record->pairCount() > limits.maxPairs) std::abort();
        if (record->playerCount() < 0 || record->playerCount() > 256) std::abort();
        if (record->getString("hostname", "").size() > limits.maxTextLength) std::abort();
        (void)record->getInt("numplayers", 0);
        (void)record->getFloat("ratio", 0.0);
        (void)record->getPlayerString(int(size), "player", "(NONE)");
    }
    // The first key of the reply, if any, as the sort key.
    const std::size_t end = reply.find('\\', 1);
    const std::string_view key =
        reply.substr(std::min<std::size_t>(1, size), end == reply.npos ? 0 : end - 1);
    for (int compare = 0; compare < 4; ++compare)
        list.sort(compare % 2 == 0, key, compare);
    if (list.clear() != ListErrorNone || list.count() != 0) std::abort();
    return 0;
}
