/*
 * Checks the plug-ins' server list from its containers up to the sorting of whole records. Replies
 * in the "\key\value" form are parsed into records, whose keys and values are held once in a cache
 * that belongs to the list; the getters read them back with a fallback for what is missing. Limits
 * cap what a reply can make the list store. Tests that need a list build their own, so the one
 * state they could share is the `freed` counter, which has to be set to 0 before a container is
 * made.
 */
#include "plugins/common/ServerList.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <vector>

using namespace vesk::matchmaking::lobby;

namespace
{
// Reads one key down the list in its present order; "-" marks a record without it.
std::vector<std::string> column(const ServerList& list, const char* key)
{
    std::vector<std::string> values;
    for (int i = 0; i < list.count(); ++i)
        values.push_back(list.nth(i)->getString(key, "-"));
    return values;
}

int freed = 0;
void countFree(int&)
{
    ++freed;
}
// Has to agree with sameTen: elements equal there must share a bucket. With 3 buckets, 11 and 13
// go to 1 and 25 to 2, while 40 gives 4 % 3 = 1 and so collides with 13 without being equal to it.
unsigned hashTens(const int& v, unsigned buckets)
{
    return unsigned(v / 10) % buckets;
}
// Equal when the tens agree: replacing keeps one element per ten.
int sameTen(const int& a, const int& b)
{
    // Works like a comparison function, where 0 means equal.
    return a / 10 == b / 10 ? 0 : 1;
}
} // namespace

TEST(ServerList, Containers)
{
    freed = 0;
    {
        DynArray<int> array(2, countFree);
        EXPECT_EQ(array.search(1, 0, [](int a, int b) { return a - b; }), -1); // empty
        for (int v : {5, 1, 4})
            array.append(v);
        // Inserting at index 1 moves the rest up: 5, 1, 4 becomes 5, 9, 1, 4.
        array.insert(9, 1);
        EXPECT_EQ(array.length(), 4);
        EXPECT_EQ(array.at(1), 9);
        // Takes out the 5 and leaves 9, 1, 4. Removing hands the element back to the caller's
        // care, so the free function is not called.
        array.remove(0); // not freed
        EXPECT_EQ(freed, 0);
        // The array is now 7, 1, 4, which the sort turns into 1, 4, 7.
        array.replace(7, 0); // frees the 9
        EXPECT_EQ(freed, 1);
        array.sort([](int a, int b) { return a - b; });
        EXPECT_EQ((std::vector<int>{array.at(0), array.at(1), array.at(2)}), (std::vector<int>{1, 4, 7}));
        auto equal = [](int a, int b) { return a - b; };
        EXPECT_EQ(array.search(4, 0, equal), 1);
        // The second argument is the index to start from: 4 stands at 1, so a search from 2 sees
        // just the 7.
        EXPECT_EQ(array.search(4, 2, equal), -1);
    }
    EXPECT_EQ(freed, 4); // the three left, freed with the array

    freed = 0;
    {
        HashTable<int> table(3, 1, hashTens, sameTen, countFree);
        for (int v : {11, 25, 13, 40})
            table.add(v);
        // Four values go in, but 13 takes the place of 11, which leaves 13, 25 and 40.
        EXPECT_EQ(table.size(), 3u);
        EXPECT_EQ(freed, 1); // 11 replaced by 13
        ASSERT_NE(table.find(19), nullptr);
        // 19 is not in the table; it finds 13 because both have the tens digit 1.
        EXPECT_EQ(*table.find(19), 13);
        EXPECT_EQ(table.find(33), nullptr);
    }
    // One freed by the replacement and three with the table.
    EXPECT_EQ(freed, 4);
}

TEST(ServerList, TextHashLowersAndReadsSignedBytes)
{
    EXPECT_EQ(textHash(""), 0u);
    EXPECT_EQ(textHash("a"), 97u);
    // For each character the hash so far is multiplied by the constant and subtracted from the
    // character's code, modulo 2^32. After "a" it is 97, so "b" gives 98 - 97 * 1664117991,
    // wrapped as unsigned arithmetic does.
    EXPECT_EQ(textHash("ab"), std::uint32_t(98u - 97u * 1664117991u));
    EXPECT_EQ(textHash("HostName"), textHash("hostname"));
    // Read as a signed byte, 0xE9 is 233 - 256 = -23, which is 0xFFFFFFE9 in 32 bits. An unsigned
    // read would give 0xE9 and a different hash.
    EXPECT_EQ(textHash("\xE9"), 0xFFFFFFE9u);
}

// An empty value is kept, but an empty key ends the parse: "\hostname\\mapname\Zulu" gives two
// pairs, "\\hostname\Alpha" none. The first character is skipped whatever it is.
TEST(ServerList, KeyValueTexts)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::map<std::string, std::string> pairs;
    };
    const Case cases[] = {
        {"pairs", "\\hostname\\Alpha\\mapname\\Zulu", {{"hostname", "Alpha"}, {"mapname", "Zulu"}}},
        {"empty value then a pair", "\\hostname\\\\mapname\\Zulu", {{"hostname", ""}, {"mapname", "Zulu"}}},
        {"first key empty", "\\\\hostname\\Alpha", {}},
        {"final and queryid", "\\final\\\\queryid\\1.1", {}},
        {"key again", "\\hostname\\A\\hostname\\B", {{"hostname", "B"}}},
        {"key without value", "\\numplayers", {{"numplayers", ""}}},
        {"trailing backslash", "\\a\\b\\", {{"a", "b"}}},
        {"empty text", "", {}},
        {"lone backslash", "\\", {}},
        {"no leading backslash: first character skipped", "xkey\\value", {{"key", "value"}}},
        {"keys ignore letter case", "\\HOSTNAME\\Alpha\\hostname\\Beta", {{"hostname", "Beta"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ServerList list;
        ServerRecord* record = list.appendRecord(0x0100007F, 23000, ListQueryStatus);
        record->parseKeyValues(c.text);
        // The loop below looks up just the expected keys, so the count is what catches a pair too
        // many.
        EXPECT_EQ(record->pairCount(), c.pairs.size());
        for (const auto& [key, value] : c.pairs)
            EXPECT_EQ(record->getString(key, "(none)"), value) << key;
        // The fallback tells a key that is absent from one held with an empty value, which would
        // give "".
        EXPECT_EQ(record->getString("queryid", "(none)"), "(none)");
        EXPECT_EQ(record->getString("final", "(none)"), "(none)");
    }
}

TEST(ServerList, TextsDifferingInCaseShareTheFirstSeen)
{
    ServerList list;
    ServerRecord* first = list.addServer("10.0.0.1", 23000, 30, "\\hostname\\Alpha Server");
    ServerRecord* second = list.addServer("10.0.0.2", 23000, 40, "\\HostName\\ALPHA SERVER");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Cached texts are matched without regard to case, so the second record gets the first one's
    // spelling. A display name can therefore differ from what its server sent.
    EXPECT_EQ(second->getString("hostname", ""), "Alpha Server");
    EXPECT_EQ(list.cache().size(), 2u); // one key, one value
}

TEST(ServerList, Getters)
{
    ServerList list;
    ServerRecord* r = list.addServer(
        "192.168.1.20", 23001, 45,
        "\\numplayers\\12abc\\neg\\ -7\\word\\x\\huge\\99999999999\\ratio\\1.5\\player_3\\Ann\\nan\\nan");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getString("hostaddr", ""), "192.168.1.20");
    EXPECT_EQ(r->addressText(), "192.168.1.20");
    // The bytes in memory are 192, 168, 1, 20, or C0 A8 01 14; read as a little-endian number they
    // give 0x1401A8C0.
    EXPECT_EQ(r->address, 0x1401A8C0u); // network order in memory
    EXPECT_EQ(r->port, 23001);
    EXPECT_EQ(r->queryType, ListQueryInfo);
    EXPECT_EQ(r->getInt("ping", -1), 45);
    // Digits are read up to the first other character, so "12abc" is 12, and the blank before -7
    // is skipped.
    EXPECT_EQ(r->getInt("numplayers", -1), 12);
    EXPECT_EQ(r->getInt("neg", 0), -7);
    // The key is held but its value has no number, which gives 0. The fallback is for missing
    // keys.
    EXPECT_EQ(r->getInt("word", -1), 0);
    EXPECT_EQ(r->getInt("huge", 0), INT_MAX);
    EXPECT_EQ(r->getInt("missing", -1), -1);
    EXPECT_EQ(r->getInt("nevertold", -2), -2); // a key the list never saw
    EXPECT_DOUBLE_EQ(r->getFloat("ratio", 0.0), 1.5);
    EXPECT_DOUBLE_EQ(r->getFloat("word", 9.0), 0.0);
    EXPECT_DOUBLE_EQ(r->getFloat("missing", 9.0), 9.0);
    // The index is joined to the name with an underscore, so this reads "player_3".
    EXPECT_EQ(r->getPlayerString(3, "player", "(NONE)"), "Ann");
    EXPECT_EQ(r->getPlayerString(4, "player", "(NONE)"), "(NONE)");
    EXPECT_EQ(r->getPlayerString(3, std::string(40, 'k'), "(NONE)"), "(NONE)"); // long keys are fine
    EXPECT_EQ(r->playerCount(), 12);

    // Three numbers or a host name make no record; an address needs its four parts.
    EXPECT_EQ(list.addServer("10.0.0", 1, 0, ""), nullptr);
    EXPECT_EQ(list.addServer("host.example", 1, 0, ""), nullptr);
    ServerRecord* slow = list.addServer("10.0.0.9", 1, 70000, "");
    EXPECT_EQ(slow->ping, ServerRecord::Unmeasured);
}

TEST(ServerList, PeersStopAtTheCaps)
{
    ListLimits limits;
    // Small caps, so that the test can reach them: 3 records, 100 pairs in a record, 20 characters
    // in a text.
    limits.maxRecords = 3;
    limits.maxPairs = 100;
    limits.maxTextLength = 20;
    limits.maxPlayers = 256;
    ServerList list(limits);
    std::string reply;
    for (int i = 0; i < 10000; ++i)
        reply += "\\key" + std::to_string(i) + "\\value" + std::to_string(i);
    ServerRecord* r = list.addServer("10.0.0.1", 23000, 10, reply);
    ASSERT_NE(r, nullptr);
    // Of the 10000 pairs the first 100 stay, key0 to key99, and key100 is the first one dropped.
    EXPECT_EQ(r->pairCount(), 100u);
    EXPECT_EQ(r->getString("key99", ""), "value99");
    EXPECT_EQ(r->getString("key100", "-"), "-");
    // 100 keys and 100 values at most: the pairs that were dropped must not have left their texts
    // in the cache.
    EXPECT_LE(list.cache().size(), 200u);
    r->parseKeyValues("\\key5\\again"); // a held key still takes new values
    EXPECT_EQ(r->getString("key5", ""), "again");

    r->parseKeyValues("\\" + std::string(50, 'k') + "\\" + std::string(50, 'v'));
    EXPECT_EQ(r->pairCount(), 100u); // a new key beyond the cap
    r->parseKeyValues("\\key6\\" + std::string(50, 'v'));
    // key6 is already held, so the pair cap does not stop it, but its value of 50 characters is
    // cut to 20.
    EXPECT_EQ(r->getString("key6", ""), std::string(20, 'v'));

    ServerRecord* crowded = list.addServer("10.0.0.2", 1, 0, "");
    ASSERT_NE(crowded, nullptr);
    for (const char* count : {"100000", "-5", "256", "99999999999999"})
    {
        crowded->parseKeyValues(std::string("\\numplayers\\") + count);
        EXPECT_GE(crowded->playerCount(), 0) << count;
        EXPECT_LE(crowded->playerCount(), 256) << count;
    }
    crowded->parseKeyValues("\\numplayers\\100000");
    // The count a peer claims is brought into 0 to 256, so a loop over the players stays bounded:
    // 100000 gives 256 and -5 gives 0.
    EXPECT_EQ(crowded->playerCount(), 256);
    crowded->parseKeyValues("\\numplayers\\-5");
    EXPECT_EQ(crowded->playerCount(), 0);

    // The third record fills the list. After it both ways of adding return null and the count
    // stays at 3.
    EXPECT_NE(list.appendRecord(3, 1, ListQueryStatus), nullptr);
    EXPECT_EQ(list.addServer("10.0.0.4", 1, 0, ""), nullptr);
    EXPECT_EQ(list.appendRecord(5, 1, ListQueryStatus), nullptr);
    EXPECT_EQ(list.count(), 3);
}

TEST(ServerList, FindNthAndClear)
{
    ServerList list;
    list.appendRecord(0x0100000A, 23000, ListQueryStatus);
    list.appendRecord(0x0100000A, 23001, ListQueryStatus);
    list.appendRecord(0x0200000A, 23000, ListQueryStatus);
    EXPECT_EQ(list.find(0x0100000A, 23001), 1);
    EXPECT_EQ(list.find(0x0200000A, 23000), 2);
    EXPECT_EQ(list.find(0x0200000A, 23000, 2), -1);
    EXPECT_EQ(list.find(0x0300000A, 23000), -1);
    EXPECT_EQ(list.nth(3), nullptr);
    EXPECT_EQ(list.nth(-1), nullptr);
    list.nth(0)->parseKeyValues("\\hostname\\A");
    // Set by hand, so that the clear further down has something to reset.
    list.startCount = 3;

    list.state = ListQuerying;
    // During a query clear() refuses and leaves the records and their texts as they were; the
    // state has to be idle first.
    EXPECT_EQ(list.clear(), ListErrorBusy);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.nth(0)->getString("hostname", ""), "A");

    list.state = ListIdle;
    EXPECT_EQ(list.clear(), ListErrorNone);
    EXPECT_EQ(list.count(), 0);
    // The cached texts go with the records, so a text pointer taken from the list must not be kept
    // across a clear.
    EXPECT_EQ(list.cache().size(), 0u);
    EXPECT_EQ(list.startCount, 0);
}

TEST(ServerList, Sorting)
{
    struct Case
    {
        const char* what;
        bool ascending;
        const char* key;
        int compare;
        std::vector<std::string> names;
    };
    // Added in the order a, B, c, D.
    const Case cases[] = {
        {"ping up", true, "ping", SortInteger, {"D", "a", "c", "B"}},
        {"ping down", false, "ping", SortInteger, {"B", "c", "a", "D"}},
        {"players up", true, "numplayers", SortInteger, {"c", "B", "a", "D"}},
        {"ratio up", true, "ratio", SortFloat, {"B", "D", "a", "c"}},
        {"ratio down", false, "ratio", SortFloat, {"c", "a", "D", "B"}},
        {"name with case", true, "name", SortTextCase, {"B", "D", "a", "c"}},
        {"name with case down", false, "name", SortTextCase, {"c", "a", "D", "B"}},
        {"name without case", true, "name", SortTextNoCase, {"a", "B", "c", "D"}},
        {"other code", true, "name", 9, {"a", "B", "c", "D"}},
        {"key nobody has", true, "nosuchkey", SortInteger, {"a", "B", "c", "D"}},
        {"key nobody has, down", false, "nosuchkey", SortTextNoCase, {"a", "B", "c", "D"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh list for each case, because a sort changes the order that the next one would
        // start from. The cases with a key nobody has depend on that order: records that compare
        // equal stay as they were added, descending too.
        ServerList list;
        list.addServer("10.0.0.1", 1, 50, "\\name\\a\\numplayers\\9\\ratio\\2.5");
        list.addServer("10.0.0.2", 1, 300, "\\name\\B\\numplayers\\2\\ratio\\-1");
        // The lowest int here and the highest below would overflow a comparison made by
        // subtracting: 9 - (-2147483648) does not fit an int. The ratio "1e3x" reads as 1000.
        list.addServer("10.0.0.3", 1, 120, "\\name\\c\\numplayers\\-2147483648\\ratio\\1e3x");
        list.addServer("10.0.0.4", 1, 5, "\\name\\D\\numplayers\\2147483647\\ratio\\0.25");
        list.sort(c.ascending, c.key, c.compare);
        EXPECT_EQ(column(list, "name"), c.names);
    }
}

TEST(ServerList, SortingSurvivesValuesThatDoNotCompare)
{
    ServerList list;
    // Every third ratio is "nan", 67 of the 200, and the others run from 0 to 16. NaN is neither
    // less than nor greater than a number, so a plain `<` would give the sort an inconsistent
    // order.
    for (int i = 0; i < 200; ++i)
        list.addServer("10.0.0." + std::to_string(i % 250), std::uint16_t(i), 0,
                       "\\ratio\\" + std::string(i % 3 == 0 ? "nan" : std::to_string(i % 17)));
    list.sort(true, "ratio", SortFloat);
    ASSERT_EQ(list.count(), 200);
    // Below every real ratio, so it also means that no number has been met yet. A NaN after the
    // first number finds `previous` at 0 or more and fails.
    double previous = -1.0;
    for (int i = 0; i < list.count(); ++i)
    {
        double v = list.nth(i)->getFloat("ratio", 0.0);
        if (std::isnan(v))
        {
            EXPECT_LT(previous, 0.0) << "every NaN comes first";
            continue;
        }
        // Equal neighbours are allowed, since the 17 values repeat many times.
        EXPECT_GE(v, previous);
        previous = v;
    }
}
