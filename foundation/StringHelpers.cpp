/*
 * Converts, compares, hashes and formats strings, and takes paths apart. The path functions accept
 * both slash kinds on input, and most conversions return a new string. Those taking a C string
 * through convertPathSeparators, toUpper or toLower read null as empty.
 */
#include "foundation/StringHelpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <strings.h>
#include <vector>

namespace vesk::tyr3
{
namespace
{
char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// npos is the largest size value, so a plain maximum would pick it when one kind of slash is
// absent; hence the two checks first.
std::string::size_type lastSeparator(const std::string& path)
{
    auto back = path.rfind('\\');
    auto fwd = path.rfind('/');
    if (back == std::string::npos) return fwd;
    if (fwd == std::string::npos) return back;
    return back > fwd ? back : fwd;
}
} // namespace

// Folds a to z to upper case and mixes in each character's position; sums wrap modulo 2^32. "a"
// and "A" both give (65 << 16) >> 14 = 260, and an empty string gives 0.
u32 hashStringNoCase(const std::string& s)
{
    u32 h = 0, a = 230498, b = 39842;
    for (u32 i = 0; i < s.size(); ++i)
    {
        // Through i8 the byte is sign-extended whether or not the platform's char is signed, so
        // bytes from 128 up hash alike everywhere.
        u32 c = u32(i32(i8(s[i])));
        if (c >= u32('a') && c <= u32('z')) c -= 32;
        // The added constants keep the shift counts at 9 to 23 here and 12 to 18 below, within the
        // 32 bits of h.
        u32 sa = (a % 8) - (b % 8) + 16;
        u32 sb = (b % 4) - (a % 4) + 15;
        u32 t = (((c << sa) + (h << sb)) >> 14) | i;
        h += t;
        a += 2300790068u;
        b += 1465131657u;
    }
    return (h >> 16) + h;
}

int compareNoCaseN(const std::string& a, const std::string& b, u32 n)
{
    return strncasecmp(a.c_str(), b.c_str(), n);
}

bool equalsNoCaseN(const std::string& a, const std::string& b, u32 n)
{
    return n == 0 || compareNoCaseN(a, b, n) == 0;
}

char* toUpperInPlace(std::string& s)
{
    for (char& c : s)
        c = upperAscii(c);
    return s.data();
}

std::string toUpper(const char* s)
{
    std::string r = s ? s : "";
    toUpperInPlace(r);
    return r;
}

std::string toLower(const char* s)
{
    std::string r = s ? s : "";
    for (char& c : r)
        c = toLowerAscii(c);
    return r;
}

std::string formatString(const char* format, ...)
{
    // The result holds at most 255 characters, longer text being cut; appendFormat has no such
    // limit.
    char buffer[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    return std::string(buffer);
}

void appendFormat(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it runs on a copy and args stays fresh for
    // the writing pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0)
    {
        std::size_t old = out.size();
        // One extra character makes room for the terminator vsnprintf writes, and the second
        // resize drops it. The arguments must not point into out, as growing may move its memory.
        out.resize(old + std::size_t(n) + 1);
        std::vsnprintf(out.data() + old, std::size_t(n) + 1, format, args);
        out.resize(old + std::size_t(n));
    }
    va_end(args);
}

std::string getFileExtension(const std::string& path)
{
    auto dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string getFileName(const std::string& path)
{
    auto sep = lastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string getDirectory(const std::string& path, char separator)
{
    auto sep = lastSeparator(path);
    if (sep == std::string::npos) return {};
    // Only the final separator is replaced; those further inside the path keep their kind.
    return path.substr(0, sep) + separator;
}

std::string getBaseName(const std::string& path)
{
    // Dropping the folders first keeps a dot in a folder name from being taken for the extension:
    // "a.b/c" gives "c".
    std::string name = getFileName(path);
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string stripFileExtension(const char* path)
{
    std::string r = convertPathSeparators(path, '/');
    auto dot = r.rfind('.');
    if (dot != std::string::npos) r.erase(dot);
    return r;
}

std::string normalisePath(const std::string& path)
{
    // The views point into path, so nothing is copied until the result is joined.
    std::vector<std::string_view> kept;
    bool closed = false; // the last name read was followed by a separator
    for (std::size_t i = 0; i < path.size();)
    {
        std::size_t end = i;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string_view name(path.data() + i, end - i);
        i = end + 1;
        closed = end < path.size();
        if (name.empty() || name == ".") continue;
        // A ".." removes the name before it, but is kept when nothing is left to remove, so "../a"
        // stays as it is. "a/./b//../c/" becomes "a/c/".
        if (name == ".." && !kept.empty() && kept.back() != "..")
            kept.pop_back();
        else
            kept.push_back(name);
    }
    std::string out;
    for (std::size_t k = 0; k < kept.size(); ++k)
    {
        if (k) out += '/';
        out += kept[k];
    }
    if (closed && !out.empty()) out += '/';
    return out;
}

void replacePathSeparators(std::string& path, char separator)
{
    for (char& c : path)
        if (isSeparator(c)) c = separator;
}

std::string convertPathSeparators(const char* path, char separator)
{
    std::string r = path ? path : "";
    replacePathSeparators(r, separator);
    return r;
}

std::string toDirectoryPath(const char* path, char separator)
{
    std::string r = convertPathSeparators(path, separator);
    // An empty path stays empty; adding a separator would turn it into the root.
    if (!r.empty() && r.back() != separator) r += separator;
    return r;
}

void makeDirectoryPath(std::string& path, char separator)
{
    path = toDirectoryPath(path.c_str(), separator);
}

std::wstring toWideString(const std::string& s)
{
    // The first call only measures, following the current C locale. An invalid sequence answers -1
    // and yields an empty string.
    std::size_t n = std::mbstowcs(nullptr, s.c_str(), 0);
    if (n == static_cast<std::size_t>(-1)) return {};
    std::wstring r(n, L'\0');
    std::mbstowcs(r.data(), s.c_str(), n);
    return r;
}

std::string toNarrowString(const std::wstring& s)
{
    // n counts bytes, which can exceed the number of wide characters; a character the locale
    // cannot express empties the result.
    std::size_t n = std::wcstombs(nullptr, s.c_str(), 0);
    if (n == static_cast<std::size_t>(-1)) return {};
    std::string r(n, '\0');
    std::wcstombs(r.data(), s.c_str(), n);
    return r;
}

StringHistory::StringHistory() = default;

void StringHistory::scrollStringList(const std::string& newest)
{
    // Shifts the entries down by one: index 0, the oldest, is lost and the last index takes the
    // newest.
    for (int i = 0; i + 1 < Size; ++i)
        entries[i] = std::move(entries[i + 1]);
    entries[Size - 1] = newest;
}

std::string removeControlCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32 && c != 127) out += c;
    return out;
}
} // namespace vesk::tyr3
