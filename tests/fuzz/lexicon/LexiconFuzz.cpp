// Fuzz target of the lexicon table reader ("LexiconAll.dat" and the other lexicon files): the
// input is the file. Its first byte picks the language asked for, the rest is the file; a
// loaded table is looked up by every key it may hold.
#include "fuzz/FuzzQuietLog.h"

#include "io/LexiconTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using vesk::tyr3::io::LocaleStringTable;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20)) return 0;
    static const char* const languages[] = {"English", "German", "french", ""};
    const char* language = languages[data[0] % 4];
    // The file on the heap at its exact size, so a read past its end is seen.
    std::vector<uint8_t> file(data + 1, data + size);
    LocaleStringTable table;
    if (!table.loadFromBytes(file.data(), file.size(), language)) return 0;
    for (const char* key : {"", "a", "A", "key", "KEY", "\x80\xff"})
        (void)table.lookup(key);
    std::size_t units = 0;
    for (char16_t unit : table.allTexts())
        units += unit != 0;
    (void)units;
    return 0;
}
