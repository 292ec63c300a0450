#include "io/ScriptFiles.h"

#include "io/FileHandle.h"
#include "io/GamePathCheck.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"

#include <algorithm>

namespace vesk::tyr3::io
{
namespace
{
// The console may run scripts from the first static initialisers on.
const bool runnerInstalled = []
{
    installScriptFileRunner();
    return true;
}();

// The path the console names: default extension, working path, '/' separators.
std::string scriptPath(const Console& console, ScriptFileMode mode, const std::string& file)
{
    std::string path = file;
    if (path.find('.') == std::string::npos) path += mode == ScriptFileMode::Run ? ".con" : ".inc";
    if (console.getUseRelativePaths())
    {
        if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
            path.erase(0, 1);
        else
            path = console.getWorkingPath() + path;
    }
    replacePathSeparators(path, '/');
    return path;
}

// The file's bytes as they are, allocated once (with room for a final line end).
bool readScriptBytes(const std::string& path, std::string& text, std::string& result, bool& empty)
{
    FileHandle file;
    if (!file.open(path, OpenExisting, Read, 0))
    {
        result = "Could not open file: " + path + "!";
        return false;
    }
    const u32 size = file.getSize();
    empty = size == 0;
    if (empty) return true;
    if (size > MaxScriptFileBytes)
    {
        result = "Script file too large: " + path + " (" + std::to_string(size) + " bytes, at most " +
                 std::to_string(MaxScriptFileBytes) + ")!";
        // A refused content file is named at the log file's level.
        KV_LOG_AT(LogLog) << result;
        return false;
    }
    // Room for the final line end too, so that the text is allocated once.
    text.reserve(std::size_t(size) + 1);
    text.resize(size);
    u32 done = 0;
    while (done < size)
    {
        u32 n = file.read(text.data() + done, size - done);
        if (n == 0) break;
        done += n;
    }
    if (done < size)
    {
        result = "Could not read file: " + path + "!";
        return false;
    }
    return true;
}

// The file's text with a final line end, cut at the first zero byte. A zero byte is damage:
// the log names the file and the line it stands in. The script stops there rather than go on,
// since the damage may have taken the line that opens or closes a rem, if or while block, and
// the lines after it could then run where the file's author never meant them to.
bool readScript(const std::string& path, std::string& text, std::string& result, bool& empty)
{
    if (!readScriptBytes(path, text, result, empty)) return false;
    if (empty) return true;
    const bool lastLineEnded = text.back() == '\n';
    text += '\n';
    const u32 zeroLine = zeroByteLine(text);
    if (zeroLine == 0) return true;
    const auto lines = std::count(text.begin(), text.end() - 1, '\n') + (lastLineEnded ? 0 : 1);
    const auto notRun = lines - (zeroLine - 1);
    KV_LOG_AT(LogLog) << "Script file " << path << " holds a zero byte in line " << zeroLine
                      << ": the script stops before that line, " << notRun
                      << (notRun == 1 ? " line is" : " lines are") << " not run";
    text.erase(text.find('\0'));
    return true;
}

// Runs the text as the script file path: a run opens a new level, the file's folder becomes
// the working path and its lines are counted for log lines.
void runText(Console& console, ScriptFileMode mode, const std::string& path, const std::string& text,
             const ScriptArguments& arguments, std::string& result)
{
    const i32 savedDepth = console.getDepth();
    if (mode == ScriptFileMode::Run) console.openLevel(); // at the deepest level it runs in place

    const std::string savedFile = console.getCurrentScriptFile();
    const u32 savedLine = console.getLineNumber();
    const u32 savedFileLine = console.getFileLineNumber();
    const std::string savedWorkingPath = console.getWorkingPath();
    console.setCurrentScriptFile(path);
    console.setLineNumber(0);
    console.setFileLineNumber(0);
    if (console.getUseRelativePaths())
    {
        auto slash = path.rfind('/');
        console.setWorkingPath(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
    }

    int count = 0;
    for (int i = 0; i < 8; ++i)
        if (!arguments[size_t(i)].empty()) count = i + 1;
    console.setVariable("v_noArg", std::to_string(count));
    for (int i = 0; i < 8; ++i)
        console.setVariable("v_arg" + std::to_string(i + 1), arguments[size_t(i)]);
    console.setVariable("v_result", "");

    console.executeScript(text);
    console.findVariable("v_result", result);

    console.setWorkingPath(savedWorkingPath);
    console.setCurrentScriptFile(savedFile);
    console.setLineNumber(savedLine);
    console.setFileLineNumber(savedFileLine);
    if (mode == ScriptFileMode::Run) console.closeLevelsTo(savedDepth);
}
} // namespace

bool runScriptFileThroughFileManager(Console& console, ScriptFileMode mode, const std::string& file,
                                     const ScriptArguments& arguments, std::string& result)
{
    (void)runnerInstalled;
    const std::string path = scriptPath(console, mode, file);
    // Scripts reach only the install folder and the per-user folder, links followed.
    if (const PathFault fault = findResolvedGamePathFault(path); fault != PathFault::None)
    {
        result = "Refused script path: " + path + " (" + pathFaultText(fault) + ")!";
        KV_LOG_AT(LogWarning) << result;
        return false;
    }
    std::string text;
    bool empty = false;
    if (!readScript(path, text, result, empty)) return false;
    if (!empty) runText(console, mode, path, text, arguments, result);
    return true;
}

bool runScriptText(IConsole& console, const std::string& path, const std::string& text, std::string& result)
{
    auto* runner = dynamic_cast<Console*>(&console);
    if (!runner)
    {
        result = "No script console to run " + path + "!";
        return false;
    }
    runText(*runner, ScriptFileMode::Run, path, text, ScriptArguments{}, result);
    return true;
}

bool readScriptText(const std::string& path, std::string& text, std::string& result)
{
    bool empty = false;
    text.clear();
    return readScriptBytes(path, text, result, empty);
}

u32 zeroByteLine(std::string_view text)
{
    const auto zero = text.find('\0');
    if (zero == std::string_view::npos) return 0;
    return u32(std::count(text.begin(), text.begin() + std::ptrdiff_t(zero), '\n')) + 1;
}

void installScriptFileRunner()
{
    setScriptFileRunner(&runScriptFileThroughFileManager);
}

std::string findScriptTextFault(const std::string& path)
{
    std::string text, result;
    bool empty = false;
    if (!readScriptBytes(path, text, result, empty)) return result;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const u8 c = u8(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return "Not a script file: " + path + " holds the byte " + std::to_string(c) + " at " +
                   std::to_string(i) + "!";
    }
    return {};
}
} // namespace vesk::tyr3::io
