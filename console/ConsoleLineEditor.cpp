// The console's interactive side: the edit line and its keys, command recall, scrolling,
// the window text, game-input and script keys, the remote key path and Tab completion.
#include "console/Console.h"
#include "console/ConsoleRegistry.h"

#include "foundation/StringHelpers.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace vesk::tyr3::io
{
namespace
{
constexpr u8 KeyEnter = 0x0D;
constexpr u8 KeyBackspace = 0x08;
constexpr u8 KeyClear = 0x7F;
constexpr u8 KeyTab = 0x09;
constexpr u8 KeyPrevious = 0x10;
constexpr u8 KeyNext = 0x0E;
constexpr u8 KeyPageBack = 0x02;
constexpr u8 KeyPageForward = 0x06;
constexpr u8 KeyNone = 0x00;
constexpr u8 KeyExtendedPrefix = 0xE0;
// The scan codes count only after the prefix byte; alone, 0x48 and 0x50 are the letters H and P
// and are typed into the line.
constexpr u8 ScanCursorUp = 0x48;
constexpr u8 ScanCursorDown = 0x50;

const char* const ScrollSeparator = "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++";

bool isBlankLE(char c)
{
    // isspace is undefined for negative values other than EOF, which a plain char above 0x7F can
    // be.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The first two blank-separated words of the text.
void firstWords(const std::string& text, std::string& w1, std::string& w2)
{
    // A missing word comes out empty, because start is then the end of the text; completeEditLine
    // relies on this to see whether a second word has begun.
    std::size_t pos = 0;
    std::string* words[] = {&w1, &w2};
    for (std::string* w : words)
    {
        while (pos < text.size() && isBlankLE(text[pos]))
            ++pos;
        std::size_t start = pos;
        while (pos < text.size() && !isBlankLE(text[pos]))
            ++pos;
        *w = text.substr(start, pos - start);
    }
}

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return prefix.size() <= text.size() && equalsNoCaseN(text, prefix, u32(prefix.size()));
}
} // namespace

// The two resets at the end tie recall and scrolling to runs of their own keys: any other key,
// even KeyNone, puts the recall index back to 0 and the display back to its newest lines.
void Console::handleKey(u8 key)
{
    switch (key)
    {
    case KeyEnter:
    {
        std::string out;
        const std::string line = editLine + "\n";
        execute(line, out, true, true, true, false, false);
        editLine.clear();
        break;
    }
    case KeyBackspace:
        if (!editLine.empty()) editLine.pop_back();
        break;
    case KeyClear:
        editLine.clear();
        break;
    case KeyTab:
        completeEditLine();
        break;
    case KeyPrevious:
    case KeyNext:
        recallCommand(key == KeyPrevious);
        break;
    case KeyPageBack:
    case KeyPageForward:
        scrollOutput(key == KeyPageBack);
        break;
    case KeyNone:
        break;
    default:
        if (i32(editLine.size()) < std::min(maxLineSize, MaxEditLength)) editLine += char(key);
        break;
    }
    if (key != KeyPrevious && key != KeyNext) historyIndex = 0;
    if (key != KeyPageBack && key != KeyPageForward) scrollPages = 0;
}

void Console::recallCommand(bool previous)
{
    if (commandHistory.empty()) return;
    const i32 count = i32(commandHistory.size());
    // From the reset index 0, KeyPrevious steps to -1 and wraps to the last entry: with 3
    // commands, repeated presses give entries 2, 1, 0 and then 2 again.
    historyIndex += previous ? -1 : 1;
    if (historyIndex < 0) historyIndex = count - 1;
    if (historyIndex >= count) historyIndex = 0;
    // A recalled command is kept whole, so that Enter runs it again as it was.
    editLine = commandHistory[std::size_t(historyIndex)];
}

void Console::scrollOutput(bool back)
{
    // Only whole pages count: 50 lines with a pageStep of 20 make 2 pages, so scrollPages stays
    // between 0 and 1. The early return also keeps std::clamp from getting an upper bound below
    // its lower one, which is undefined.
    const i32 pages = pageStep ? i32(outputLines.size() / pageStep) : 0;
    if (pages <= 0) return;
    scrollPages += back ? 1 : -1;
    scrollPages = std::clamp(scrollPages, 0, pages - 1);
}

void Console::handleGameInput(const GameInputSnapshot& inputs)
{
    static const std::pair<u32, u8> keys[] = {
        {GameInputUp, KeyPrevious},
        {GameInputDown, KeyNext},
        {GameInputPageUp, KeyPageBack},
        {GameInputPageDown, KeyPageForward},
    };
    for (const auto& [input, key] : keys)
    {
        if (!inputs.isPressed(input)) continue;
        handleKey(key);
        return;
    }
}

void Console::handleScriptKeys(const GameInputSnapshot& inputs)
{
    for (i32 i = 0; i < ScriptKeyCount; ++i)
    {
        // Pressed keys without a binding are passed over, so the lowest-numbered bound key runs
        // its script, and at most one script runs per snapshot.
        if (!inputs.isPressed(GameInputScript1 + u32(i)) || scriptKeyBindings[i].empty()) continue;
        std::string scratch;
        const std::string file = scriptKeyBindings[i]; // the script may rebind its key
        run(file, ScriptArguments{}, scratch);
        return;
    }
}

bool Console::bindKeyToConsoleScript(i32 index, const std::string& file)
{
    // Callers count keys from 1, the array from 0. Binding an empty file name unbinds the key,
    // since handleScriptKeys skips empty entries.
    if (index < 1 || index > ScriptKeyCount) return false;
    scriptKeyBindings[index - 1] = file;
    return true;
}

const std::string& Console::getScriptKeyBinding(i32 index) const
{
    static const std::string none;
    if (index < 1 || index > ScriptKeyCount) return none;
    return scriptKeyBindings[index - 1];
}

void Console::getDisplayLines(i32 lineCount, std::vector<std::string>& lines)
{
    const i64 n = i64(outputLines.size());
    i64 shown = n;
    i64 first = 0;
    // One of the lineCount lines is kept for the prompt. With 50 lines, lineCount 10, pageStep 20
    // and scrollPages 1, shown is 9 and first is 50 - 20 - 9 = 21. The separator then takes one
    // more, so indexes 21 to 28, the separator and the prompt make 10 lines.
    if (n > i64(lineCount) - 1)
    {
        shown = std::max<i64>(i64(lineCount) - 1, 0);
        first = std::max<i64>(n - i64(scrollPages) * pageStep - shown, 0);
    }
    if (scrollPages != 0 && shown > 0) --shown;
    for (i64 i = first; i < first + shown && i < n; ++i)
        lines.push_back(outputLines[std::size_t(i)]);
    if (scrollPages != 0) lines.push_back(ScrollSeparator);
    lines.push_back(prompt + editLine);
}

void Console::handleRemoteKey(u8 key, std::string& remoteEditLine, std::vector<std::string>& newLines)
{
    // The prefix and its scan code arrive in two calls, so the flag must outlive the first. The
    // prefix call returns before the output parameters are touched; the next call turns 0x48 into
    // KeyPrevious.
    if (extendedKeyPending)
    {
        if (key == ScanCursorUp)
            key = KeyPrevious;
        else if (key == ScanCursorDown)
            key = KeyNext;
        extendedKeyPending = false;
    }
    if (key == KeyExtendedPrefix)
    {
        extendedKeyPending = true;
        return;
    }
    handleKey(key);
    remoteEditLine = editLine;
    // Without the min, a count above the number of lines held would make the unsigned start index
    // below wrap round.
    const std::size_t count = std::min<std::size_t>(newLineCount, outputLines.size());
    for (std::size_t i = outputLines.size() - count; i < outputLines.size(); ++i)
        newLines.push_back(outputLines[i]);
    newLineCount = 0;
}

std::string Console::signatureLine(ConsoleMethod& method, const std::string& candidate) const
{
    const ConsoleRegistry& registry = consoleRegistry();
    const i32 minArgs = method.getMinArguments();
    const i32 maxArgs = method.getMaxArguments();
    std::string line = candidate;
    for (i32 i = 0; i < maxArgs; ++i)
    {
        // The bracket opens at the first optional argument: a minimum of 1 and a maximum of 3 give
        // " a [b c]".
        line += (minArgs != maxArgs && i == minArgs) ? " [" : " ";
        const char* type = method.getArgumentType(i);
        line += registry.getTypeAlias(type ? type : "");
    }
    if (minArgs != maxArgs) line += "]";
    const char* returnType = method.getReturnType();
    line += " -> " + registry.getTypeAlias(returnType ? returnType : "");
    if (method.hasRange())
    {
        std::pair<std::string, std::string> range;
        method.getRangeTexts(range);
        line += " (" + range.first + ", " + range.second + ")";
    }
    return line;
}

void Console::completeEditLine()
{
    const i32 n = i32(editLine.size());
    std::string w1, w2;
    firstWords(editLine, w1, w2);

    // A Tab counts as a repeat when the line has the length the last completion left. The first
    // Tab only completes, the second also lists the candidates, and the third prints signatures
    // when a method name is being completed.
    if (n == lastCompletionLength)
    {
        if (completionTabCount < 3) ++completionTabCount; // later Tabs only complete
    }
    else
        completionTabCount = 0;
    // completionObjectMode still holds the previous Tab's mode here, as it is set anew further
    // down.
    if (completionTabCount == 1 || (completionTabCount == 2 && !completionObjectMode))
        print(prompt + editLine);
    if (!w2.empty()) return;

    completionObjectMode = w1.find('.') == std::string::npos;
    const std::string objectPart = completionObjectMode ? w1 : w1.substr(0, w1.find('.'));

    std::set<std::string, NoCaseLess> objectsSeen;
    std::string first;
    bool matched = false;
    std::size_t shortest = std::string::npos;
    std::size_t common = 0;
    for (ConsoleMethod* method : consoleRegistry().getMethodList())
    {
        if (!method->isActive()) continue;
        const std::string objectName = method->getObjectName();
        std::string candidate;
        if (completionObjectMode)
        {
            // Several methods can share an object, so its name is offered once, compared without
            // case.
            if (!objectsSeen.insert(objectName).second) continue;
            candidate = objectName + ".";
        }
        else
        {
            if ((method->getAccess() & ConsoleAccess::Full) && !(accessLevel & ConsoleAccess::Full)) continue;
            if (!equalsNoCase(objectName, objectPart)) continue;
            candidate = objectName + "." + method->getMethodName() + " ";
        }
        if (!startsWithNoCase(candidate, w1)) continue;

        if (!matched)
        {
            first = candidate;
            common = candidate.size();
            matched = true;
        }
        else
        {
            std::size_t k = 0;
            // common starts at the size of first and only shrinks, so first[k] stays in range.
            while (k < common && k < candidate.size() && toLowerAscii(candidate[k]) == toLowerAscii(first[k]))
                ++k;
            common = k;
        }
        shortest = std::min(shortest, candidate.size());
        if (completionTabCount == 1) print(candidate);
        if (!completionObjectMode && completionTabCount == 2) print(signatureLine(*method, candidate));
    }

    lastCompletionLength = n;
    if (!matched) return;
    std::size_t length = std::max(std::min(common, shortest), w1.size());
    // The spelling comes from the first match: for "game.s" with Game.setTime and Game.setTeam the
    // common part is 9 characters, and the line becomes "Game.setT". A single match is completed
    // whole, with its final dot or blank.
    editLine = first.substr(0, length);
    lastCompletionLength = i32(editLine.size());
}
} // namespace vesk::tyr3::io
