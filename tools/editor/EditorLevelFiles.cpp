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
#include "tools/editor/SavedLevelText.h"
#include "world/ObjectTemplateManager.h"

#include <vector>

namespace vesk::tyr3::tool
{
namespace
{
world::IObjectTemplate* findTemplate(const std::string& name)
{
    world::ObjectTemplateManager* m = world::objectTemplateManager();
    return m && !name.empty() ? m->findTemplate(name) : nullptr;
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
        const std::string kept =
            newTemplateLines(completeScriptLines(path, std::move(text), operation),
                             [](const std::string& name) { return findTemplate(name) != nullptr; });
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
        return io::runScriptText(
            *console, script,
            withoutHeldObjects(text, [](const std::string& name)
                               { return Editor::instance().objectsFileHolds(findTemplate(name)); }),
            result);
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
};
} // namespace

void installSavedLevelFiles()
{
    static SavedLevelFiles files;
    kv::game::installLevelEdits(&files);
}
} // namespace vesk::tyr3::tool
