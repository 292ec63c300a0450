// The editor's saved files of a level as the level loader takes them (game/LevelEdits.h), so
// that a restarted level shows what was saved and makes nothing twice: the templates file adds
// only the templates the level's scripts did not make (a template's blocks and its run line are
// passed over when it exists), and the objects file stands in for the objects of the level's
// object script of the kinds it holds (Editor::objectsFileHolds). The saved objects come
// first, so that what the script does after its objects (the water's colours once the terrain
// stands) finds them; the script keeps its vehicles, spawners and everything else.
#include "console/ConsoleTypes.h"
#include "console/IConsole.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "game/LevelEdits.h"
#include "io/FileManager.h"
#include "io/ScriptFiles.h"
#include "tools/editor/Editor.h"
#include "tools/editor/EditorModule.h"
#include "tools/editor/EditorPaths.h"
#include "world/ObjectTemplateManager.h"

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

world::IObjectTemplate* findTemplate(const std::string& name)
{
    world::ObjectTemplateManager* m = world::objectTemplateManager();
    return m && !name.empty() ? m->findTemplate(name) : nullptr;
}

// The name of the block header "rem *** NAME ***" between two "rem" lines at line i, or empty.
std::string blockHeaderName(const Lines& lines, std::size_t i)
{
    if (i == 0 || i + 1 >= lines.size() || withoutCr(lines[i - 1]) != "rem" ||
        withoutCr(lines[i + 1]) != "rem")
        return {};
    const std::string line = withoutCr(lines[i]);
    const std::string open = "rem *** ", close = " ***";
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
    return file.substr(start, file.size() - 4 - start);
}

bool readText(const std::string& path, std::string& text, const char* operation)
{
    std::string result;
    if (io::readScriptText(path, text, result)) return true;
    KV_LOG_ERROR << operation << ": " << result;
    return false;
}

class SavedLevelFiles final : public kv::game::ILevelEdits
{
public:
    void loadSavedTemplates(const std::string& levelPath) override
    {
        const char* operation = "the level's saved templates";
        const std::string path = savedFile(levelPath, Editor::templatesSaveFile, operation);
        std::string text;
        if (path.empty() || !readText(path, text, operation)) return;
        const std::string kept = newTemplateLines(completeScriptLines(path, std::move(text), operation));
        if (!kept.empty()) runSavedScriptText(path, kept, operation);
    }

    bool runObjectScript(const std::string& levelPath, const std::string& script) override
    {
        const char* operation = "the level's saved objects";
        const std::string saved = savedFile(levelPath, Editor::objectsSaveFile, operation);
        io::IConsole* console = io::mainConsole;
        if (!console) return false;
        std::string result;
        if (saved.empty()) return console->run(script, io::ScriptArguments{}, result);

        runSavedScript(saved, operation);
        std::string text;
        if (!readText(script, text, operation)) return false;
        return io::runScriptText(*console, script, withoutHeldObjects(text), result);
    }

private:
    // The per-user copy (else the install's) of a level file the editor saves; empty when
    // there is none.
    static std::string savedFile(const std::string& levelPath, const std::string& name, const char* operation)
    {
        const std::string path = levelFilePathIn(levelPath, name, operation);
        if (path.empty()) return {};
        const std::string read = editorReadPath(path);
        io::FileManager* files = io::fileManager();
        return files && files->exists(read) ? read : std::string();
    }

    // The templates file with the blocks and run lines of existing templates blanked (line
    // numbers stay); empty when nothing is left to make.
    static std::string newTemplateLines(const std::string& text)
    {
        const Lines lines = splitLines(text);
        Lines out = lines;
        bool passing = false, anyNew = false;
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            const std::string header = blockHeaderName(lines, i);
            if (!header.empty())
            {
                // The banner of the separate-file templates is no template name.
                passing = findTemplate(header) != nullptr;
                anyNew = anyNew || (!passing && io::isSafeConsoleWord(header));
            }
            const std::string separate = passing ? std::string() : runLineTemplate(lines[i]);
            if (passing || (!separate.empty() && findTemplate(separate)))
                out[i].clear();
            else if (!separate.empty())
                anyNew = true;
        }
        return anyNew ? joinLines(out) : std::string();
    }

    // The object script with the blocks of objects the saved objects file holds blanked (line
    // numbers stay): an "Object.create" line of such a template and the "Object." lines after it.
    static std::string withoutHeldObjects(const std::string& text)
    {
        Lines lines = splitLines(text);
        const Editor& editor = Editor::instance();
        bool held = false;
        for (std::string& line : lines)
        {
            std::string first, second;
            firstWords(line, first, second);
            if (equalsNoCase(first, "Object.create"))
                held = editor.objectsFileHolds(findTemplate(second));
            else if (!startsWithNoCase(first, "Object.") && !first.empty() && !equalsNoCase(first, "rem"))
                held = false;
            if (held) line.clear();
        }
        return joinLines(lines);
    }
};
} // namespace

void installSavedLevelFiles()
{
    static SavedLevelFiles files;
    kv::game::installLevelEdits(&files);
}
} // namespace vesk::tyr3::tool
