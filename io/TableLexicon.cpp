/*
 * Looks up a key in the string table of one language and hands the UTF-16 text out either as wide
 * characters or as bytes of that language's code page. load must come first, as the lookups and
 * the choice of code page read the table it fills. Both lookups build their result in a local
 * string and move it over at the end, so a failed call leaves the caller's text untouched.
 */
#include "io/TableLexicon.h"

#include "foundation/ClassRegistry.h"
#include "foundation/StringHelpers.h"
#include "io/IoModules.h"

#include <iconv.h>

#include <vector>

namespace vesk::tyr3::io
{
namespace
{
// The Windows-1252 byte of a UTF-16 unit; false when the code page has none.
bool toWindows1252(char16_t unit, char& out)
{
    // These units have the same number in Windows-1252. The range 0x80 to 0x9F does not and is
    // searched, so U+20AC (the euro sign) comes out as byte 0x80.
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

// The code points of a UTF-16 text; a surrogate pair is one.
std::vector<char32_t> codePoints(const char16_t* text)
{
    std::vector<char32_t> out;
    for (const char16_t* c = text; *c; ++c)
    {
        // c[1] is at worst the closing zero, which fails the test. The pair D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; an unpaired half goes out as it is.
        if (*c >= 0xD800 && *c < 0xDC00 && c[1] >= 0xDC00 && c[1] < 0xE000)
        {
            out.push_back(char32_t(0x10000 + ((u32(c[0]) - 0xD800) << 10) + (u32(c[1]) - 0xDC00)));
            ++c;
        }
        else
            out.push_back(*c);
    }
    return out;
}

// The multi-byte Windows code page of an East Asian language; null for the Western ones.
const char* eastAsianCodePage(const std::string& language)
{
    if (compareNoCase(language, "Japanese") == 0) return "CP932";
    if (compareNoCase(language, "Korean") == 0) return "CP949";
    if (compareNoCase(language, "Chinese") == 0) return "CP936";
    return nullptr;
}

// Converts character by character, so that the cut never splits one.
bool toCodePage(const char* codePage, const std::vector<char32_t>& text, std::string& out)
{
    iconv_t converter = iconv_open(codePage, "UTF-32LE");
    if (converter == iconv_t(-1)) return false;
    bool ok = true;
    for (char32_t c : text)
    {
        if (out.size() == TableLexicon::MaxNarrowBytes) break;
        // Low byte first, to match the UTF-32LE named in iconv_open on any host.
        char in[4] = {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF), char(c >> 24)};
        char bytes[8];
        char* inAt = in;
        char* outAt = bytes;
        std::size_t inLeft = sizeof in, outLeft = sizeof bytes;
        if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == std::size_t(-1))
        {
            ok = false;
            break;
        }
        const std::size_t made = sizeof bytes - outLeft;
        // With 1022 bytes out, a two-byte character would make 1024, so the text ends at 1022.
        // Characters after the cut are not converted and cannot fail the call.
        if (out.size() + made > TableLexicon::MaxNarrowBytes) break;
        out.append(bytes, made);
    }
    iconv_close(converter);
    return ok;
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

bool TableLexicon::getWideString(const std::string& key, std::wstring& text)
{
    const char16_t* found = table.lookup(key.c_str());
    if (!found) return false;
    std::wstring out;
    for (char32_t c : codePoints(found))
        out.push_back(wchar_t(c));
    text = std::move(out);
    return true;
}

bool TableLexicon::getString(const std::string& key, std::string& text)
{
    const char16_t* found = table.lookup(key.c_str());
    if (!found) return false;
    std::string out;
    if (const char* codePage = eastAsianCodePage(table.getLanguage()))
    {
        if (!toCodePage(codePage, codePoints(found), out)) return false;
    }
    else
    {
        for (const char16_t* c = found; *c && out.size() < MaxNarrowBytes; ++c)
        {
            char byte = 0;
            if (!toWindows1252(*c, byte)) return false;
            out.push_back(byte);
        }
    }
    text = std::move(out);
    return true;
}

void TableLexicon::getCharacterSet(std::wstring& characters)
{
    // One flag per UTF-16 unit removes duplicates and gives ascending order. The closing zero
    // pushed below counts in the string's size.
    std::vector<bool> seen(0x10000, false);
    for (char16_t unit : table.allTexts())
        if (unit != 0) seen[unit] = true;
    characters.clear();
    for (u32 unit = 1; unit < 0x10000; ++unit)
        if (seen[unit]) characters.push_back(wchar_t(unit));
    characters.push_back(L'\0');
}

KV_REGISTER_CLASS(ioCoreClasses, TableLexicon, Lexicon::ClassId, "vesk.tyr3.tool.Lexicon.Excel");
} // namespace vesk::tyr3::io
