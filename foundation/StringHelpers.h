// String and path helpers used by the whole program: a case-insensitive hash for the
// engine's hash tables, case-insensitive comparisons, printf-style formatting, path
// splitting and separator conversion, narrow/wide conversion and a short string history.
//
// Paths may use either separator; the helpers treat '\' and '/' alike unless noted.
#pragma once

#include "foundation/Types.h"

#include <string>
#include <string_view>

namespace vesk::tyr3
{
// Case-insensitive hash (ASCII letters only); "abc" in any case hashes to 5188.
u32 hashStringNoCase(const std::string& s);

// ASCII lower-case of one character; other bytes are kept.
inline char toLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Space, tab, line feed, vertical tab, form feed or carriage return.
inline bool isAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Case-insensitive comparisons (ASCII letters only, bytes compared unsigned, every byte of
// both strings counts): negative, 0 or positive like strcmp.
// Inline: the ordering of the maps keyed by names calls it for every node it passes.
inline int compareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        // Equal bytes (most of the bytes of names looked up) need no case folding.
        if (a[i] == b[i]) continue;
        const int ca = u8(toLowerAscii(a[i])), cb = u8(toLowerAscii(b[i]));
        if (ca != cb) return ca - cb;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
int compareNoCaseN(const std::string& a, const std::string& b, u32 n);
inline bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
    return true;
}
// True when n is 0; otherwise the first n characters match without regard to case.
bool equalsNoCaseN(const std::string& a, const std::string& b, u32 n);

// The ordering of maps and sets keyed by names that ignore case.
struct NoCaseLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return compareNoCase(a, b) < 0; }
};

// Upper-cases the string's own characters and answers them.
char* toUpperInPlace(std::string& s);
std::string toUpper(const char* s);
std::string toLower(const char* s);

// The text without its control characters (below 32, and 127).
std::string removeControlCharacters(std::string_view text);

// printf-style formatting; results are cut to 255 characters.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf-style append to `out` without a length limit.
void appendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Text after the last '.' of the whole string, or empty.
std::string getFileExtension(const std::string& path);
// Text after the last separator, or the whole string.
std::string getFileName(const std::string& path);
// Text before the last separator followed by `separator`, or empty.
std::string getDirectory(const std::string& path, char separator);
// File name without the part from its last '.'.
std::string getBaseName(const std::string& path);
// Copy with separators turned into '/', cut before its last '.'.
std::string stripFileExtension(const char* path);

// A relative path in one spelling: '\' becomes '/', runs of '/' and "." parts go, a leading
// '/' goes, a trailing one stays, and every "name/.." folds away ("a\\b/../c" gives "a/c");
// a ".." that has no name before it stays.
std::string normalisePath(const std::string& path);

void replacePathSeparators(std::string& path, char separator);
std::string convertPathSeparators(const char* path, char separator);
// Separators replaced and a trailing separator added; empty stays empty.
std::string toDirectoryPath(const char* path, char separator);
void makeDirectoryPath(std::string& path, char separator);

// Multibyte/wide conversion in the current C locale; unconvertible text gives "".
std::wstring toWideString(const std::string& s);
std::string toNarrowString(const std::wstring& s);

// The last five strings entered, index 0 the oldest.
class StringHistory
{
public:
    static constexpr int Size = 5;

    StringHistory();
    void scrollStringList(const std::string& newest);
    const std::string& operator[](int i) const { return entries[i]; }

private:
    std::string entries[Size];
};
} // namespace vesk::tyr3
