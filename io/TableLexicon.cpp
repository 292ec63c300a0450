#include "io/TableLexicon.h"

#include "foundation/ClassRegistry.h"
#include "io/IoModules.h"

namespace vesk::tyr3::io
{
namespace
{
// The Windows-1252 byte of a UTF-16 unit; false when the code page has none.
bool toWindows1252(char16_t unit, char& out)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
    {
        out = char(unit);
        return true;
    }
    for (u32 c = 0x80; c <= 0x9F; ++c)
        if (windows1252ToUnicode(u8(c)) == unit)
        {
            out = char(c);
            return true;
        }
    return false;
}
} // namespace

IBase* TableLexicon::queryInterface(u32 id)
{
    return (id == IBase::IID || id == Lexicon::IID) ? this : nullptr;
}

bool TableLexicon::load(const std::string& fileName, const std::string& languageName)
{
    return table.load(fileName, languageName);
}

bool TableLexicon::lookupWide(const std::string& key, std::wstring& text)
{
    const char16_t* found = table.lookup(key.c_str());
    if (!found) return false;
    std::wstring out;
    for (const char16_t* c = found; *c; ++c)
    {
        // A surrogate pair is one character of the wide string.
        if (*c >= 0xD800 && *c < 0xDC00 && c[1] >= 0xDC00 && c[1] < 0xE000)
        {
            out.push_back(wchar_t(0x10000 + ((u32(c[0]) - 0xD800) << 10) + (u32(c[1]) - 0xDC00)));
            ++c;
        }
        else
            out.push_back(wchar_t(*c));
    }
    text = std::move(out);
    return true;
}

bool TableLexicon::lookup(const std::string& key, std::string& text)
{
    const char16_t* found = table.lookup(key.c_str());
    if (!found) return false;
    std::string out;
    for (const char16_t* c = found; *c; ++c)
    {
        char byte = 0;
        if (!toWindows1252(*c, byte)) return false;
        out.push_back(byte);
    }
    text = std::move(out);
    return true;
}

KV_REGISTER_CLASS(ioCoreClasses, TableLexicon, Lexicon::ClassId, "vesk.tyr3.tool.Lexicon.Excel");
} // namespace vesk::tyr3::io
