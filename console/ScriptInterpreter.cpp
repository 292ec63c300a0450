// The script interpreter of Console: one line at a time, with the block state kept in
// the current script level so that a script runs correctly when its lines arrive one by
// one.
#include "console/Console.h"
#include "console/ConsoleExpression.h"
#include "console/ConsoleRegistry.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

namespace vesk::tyr3::io
{
namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// "v_" or "c_" in any case.
bool hasPrefix(const std::string& word, char letter)
{
    return word.size() >= 2 && toLowerAscii(word[0]) == letter && word[1] == '_';
}

bool is(const std::string& word, const char* keyword)
{
    return equalsNoCase(word, keyword);
}

LineResult fail(std::string& result, std::string message)
{
    result = std::move(message);
    return LineResult::Failed;
}
} // namespace

i32 Console::splitArguments(const std::string& text, std::size_t start, std::vector<std::string>& raw,
                            std::vector<std::string>& resolved, i32 maxCount, std::string& error,
                            i32 firstResolved)
{
    raw.clear();
    resolved.clear();
    std::size_t p = start;
    const std::size_t end = text.size();
    i32 i = 0;
    while (i < maxCount)
    {
        while (p < end && isBlank(text[p]))
            ++p;
        if (p >= end) break;
        if (text[p] == '"')
        {
            std::size_t close = text.find('"', p + 1);
            if (close == std::string::npos)
            {
                error = "no closing '\"'!";
                return -1;
            }
            std::string word = text.substr(p + 1, close - p - 1);
            for (char& c : word)
                if (c == ' ') c = '_';
            p = close + 1;
            raw.push_back(word);
            resolved.push_back(std::move(word));
            if (i < firstResolved)
            {
                error = "'\"' not allowed in arg " + std::to_string(i) + "!";
                return -1;
            }
        }
        else
        {
            std::size_t q = p;
            while (q < end && !isBlank(text[q]))
                ++q;
            raw.push_back(text.substr(p, q - p));
            resolved.push_back(raw.back());
            p = q;
            if (i >= firstResolved && !resolveValue(raw.back(), resolved.back(), error)) return -1;
        }
        ++i;
    }
    return i;
}

bool Console::resolveValue(const std::string& name, std::string& value, std::string& error) const
{
    if (hasPrefix(name, 'v'))
    {
        if (findVariable(name, value)) return true;
        error = "Unknown variable " + name + "!";
        return false;
    }
    if (hasPrefix(name, 'c'))
    {
        if (getConstant(name, value)) return true;
        error = "Unknown constant " + name + "!";
        return false;
    }
    value = name;
    return true;
}

LineResult Console::executeLine(const std::string& line, std::string& result, u32 accessMask)
{
    std::size_t p = 0;
    while (p < line.size() && isBlank(line[p]))
        ++p;
    if (p >= line.size()) return LineResult::Quiet;
    std::size_t q = p;
    while (q < line.size() && !isBlank(line[q]))
        ++q;
    const std::string word = line.substr(p, q - p);
    ScriptLevel& level = levels[depth];

    if (level.returned) return LineResult::Quiet;
    if (is(word, "rem")) return LineResult::Quiet;
    if (is(word, "beginRem"))
    {
        if (depth == 0) return fail(result, "\"beginRem\" not allowed on the highest level!");
        if (level.remDepth >= MaxBlockDepth) return fail(result, "\"beginRem\" max depth has been reached!");
        ++level.remDepth;
        return LineResult::Quiet;
    }
    if (is(word, "endRem"))
    {
        if (level.remDepth == 0) return fail(result, "Can not have a \"endRem\" without a \"beginRem\"!");
        --level.remDepth;
        return LineResult::Quiet;
    }
    if (level.remDepth > 0) return LineResult::Quiet;
    if (is(word, "beginNoExecution"))
    {
        if (depth == 0) return fail(result, "\"beginNoExecution\" not allowed on the highest level!");
        if (level.noExecutionDepth >= MaxBlockDepth)
            return fail(result, "\"beginNoExecution\" max depth has been reached!");
        ++level.noExecutionDepth;
        return LineResult::Quiet;
    }
    if (is(word, "endNoExecution"))
    {
        if (level.noExecutionDepth == 0)
            return fail(result, "Can not have a \"endNoExecution\" without a \"beginNoExecution\"!");
        --level.noExecutionDepth;
        return LineResult::Quiet;
    }
    if (level.refusedIfDepth > 0)
    {
        if (is(word, "if"))
            ++level.refusedIfDepth;
        else if (is(word, "endIf"))
            --level.refusedIfDepth;
        return LineResult::Quiet;
    }
    if (level.insideIf && !level.branchActive)
    {
        bool isEndIf = is(word, "endIf"), isElse = is(word, "else") || is(word, "elseIf");
        if (is(word, "if"))
        {
            ++level.skippedIfDepth;
            return LineResult::Quiet;
        }
        if (isEndIf && level.skippedIfDepth > 0)
        {
            --level.skippedIfDepth;
            return LineResult::Quiet;
        }
        if (isElse && level.skippedIfDepth > 0) return LineResult::Quiet;
        if (!isEndIf && !isElse) return LineResult::Quiet;
    }
    if (level.recordingLoop)
    {
        level.loopLines.push_back(line);
        if (is(word, "while"))
        {
            ++level.nestedLoopCount;
            return LineResult::Quiet;
        }
        if (!is(word, "endWhile")) return LineResult::Quiet;
        if (level.nestedLoopCount > 0)
        {
            --level.nestedLoopCount;
            return LineResult::Quiet;
        }
    }
    if (is(word, "return"))
    {
        if (depth == 0) return fail(result, "\"return\" not allowed on the highest level!");
        level.returned = true;
        return LineResult::Quiet;
    }
    if (is(word, "quit") || is(word, "exit"))
    {
        if (quitCallback) quitCallback();
        result = "*** Game will exit! ***";
        return LineResult::Done;
    }

    const bool isVar = is(word, "var"), isConst = is(word, "const");
    i32 firstResolved = (isVar || isConst ? 1 : 0) + (level.recordingLoop ? 10 : 0);
    std::vector<std::string> raw, values;
    std::string error;
    i32 n = splitArguments(line, q, raw, values, MaxArguments, error, firstResolved);
    if (n < 0) return fail(result, error);
    const std::string none;
    auto rawAt = [&](i32 i) -> const std::string& { return i < n ? raw[i] : none; };
    auto valueAt = [&](i32 i) -> const std::string& { return i < n ? values[i] : none; };

    if (is(word, "while"))
    {
        if (depth == 0) return fail(result, "\"while\" not allowed on the highest level!");
        if (n == 0) return fail(result, "\"while\" requires a expression!");
        if (n > 3) return fail(result, "Syntax error in boolean expression!");
        // The raw words are kept and resolved before each pass; here only their syntax is checked.
        evaluateExpression(rawAt(0), rawAt(1), rawAt(2), error);
        if (!error.empty()) return fail(result, error);
        for (i32 i = 0; i < 3; ++i)
            level.loopCondition[i] = rawAt(i);
        level.loopLines.clear();
        level.nestedLoopCount = 0;
        level.recordingLoop = true;
        return LineResult::Quiet;
    }
    if (is(word, "endWhile"))
    {
        if (n > 0) return fail(result, "\"endWhile\" takes no arguments!");
        if (!level.recordingLoop) return fail(result, "Can not have a \"endWhile\" without a \"while\"!");
        level.recordingLoop = false;
        level.loopLines.pop_back();
        return runLoop(level, result);
    }
    if (isVar)
    {
        if (!(n == 1 || (n == 3 && raw[1] == "=")))
            return fail(result, "\"var\" syntax: (variableName [= initValue])!");
        if (!hasPrefix(raw[0], 'v')) return fail(result, "The variable name must begin with \"v_\"!");
        if (!setVariable(raw[0], valueAt(2)))
            return fail(result, "Variable redefinition \"" + raw[0] + "\"!");
        return LineResult::Quiet;
    }
    if (isConst)
    {
        if (!(n == 3 && raw[1] == "=")) return fail(result, "\"const\" syntax: (constName = value)!");
        if (!hasPrefix(raw[0], 'c')) return fail(result, "The constant name must begin with \"c_\"!");
        if (!setConstant(raw[0], values[2])) return fail(result, "Constant redefinition \"" + raw[0] + "\"!");
        return LineResult::Quiet;
    }
    if (is(word, "if"))
    {
        if (depth == 0) return fail(result, "\"if\" not allowed on the highest level!");
        if (n == 0) return fail(result, "\"if\" requires a expression!");
        if (n > 3) return fail(result, "Syntax error in boolean expression!");
        if (depth >= LevelCount - 1)
        {
            // No level left for the block: refuse it whole, up to its "endIf".
            level.refusedIfDepth = 1;
            return fail(result, "\"if\" max depth has been reached!");
        }
        bool r = evaluateExpression(valueAt(0), valueAt(1), valueAt(2), error);
        if (!error.empty()) return fail(result, error);
        openLevel();
        ScriptLevel& block = levels[depth];
        block.branchActive = r;
        block.insideIf = true;
        block.branchTaken = r;
        return LineResult::Quiet;
    }
    if (is(word, "endIf"))
    {
        if (n > 0) return fail(result, "\"endIf\" takes no arguments!");
        if (!level.insideIf) return fail(result, "Can not have an \"endIf\" without an \"if\"!");
        closeLevel();
        return LineResult::Quiet;
    }
    if (is(word, "else"))
    {
        if (n > 0) return fail(result, "\"else\" takes no arguments!");
        if (!level.insideIf) return fail(result, "Can not have an \"else\" without an \"if\"!");
        if (level.elseSeen) return fail(result, "Can not have an \"else\" after an \"else\"!");
        level.branchActive = !level.branchTaken;
        level.elseSeen = true;
        return LineResult::Quiet;
    }
    if (is(word, "elseIf"))
    {
        if (!level.insideIf) return fail(result, "Can not have an \"elseIf\" without an \"if\"!");
        if (level.elseSeen) return fail(result, "Can not have an \"elseIf\" after an \"else\"!");
        if (n == 0) return fail(result, "\"elseIf\" requires a expression!");
        if (n > 3) return fail(result, "Syntax error in boolean expression!");
        if (level.branchTaken)
        {
            level.branchActive = false;
            return LineResult::Quiet;
        }
        bool r = evaluateExpression(valueAt(0), valueAt(1), valueAt(2), error);
        if (!error.empty()) return fail(result, error);
        level.branchActive = r;
        level.branchTaken = r;
        return LineResult::Quiet;
    }
    if (hasPrefix(word, 'v'))
    {
        if (!resolveValue(word, result, error)) return fail(result, error);
        if (valueAt(0).empty()) return LineResult::Done;
        if (n == 2 && values[0] == "=")
        {
            assignVariable(word, values[1]);
            return LineResult::Quiet;
        }
        return fail(result, "Wrong syntax!");
    }
    if (hasPrefix(word, 'c'))
    {
        if (n > 0) return fail(result, "Wrong syntax!");
        if (!resolveValue(word, result, error)) return fail(result, error);
        return LineResult::Done;
    }
    raw.resize(std::size_t(n));
    values.resize(std::size_t(n));
    return runCommand(word, raw, values, result, accessMask);
}

LineResult Console::runCommand(const std::string& word, std::vector<std::string>& raw,
                               std::vector<std::string>& values, std::string& result, u32 accessMask)
{
    const bool isRun = is(word, "run"), isInclude = is(word, "include"), isEcho = is(word, "echo");
    if (isRun && !(accessMask & 2)) return LineResult::Quiet;

    std::string object, member;
    if (!isRun && !isInclude && !isEcho)
    {
        std::size_t dot = word.find('.');
        if (dot == std::string::npos) return fail(result, "Wrong syntax!");
        object = word.substr(0, dot);
        member = word.substr(dot + 1);
    }

    i32 n = i32(values.size());
    std::string resultVariable;
    for (i32 i = 0; i < n; ++i)
    {
        if (!is(raw[i], "->")) continue;
        if (n < i + 2) return fail(result, "A variable is required after \"->\"!");
        if (n > i + 2) return fail(result, "There can only be one variable after \"->\"!");
        if (!hasPrefix(raw[i + 1], 'v'))
            return fail(result, "The variable after \"->\" must have a name that begins with \"v_\"!");
        resultVariable = raw[i + 1];
        n = i;
        break;
    }

    const ScriptLevel& level = levels[depth];
    if (!isRun && !isInclude && !isEcho)
    {
        ConsoleMethod* method = consoleRegistry().findMethod(object, member);
        if (!method) return fail(result, "Unknown object or method!");
        if (!(method->getAccess() & accessMask)) return fail(result, "Unauthorised method!");
        ConsoleMethodKind kind = method->getKind();
        if (kind == ConsoleMethodKind::ReadOnlyProperty && n > 0)
            return fail(result, "Property is only readable!");
        if (kind == ConsoleMethodKind::WriteOnlyProperty && n == 0)
            return fail(result, "Property is only setable!");
        if ((kind == ConsoleMethodKind::Property || kind == ConsoleMethodKind::WriteOnlyProperty) && n > 1)
            return fail(result, "Properties only takes one argument!");
        if (n < method->getMinArguments())
            return fail(result, "Too few arguments, the min no of arguments is " +
                                    std::to_string(method->getMinArguments()) + "!");
        if (n > method->getMaxArguments())
            return fail(result, "Too many arguments, the max no of arguments is " +
                                    std::to_string(method->getMaxArguments()) + "!");
        if (level.noExecutionDepth > 0) return LineResult::Quiet;
        currentConsole = this;
        result = method->invoke(values.data(), n);
    }
    else if (level.noExecutionDepth > 0)
        return LineResult::Quiet;
    else if (isEcho)
    {
        result.clear();
        for (i32 i = 0; i < n; ++i)
            result += values[i];
    }
    else
    {
        if (n < 1)
            return fail(result,
                        "\"run/include\" requires atleast 1 argument (filename [arg1 arg2 arg3 arg4])!");
        if (n > 9) return fail(result, "");
        if (scriptNesting >= MaxScriptNesting)
        {
            KV_LOG_AT(LogWarning) << "script files nested deeper than " << MaxScriptNesting << "; "
                                  << values[0] << " not run";
            return fail(result, "Script files nested too deep!");
        }
        ScriptArguments arguments;
        for (i32 i = 1; i < n; ++i)
            arguments[std::size_t(i - 1)] = values[i];
        // The file's lines get no more access than the line that started it.
        u32 savedCap = accessCap;
        accessCap &= accessMask;
        ++scriptNesting;
        std::string fileResult;
        bool ok = isRun ? run(values[0], arguments, fileResult) : include(values[0], arguments, fileResult);
        --scriptNesting;
        accessCap = savedCap;
        result = fileResult;
        if (!ok) return LineResult::Failed;
    }

    if (!resultVariable.empty())
    {
        if (!assignVariable(resultVariable, result)) setVariable(resultVariable, result);
        return LineResult::Done;
    }
    return isEcho ? LineResult::Echo : LineResult::Done;
}

LineResult Console::runLoop(ScriptLevel& level, std::string& result)
{
    // Copies: the body runs through execute, which may touch any level.
    const std::vector<std::string> lines = std::move(level.loopLines);
    level.loopLines.clear();
    const std::string condition[3] = {level.loopCondition[0], level.loopCondition[1], level.loopCondition[2]};
    for (i32 passes = MaxLoopPasses;;)
    {
        std::string value[3], error;
        for (i32 i = 0; i < 3; ++i)
            if (!condition[i].empty() && !resolveValue(condition[i], value[i], error))
                return fail(result, error);
        bool r = evaluateExpression(value[0], value[1], value[2], error);
        if (!error.empty()) return fail(result, error);
        if (!r) return LineResult::Quiet;

        const i32 savedDepth = depth;
        if (!openLevel()) return fail(result, "\"while\" max depth has been reached!");
        for (const std::string& bodyLine : lines)
        {
            std::string out;
            execute(bodyLine + "\n", out, false, false, false, false, false);
        }
        closeLevelsTo(savedDepth); // also blocks the body left open
        if (--passes == 0) return fail(result, "Number of loops in while loop exceeded 1000, breaking!!");
    }
}
} // namespace vesk::tyr3::io
