// Localisation table files made by the tests: rows of 16-bit cells, the trailer computed
// from them (keys one byte per unit, texts two, terminators included) unless given.
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace uitest
{
using vesk::tyr3::u32;

using LexiconRows = std::vector<std::vector<std::u16string>>;

inline void putU32(std::string& out, u32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

inline std::string lexiconFile(const LexiconRows& rows, std::vector<u32> trailer = {})
{
    const u32 columns = rows.empty() ? 0 : u32(rows[0].size());
    std::string out;
    putU32(out, u32(rows.size()));
    putU32(out, columns);
    std::vector<u32> sizes(columns, 0);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (u32 c = 0; c < columns; ++c)
        {
            const std::u16string& cell = rows[r][c];
            for (char16_t unit : cell)
            {
                out.push_back(char(unit & 0xFF));
                out.push_back(char(unit >> 8));
            }
            out.append(2, '\0');
            if (r > 0) sizes[c] += u32(cell.size() + 1) * (c == 0 ? 1 : 2);
        }
    if (trailer.empty()) trailer = sizes;
    for (u32 v : trailer)
        putU32(out, v);
    return out;
}

// A two-language table: English and German.
inline LexiconRows twoLanguages()
{
    return {{u"", u"English", u"German"},
            {u"greeting", u"HELLO", u"HALLO"},
            {u"Quit", u"Quit game", u"Spiel beenden"},
            {u"lines", u"A\\nB", u"C\\nD"},
            {u"ab", u"first ab", u"erstes ab"},
            {u"ba", u"first ba", u"erstes ba"},
            {u"AB", u"second ab", u"zweites ab"},
            {u"clock", u"01:59", u"01:59"}};
}
} // namespace uitest
