/*
 * Stores servers and their reply values, reads those values back as text or numbers, and sorts the
 * servers by them. Reply text runs from parseKeyValues through setValue into the list's
 * StringCache, and the record's key table keeps pointers to the cached copies. The getters go the
 * other way through valueOf, and sort calls them for both records of a comparison. Records
 * therefore depend on the cache and on the list's limits, so they must be destroyed before the
 * cache and cannot outlive their list.
 */
#include "plugins/common/ServerList.h"

#include "platform/sockets/Sockets.h"

#include <strings.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace vesk::matchmaking::lobby
{
namespace
{
// Folds A to Z only, whatever the locale; other bytes pass unchanged.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The hash folds case because compareTextNoCase does: texts that compare equal must land in the
// same bucket, or a lookup would miss them.
unsigned hashText(char* const& text, unsigned buckets)
{
    return textHash(text) % buckets;
}

int compareTextNoCase(char* const& a, char* const& b)
{
    return ::strcasecmp(a, b);
}

void freeText(char*& text)
{
    delete[] text;
    text = nullptr;
}

// Hashes the key's characters although comparePairs looks at pointers; the two agree because equal
// keys share one interned pointer.
unsigned hashPair(const KeyValue& pair, unsigned buckets)
{
    return textHash(pair.key) % buckets;
}

// Keys are interned: the same key is the same pointer.
int comparePairs(const KeyValue& a, const KeyValue& b)
{
    return a.key == b.key ? 0 : 1;
}

void freeRecord(ServerRecord*& record)
{
    delete record;
    record = nullptr;
}

// Buckets and their capacity of a record's key table by its query code.
std::pair<unsigned, int> keyTableSize(int queryType)
{
    switch (queryType)
    {
    case ListQueryBasic:
        return {4, 2};
    case ListQueryInfo:
        return {6, 2};
    case ListQueryRules:
    case ListQueryPlayers:
        return {8, 2};
    default:
        return {8, 4};
    }
}

std::string_view skipSpaces(std::string_view text)
{
    // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
    // return.
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
    return text;
}

// The leading decimal number of the text, within the range of int; 0 when there is none.
int leadingInteger(std::string_view text)
{
    text = skipSpaces(text);
    // from_chars rejects a leading plus sign, so it is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        return !text.empty() && text.front() == '-' ? INT_MIN : INT_MAX;
    if (error != std::errc()) return 0;
    (void)end;
    // A number that fits long long but not int is clamped, not wrapped: "3000000000" gives
    // 2147483647.
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Reads the longest numeric prefix, so "2.5x" gives 2.5 and text without a number gives 0.
// from_chars also accepts "nan", which is why compareFloats has to place NaN.
double leadingFloat(std::string_view text)
{
    text = skipSpaces(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        return !text.empty() && text.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    (void)end;
    return error == std::errc() ? value : 0.0;
}

// Reduces a wide difference to -1, 0 or 1, so it neither loses its sign when narrowed to int nor
// overflows when multiplied by the sort direction.
int signOf(long long difference)
{
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

// Numbers in order, every NaN before them all, so that the order is sound.
int compareFloats(double a, double b)
{
    // With a NaN and b a number this is 0 - 1 = -1, so a comes first; two NaNs give 0 and count as
    // equal.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(b) - std::isnan(a);
    return a < b ? -1 : a > b ? 1 : 0;
}
} // namespace

// The signed char cast gives bytes above 127 the same hash whether plain char is signed or not.
// For "ab" h is 97, then 98 - 97 * 1664117991 modulo 2^32 = 1789312219, and "AB" gives the same.
std::uint32_t textHash(const char* text)
{
    std::uint32_t h = 0;
    for (; *text != '\0'; ++text)
        h = std::uint32_t(std::int32_t(static_cast<signed char>(lowerAscii(*text)))) - h * 1664117991u;
    return h;
}

// ---- cache
StringCache::StringCache() : table(500, 4, hashText, compareTextNoCase, freeText) {}

StringCache::~StringCache() = default;

// The view may lack a terminator, which the hash and strcasecmp need, so a terminated copy serves
// as the probe. Nothing is added to the table.
const char* StringCache::find(std::string_view text)
{
    std::string copy(text);
    char* key = copy.data();
    char** found = table.find(key);
    return found != nullptr ? *found : nullptr;
}

// The first spelling seen wins: after "Alpha", interning "ALPHA" returns "Alpha". The new copy is
// handed to the table, whose free function is freeText, so callers must not delete the pointer.
const char* StringCache::intern(std::string_view text)
{
    if (const char* shared = find(text)) return shared;
    char* copy = new char[text.size() + 1];
    // An empty view may have a null data pointer, which must not reach memcpy even for zero bytes.
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    table.add(copy);
    return copy;
}

// ---- records
ServerRecord::ServerRecord(std::uint32_t address, std::uint16_t port, int queryType, StringCache& cache,
                           const ListLimits& limits)
    : address(address), port(port), queryType(queryType),
      keys(keyTableSize(queryType).first, keyTableSize(queryType).second, hashPair, comparePairs, nullptr),
      cache(&cache), limits(&limits)
{
}

void ServerRecord::setValue(std::string_view key, std::string_view value)
{
    // The key is cut before the lookup below, so that an overlong key is looked up in the form in
    // which it is stored.
    key = key.substr(0, limits->maxTextLength);
    value = value.substr(0, limits->maxTextLength);
    // At the pair cap a key already held can still be updated. A dropped pair returns before
    // interning, so it does not grow the cache.
    if (pairCount() >= limits->maxPairs && valueOf(key) == nullptr) return;
    keys.add({cache->intern(key), cache->intern(value)});
}

void ServerRecord::parseKeyValues(std::string_view text)
{
    // Tokens between backslashes; a backslash right at the cursor is an empty token.
    std::size_t at = 1;
    // Returns false both at the end of the text and for an empty token, but an empty token still
    // moves the cursor past its backslash.
    auto next = [&](std::string_view& token)
    {
        if (at >= text.size()) return false;
        std::size_t end = std::min(text.find('\\', at), text.size());
        token = text.substr(at, end - at);
        at = end + 1;
        return !token.empty();
    };
    std::string_view key, value;
    while (next(key))
    {
        // An empty value does not end the parse. In "\hostname\\numplayers\2" the value of
        // hostname is empty, the cursor has passed its backslash, and the next key read is
        // numplayers.
        if (!next(value)) value = {};
        if (key != "queryid" && key != "final") setValue(key, value);
    }
}

// Looks the key up in the cache first, since the key table compares pointers. A key the cache
// never saw cannot be in the record, and using find instead of intern keeps lookups from growing
// the cache.
const char* ServerRecord::valueOf(std::string_view key) const
{
    const char* shared = cache->find(key);
    if (shared == nullptr) return nullptr;
    // The probe's null value does not matter, because hashing and comparison use the key alone.
    const KeyValue* pair = keys.find({shared, nullptr});
    return pair != nullptr ? pair->value : nullptr;
}

std::string ServerRecord::getString(std::string_view key, std::string_view fallback) const
{
    // Answered before the pairs are searched, so a "hostaddr" sent in a reply cannot replace the
    // record's own address.
    if (key == "hostaddr") return addressText();
    const char* value = valueOf(key);
    return std::string(value != nullptr ? std::string_view(value) : fallback);
}

int ServerRecord::getInt(std::string_view key, int fallback) const
{
    // The measured ping takes precedence over a "ping" pair from a reply. getString and getFloat
    // have no such case and read the pair.
    if (key == "ping") return ping;
    const char* value = valueOf(key);
    return value != nullptr ? leadingInteger(value) : fallback;
}

double ServerRecord::getFloat(std::string_view key, double fallback) const
{
    const char* value = valueOf(key);
    return value != nullptr ? leadingFloat(value) : fallback;
}

std::string ServerRecord::getPlayerString(int index, std::string_view key, std::string_view fallback) const
{
    // Index 3 of "player" reads the key "player_3".
    return getString(std::string(key) + "_" + std::to_string(index), fallback);
}

int ServerRecord::playerCount() const
{
    // The cap is unsigned, so it is held to INT_MAX before the cast; a larger one would turn
    // negative and break the clamp. With the default cap, "-5" gives 0 and "100000" gives 256.
    return std::clamp(getInt("numplayers", 0), 0, int(std::min<std::uint32_t>(limits->maxPlayers, INT_MAX)));
}

std::string ServerRecord::addressText() const
{
    return platform::sockets::ipText(platform::sockets::Address::fromNetworkValue(address));
}

// ---- list
ServerList::ServerList(const ListLimits& limits)
    : caps(limits), records(std::make_unique<DynArray<ServerRecord*>>(64, freeRecord)),
      strings(std::make_unique<StringCache>())
{
}

// Sockets are closed before the socket layer is cleaned up, and records go before the strings they
// point into.
ServerList::~ServerList()
{
    closeQuerySockets();
    closeMaster();
    if (socketsStarted) platform::sockets::cleanup();
    records.reset();
    strings.reset();
}

ServerRecord* ServerList::nth(int index) const
{
    return index >= 0 && index < count() ? records->at(index) : nullptr;
}

int ServerList::find(std::uint32_t address, std::uint16_t port, int n) const
{
    // Limits n to the records held; a zero or negative n searches nothing and gives -1.
    n = std::min(n, count());
    for (int i = 0; i < n; ++i)
        if (records->at(i)->port == port && records->at(i)->address == address) return i;
    return -1;
}

// Does not look for duplicates; a caller wanting one record per server must call find first. The
// list owns the record, and the returned pointer is for use only while the list keeps it.
ServerRecord* ServerList::appendRecord(std::uint32_t address, std::uint16_t port, int queryType)
{
    if (std::uint32_t(count()) >= caps.maxRecords) return nullptr;
    auto* record = new ServerRecord(address, port, queryType, *strings, caps);
    records->append(record);
    return record;
}

ServerRecord* ServerList::addServer(std::string_view address, std::uint16_t port, unsigned ping,
                                    std::string_view keyValues)
{
    platform::sockets::Address parsed;
    if (!platform::sockets::parseIpv4(address, parsed)) return nullptr;
    ServerRecord* record = appendRecord(parsed.networkValue(), port, ListQueryInfo);
    if (record == nullptr) return nullptr;
    // Clamping comes before the narrowing cast: 40000 becomes 9999, which also means unmeasured,
    // where a bare cast to 16 bits would give -25536.
    record->ping = std::int16_t(std::min<unsigned>(ping, ServerRecord::Unmeasured));
    record->parseKeyValues(keyValues);
    return record;
}

ListError ServerList::clear()
{
    // Query slots hold record pointers while an update runs, so the records may be freed only when
    // idle.
    if (state != ListIdle) return ListErrorBusy;
    // The old records go before the old cache because they point into it. Record and text pointers
    // obtained earlier are invalid afterwards.
    records = std::make_unique<DynArray<ServerRecord*>>(64, freeRecord);
    strings = std::make_unique<StringCache>();
    startCount = 0;
    return ListErrorNone;
}

// Reorders the records in place, so indexes obtained earlier may name other servers. A record
// lacking the key sorts as 0 or as empty text.
void ServerList::sort(bool up, std::string_view key, int compare)
{
    sortKey = key;
    ascending = up;
    const std::string& k = sortKey;
    int direction = ascending ? 1 : -1;
    switch (compare)
    {
    case SortInteger:
        // The subtraction is done in long long, because INT_MAX - INT_MIN does not fit an int.
        records->sort([&](ServerRecord* a, ServerRecord* b)
                      { return direction * signOf((long long)a->getInt(k, 0) - b->getInt(k, 0)); });
        break;
    case SortFloat:
        records->sort([&](ServerRecord* a, ServerRecord* b)
                      { return direction * compareFloats(a->getFloat(k, 0.0), b->getFloat(k, 0.0)); });
        break;
    case SortTextCase:
        records->sort(
            [&](ServerRecord* a, ServerRecord* b) {
                return direction *
                       signOf(std::strcmp(a->getString(k, "").c_str(), b->getString(k, "").c_str()));
            });
        break;
    // Unknown comparison codes land here too and sort as text without regard to case.
    default:
        records->sort(
            [&](ServerRecord* a, ServerRecord* b) {
                return direction *
                       signOf(::strcasecmp(a->getString(k, "").c_str(), b->getString(k, "").c_str()));
            });
        break;
    }
}
} // namespace vesk::matchmaking::lobby
