#include "ui/menus/ServerCacheFile.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

namespace kv::ui
{
namespace
{
struct CacheLine
{
    const char* member;
    CachedField field;
    bool quoted;
};
// The lines between "game.begin" and "game.end", in file order.
constexpr CacheLine CacheLines[] = {
    {"hostname", CachedHostName, true},
    {"hostip", CachedAddress, false},
    {"hostport", CachedHostPort, false},
    {"queryport", CachedQueryPort, false},
    {"mapname", CachedMapName, true},
    {"numPlayers", CachedPlayers, false},
    {"maxPlayers", CachedMaxPlayers, false},
    {"gameType", CachedGameType, true},
    {"ping", CachedPing, false},
    {"password", CachedPassword, false},
    {"dedicated", CachedDedicated, false},
    {"version", CachedVersion, true},
    {"status", CachedStatus, false},
};

// The codes of '%' and DEL; every other escaped byte is written as its decimal value.
constexpr int PercentCode = 69;
constexpr int DeleteCode = 99;

bool needsEscape(unsigned char c)
{
    return c < 32 || c == 127 || c == '%' || c == ' ' || c == '"' || c == '\\';
}

std::string escapeValue(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
    {
        unsigned char c = static_cast<unsigned char>(ch);
        if (!needsEscape(c))
        {
            out += ch;
            continue;
        }
        int code = c == '%' ? PercentCode : c == 127 ? DeleteCode : c;
        out += '%';
        out += char('0' + code / 10);
        out += char('0' + code % 10);
    }
    return out;
}

// The byte of a two-digit code; -1 for a code that escapeValue never writes.
int escapedByte(int code)
{
    if (code == PercentCode) return '%';
    if (code == DeleteCode) return 127;
    if (code <= ' ' || code == '"' || code == '\\') return code;
    return -1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Each escape decoded once; a '%' that starts no known code stays as it is.
std::string unescapeValue(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        bool digits = text[i] == '%' && i + 2 < text.size() && isDigit(text[i + 1]) && isDigit(text[i + 2]);
        int byte = digits ? escapedByte((text[i + 1] - '0') * 10 + (text[i + 2] - '0')) : -1;
        if (byte < 0)
        {
            out += text[i];
            continue;
        }
        out += char(byte);
        i += 2;
    }
    return out;
}

std::string replaceAll(std::string text, char from, char to)
{
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

// A cache line's member name and value: "game.<member>" alone, or followed by one blank and
// a bare or double-quoted value. False for any other line.
bool splitCacheLine(const std::string& line, std::string& member, std::string& value)
{
    static constexpr char Prefix[] = "game.";
    if (!vesk::tyr3::equalsNoCaseN(line, Prefix, 5)) return false;
    std::size_t blank = line.find(' ');
    member = line.substr(5, blank == std::string::npos ? std::string::npos : blank - 5);
    value.clear();
    if (blank == std::string::npos) return !member.empty();
    std::string rest = line.substr(blank + 1);
    bool quoted = !rest.empty() && rest.front() == '"';
    if (quoted)
    {
        if (rest.size() < 2 || rest.back() != '"') return false;
        rest = rest.substr(1, rest.size() - 2);
    }
    // Blanks only inside quotes (the map name's), quotes only around the value.
    if (rest.find_first_of(quoted ? "\"" : " \"") != std::string::npos) return false;
    value = rest;
    return !member.empty();
}
} // namespace

std::string cachedServerBlock(const CachedServer& values)
{
    std::string out = "game.begin\n";
    for (const CacheLine& line : CacheLines)
    {
        std::string value = escapeValue(values[std::size_t(line.field)]);
        // The map name's underscores are written as blanks, as the file has always had them.
        if (line.field == CachedMapName) value = replaceAll(value, '_', ' ');
        const char* quote = line.quoted ? "\"" : "";
        vesk::tyr3::appendFormat(out, "game.%s %s%s%s\n", line.member, quote, value.c_str(), quote);
    }
    return out + "game.end\n\n";
}

void readServerCacheLines(const std::vector<std::string>& lines, const std::function<void()>& begin,
                          const std::function<void(CachedField, const std::string&)>& value,
                          const std::function<void()>& end)
{
    vesk::tyr3::i32 lineNumber = 0;
    for (const std::string& line : lines)
    {
        ++lineNumber;
        if (line.empty()) continue;
        std::string member, text;
        const CacheLine* known = nullptr;
        if (splitCacheLine(line, member, text))
        {
            if (vesk::tyr3::equalsNoCase(member, "begin"))
            {
                begin();
                continue;
            }
            if (vesk::tyr3::equalsNoCase(member, "end"))
            {
                end();
                continue;
            }
            for (const CacheLine& cacheLine : CacheLines)
                if (vesk::tyr3::equalsNoCase(member, cacheLine.member)) known = &cacheLine;
        }
        if (known == nullptr)
        {
            KV_LOG_AT(vesk::tyr3::LogLog) << "ServerList.con line " << lineNumber << " was skipped";
            continue;
        }
        const std::string decoded = known->field == CachedMapName ? replaceAll(text, ' ', '_') : text;
        value(known->field, unescapeValue(decoded));
    }
}
} // namespace kv::ui
