/*
 * Rebuilds a template from its scripts while its objects stand in the world, by removing both and
 * making them again. Control runs one way: checks that can still refuse, positions noted and
 * objects removed, child templates and then the template removed, scripts run through the console,
 * new objects placed. Template names are the thread through all of it, since a template pointer
 * may be dead after a removal and has to be looked up again. The object manager, the template
 * manager with its active template, and the console's path settings are shared state that these
 * steps change.
 */
#include "tools/objectassembler/TemplateRebuild.h"

#include "console/ConsoleTypes.h"
#include "console/IConsole.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "game/effects/EmitterTemplate.h"
#include "game/rules/RuleObjectGame.h"
#include "io/FileHandle.h"
#include "net/replication/ObjectTreeWalks.h"
#include "tools/editor/Editor.h"
#include "tools/objecteditor/ObjectRays.h"
#include "world/BundleTemplate.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/LodObjectTemplate.h"
#include "world/ObjectTemplateManager.h"
#include "world/SimpleObjectTemplate.h"

#include <cmath>
#include <vector>

namespace vesk::tyr3::tool
{
// The order matters: findTemplateFolder stops at the first entry that matches, so a name present
// under two entries resolves to the earlier one.
const std::array<const char*, 12> TemplateFolderList = {"Objects/Vehicles/Assembly/",
                                                        "Objects/Vehicles/Land/",
                                                        "Objects/Vehicles/Air/",
                                                        "Objects/Vehicles/Sea/",
                                                        "Objects/Vehicles/Other/",
                                                        "Objects/Stationary_Weapons/",
                                                        "Objects/Buildings/EasternEurope/",
                                                        "Objects/Buildings/WesternEurope/",
                                                        "Objects/Buildings/Islands/",
                                                        "Objects/Buildings/Common/",
                                                        "Objects/Buildings/Africa/",
                                                        "Objects/MOVE_FILES/"};

const std::array<const char*, 6> TemplateScriptNames = {"Geometries.con", "Network.con", "Effects.con",
                                                        "Physics.con",    "Weapons.con", "Objects.con"};

namespace
{
constexpr const char* Operation = "rebuildTemplateObjects";
// A mobile object is stood this far above the ground when rebuilt without physics.
constexpr f32 StandHeight = 4.0f;
// Depth 0 handles the children of the template passed in, so depths 0 to 64 are worked through and
// a call at depth 65 is turned back.
constexpr i32 MaxTemplateDepth = 64;

// Opens the file for reading and closes it again, so the answer holds for the moment of the call;
// nothing stays open for the scripts that run later.
bool canOpen(const std::string& path)
{
    io::FileHandle file;
    if (!file.open(path, io::OpenExisting, io::Read, 0)) return false;
    file.close();
    return true;
}

world::SimpleObjectTemplate* asSimpleObject(world::IObjectTemplate* t)
{
    return t ? static_cast<world::SimpleObjectTemplate*>(t->castTo(world::SimpleObjectTemplate::ClassId))
             : nullptr;
}

bool hasMobilePhysics(world::SimpleObjectTemplate* t)
{
    return t && t->getSettings().hasPhysicsFlag(world::PhysicsFlags::HasMobilePhysics);
}

// The template's objects that stand on their own, in the object map's order. Parts of other
// objects stay with their root: taking a part out of a composite object would leave a hole
// in it.
std::vector<world::IObject*> objectsOf(world::IObjectTemplate* t, const std::string& name)
{
    // The pointers are gathered into a list first because the caller removes these objects, which
    // must not happen while the object map is being iterated.
    std::vector<world::IObject*> found;
    u32 parts = 0;
    if (world::IObjectManager* objects = world::objectManager())
        for (const auto& [id, o] : *objects->getObjects())
        {
            // An object already marked as removed is passed over, or it would come back as a new
            // one.
            if (o->getTemplate() != t || o->isRemoved()) continue;
            if (o->getParent())
                ++parts;
            else
                found.push_back(o);
        }
    if (parts)
        KV_LOG_AT(LogWarning) << Operation << ": " << parts << " part(s) of other objects made from " << name
                              << " keep the old template until their objects are rebuilt";
    return found;
}

// The names of a template's children: its child list, or a LodObject's levels.
std::vector<std::string> childNames(world::IObjectTemplate* t)
{
    // There is no child count to loop to: both sources are read by index until an empty name ends
    // the list. A template that is neither kind skips the loop and gives an empty list. Names are
    // returned instead of pointers because removing one child may also remove another on the list.
    std::vector<std::string> names;
    auto* list = queryInterfaceAs<world::IBundleChildList>(t);
    auto* lod = list ? nullptr : dynamic_cast<world::LodObjectTemplate*>(t);
    for (i32 i = 0; list || lod; ++i)
    {
        std::string name = list ? list->getChildName(i) : lod->getChildName(i);
        if (name.empty()) break;
        names.push_back(std::move(name));
    }
    return names;
}

// Whether every script of the folder opens; the first that does not is logged.
bool scriptsReadable(const std::string& folder, const std::string& name)
{
    // This has to run before the first removal, since it is what allows the refusal to say that
    // nothing was changed. One unreadable script of the six is enough to refuse.
    for (const char* script : TemplateScriptNames)
        if (!canOpen(folder + script))
        {
            KV_LOG_ERROR << Operation << ": cannot read " << folder << script << " of the template " << name
                         << "; nothing was changed";
            return false;
        }
    return true;
}
} // namespace

bool findTemplateFolder(std::string& folder, world::IObjectTemplate* t)
{
    if (!t) return false;
    const std::string name = t->getName();
    for (const char* entry : TemplateFolderList)
    {
        // The output string doubles as the search buffer, so after a false return it holds the
        // last entry tried and must not be used. Both forms of the name are tried in one entry
        // before the next: for "kv_car_m1" that is "kv_car_m1" and then "kv_car", so a short match
        // in an early entry wins over a full match in a later one.
        folder = entry;
        if (canOpen(folder + name + "/Objects.con"))
        {
            folder += name + "/";
            return true;
        }
        // With exactly three characters the short name would be empty, and with fewer the unsigned
        // subtraction would wrap around.
        if (name.size() <= 3) continue;
        const std::string shortName = name.substr(0, name.size() - 3);
        if (canOpen(folder + shortName + "/Objects.con"))
        {
            folder += shortName + "/";
            return true;
        }
    }
    return false;
}

void runTemplateScripts(const std::string& folder)
{
    io::IConsole* console = io::mainConsole;
    if (!console) return;
    // The folder is named from the data root, whatever script is running.
    const bool relative = console->getUseRelativePaths();
    // Both settings belong to the shared console, so they are saved here and put back after the
    // last script; a script that was already running goes on with its own path.
    const std::string workingPath = console->getWorkingPath();
    console->setUseRelativePaths(true);
    console->setWorkingPath("");
    for (const char* script : TemplateScriptNames)
    {
        std::string out;
        console->executeProgramText("run " + folder + script + "\n", out);
    }
    console->setWorkingPath(workingPath);
    console->setUseRelativePaths(relative);
}

namespace
{
// Works depth first: a child's own children are handled before the child, because their names can
// only be read from it while it still exists. A child listed twice is not found the second time
// and is skipped.
void removeChildTemplates(world::IObjectTemplate* t, i32 depth)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    if (!t || !templates) return;
    // Templates that name each other as children would never end.
    if (depth > MaxTemplateDepth)
    {
        KV_LOG_ERROR << Operation << ": the children of " << t->getName() << " go deeper than "
                     << MaxTemplateDepth << " levels; the deeper ones are kept";
        return;
    }
    for (const std::string& name : childNames(t))
    {
        world::IObjectTemplate* child = templates->findTemplate(name);
        if (!child) continue;
        removeChildTemplates(child, depth + 1);
        // A template that names its own ancestor may have gone below.
        child = templates->findTemplate(name);
        if (!child) continue;
        const u32 classId = child->getClassId();
        // A kept template stays registered, but the recursion above has already gone through its
        // children.
        if ((child->getFlags() & SaveInSeparateFileFlag) || classId == world::SimpleObjectTemplate::ClassId ||
            classId == world::EmitterTemplate::ClassId)
            continue;
        // Retiring comes before removeTemplate, while the pointer is still registered; the other
        // removals below keep the same order.
        retireTemplatesInUse({child});
        templates->removeTemplate(child);
    }
}
} // namespace

// The template passed in is not itself a target, yet it can be removed when a descendant names it
// as a child. Callers should look it up by name afterwards instead of using the old pointer.
void removeChildTemplates(world::IObjectTemplate* t)
{
    removeChildTemplates(t, 0);
}

// Nothing is undone once the first object has been removed, so a new check that may refuse belongs
// above that loop. The caller's pointer must be taken as dead after the call, as the template is
// replaced by a new one of the same name.
void rebuildTemplateObjects(world::IObjectTemplate* t, bool physicsEnabled)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectManager* objects = world::objectManager();
    if (!t || !templates || !objects) return;
    // A copy, because the name is needed long after the template it came from is gone.
    const std::string name = t->getName();
    // The name goes into console lines and paths.
    if (!io::isSafeConsoleWord(name))
    {
        KV_LOG_ERROR << Operation << ": the template name \"" << name << "\" is not one plain word; refused";
        return;
    }
    std::string folder;
    if (!findTemplateFolder(folder, t))
    {
        KV_LOG_ERROR << Operation << ": no folder holds Objects.con of the template " << name
                     << "; nothing was changed";
        return;
    }
    if (!scriptsReadable(folder, name)) return;
    world::SimpleObjectTemplate* simple = asSimpleObject(t);
    std::vector<world::IObject*> placed = objectsOf(t, name);
    // Without placed objects a template of another class passes and is simply reloaded.
    if (!simple && !placed.empty())
    {
        KV_LOG_ERROR << Operation << ": the template " << name
                     << " is not a SimpleObject, its objects cannot be rebuilt; nothing was changed";
        return;
    }

    std::vector<Vec3> positions;
    for (world::IObject* o : placed)
    {
        // Copied by value before the object goes; the position is the one thing carried over to
        // the new object.
        Vec3 at = *o->getAbsolutePosition();
        if (!physicsEnabled && hasMobilePhysics(simple))
        {
            Vec3 hit;
            // The ray starts 1000 above the object and ends 1000 below it. An object at height 50
            // is tested from 1050 down to -950, and ground at 42 puts it at 46. Without a hit it
            // keeps its old position.
            if (intersectRayTerrain(at + Vec3(0.0f, 1000.0f, 0.0f), Vec3(0.0f, -2000.0f, 0.0f), &hit))
                at = hit + Vec3(0.0f, StandHeight, 0.0f);
        }
        // Only a removed object gets its position recorded, so one that stays is not doubled by a
        // new object in the same place.
        if (!kv::game::ruleObjectGame().removeObject(o))
        {
            KV_LOG_ERROR << Operation << ": the game did not remove object " << o->getObjectId() << " of "
                         << name << "; it stays as it is";
            continue;
        }
        positions.push_back(at);
    }
    // Pending removals are finished here, before the templates these objects were made from are
    // taken away.
    objects->processRemovals();

    removeChildTemplates(t);
    // The active template may be one of those being removed, so it is cleared first.
    templates->setActiveTemplate(nullptr);
    // Children naming their ancestor may have taken it already.
    if (world::IObjectTemplate* still = templates->findTemplate(name))
    {
        retireTemplatesInUse({still});
        templates->removeTemplate(still);
    }
    runTemplateScripts(folder);
    std::string from = folder;
    // The folder's scripts have run by now in either case; the saved file is a second pass that
    // first removes what they defined.
    if (Editor& editor = Editor::instance(); editor.hasSavedTemplateScripts(name, SavedTemplateFolder))
    {
        // The saved tree replaces the folder's: what F9 wrote is what the rebuild shows.
        if (world::IObjectTemplate* fromFolder = templates->findTemplate(name))
        {
            removeChildTemplates(fromFolder);
            retireTemplatesInUse({fromFolder});
            templates->removeTemplate(fromFolder);
        }
        editor.runSavedTemplateScripts(name, SavedTemplateFolder);
        templates->setActiveTemplate(nullptr);
        from = "the level's " + std::string(SavedTemplateFolder) + name + ".con";
        if (!templates->findTemplate(name))
        {
            KV_LOG_ERROR << Operation << ": " << from << " defines no template " << name
                         << "; the scripts of " << folder << " are used";
            // The folder's result was removed to make way for the saved file, so the folder has to
            // be run once more.
            runTemplateScripts(folder);
            from = folder;
        }
    }

    world::IObjectTemplate* reloaded = templates->findTemplate(name);
    if (!reloaded)
    {
        for (const Vec3& at : positions)
            KV_LOG_ERROR << Operation << ": the scripts of " << folder << " define no template " << name
                         << " any more; the object at " << at.x << "/" << at.y << "/" << at.z << " is lost";
        return;
    }
    // The reloaded template may be of another class than before. This is then null, and the new
    // objects are placed but get neither the rest state nor the active template below.
    world::SimpleObjectTemplate* rebuilt = asSimpleObject(reloaded);
    KV_LOG_AT(LogLog) << Operation << ": " << name << " reloaded from " << from << ", " << positions.size()
                      << " object(s) rebuilt" << (physicsEnabled ? "" : " at rest");
    for (const Vec3& at : positions)
    {
        world::IObject* o = kv::game::ruleObjectGame().createObject(reloaded, Vec3(), Vec3());
        if (!o)
        {
            KV_LOG_ERROR << Operation << ": the game made no new " << name << " for the object at " << at.x
                         << "/" << at.y << "/" << at.z;
            continue;
        }
        o->setAbsolutePosition(at);
        if (!rebuilt) continue;
        if (!physicsEnabled && hasMobilePhysics(rebuilt)) net::deactivateObjectTree(o, true);
        templates->setActiveTemplate(reloaded);
    }
}

Vec3 roundToThousandths(f32 x, f32 y, f32 z)
{
    // The qualification is needed: an unqualified call would find this three-argument function
    // first and hide the one for a single number.
    return {vesk::tyr3::roundToThousandths(x), vesk::tyr3::roundToThousandths(y), vesk::tyr3::roundToThousandths(z)};
}
} // namespace vesk::tyr3::tool
