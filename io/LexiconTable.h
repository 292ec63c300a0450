// LocaleStringTable: one language of a localisation table file ("LexiconAll.dat"), read
// through the file manager, with its keys in 1024 buckets for lookups that ignore case.
// The GUI's locale data and the tools' lexicon read the format through this one class.
//
// File (little-endian): u32 rows R, u32 columns C; R x C cells row by row, each 16-bit units
// ended by a zero unit; row 0 holds the language names (column 0 unused), rows 1.. the key
// in column 0 and its text per language; the last 4 x C bytes hold per column the bytes its
// cells of rows 1.. take in memory (keys one byte per unit, texts two, terminators included).
//
//   LocaleStringTable table;
//   if (table.load("LexiconAll.dat", "German")) text = table.lookup("menu.quit");
//
// Sizes in the file are checked against the file's own size before anything is allocated;
// a file that is short, inconsistent, lacks the language or holds a cell over 16 KiB leaves
// the table empty.
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class LocaleStringTable
{
public:
    static constexpr u32 BucketCount = 1024;
    // The in-memory bytes one cell may take; a longer cell fails the load.
    static constexpr u32 MaxCellBytes = 16384;

    // Reads the language's texts; false (and an empty table) when the file cannot be read,
    // lacks the language or its sizes do not hold.
    bool load(const std::string& fileName, const std::string& language);
    bool loadFromBytes(const u8* bytes, std::size_t size, const std::string& language);
    void clear();

    // The text of the key (case ignored; the first of equal keys wins), or null.
    const char16_t* lookup(const char* key) const;
    // The loaded language; empty when nothing is loaded.
    const std::string& getLanguage() const { return language; }
    std::size_t size() const { return pairCount; }
    // Every text of the language, each ended by its zero unit.
    const std::vector<char16_t>& allTexts() const { return texts; }

    // Sum of the lower-cased bytes of the key, modulo the bucket count.
    static u32 bucketOf(const char* key);

private:
    struct Pair
    {
        u32 key;  // offset into keys
        u32 text; // offset into texts
    };
    std::vector<Pair> buckets[BucketCount];
    std::vector<char> keys;
    std::vector<char16_t> texts;
    std::string language;
    std::size_t pairCount = 0;
};
} // namespace vesk::tyr3::io
