// Names of areas and zones are written unquoted into the strategic-areas script: a name
// must read back as one word.
#pragma once

#include <string>

namespace vesk::tyr3::ai
{
// Non-empty, without blanks, quotes or control characters.
inline bool isScriptWord(const std::string& name)
{
    if (name.empty()) return false;
    for (char c : name)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '"' || c == '\'') return false;
    }
    return true;
}
} // namespace vesk::tyr3::ai
