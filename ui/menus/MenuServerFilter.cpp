// The server filter page: the host name, players, game type and map fields become one
// filter expression that the internet join service is asked for; the ping field is a
// filter of our own on every row that arrives. A field's text is a list of conditions
// "[operator] value" joined by " and " or " or "; "~" (the text fields' default) is a
// prefix match, "*" the wildcard.
#include "ui/menuhost/KVMenu.h"

#include "ui/nodes/KvListBoxData.h"

#include "gui/classes/ValueData.h"

#include "session/matchmaking/Matchmaking.h"
#include "session/matchmaking/PluginFiles.h"

#include "foundation/Log.h"

#include <cstdlib>

namespace kv::ui
{
namespace
{
constexpr const char* InvalidFilter = "ERROR_INVALID_FILTER";

bool isFilterOperator(char c)
{
    return c == '=' || c == '!' || c == '<' || c == '>' || c == '~';
}

bool hasControlCharacter(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
    return false;
}

// The operator at p (one blank before it is skipped), else the default; p -1 at the end.
std::string readFilterOperator(const std::string& text, i32& p, const std::string& defaultOperator)
{
    if (p < i32(text.size()) && text[std::size_t(p)] == ' ') ++p;
    if (p >= i32(text.size()))
    {
        p = -1;
        return {};
    }
    if (!isFilterOperator(text[std::size_t(p)])) return defaultOperator;
    std::string op(1, text[std::size_t(p++)]);
    if (p < i32(text.size()) && text[std::size_t(p)] == '=')
    {
        op += '=';
        ++p;
    }
    return op;
}

// The value at p: one leading blank skipped, a single-quoted stretch kept whole, else up to
// the next blank. p -1 for an empty value or a non-digit in a number.
std::string readFilterValue(const std::string& text, i32& p, bool number)
{
    std::size_t at = std::size_t(p);
    if (at < text.size() && text[at] == ' ') ++at;
    std::string value;
    bool quoted = false;
    for (; at < text.size(); ++at)
    {
        char c = text[at];
        if (c == '\'')
        {
            if (quoted)
            {
                ++at;
                break;
            }
            quoted = true;
            continue;
        }
        if (c == ' ' && !quoted) break;
        value += c;
    }
    p = i32(at);
    if (value.empty()) p = -1;
    if (number)
        for (char c : value)
            if (c < '0' || c > '9') p = -1;
    return value;
}

// The " and " or " or " that starts where the value ended, p moved past it; empty with p at
// the end when only blanks are left. Any other text there would be dropped from the filter:
// p -1.
std::string readFilterConnector(const std::string& text, i32& p)
{
    const std::size_t at = std::size_t(p);
    for (std::string connector : {" and ", " or "})
    {
        if (text.compare(at, connector.size(), connector) != 0) continue;
        p = i32(at + connector.size());
        return connector;
    }
    if (text.find_first_not_of(' ', at) == std::string::npos)
    {
        p = i32(text.size());
        return {};
    }
    KV_LOG_AT(vesk::tyr3::LogWarning)
        << "Server filter: \"" << text.substr(at)
        << "\" follows a value without \" and \" or \" or \"\"; quote a value with blanks";
    p = -1;
    return {};
}

std::string replaceText(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Prefix matches and wildcards in the service's syntax, across the whole clause.
std::string toSqlFilter(const std::string& clause)
{
    return replaceText(replaceText(replaceText(clause, "~=", " LIKE "), "~", " LIKE "), "*", "%");
}
} // namespace

std::string KVMenu::buildFilterClause(const std::string& key, const std::string& text,
                                      const std::string& defaultOperator, bool number)
{
    if (hasControlCharacter(text)) return {};
    std::string clause;
    i32 p = 0;
    while (true)
    {
        std::string op = readFilterOperator(text, p, defaultOperator);
        if (p < 0) return {};
        clause += key + op;
        std::string value = readFilterValue(text, p, number);
        if (p < 0) return {};
        if (!number)
        {
            // The service reads a doubled quote as one quote inside the value.
            value = replaceText(value, "'", "''");
            if (op == "~" && value.back() != '*') value += '*';
            value = "'" + value + "'";
        }
        clause += value;
        // A text ending in a connector keeps it at the clause's end.
        std::string connector = readFilterConnector(text, p);
        if (p < 0) return {};
        clause += connector;
        if (connector.empty() || p >= i32(text.size())) break;
    }
    return toSqlFilter(clause);
}

i32 KVMenu::parsePingFilter(const std::string& text)
{
    auto invalid = [this]
    {
        pingFilterValue = -1;
        return 0;
    };
    const std::size_t size = text.size();
    if (size <= 1) return invalid();
    i32 mode = 1;
    std::size_t start = 0;
    switch (text[0])
    {
    case '>':
        mode = 2;
        start = 1;
        break;
    case '<':
        mode = 1;
        start = 1;
        break;
    case '=':
        mode = 5;
        start = 1;
        break;
    default:
        break;
    }
    if (size > 2)
    {
        std::size_t look = 1;
        if (text[1] == ' ')
        {
            if (size <= 3) return invalid();
            ++start;
            look = 2;
        }
        if (text[look] == '=')
        {
            if (mode == 2)
                mode = 3;
            else if (mode == 1)
                mode = 4;
            else
                return invalid();
            ++start;
        }
    }
    if (start >= size) return invalid();
    i32 value = std::atoi(text.c_str() + start);
    if (value == 0) return invalid();
    pingFilterValue = value;
    return mode;
}

bool KVMenu::Filter()
{
    skipNextJoin = true;
    clearInternetServers();
    std::string expression;
    auto append = [&](const std::string& clause)
    {
        if (!expression.empty()) expression += " and ";
        expression += clause;
    };
    // Each field's clause in turn; an invalid one ends the action before the later fields.
    struct TextField
    {
        vesk::quil::StringData* data;
        std::string* text;
        const char* key;
        const char* defaultOperator;
        bool number;
    };
    auto addField = [&](const TextField& field)
    {
        readDataString(field.data, *field.text);
        if (field.text->empty()) return true;
        std::string clause = buildFilterClause(field.key, *field.text, field.defaultOperator, field.number);
        if (clause.empty()) return false;
        append(clause);
        return true;
    };
    auto fail = [this]
    {
        showPopupMessage(InvalidFilter);
        return true;
    };
    if (!addField({serverFilterData, &serverFilter, "hostname", "~", false})) return fail();
    if (!addField({playersFilterData, &playersFilter, "numplayers", ">", true})) return fail();
    readDataString(pingFilterData, pingFilter);
    if (pingFilter.empty())
    {
        pingFilterValue = -1;
        pingFilterMode = 0;
    }
    else
    {
        pingFilterMode = parsePingFilter(pingFilter);
        if (pingFilterMode == 0) return fail();
    }
    if (!addField({gameFilterData, &gameFilter, "gametype", "~", false})) return fail();
    if (!addField({mapFilterData, &mapFilter, "mapname", "~", false})) return fail();

    if (expression.empty()) return UpdateInternetServers();
    if (vesk::matchmaking::JoinMatchmaking* join = joinMatchmaking())
        join->serverListInfoUpdate(kv::matchmaking::InternetServiceId, "(" + expression + ")",
                                   vesk::matchmaking::QueryType1);
    return true;
}
} // namespace kv::ui
