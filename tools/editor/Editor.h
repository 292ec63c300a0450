// The level editor: one Editor object for the whole run. It saves the world's templates and
// objects as console script text (each template's and object's own printScript, under the
// editor's header lines, in the template list's and the object maps' order), loads them back
// by running those scripts, re-creates the objects of a changed template and deletes
// templates with their objects. The console objects "Object", "ObjectTemplate" and "Editor"
// hold no state: they call this object.
//
// Where the files go (EditorPaths.h): level files ("level/Objects.con",
// "object/ObjectTemplates.con", or any name without those folders) lie in the current game's
// level folder, a separate-file template's file in "object/" beside the templates file (where
// its "run object/NAME.con" line finds it); every file is written to the per-user copy and read
// from it when it exists. Each file is built in memory and written whole, so a failed save
// leaves the previous file as it was.
//
//   Editor& editor = Editor::instance();
//   editor.saveAllTemplatesAndObjects(Editor::objectsSaveFile, Editor::templatesSaveFile);
//   editor.loadAllTemplatesAndObjects("Objects.con", "level/", "ObjectTemplates.con", "object/");
#pragma once

#include "foundation/IBase.h"
#include "foundation/Types.h"

#include <array>
#include <string>
#include <vector>

namespace vesk::tyr3
{
class StringHashSet;
}
namespace vesk::tyr3::io
{
class MemoryStream;
class Stream;
} // namespace vesk::tyr3::io
namespace vesk::tyr3::world
{
class IObject;
class IObjectTemplate;
} // namespace vesk::tyr3::world

namespace vesk::tyr3::tool
{
using world::IObject;
using world::IObjectTemplate;

struct EditorLayer
{
    std::string name; // empty: a free record
    bool hidden = false;
};

// The file class of a template in saveTemplateToFile's split.
enum class TemplateFileClass
{
    Objects = 0,
    Physics = 1,
    Weapons = 2,
};

class Editor
{
public:
    static constexpr i32 LayerCount = 128;

    // The editor's default file names and active layer (changed by their console properties).
    static std::string objectsSaveFile;   // "level/Objects.con"
    static std::string templatesSaveFile; // "object/ObjectTemplates.con"
    static std::string activeLayerName;   // "None"
    static i32 activeLayerIndex;          // -1: none

    static Editor& instance();

    Editor();
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    bool showEntryPoints = false;
    // The object writer also writes vehicles (player control objects).
    bool saveVehicles = false;
    std::array<EditorLayer, LayerCount> layers;

    // ---- script buffer
    // The memory stream of printScript and updateTemplate, made through the class registry
    // on first use and emptied on each later one; null when it cannot be made.
    io::MemoryStream* getScriptBuffer();
    bool hasScriptBuffer() const { return scriptBuffer != nullptr; }

    // ---- writing
    // One template and everything it references, each under the tree header.
    void writeTemplateTree(io::Stream& out, IObjectTemplate* t, StringHashSet& written);
    // writeTemplateTree split by file class, with LOD selectors and projectiles followed.
    void writeTemplateTreeSplit(io::Stream& objects, io::Stream& physics, io::Stream& weapons,
                                IObjectTemplate* t, StringHashSet& written);
    // writeTemplateTree under block headers, bundle children only when they are assembly parts.
    void writeAssemblyTree(io::Stream& out, IObjectTemplate* t, StringHashSet& written);

    // Separate-file templates into their own files (a run line each), then every other
    // template under its block header. False when the file, or a separate file, was not
    // written.
    bool saveAllTemplates(const std::string& fileName);
    // A separate-file template's tree into the file it was read from (or
    // "Objects/NAME.con", "Objects/Effects/NAME/Effects.con").
    bool saveTemplate(IObjectTemplate* t);
    // "SavedObjects/NAME/" Objects.con, Physics.con and Weapons.con; the second text is not
    // used.
    bool saveTemplateToFile(const std::string& templateName, const std::string& unused);
    // "Objects/Assembly/NAME/Temporary.txt" for the object assembler.
    bool saveAssemblyTemporary(IObjectTemplate* t);
    // The editor-made root objects of the kind the three switches select (all false: plain
    // objects), after removing duplicates. False without a current game or when not written.
    bool saveAllObjects(const std::string& fileName, bool spawnPointsOnly, bool objectSpawnersOnly,
                        bool controlPointsOnly);
    bool saveAllTemplatesAndObjects(const std::string& objectsFile, const std::string& templatesFile);
    // The creation script of a template or object (empty for null or without a writer).
    std::string printScript(IBase* thing);
    // The script files the used templates, geometry templates and networkable infos were read
    // from, copied into one file without comments, blank and include lines.
    bool saveAllUsedTemplates(const std::string& fileName);

    // ---- loading, updating, deleting
    // Kills the objects of the collision map and runs folder + file; false (and nothing
    // killed) when the script cannot be opened.
    bool loadAllObjects(const std::string& fileName, const std::string& folder);
    // Removes every template and runs folder + file; false (and nothing removed) when the
    // script cannot be opened.
    bool loadAllTemplates(const std::string& fileName, const std::string& folder);
    bool loadAllTemplatesAndObjects(const std::string& objectsFile, const std::string& objectsFolder,
                                    const std::string& templatesFile, const std::string& templatesFolder);
    void deleteTemplate(IObjectTemplate* t);
    // Runs the creation script of every object of the template again.
    void updateTemplate(IObjectTemplate* t);
    void updateAllTemplates();
    void quickReloadTemplate(IObjectTemplate* t);

private:
    // Runs the object's creation script through the script buffer.
    void recreateObject(IObject* o);

    io::MemoryStream* scriptBuffer = nullptr;
};

// The file class of a template by its type name.
TemplateFileClass templateFileClass(IObjectTemplate* t);
// Whether the object assembler takes the template as an assembly part.
bool isAssemblyPart(IObjectTemplate* t);

// The object assembler's quick reload of a template from its assembly folder; nothing until
// the object assembler installs itself.
class ITemplateReloader
{
public:
    virtual ~ITemplateReloader() = default;
    virtual void reloadTemplate(IObjectTemplate* t, bool physicsEnabled) = 0;
};
// Null puts back the one that does nothing; answers the one replaced.
ITemplateReloader* installTemplateReloader(ITemplateReloader* reloader);

// Where more template scripts come from for the used-template collection (the AI's template
// managers add theirs): appends the distinct files their templates were read from.
using TemplateScriptSource = void (*)(std::vector<std::string>& files);
void addTemplateScriptSource(TemplateScriptSource source);
} // namespace vesk::tyr3::tool
