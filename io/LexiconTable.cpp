/*
 * Loads one language from a binary lexicon and finds its texts by key, ignoring case. The file
 * holds a row and a column count, then zero-terminated 16-bit cells row by row, then one size per
 * column. Loading checks the counts, finds the language in the first row, and copies only the key
 * column and that language into two pools. Buckets hold offsets into the pools, so the pools may
 * grow while loading.
 */
#include "io/LexiconTable.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

#include <cctype>

namespace vesk::tyr3::io
{
namespace
{
// Assembled bytewise, so neither alignment nor the host's byte order matters.
u32 lexiconU32(const u8* p)
{
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

// Walks the cells between the header and the trailer.
class LexiconCellReader
{
public:
    LexiconCellReader(const u8* begin, const u8* end) : at(begin), end(end) {}

    // The units of the next cell up to its zero unit; false when the cells area ends first.
    bool next(std::u16string& cell)
    {
        cell.clear();
        for (;;)
        {
            // A single leftover byte also counts as the end. The cell may then hold part of a text
            // and must not be used.
            if (end - at < 2) return false;
            char16_t unit = char16_t(at[0] | (at[1] << 8));
            at += 2;
            if (unit == 0) return true;
            cell.push_back(unit);
        }
    }

private:
    const u8* at;
    const u8* end;
};

// Drops the high byte, so 0x0041 and 0x0141 both become "A".
std::string lexiconLowBytes(const std::u16string& cell)
{
    std::string out(cell.size(), '\0');
    for (std::size_t i = 0; i < cell.size(); ++i)
        out[i] = char(cell[i] & 0xFF);
    return out;
}
} // namespace

// Lowercasing puts keys that differ only in case into one bucket, which lookup depends on. The
// cast keeps bytes above 127 valid for tolower.
u32 LocaleStringTable::bucketOf(const char* key)
{
    u32 sum = 0;
    for (const char* c = key; c && *c; ++c)
        sum += u32(std::tolower(static_cast<unsigned char>(*c)));
    return sum % BucketCount;
}

void LocaleStringTable::clear()
{
    for (auto& bucket : buckets)
        bucket.clear();
    keys.clear();
    keys.shrink_to_fit();
    texts.clear();
    texts.shrink_to_fit();
    language.clear();
    pairCount = 0;
}

bool LocaleStringTable::loadFromBytes(const u8* bytes, std::size_t size, const std::string& languageName)
{
    // Clearing first means a failed load leaves an empty table, not the previous language.
    clear();
    if (!bytes || size < 8) return false;
    // Held in 64 bits so the size check cannot overflow. For 2 rows and 3 columns it demands 8 +
    // 12 + 12 = 32 bytes.
    const u64 rows = lexiconU32(bytes), columns = lexiconU32(bytes + 4);
    // Every cell takes at least its zero unit: the counts must fit the file before anything
    // is allocated.
    // Counts are signed in the file: zero or negative ones fail like oversized ones.
    if (columns == 0 || rows == 0 || columns > 0x7FFFFFFF || rows > 0x7FFFFFFF ||
        8 + 4 * columns + 2 * rows * columns > size)
    {
        KV_LOG_ERROR << "Lexicon: " << rows << " x " << columns << " cells do not fit " << size << " bytes";
        return false;
    }
    const u8* trailer = bytes + size - 4 * columns;
    LexiconCellReader reader(bytes + 8, trailer);
    std::u16string cell;

    // Zero can mean "not found" because column 0 holds the keys. The loop reads on after a match
    // so the reader ends up at row 1.
    u64 languageColumn = 0;
    for (u64 c = 0; c < columns; ++c)
    {
        if (!reader.next(cell)) return false;
        if (c > 0 && languageColumn == 0 && compareNoCase(lexiconLowBytes(cell), languageName) == 0)
            languageColumn = c;
    }
    if (languageColumn == 0) return false;
    // In memory keys take at most half the file's bytes and texts at most all of them.
    const u64 keyBytes = lexiconU32(trailer), textBytes = lexiconU32(trailer + 4 * languageColumn);
    if (keyBytes > size || textBytes > size)
    {
        KV_LOG_ERROR << "Lexicon: column sizes " << keyBytes << " and " << textBytes << " exceed the file";
        return false;
    }
    keys.reserve(std::size_t(keyBytes));
    texts.reserve(std::size_t(textBytes / 2));

    bool ok = true;
    for (u64 r = 1; r < rows && ok; ++r)
    {
        u32 keyAt = 0;
        for (u64 c = 0; c < columns && ok; ++c)
        {
            if (!reader.next(cell))
            {
                KV_LOG_ERROR << "Lexicon: the file ends inside row " << r;
                ok = false;
                break;
            }
            // Other languages are skipped only after being read, since cells have no stored length
            // to jump by.
            if (c != 0 && c != languageColumn) continue;
            const std::size_t unitSize = c == 0 ? 1 : 2;
            if ((cell.size() + 1) * unitSize > MaxCellBytes)
            {
                KV_LOG_ERROR << "Lexicon: a cell of row " << r << " takes more than " << MaxCellBytes
                             << " bytes";
                ok = false;
                break;
            }
            // Both pools share one limit. With sizes 10 and 20 and 22 bytes used, a text of 3
            // units takes 8 bytes and just fits; one of 4 units fails.
            const u64 capacity = keyBytes + textBytes;
            const u64 used = keys.size() + 2 * texts.size() + (cell.size() + 1) * unitSize;
            if (used > capacity)
            {
                // The count of the byte that no longer fits, and the capacity.
                KV_LOG_ERROR << "Lexicon memory failure " << capacity + 1 << " " << capacity;
                ok = false;
                break;
            }
            if (c == 0)
            {
                // Column 0 comes first in the row, so this offset is ready when the language cell
                // arrives.
                keyAt = u32(keys.size());
                std::string key = lexiconLowBytes(cell);
                keys.insert(keys.end(), key.begin(), key.end());
                keys.push_back(0);
                KV_LOG_AT(LogDebug) << "found key:" << key;
                continue;
            }
            const u32 textAt = u32(texts.size());
            texts.insert(texts.end(), cell.begin(), cell.end());
            texts.push_back(0);
            // Duplicate keys are all kept in file order, and lookup returns the first.
            buckets[bucketOf(&keys[keyAt])].push_back({keyAt, textAt});
            ++pairCount;
        }
    }
    if (!ok)
    {
        clear();
        return false;
    }
    language = languageName;
    return true;
}

// The result points into the text pool and is valid until the next clear or load.
const char16_t* LocaleStringTable::lookup(const char* key) const
{
    if (!key) return nullptr;
    for (const Pair& pair : buckets[bucketOf(key)])
        if (compareNoCase(&keys[pair.key], key) == 0) return &texts[pair.text];
    return nullptr;
}
} // namespace vesk::tyr3::io
