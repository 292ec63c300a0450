// The console objects "Object" and "ObjectTemplate" (its editor members): creating,
// selecting, describing, listing, starting, deleting, saving and loading objects and
// templates through the Editor; and "Editor" itself, with the spawner files, archives and
// layers besides. All are privileged. A member whose object or template is left out acts on
// the active one, a layer member without a name on the active layer.
//
//   Object.create Crate 262/20/250        the crate, kept where the line puts it
//   Object.info                           "Untitled" with ID 41 of template "Crate" of primitive SimpleObject
//   Object.saveAll                        the level's objects into Editor::objectsSaveFile
#include "console/ConsoleBinding.h"
#include "console/IConsole.h"
#include "foundation/Log.h"
#include "tools/editor/Editor.h"
#include "tools/editor/Editor2.h"
#include "tools/editor/EditorModule.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleMethod.h"

namespace vesk::tyr3::tool
{
namespace
{
using Kind = io::ConsoleMethodKind;
using world::WorldCall;
using world::WorldMethod;

// Defining the pointer at namespace scope creates the member during static initialisation, so a
// registration needs no call from elsewhere. __COUNTER__ gives each pointer its own name. The
// macro is variadic because braces do not shield commas from the preprocessor: a list such as
// {"bool", "bool"} arrives as several arguments and is put together again by __VA_ARGS__. Methods
// whose body can fill in for left-out arguments pass a last number, 0 or, for renameLayer, 1.
#define KV_EDITOR_MEMBER(...)                                                                                \
    WorldMethod* const KV_CONSOLE_LINK_NAME(kvEditorMember_, __COUNTER__) = new WorldMethod(__VA_ARGS__)

Editor& editor()
{
    return Editor::instance();
}

// Null means either that there is no object manager or that nothing is active; callers cannot tell
// the two apart. The manager is looked up on each call, so no pointer is kept here from one world
// to the next.
IObject* activeObject()
{
    world::IObjectManager* m = world::objectManager();
    return m ? m->getActiveObject() : nullptr;
}

// Works as activeObject does, with null for both a missing manager and no active template.
IObjectTemplate* activeTemplate()
{
    world::ObjectTemplateManager* m = world::objectTemplateManager();
    return m ? m->getActiveTemplate() : nullptr;
}

// The object of argument 1, or the active object without one; false when the text did not
// read (the call is refused).
bool objectArgument(WorldCall& c, IObject*& o)
{
    // The default goes in first and an argument then overwrites it. A true return does not promise
    // an object: with no argument and nothing active, o is null and the caller hands that null to
    // the Editor.
    o = activeObject();
    return c.count() == 0 || c.arg(1, o);
}

// A template argument: a name that finds nothing is null, logged while a script runs.
bool templateArgument(WorldCall& c, i32 index, IObjectTemplate*& t)
{
    // Two failures are kept apart here. Text that does not read gives false and ends the call,
    // while a name that reads but finds nothing gives true with t null, so the caller's operation
    // still runs, with null.
    if (!c.arg(index, t)) return false;
    // The log line is limited to script runs, where it can point to a position in the file; a
    // command typed by hand passes without it. The name is read again from the raw argument text
    // because a null t no longer carries it.
    if (!t && io::currentConsole && !io::currentConsole->getCurrentScriptFile().empty())
    {
        std::string word;
        io::readConsoleWord(c.text(index), word);
        KV_LOG_ERROR << "ObjectTemplate:" << word << " not found. object.create fails!"
                     << io::scriptPositionText(io::currentConsole);
    }
    return true;
}

// The template of argument 1, or the active template without one.
bool templateOrActive(WorldCall& c, IObjectTemplate*& t)
{
    // The active template is only a starting value. Once an argument is given it is replaced, so a
    // name that finds nothing yields null and does not fall back on the active template.
    t = activeTemplate();
    return c.count() == 0 || templateArgument(c, 1, t);
}

// A default file name property.
void fileNameProperty(WorldCall& c, std::string& fileName)
{
    // No argument reads the property, one sets it. The new text is read into a local first, so an
    // argument that fails to read leaves the previous file name in place.
    if (c.count() == 0) return c.result(fileName);
    std::string name;
    if (c.arg(1, name)) fileName = name;
}

// Members over an object or template argument (or the active one): an editor operation,
// and one whose text is the result.
template <void (Editor::*Operation)(IObject*)> void onObject(WorldCall& c)
{
    // The Editor method is a template argument, so each use becomes a plain function whose address
    // can be given to a WorldMethod, with nothing to capture. If the argument does not read, the
    // operation is not run at all.
    IObject* o = nullptr;
    if (objectArgument(c, o)) (editor().*Operation)(o);
}
// Differs from onObject in handing the method's text back as the call's result. The method must
// return std::string and take an IObject* exactly, or the template argument does not match.
template <std::string (Editor::*Text)(IObject*)> void objectText(WorldCall& c)
{
    IObject* o = nullptr;
    if (objectArgument(c, o)) c.result((editor().*Text)(o));
}
// The template counterpart of onObject. It goes through templateOrActive, so a mistyped template
// name in a script is logged before the operation receives null.
template <void (Editor::*Operation)(IObjectTemplate*)> void onTemplate(WorldCall& c)
{
    IObjectTemplate* t = nullptr;
    if (templateOrActive(c, t)) (editor().*Operation)(t);
}
// R stands first because the type of the method pointer after it depends on it. It lets one
// function serve text results, as for info with std::string, and success flags, as for save with
// bool.
template <class R, R (Editor::*Text)(IObjectTemplate*)> void templateResult(WorldCall& c)
{
    IObjectTemplate* t = nullptr;
    if (templateOrActive(c, t)) c.result((editor().*Text)(t));
}

// Members that Object or ObjectTemplate share with Editor.
void saveAllObjectsMember(WorldCall& c)
{
    // A copy of the default, so a file name given as an argument holds for this call only. After
    // "Object.saveAll Other.con", a plain "Object.saveAll" uses Editor::objectsSaveFile again.
    std::string fileName = Editor::objectsSaveFile;
    if (c.count() >= 1 && !c.arg(1, fileName)) return;
    c.result(editor().saveAllObjects(fileName, false, false, false));
}

void loadAllObjectsMember(WorldCall& c)
{
    // The default for loading is this fixed name and does not follow Editor::objectsSaveFile. With
    // defaultSaveFile set to "Other.con", a plain saveAll uses Other.con and a plain loadAll asks
    // for Objects.con; to load the other file, name it in the call.
    std::string fileName = "Objects.con";
    if (c.count() >= 1 && !c.arg(1, fileName)) return;
    c.result(editor().loadAllObjects(fileName, "level/"));
}

void listTemplatesMember(WorldCall& c)
{
    // Left out, the prefix goes to Editor::listTemplates empty; a prefix that does not read ends
    // the call without a result.
    std::string prefix;
    if (c.count() >= 1 && !c.arg(1, prefix)) return;
    c.result(editor().listTemplates(prefix));
}

// Registered twice, as ObjectTemplate.printScript and as Editor.printTemplateCreationScript, so a
// change here shows under both names.
void printTemplateScript(WorldCall& c)
{
    IObjectTemplate* t = nullptr;
    if (templateOrActive(c, t)) c.result(editor().printScript(t));
}

// The same pairing for objects: Object.printScript and Editor.printObjectCreationScript both end
// here.
void printObjectScript(WorldCall& c)
{
    IObject* o = nullptr;
    if (objectArgument(c, o)) c.result(editor().printScript(o));
}

// ---- Object ----

KV_CONSOLE_OBJECT(objectFront, editorConsoleMethods, "Object", io::ConsoleAccess::Full);

// Arguments fill in from the left, and each one left out keeps its default: the active template,
// no position, zero rotation. "Object.create Crate 262/20/250" has a count of 2, so the template
// is Crate, the position is (262, 20, 250) and the rotation stays (0, 0, 0). An argument that does
// not read returns before anything is created.
KV_EDITOR_MEMBER(
    objectFront, "create", Kind::Method, "world::IObject*", {"world::IObjectTemplate*", "Pos3", "Vec3"},
    nullptr,
    [](WorldCall& c)
    {
        IObjectTemplate* t = activeTemplate();
        Pos3 position;
        Vec3 rotation(0.0f, 0.0f, 0.0f);
        // A template name that finds nothing does not stop here: t becomes null and createObject
        // is called with it, after the log line if a script is running.
        if (c.count() >= 1 && !templateArgument(c, 1, t)) return;
        if (c.count() >= 2 && !c.arg(2, position)) return;
        if (c.count() >= 3 && !c.arg(3, rotation)) return;
        // createObject receives the address of this local, which is valid only until the lambda
        // returns.
        const Vec3 at = position;
        // The position is passed as a pointer so that none given (null) differs from a given
        // 0/0/0. The test on the count is what keeps a bare "Object.create Crate" from being
        // placed at whatever the unread position holds.
        c.result(editor().createObject(t, c.count() >= 2 ? &at : nullptr, rotation));
    },
    0);
// Reading asks the object manager directly, while setting goes through the Editor. The argument is
// read with c.arg and not objectArgument, since here a missing argument means a read and not a
// fallback.
KV_EDITOR_MEMBER(objectFront, "active", Kind::Property, "world::IObject*", {"world::IObject*"}, nullptr,
                 [](WorldCall& c)
                 {
                     if (c.count() == 0) return c.result(activeObject());
                     IObject* o = nullptr;
                     if (c.arg(1, o)) editor().setActiveObject(o);
                 });
KV_EDITOR_MEMBER(objectFront, "info", Kind::Method, "std::string", {"world::IObject*"}, nullptr,
                 &objectText<&Editor::objectInfo>, 0);
// With no argument this deletes the active object; with nothing active, deleteObject receives
// null.
KV_EDITOR_MEMBER(objectFront, "delete", Kind::Method, "void", {"world::IObject*"}, nullptr,
                 &onObject<&Editor::deleteObject>, 0);
KV_EDITOR_MEMBER(objectFront, "deleteAll", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall&) { editor().deleteAllObjects(); });
KV_EDITOR_MEMBER(objectFront, "list", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall& c) { c.result(editor().listObjects()); });
KV_EDITOR_MEMBER(objectFront, "printScript", Kind::Method, "std::string", {"world::IObject*"}, nullptr,
                 &printObjectScript, 0);
// Although it belongs to Object, the argument is a template, and leaving it out means the active
// template, not the template of the active object.
KV_EDITOR_MEMBER(objectFront, "listObjectsOfTemplate", Kind::Method, "std::string",
                 {"world::IObjectTemplate*"}, nullptr,
                 &templateResult<std::string, &Editor::listObjectsOfTemplate>, 0);
KV_EDITOR_MEMBER(objectFront, "start", Kind::Method, "void", {"world::IObject*"}, nullptr,
                 &onObject<&Editor::startObject>, 0);
KV_EDITOR_MEMBER(objectFront, "stop", Kind::Method, "void", {"world::IObject*"}, nullptr,
                 &onObject<&Editor::stopObject>, 0);
// Editor.saveAllObjects uses the same function, so both names share the default file and the
// meaning of the argument.
KV_EDITOR_MEMBER(objectFront, "saveAll", Kind::Method, "bool", {"std::string"}, nullptr,
                 &saveAllObjectsMember, 0);
KV_EDITOR_MEMBER(objectFront, "loadAll", Kind::Method, "bool", {"std::string"}, nullptr,
                 &loadAllObjectsMember, 0);
// Reads argument 1 directly, so there is no fallback to the active object as there is for info,
// delete, start and stop.
KV_EDITOR_MEMBER(objectFront, "setObjectToGround", Kind::Method, "Vec3", {"world::IObject*"}, nullptr,
                 [](WorldCall& c)
                 {
                     IObject* o = nullptr;
                     if (c.arg(1, o)) c.result(editor().setObjectToGround(o));
                 });
KV_EDITOR_MEMBER(objectFront, "getGroundPos", Kind::Method, "Vec3", {"Vec3"}, nullptr,
                 [](WorldCall& c)
                 {
                     Vec3 point;
                     if (c.arg(1, point)) c.result(editor().getGroundPos(point));
                 });
// Sets the name shared by Object.saveAll, Editor.saveAllObjects and
// Editor.saveAllTemplatesAndObjects, so one assignment redirects all three.
KV_EDITOR_MEMBER(objectFront, "defaultSaveFile", Kind::Property, "std::string", {"std::string"}, nullptr,
                 [](WorldCall& c) { fileNameProperty(c, Editor::objectsSaveFile); });

// ---- ObjectTemplate (the editor's members; the world's own set their properties) ----

KV_CONSOLE_OBJECT(templateFront, editorConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

// Setting goes through templateArgument, so an unknown name in a script is logged;
// setActiveTemplate is then still called, with null.
KV_EDITOR_MEMBER(templateFront, "active", Kind::Property, "const world::IObjectTemplate*",
                 {"const world::IObjectTemplate*"}, nullptr,
                 [](WorldCall& c)
                 {
                     if (c.count() == 0) return c.result(activeTemplate());
                     IObjectTemplate* t = nullptr;
                     if (templateArgument(c, 1, t)) editor().setActiveTemplate(t);
                 });
KV_EDITOR_MEMBER(templateFront, "info", Kind::Method, "std::string", {"world::IObjectTemplate*"}, nullptr,
                 &templateResult<std::string, &Editor::templateInfo>, 0);
KV_EDITOR_MEMBER(templateFront, "delete", Kind::Method, "void", {"world::IObjectTemplate*"}, nullptr,
                 &onTemplate<&Editor::deleteTemplate>, 0);
KV_EDITOR_MEMBER(templateFront, "update", Kind::Method, "void", {"world::IObjectTemplate*"}, nullptr,
                 &onTemplate<&Editor::updateTemplate>, 0);
KV_EDITOR_MEMBER(templateFront, "updateAll", Kind::Method, "void", {}, nullptr,
                 [](WorldCall&) { editor().updateAllTemplates(); });
KV_EDITOR_MEMBER(templateFront, "list", Kind::Method, "std::string", {"std::string"}, nullptr,
                 &listTemplatesMember, 0);
KV_EDITOR_MEMBER(templateFront, "printScript", Kind::Method, "std::string", {"world::IObjectTemplate*"},
                 nullptr, &printTemplateScript, 0);
// Takes no file name. To save elsewhere, set ObjectTemplate.defaultSaveFile first; unlike the
// argument of Object.saveAll, that change lasts for later saves too.
KV_EDITOR_MEMBER(templateFront, "saveAll", Kind::Method, "bool", {}, nullptr,
                 [](WorldCall& c) { c.result(editor().saveAllTemplates(Editor::templatesSaveFile)); });
KV_EDITOR_MEMBER(templateFront, "save", Kind::Method, "bool", {"const world::IObjectTemplate*"}, nullptr,
                 &templateResult<bool, &Editor::saveTemplate>, 0);
// The file name is fixed and does not follow ObjectTemplate.defaultSaveFile.
KV_EDITOR_MEMBER(templateFront, "loadAll", Kind::Method, "bool", {}, nullptr,
                 [](WorldCall& c) { c.result(editor().loadAllTemplates("ObjectTemplates.con", "object/")); });
KV_EDITOR_MEMBER(templateFront, "type", Kind::Method, "std::string", {"world::IObjectTemplate*"}, nullptr,
                 &templateResult<std::string, &Editor::templateType>, 0);
// The name set here is also used by Editor.saveAllTemplates and Editor.saveAllTemplatesAndObjects.
KV_EDITOR_MEMBER(templateFront, "defaultSaveFile", Kind::Property, "std::string", {"std::string"}, nullptr,
                 [](WorldCall& c) { fileNameProperty(c, Editor::templatesSaveFile); });

// ---- Editor: templates, objects and files, then layers ----

KV_CONSOLE_OBJECT(editorFront, editorConsoleMethods, "Editor", io::ConsoleAccess::Full);

// The file name is required: without one that reads, nothing is saved, and
// Editor::templatesSaveFile is not used in its place.
KV_EDITOR_MEMBER(editorFront, "saveAllUsedTemplates", Kind::Method, "bool", {"std::string"}, nullptr,
                 [](WorldCall& c)
                 {
                     std::string fileName;
                     if (c.arg(1, fileName)) c.result(editor().saveAllUsedTemplates(fileName));
                 });
KV_EDITOR_MEMBER(editorFront, "deleteAllObjects", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall&) { editor().deleteAllObjects(); });
KV_EDITOR_MEMBER(editorFront, "listObjects", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall& c) { c.result(editor().listObjects()); });
// This and getActiveObject below give the read half of the two active properties as methods,
// through the same lookups, so the answers agree.
KV_EDITOR_MEMBER(editorFront, "getActiveObjectTemplate", Kind::Method, "const world::IObjectTemplate*", {},
                 nullptr, [](WorldCall& c) { c.result(activeTemplate()); });
KV_EDITOR_MEMBER(editorFront, "getActiveObject", Kind::Method, "world::IObject*", {}, nullptr,
                 [](WorldCall& c) { c.result(activeObject()); });
KV_EDITOR_MEMBER(editorFront, "saveAllTemplates", Kind::Method, "bool", {}, nullptr,
                 [](WorldCall& c) { c.result(editor().saveAllTemplates(Editor::templatesSaveFile)); });
KV_EDITOR_MEMBER(editorFront, "saveAllObjects", Kind::Method, "bool", {"std::string"}, nullptr,
                 &saveAllObjectsMember, 0);
KV_EDITOR_MEMBER(editorFront, "saveAllSpawners", Kind::Method, "bool", {}, nullptr,
                 [](WorldCall& c) { c.result(editor().saveAllSpawners()); });
// All three switches are read before anything is saved, and && stops at the first that fails, so a
// line with a bad third switch saves none of the kinds.
KV_EDITOR_MEMBER(editorFront, "saveSpawners", Kind::Method, "void", {"bool", "bool", "bool"}, nullptr,
                 [](WorldCall& c)
                 {
                     bool soldiers = false, objects = false, controlPoints = false;
                     if (c.arg(1, soldiers) && c.arg(2, objects) && c.arg(3, controlPoints))
                         editor().saveSpawners(soldiers, objects, controlPoints);
                 });
// The objects file comes first and the templates file second. Both are strings, so swapping them
// would still compile and would send each kind to the other's file.
KV_EDITOR_MEMBER(editorFront, "saveAllTemplatesAndObjects", Kind::Method, "bool", {}, nullptr,
                 [](WorldCall& c) {
                     c.result(editor().saveAllTemplatesAndObjects(Editor::objectsSaveFile,
                                                                  Editor::templatesSaveFile));
                 });
KV_EDITOR_MEMBER(editorFront, "loadAllObjects", Kind::Method, "bool", {"std::string"}, nullptr,
                 &loadAllObjectsMember, 0);
// Four strings in pairs: the objects file and its prefix, then the templates file and its prefix.
// The compiler cannot notice a changed order.
KV_EDITOR_MEMBER(editorFront, "loadAllTemplatesAndObjects", Kind::Method, "bool", {}, nullptr,
                 [](WorldCall& c)
                 {
                     c.result(editor().loadAllTemplatesAndObjects("Objects.con", "level/",
                                                                  "ObjectTemplates.con", "object/"));
                 });
KV_EDITOR_MEMBER(editorFront, "listAllVehicles", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall& c) { c.result(editor().listAllVehicles()); });
KV_EDITOR_MEMBER(editorFront, "updateAllTemplates", Kind::Method, "void", {}, nullptr,
                 [](WorldCall&) { editor().updateAllTemplates(); });
KV_EDITOR_MEMBER(editorFront, "listTemplates", Kind::Method, "std::string", {"std::string"}, nullptr,
                 &listTemplatesMember, 0);
// Without an argument this sets the already active object again, whereas Object.active without one
// reads it.
KV_EDITOR_MEMBER(editorFront, "setActiveObject", Kind::Method, "world::IObject*", {"world::IObject*"},
                 nullptr, &onObject<&Editor::setActiveObject>, 0);
// Not built on onTemplate, because what setActiveTemplate returns is handed back as the call's
// result; ObjectTemplate.active calls the same method and drops that value.
KV_EDITOR_MEMBER(
    editorFront, "setActiveObjectTemplate", Kind::Method, "const world::IObjectTemplate*",
    {"world::IObjectTemplate*"}, nullptr,
    [](WorldCall& c)
    {
        IObjectTemplate* t = nullptr;
        if (templateOrActive(c, t)) c.result(editor().setActiveTemplate(t));
    },
    0);
KV_EDITOR_MEMBER(editorFront, "moveActiveObjectToCamera", Kind::Method, "void", {}, nullptr,
                 [](WorldCall&) { editor().moveActiveObjectToCamera(); });
KV_EDITOR_MEMBER(editorFront, "moveCameraToActiveObject", Kind::Method, "void", {}, nullptr,
                 [](WorldCall&) { editor().moveCameraToActiveObject(); });
KV_EDITOR_MEMBER(editorFront, "deleteTemplate", Kind::Method, "void", {"world::IObjectTemplate*"}, nullptr,
                 &onTemplate<&Editor::deleteTemplate>, 0);
KV_EDITOR_MEMBER(editorFront, "updateTemplate", Kind::Method, "void", {"world::IObjectTemplate*"}, nullptr,
                 &onTemplate<&Editor::updateTemplate>, 0);
KV_EDITOR_MEMBER(editorFront, "deleteObject", Kind::Method, "void", {"world::IObject*"}, nullptr,
                 &onObject<&Editor::deleteObject>, 0);
KV_EDITOR_MEMBER(editorFront, "printTemplateCreationScript", Kind::Method, "std::string",
                 {"world::IObjectTemplate*"}, nullptr, &printTemplateScript, 0);
KV_EDITOR_MEMBER(editorFront, "printObjectCreationScript", Kind::Method, "std::string", {"world::IObject*"},
                 nullptr, &printObjectScript, 0);
KV_EDITOR_MEMBER(editorFront, "listObjectsOfTemplate", Kind::Method, "std::string",
                 {"world::IObjectTemplate*"}, nullptr,
                 &templateResult<std::string, &Editor::listObjectsOfTemplate>, 0);
KV_EDITOR_MEMBER(editorFront, "start", Kind::Method, "void", {"world::IObject*"}, nullptr,
                 &onObject<&Editor::startObject>, 0);
KV_EDITOR_MEMBER(editorFront, "stop", Kind::Method, "void", {"world::IObject*"}, nullptr,
                 &onObject<&Editor::stopObject>, 0);
// The template must be named, as templateArgument has no fallback. Reloading the active one is the
// separate member below.
KV_EDITOR_MEMBER(editorFront, "quickReloadTemplate", Kind::Method, "void", {"const world::IObjectTemplate*"},
                 nullptr,
                 [](WorldCall& c)
                 {
                     IObjectTemplate* t = nullptr;
                     if (templateArgument(c, 1, t)) editor().quickReloadTemplate(t);
                 });
// With no active template, quickReloadTemplate is called with null.
KV_EDITOR_MEMBER(editorFront, "quickReloadActiveTemplate", Kind::Method, "void", {}, nullptr,
                 [](WorldCall&) { editor().quickReloadTemplate(activeTemplate()); });
KV_EDITOR_MEMBER(editorFront, "saveTemplateToFile", Kind::Method, "bool", {"std::string", "std::string"},
                 nullptr,
                 [](WorldCall& c)
                 {
                     std::string name, second;
                     if (c.arg(1, name) && c.arg(2, second))
                         c.result(editor().saveTemplateToFile(name, second));
                 });
KV_EDITOR_MEMBER(editorFront, "saveAllEffects", Kind::Method, "void", {}, nullptr,
                 [](WorldCall&) { editor().saveAllEffects(); });
// The folder and both switches must be given and must read before the archive call is made. The
// two switches are neighbouring bools, so keep recursive ahead of compress in the call.
KV_EDITOR_MEMBER(editorFront, "saveFolderToArchive", Kind::Method, "int", {"std::string", "bool", "bool"},
                 nullptr,
                 [](WorldCall& c)
                 {
                     std::string folder;
                     bool recursive = false, compress = false;
                     if (c.arg(1, folder) && c.arg(2, recursive) && c.arg(3, compress))
                         c.result(editor().saveFolderToArchive(folder, recursive, compress));
                 });
// The switch is a plain field of the Editor, written directly. It goes through a local so that an
// argument that does not read leaves the previous setting.
KV_EDITOR_MEMBER(editorFront, "saveVehicles", Kind::Property, "bool", {"bool"}, nullptr,
                 [](WorldCall& c)
                 {
                     if (c.count() == 0) return c.result(editor().saveVehicles);
                     bool on = false;
                     if (c.arg(1, on)) editor().saveVehicles = on;
                 });
KV_EDITOR_MEMBER(editorFront, "listMeshes", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall& c) { c.result(editor().listMeshes()); });
KV_EDITOR_MEMBER(editorFront, "listTextures", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall& c) { c.result(editor().listTextures()); });

// A layer argument, or the active layer's name without one.
bool layerOrActive(WorldCall& c, i32 index, std::string& name)
{
    // Compares the count with the index instead of with 0, because the layer is not always the
    // first argument. For index 2 a count of 1 means the layer was left out, so the active layer's
    // name stays; a count of 2 reads it.
    name = Editor::activeLayerName;
    return c.count() < index || c.arg(index, name);
}
// The operation gets a reference to this function's own copy of the name. An operation that
// changes Editor::activeLayerName while it runs therefore still sees the name it was called with.
template <void (Editor::*Operation)(const std::string&)> void onLayer(WorldCall& c)
{
    std::string name;
    if (layerOrActive(c, 1, name)) (editor().*Operation)(name);
}

KV_EDITOR_MEMBER(editorFront, "deleteAllLayers", Kind::Method, "void", {}, nullptr,
                 [](WorldCall&) { editor().deleteAllLayers(); });
KV_EDITOR_MEMBER(editorFront, "getActiveLayer", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall& c) { c.result(Editor::activeLayerName); });
// The index and the name above are two separate values of the Editor; each getter reports its own
// and derives nothing from the other.
KV_EDITOR_MEMBER(editorFront, "getActiveLayerId", Kind::Method, "int", {}, nullptr,
                 [](WorldCall& c) { c.result(Editor::activeLayerIndex); });
KV_EDITOR_MEMBER(editorFront, "listLayers", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall& c) { c.result(editor().listLayers()); });
// A missing name means "main" here, not the active layer as in the other layer members, since
// setting the active layer to itself would do nothing useful.
KV_EDITOR_MEMBER(
    editorFront, "setActiveLayer", Kind::Method, "void", {"std::string"}, nullptr,
    [](WorldCall& c)
    {
        std::string name = "main";
        if (c.count() >= 1 && !c.arg(1, name)) return;
        editor().setActiveLayer(name);
    },
    0);
// A missing number means 0. A given one is passed on as read, without a range check at this point.
KV_EDITOR_MEMBER(
    editorFront, "setActiveLayerId", Kind::Method, "void", {"int"}, nullptr,
    [](WorldCall& c)
    {
        i32 index = 0;
        if (c.count() >= 1 && !c.arg(1, index)) return;
        editor().setActiveLayerId(index);
    },
    0);
KV_EDITOR_MEMBER(editorFront, "removeLayer", Kind::Method, "void", {"std::string"}, nullptr,
                 &onLayer<&Editor::removeLayer>, 0);
KV_EDITOR_MEMBER(editorFront, "hideLayer", Kind::Method, "void", {"std::string"}, nullptr,
                 &onLayer<&Editor::hideLayer>, 0);
KV_EDITOR_MEMBER(editorFront, "showLayer", Kind::Method, "void", {"std::string"}, nullptr,
                 &onLayer<&Editor::showLayer>, 0);
// The new name comes first so that the layer to rename can be left out. "Editor.renameLayer north"
// renames the active layer to north, and "Editor.renameLayer north south" renames south to north.
// The last number is 1 because the new name has no default.
KV_EDITOR_MEMBER(
    editorFront, "renameLayer", Kind::Method, "void", {"std::string", "std::string"}, nullptr,
    [](WorldCall& c)
    {
        std::string newName, current;
        if (c.arg(1, newName) && layerOrActive(c, 2, current)) editor().renameLayer(newName, current);
    },
    1);
KV_EDITOR_MEMBER(editorFront, "createNewLayer", Kind::Method, "void", {"std::string"}, nullptr,
                 [](WorldCall& c)
                 {
                     std::string name;
                     if (c.arg(1, name)) editor().createNewLayer(name);
                 });

// ---- Editor: the object editor's state, camera, ground and random placement ----

Editor2& objectEditor()
{
    // A second single instance beside editor(). Members below must pick the right one: entry
    // points belong to the Editor, while axes, camera and random placement belong to Editor2.
    return Editor2::instance();
}

// A setting of the object editor: no argument reads it, one sets it.
template <class T, T Editor2::*Setting> void settingProperty(WorldCall& c)
{
    // T must be the field's exact type, since the member pointer is matched against it at compile
    // time. The value is written straight into the field, so this suits settings that need no
    // further work when they change; those with a setter, such as fixToGround, have their own
    // lambdas.
    if (c.count() == 0) return c.result(objectEditor().*Setting);
    T value{};
    if (c.arg(1, value)) objectEditor().*Setting = value;
}
// A setting of the object editor that a method sets.
template <class T, T Editor2::*Setting> void setSetting(WorldCall& c)
{
    // Has no read branch: a call without an argument does not report the setting. For strafing,
    // isStrafing does the reading.
    T value{};
    if (c.arg(1, value)) objectEditor().*Setting = value;
}
// Three switches set together.
template <void (Editor2::*Set)(bool, bool, bool)> void setAxes(WorldCall& c)
{
    // The three switches are applied in one call after all have read, so if the third fails the
    // first two are not applied either. They are passed on in argument order.
    bool a = false, b = false, d = false;
    if (c.arg(1, a) && c.arg(2, b) && c.arg(3, d)) (objectEditor().*Set)(a, b, d);
}

// Reads the field but sets through setShowEntryPoints, so whatever the setter does besides storing
// the value is not bypassed.
KV_EDITOR_MEMBER(editorFront, "ShowEntryPoints", Kind::Property, "bool", {"bool"}, nullptr,
                 [](WorldCall& c)
                 {
                     if (c.count() == 0) return c.result(editor().showEntryPoints);
                     bool show = false;
                     if (c.arg(1, show)) editor().setShowEntryPoints(show);
                 });
// Both directions go through Editor2's methods and not a field, which is why settingProperty is
// not used here or for the height below.
KV_EDITOR_MEMBER(editorFront, "fixToGround", Kind::Property, "bool", {"bool"}, nullptr,
                 [](WorldCall& c)
                 {
                     if (c.count() == 0) return c.result(objectEditor().getFixToGround());
                     bool on = false;
                     if (c.arg(1, on)) objectEditor().setFixToGround(on);
                 });
KV_EDITOR_MEMBER(editorFront, "fixToGroundHeight", Kind::Property, "float", {"float"}, nullptr,
                 [](WorldCall& c)
                 {
                     if (c.count() == 0) return c.result(objectEditor().getFixToGroundHeight());
                     float height = 0.0f;
                     if (c.arg(1, height)) objectEditor().setFixToGroundHeight(height);
                 });
KV_EDITOR_MEMBER(editorFront, "isStrafing", Kind::Method, "bool", {}, nullptr,
                 [](WorldCall& c) { c.result(objectEditor().strafing); });
KV_EDITOR_MEMBER(editorFront, "enable", Kind::Method, "void", {}, nullptr,
                 [](WorldCall&) { objectEditor().enable(); });
KV_EDITOR_MEMBER(editorFront, "disable", Kind::Method, "void", {}, nullptr,
                 [](WorldCall&) { objectEditor().disable(); });
// Enable and disable write one flag and keep no count, so repeated calls change nothing more and a
// single disable undoes several enables.
KV_EDITOR_MEMBER(editorFront, "enableChildEditing", Kind::Method, "void", {}, nullptr,
                 [](WorldCall&) { objectEditor().childEditing = true; });
KV_EDITOR_MEMBER(editorFront, "disableChildEditing", Kind::Method, "void", {}, nullptr,
                 [](WorldCall&) { objectEditor().childEditing = false; });
KV_EDITOR_MEMBER(editorFront, "setStrafing", Kind::Method, "void", {"bool"}, nullptr,
                 &setSetting<bool, &Editor2::strafing>);
KV_EDITOR_MEMBER(editorFront, "setForceCameraToGround", Kind::Method, "void", {"bool"}, nullptr,
                 &setSetting<bool, &Editor2::forceCameraToGround>);
KV_EDITOR_MEMBER(editorFront, "setCameraHeight", Kind::Method, "void", {"float"}, nullptr,
                 &setSetting<float, &Editor2::cameraHeight>);
KV_EDITOR_MEMBER(editorFront, "showObjectEditorObjects", Kind::Method, "void", {"bool"}, nullptr,
                 &setSetting<bool, &Editor2::showObjectEditorObjects>);
// The type comes before the name. Both are strings and both are required, so a single argument
// views nothing.
KV_EDITOR_MEMBER(editorFront, "viewMesh", Kind::Method, "void", {"std::string", "std::string"}, nullptr,
                 [](WorldCall& c)
                 {
                     std::string type, name;
                     if (c.arg(1, type) && c.arg(2, name)) objectEditor().viewMesh(type, name);
                 });
KV_EDITOR_MEMBER(editorFront, "setRotatingAxisYPR", Kind::Method, "void", {"bool", "bool", "bool"}, nullptr,
                 &setAxes<&Editor2::setRotatingAxisYPR>);
KV_EDITOR_MEMBER(editorFront, "setPositionAxisDUR", Kind::Method, "void", {"bool", "bool", "bool"}, nullptr,
                 &setAxes<&Editor2::setPositionAxisDUR>);
KV_EDITOR_MEMBER(editorFront, "getRotatingAxisYPR", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall& c) { c.result(objectEditor().getRotatingAxisYPR()); });
KV_EDITOR_MEMBER(editorFront, "getPositionAxisDUR", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall& c) { c.result(objectEditor().getPositionAxisDUR()); });
// Select only gives the variable a defined value before reading; it is not a default for the call.
// Without a state that reads, setState is not called.
KV_EDITOR_MEMBER(editorFront, "setState", Kind::Method, "void", {"ObjectEditorState"}, nullptr,
                 [](WorldCall& c)
                 {
                     ObjectEditorState state = ObjectEditorState::Select;
                     if (c.arg(1, state)) objectEditor().setState(state);
                 });
KV_EDITOR_MEMBER(editorFront, "getState", Kind::Method, "ObjectEditorState", {}, nullptr,
                 [](WorldCall& c) { c.result(objectEditor().getState()); });
// Leaves a request and does not move the camera itself. The position is stored before the flag is
// raised, so whoever finds the flag set finds the new position with it. There is one slot: a
// second call before the request is taken replaces the first.
KV_EDITOR_MEMBER(editorFront, "setCameraPosition", Kind::Method, "void", {"Vec3"}, nullptr,
                 [](WorldCall& c)
                 {
                     Vec3 position;
                     if (!c.arg(1, position)) return;
                     objectEditor().requestedCameraPosition = position;
                     objectEditor().cameraPositionRequested = true;
                 });
KV_EDITOR_MEMBER(editorFront, "moveAllObjects", Kind::Method, "void", {"Vec3"}, nullptr,
                 [](WorldCall& c)
                 {
                     Vec3 offset;
                     if (c.arg(1, offset)) objectEditor().moveAllObjects(offset);
                 });

// The switches and the numbers below them are independent fields. Setting randTilt does not turn
// enableRandTilt on, and turning a switch off keeps its numbers for later.
KV_EDITOR_MEMBER(editorFront, "enableRandScale", Kind::Property, "bool", {"bool"}, nullptr,
                 &settingProperty<bool, &Editor2::enableRandScale>);
KV_EDITOR_MEMBER(editorFront, "enableRandRotation", Kind::Property, "bool", {"bool"}, nullptr,
                 &settingProperty<bool, &Editor2::enableRandRotation>);
KV_EDITOR_MEMBER(editorFront, "enableRandPosition", Kind::Property, "bool", {"bool"}, nullptr,
                 &settingProperty<bool, &Editor2::enableRandPosition>);
KV_EDITOR_MEMBER(editorFront, "enableRandOffset", Kind::Property, "bool", {"bool"}, nullptr,
                 &settingProperty<bool, &Editor2::enableRandOffset>);
KV_EDITOR_MEMBER(editorFront, "enableRandTilt", Kind::Property, "bool", {"bool"}, nullptr,
                 &settingProperty<bool, &Editor2::enableRandTilt>);
KV_EDITOR_MEMBER(editorFront, "enableRandColor", Kind::Property, "bool", {"bool"}, nullptr,
                 &settingProperty<bool, &Editor2::enableRandColor>);
// Both components are replaced together, so changing one means passing the other again. They are
// stored as given and not put in order.
KV_EDITOR_MEMBER(editorFront, "randScaleHeight", Kind::Property, "Vec2", {"Vec2"}, nullptr,
                 &settingProperty<Vec2, &Editor2::randScaleHeight>);
KV_EDITOR_MEMBER(editorFront, "randScaleWidth", Kind::Property, "Vec2", {"Vec2"}, nullptr,
                 &settingProperty<Vec2, &Editor2::randScaleWidth>);
KV_EDITOR_MEMBER(editorFront, "randPosVariance", Kind::Property, "float", {"float"}, nullptr,
                 &settingProperty<float, &Editor2::randPosVariance>);
KV_EDITOR_MEMBER(editorFront, "randTilt", Kind::Property, "float", {"float"}, nullptr,
                 &settingProperty<float, &Editor2::randTilt>);
KV_EDITOR_MEMBER(editorFront, "randOffset", Kind::Property, "float", {"float"}, nullptr,
                 &settingProperty<float, &Editor2::randOffset>);
// The two colour ends are set one at a time and not compared. Going from 0.2 and 0.4 to 0.6 and
// 0.8 by setting the minimum first leaves it above the maximum (0.6 against 0.4) until
// randColorMax is set.
KV_EDITOR_MEMBER(editorFront, "randColorMin", Kind::Property, "Vec3", {"Vec3"}, nullptr,
                 &settingProperty<Vec3, &Editor2::randColorMin>);
KV_EDITOR_MEMBER(editorFront, "randColorMax", Kind::Property, "Vec3", {"Vec3"}, nullptr,
                 &settingProperty<Vec3, &Editor2::randColorMax>);
// The operation belongs to Editor2, so onTemplate, which takes methods of Editor, does not fit.
// The fallback is the same: without an argument it works on the active template, which may be
// null.
KV_EDITOR_MEMBER(
    editorFront, "randAllObjectsOfTemplate", Kind::Method, "void", {"const world::IObjectTemplate*"}, nullptr,
    [](WorldCall& c)
    {
        IObjectTemplate* t = nullptr;
        if (templateOrActive(c, t)) objectEditor().randAllObjectsOfTemplate(t);
    },
    0);
} // namespace
} // namespace vesk::tyr3::tool
