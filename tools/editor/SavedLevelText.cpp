/*
 * Blanks chosen lines of two kinds of console script, going by yes-or-no answers that the caller
 * supplies. Both public functions split the text into lines, walk them once while a flag carries
 * the current block's answer from line to line, clear the lines it covers and join them all again.
 * No state outlives a call.
 */
#include "tools/editor/SavedLevelText.h"

#include "console/ConsoleTypes.h"
#include "foundation/StringHelpers.h"

#include <vector>

namespace vesk::tyr3::tool
{
namespace
{
using Lines = std::vector<std::string>;

Lines splitLines(const std::string& text)
{
    Lines lines;
    std::size_t pos = 0;
    while (pos < text.size())
    {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline still counts, so "a\nb" and "a\nb\n" both give two lines;
        // joinLines ends both with a newline.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

std::string joinLines(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

// The line less a carriage return at its end.
std::string withoutCr(std::string line)
{
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The first two blank-separated words of a line.
void firstWords(const std::string& line, std::string& first, std::string& second)
{
    std::size_t pos = 0;
    // Both calls share pos, so the second goes on where the first stopped. A word that is not
    // there comes back empty.
    auto word = [&]
    {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r'))
            ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r')
            ++pos;
        return line.substr(start, pos - start);
    };
    first = word();
    second = word();
}

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && equalsNoCaseN(text, prefix, u32(n));
}

// The name of the block header "rem *** NAME ***" between two "rem" lines at line i, or empty.
std::string blockHeaderName(const Lines& lines, std::size_t i)
{
    if (i == 0 || i + 1 >= lines.size() || withoutCr(lines[i - 1]) != "rem" ||
        withoutCr(lines[i + 1]) != "rem")
        return {};
    const std::string line = withoutCr(lines[i]);
    const std::string open = "rem *** ", close = " ***";
    // A line of 12 characters or fewer has no room for a name. "rem *** Tank ***" has 16, which
    // leaves the 4 of "Tank".
    if (line.size() <= open.size() + close.size() || line.compare(0, open.size(), open) != 0 ||
        line.compare(line.size() - close.size(), close.size(), close) != 0)
        return {};
    return line.substr(open.size(), line.size() - open.size() - close.size());
}

// The template a "run object/NAME.con" line of the templates file runs, or empty.
std::string runLineTemplate(const std::string& line)
{
    std::string first, file;
    firstWords(line, first, file);
    if (!equalsNoCase(first, "run") || file.size() <= 4 ||
        !equalsNoCase(file.substr(file.size() - 4), ".con"))
        return {};
    const std::size_t slash = file.find_last_of("/\\");
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // For "objects/Tank.con" start is 8, and 16 - 4 - 8 leaves the 4 characters of "Tank".
    return file.substr(start, file.size() - 4 - start);
}
} // namespace

std::string newTemplateLines(const std::string& text, const TemplateQuestion& exists)
{
    const Lines lines = splitLines(text);
    // Only the copy is blanked: blockHeaderName must still find the "rem" above a header when that
    // line belonged to a block passed over.
    Lines out = lines;
    bool passing = false, anyNew = false;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::string header = blockHeaderName(lines, i);
        if (!header.empty())
        {
            // The banner of the separate-file templates is no template name.
            passing = exists(header);
            // A header whose name does not exist ends the passing even if it is no safe word, but
            // only a safe one counts as something to make.
            anyNew = anyNew || (!passing && io::isSafeConsoleWord(header));
        }
        const std::string separate = passing ? std::string() : runLineTemplate(lines[i]);
        if (passing || (!separate.empty() && exists(separate)))
            out[i].clear();
        else if (!separate.empty())
            anyNew = true;
    }
    return anyNew ? joinLines(out) : std::string();
}

std::string withoutHeldObjects(const std::string& text, const TemplateQuestion& held)
{
    Lines lines = splitLines(text);
    bool holding = false;
    for (std::string& line : lines)
    {
        std::string first, second;
        firstWords(line, first, second);
        if (equalsNoCase(first, "Object.create"))
            holding = held(second);
        else if (!startsWithNoCase(first, "Object.") && !first.empty() && !equalsNoCase(first, "rem"))
            holding = false;
        if (holding) line.clear();
    }
    return joinLines(lines);
}
} // namespace vesk::tyr3::tool
