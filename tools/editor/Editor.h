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
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <array>
#include <map>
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
    // The template's tree (itself and its child templates) into folder + NAME + ".con" of the
    // level folder ("object/" for the object assembler), the file a run line of the level's
    // templates file names. False for null or when not written.
    bool saveTemplateScripts(IObjectTemplate* t, const std::string& folder);
    // Whether saveTemplateScripts wrote a file for the template name into folder, and runs it;
    // false, with nothing run, when there is none (or the name is refused).
    bool hasSavedTemplateScripts(const std::string& templateName, const std::string& folder);
    bool runSavedTemplateScripts(const std::string& templateName, const std::string& folder);
    // The editor-made root objects of the kind the three switches select (all false: plain
    // objects), after removing duplicates. False without a current game or when not written.
    bool saveAllObjects(const std::string& fileName, bool spawnPointsOnly, bool objectSpawnersOnly,
                        bool controlPointsOnly);
    // The spawner files of the level's "temp/" folder: spawn points, object spawners and
    // control points, each kind's objects and its templates (with what they reference) in a
    // file of their own. Each answers whether every write it made succeeded.
    bool saveAllSpawners();
    bool saveSpawners(bool soldierSpawns, bool objectSpawns, bool controlPoints);
    // The templates of the selected spawner types into a level file.
    bool saveSpawnTemplates(const std::string& fileName, bool soldierSpawns, bool objectSpawns,
                            bool controlPoints);
    bool saveAllTemplatesAndObjects(const std::string& objectsFile, const std::string& templatesFile);
    // Whether saveAllObjects writes the root objects the template makes (by its type: not
    // spawn points, object spawners, control points or cameras; vehicles only with
    // saveVehicles).
    bool objectsFileHolds(IObjectTemplate* t) const;
    // The creation script of a template or object (empty for null or without a writer).
    std::string printScript(IBase* thing);
    // The script files the used templates, geometry templates and networkable infos were read
    // from, copied into one file without comments, blank and include lines.
    bool saveAllUsedTemplates(const std::string& fileName);

    // ---- folders
    // Appends the files below a data-root path ending in '/' (its subfolders too when
    // recursive; folders beginning with '.', symbolic links and files over 4 GiB left out);
    // answers the size of the list.
    i32 collectFolderFiles(const std::string& path, std::vector<std::string>& list, bool recursive);
    // Packs the folder's files into folder + ".tya" beside it (LZO chunks when compress),
    // skipping names the archive holds; answers the number of files added.
    i32 saveFolderToArchive(const std::string& folder, bool recursive, bool compress);

    // ---- layers: the layer called N is the lowest-numbered record named N (with case);
    // record 0 ("main" at start) is never renamed nor removed, only cleared by deleteAllLayers.
    // A new layer takes the lowest free record and becomes active; nothing when the name is
    // taken or empty, or all records are in use.
    void createNewLayer(const std::string& name);
    void removeLayer(const std::string& name);
    void renameLayer(const std::string& newName, const std::string& currentName);
    void hideLayer(const std::string& name);
    void showLayer(const std::string& name);
    void setActiveLayer(const std::string& name);
    void setActiveLayerId(i32 index);
    void deleteAllLayers();
    // "NUMBER NAME " (" is hidden " for a hidden one), "is active" for the active one, a line
    // each.
    std::string listLayers() const;

    // Every folder of "Objects/Effects/" whose template exists back into its effect file.
    void saveAllEffects();

    // ---- loading, updating, deleting
    // Kills the objects that saveAllObjects writes and runs folder + file; false (and
    // nothing killed) when the script cannot be opened.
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

    // ---- single objects and templates (EditorObjects.cpp)
    // A new object of the template, editor-made and initialised, then the active object. A
    // position given is kept, with the rotation (angles); without one the object is placed
    // in front of the camera. Null (and no active object) for a null template or when the
    // template makes nothing.
    IObject* createObject(IObjectTemplate* t, const Vec3* position = nullptr, const Vec3& rotation = {});
    // Null clears the active object; an object without a template changes nothing.
    void setActiveObject(IObject* o);
    // The template becomes the active and the placement template; answers the active one.
    IObjectTemplate* setActiveTemplate(IObjectTemplate* t);
    void deleteObject(IObject* o);
    // Every object of the collision map, in id order; no active object afterwards.
    void deleteAllObjects();
    // Object message 0 (start) or 1 (stop); null does nothing.
    void startObject(IObject* o);
    void stopObject(IObject* o);
    // The object onto the ground under it; its position afterwards ((0, 0, 0) for null).
    Vec3 setObjectToGround(IObject* o);
    // The point with its height replaced by the ground height under it.
    Vec3 getGroundPos(const Vec3& point);
    // Identity rotation, three bounding radii in front of the object manager's camera.
    Mat4 placeInFrontOfCamera(IObject* o);
    void moveActiveObjectToCamera();
    // The camera three radii behind the active object along the camera's view.
    void moveCameraToActiveObject();
    // Gives every entry point the geometry "dummySphere" sized to its entry radius and
    // makes it visible, whatever the flag; answers the flag.
    bool setShowEntryPoints(bool show);

    // ---- texts: one line each, ending in a line feed
    std::string listObjects();
    // Templates whose names begin with the prefix (no case; empty: all).
    std::string listTemplates(const std::string& prefix);
    // objectInfo of each object of the template (null: objects without a template).
    std::string listObjectsOfTemplate(IObjectTemplate* t);
    std::string listAllVehicles();
    // The file manager's "mesh/" entries less their last four characters; "texture/" whole.
    std::string listMeshes();
    std::string listTextures();
    // "\"NAME\" with ID 12 of template \"T\" of primitive Bundle"; "No object" for null.
    std::string objectInfo(IObject* o);
    // "\"T\" of primitive Bundle"; "No object template" for null.
    std::string templateInfo(IObjectTemplate* t);
    // The type name alone; "No object template" for null.
    std::string templateType(IObjectTemplate* t);

private:
    // Runs the object's creation script through the script buffer.
    void recreateObject(IObject* o);

    io::MemoryStream* scriptBuffer = nullptr;
};

// saveFolderToArchive, answering whether the build went through (an empty folder too) and
// giving the number of files added; false for a refused or missing folder, an existing
// archive of that name that does not read, or an archive that could not be written.
bool buildFolderArchive(const std::string& folder, bool recursive, bool compress, i32* added);

// The objects of one of the object manager's maps, in id order; empty for null.
std::vector<IObject*> objectsOfMap(const std::map<u32, IObject*>* map);
// The objects of the collision map (flag HasCollision), in id order.
std::vector<IObject*> collisionMapObjects();
// The template manager's type name of the template's class ("Bundle"); empty for null.
const std::string& templateTypeName(IObjectTemplate* t);
// The file class of a template by its type name.
TemplateFileClass templateFileClass(IObjectTemplate* t);
// Whether the object assembler takes the template as an assembly part.
bool isAssemblyPart(IObjectTemplate* t);
// Before the template manager lets the templates go: those objects still use are kept alive
// (objects hold no reference) until no object uses them.
void retireTemplatesInUse(const std::vector<IObjectTemplate*>& going);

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

// Runs a saved editor script (read from the path as it is) with relative paths on. A last
// line the file ends inside is not run (logged with the file and line). False when it cannot
// be read or run.
bool runSavedScript(const std::string& path, const char* operation);
bool runSavedScriptText(const std::string& path, std::string text, const char* operation);
// The text up to its first zero byte, less a last line without its line end (logged).
std::string completeScriptLines(const std::string& path, std::string text, const char* operation);

// Where more template scripts come from for the used-template collection (the AI's template
// managers add theirs): appends the distinct files their templates were read from.
using TemplateScriptSource = void (*)(std::vector<std::string>& files);
void addTemplateScriptSource(TemplateScriptSource source);
} // namespace vesk::tyr3::tool
