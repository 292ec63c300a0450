/*
 * Saves, loads, updates and deletes the object templates and placed objects of a level by way of
 * console scripts. A save resolves its target path first, gathers the script text in memory and
 * only then hands it to the file writer; the tree writers pass a set of template names down their
 * recursion, which stops repeats and cycles. A load checks that the script opens before it removes
 * anything, then runs it on the console with relative paths on. Objects hold plain pointers to
 * their templates, so both loading and deleting templates retire the ones still in use before the
 * manager lets them go.
 */
#include "tools/editor/Editor.h"

#include "console/ConsoleTypes.h"
#include "console/IConsole.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "foundation/StringHashSet.h"
#include "foundation/StringHelpers.h"
#include "game/effects/EmitterTemplate.h"
#include "game/weapons/KVFireArmsTemplate.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "io/FileHandle.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"
#include "io/MemoryStream.h"
#include "io/ScriptFiles.h"
#include "tools/editor/Editor2.h"
#include "tools/editor/EditorPaths.h"
#include "world/BundleTemplate.h"
#include "world/ICamera.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/LodInterfaces.h"
#include "world/LodObjectTemplate.h"
#include "world/NetworkableInfo.h"
#include "world/NetworkableInfoManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerControl.h"
#include "world/SimpleObjectTemplate.h"
#include "world/SpawnPointManager.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace vesk::tyr3::tool
{
using namespace world;

std::string Editor::objectsSaveFile = "level/Objects.con";
std::string Editor::templatesSaveFile = "object/ObjectTemplates.con";
std::string Editor::activeLayerName = "None";
i32 Editor::activeLayerIndex = -1;

namespace
{
// Longest line the used-template collection copies, and how deep its includes go.
constexpr std::size_t MaxCopiedLineLength = 4095;
// A listed file starts at depth 0, so a file at depth 16 is still copied and one at depth 17 is
// refused.
constexpr i32 MaxIncludeDepth = 16;
constexpr u32 MaxCopiedScriptBytes = 16u << 20;

// Heads the run lines in saveAllTemplates; it is written even when no template has a file of its
// own.
const char* const SeparateFilesBanner = "rem\nrem *** Templates in separate files ***\nrem\n";

// Heading of the tree writers. The two line ends in front set a template apart from the script
// before it: "Crate" gives two line ends, then "rem *** Crate ***".
std::string treeHeader(const std::string& name)
{
    return "\n\nrem *** " + name + " ***\n";
}
// Heading for flat lists, assemblies and placed objects: the name between two bare rem lines. It
// has the same signature as treeHeader, so writeOwn can take either as its header function.
std::string blockHeader(const std::string& name)
{
    return "rem\nrem *** " + name + " ***\nrem\n";
}
// "Crate" gives "run object/Crate.con". This must match the place where saveAllTemplates puts the
// separate file, the object folder beside the templates file, and it resolves there because
// runSavedScriptText turns relative paths on.
std::string runLine(const std::string& name)
{
    return "run object/" + name + ".con\n";
}

// A memory stream the writers write into, and its text.
class ScriptText
{
public:
    ScriptText() : stream(io::newMemoryStream()) {}
    ~ScriptText() { stream->release(); }
    // The object owns one reference to its stream and releases it in the destructor; a copy would
    // release the same reference a second time.
    ScriptText(const ScriptText&) = delete;
    ScriptText& operator=(const ScriptText&) = delete;

    io::Stream& out() { return *stream; }
    void append(const std::string& text)
    {
        if (!text.empty()) stream->write(text.data(), u32(text.size()));
    }
    std::string text() const { return bufferText(stream); }

    // Static so that printScript and recreateObject can read the editor's shared buffer with it
    // too. The text is copied out, so it outlives the next clear of that buffer.
    static std::string bufferText(io::MemoryStream* buffer)
    {
        const u32 size = buffer->getSize();
        // An empty stream gives an empty string without its buffer pointer being used.
        return size ? std::string(reinterpret_cast<const char*>(buffer->getBuffer()), size) : std::string();
    }

private:
    io::MemoryStream* stream;
};

void append(io::Stream& out, const std::string& text)
{
    if (!text.empty()) out.write(text.data(), u32(text.size()));
}

ObjectTemplateManager* templateManager()
{
    return objectTemplateManager();
}

bool hasFlag(IObjectTemplate* t, u32 bit)
{
    return (t->getFlags() & bit) != 0;
}

// Whether a name may be written into a console line; refused names are logged.
bool acceptName(const std::string& name, const char* what, const char* operation)
{
    // Names go into script lines without quotes, so a space or a line end in one would be read as
    // a further word or a further command.
    if (io::isSafeConsoleWord(name)) return true;
    KV_LOG_ERROR << operation << ": the " << what << " name \"" << name
                 << "\" is not one plain word and is not written";
    return false;
}

// The template's header and its own script, unless it is not saveable.
void writeOwn(io::Stream& out, IObjectTemplate* t, std::string (*header)(const std::string&))
{
    // Returning here drops only this template's own text. The tree writers still follow its
    // references, so the saveable children of a template that is not saveable are written all the
    // same.
    if (hasFlag(t, TemplateFlags::IsNotSaveable)) return;
    if (!acceptName(t->getName(), "template", "the template writer")) return;
    append(out, header(t->getName()));
    if (auto* writer = queryInterfaceAs<IConScriptWriter>(t)) writer->printScript(&out);
}

// The template a reference names when it is to be written now: found, not in a file of its
// own and not written yet. Its name then joins the set.
IObjectTemplate* takeReference(const std::string& name, StringHashSet& written)
{
    // A missing manager, an empty name and an unknown name all end as null, so callers can pass on
    // whatever name a template gives them.
    ObjectTemplateManager* m = templateManager();
    IObjectTemplate* t = m && !name.empty() ? m->findTemplate(name) : nullptr;
    // The set is asked for the template's own name, not for the spelling of the reference, so two
    // spellings that find the same template count as one.
    if (!t || hasFlag(t, TemplateFlags::SaveInSeparateFile) || written.contains(t->getName())) return nullptr;
    // The name joins before the caller descends into the template. Without that, two templates
    // that refer to each other would recurse without end.
    written.insert(t->getName());
    return t;
}

// Calls visit for each child name of a template's bundle list (until the first empty one);
// false when the template has no bundle list.
template <class Visit> bool forEachBundleChild(IObjectTemplate* t, Visit visit)
{
    auto* children = queryInterfaceAs<IBundleChildList>(t);
    if (!children) return false;
    // The loop has no other bound: getChildName has to answer an empty name past the last child.
    for (i32 i = 0;; ++i)
    {
        const std::string name = children->getChildName(i);
        if (name.empty()) break;
        visit(name);
    }
    // True even when the list is empty, so followReferences does not go on to try such a template
    // as an emitter or a LodObject.
    return true;
}

// The levels of a LodObject template, empty names included.
std::vector<std::string> lodChildNames(IObjectTemplate* t)
{
    std::vector<std::string> names;
    auto* lod = queryInterfaceAs<ILodObjectTemplate>(t);
    auto* bundle = dynamic_cast<BundleTemplate*>(t);
    // The number of levels comes from one interface and their names from the bundle class, so a
    // template that lacks either gives no names.
    if (!lod || !bundle) return names;
    for (u32 i = 0; i < lod->getChildCount(); ++i)
        names.push_back(bundle->getChildName(i32(i)));
    return names;
}

std::string emittedTemplateName(IObjectTemplate* t)
{
    auto* emitter = dynamic_cast<EmitterTemplate*>(t);
    // A template of another class gives an empty name, which takeReference turns into null.
    return emitter ? emitter->templateName : std::string();
}

std::string projectileTemplateName(IObjectTemplate* t)
{
    auto* fireArms = dynamic_cast<kv::game::KVFireArmsTemplate*>(t);
    return fireArms ? fireArms->projectileTemplate : std::string();
}

// The references of writeTemplateTree: bundle children, else an emitter's template, else a
// LodObject's levels (empty ones skipped).
template <class Follow> void followReferences(IObjectTemplate* t, Follow follow, bool lodLevels)
{
    // The bundle list wins: a template that has one is not looked at by type any more, whatever
    // its type name says.
    if (forEachBundleChild(t, follow)) return;
    const std::string& type = templateTypeName(t);
    if (type == "Emitter")
        follow(emittedTemplateName(t));
    else if (lodLevels && type == "LodObject")
        for (const std::string& name : lodChildNames(t))
            if (!name.empty()) follow(name);
}

// Queues an object for deletion once.
bool kill(IObject* o)
{
    // The object stays valid until processRemovals runs. The false answer for one already queued
    // keeps the duplicate search from logging it twice: of three crates on one spot, the first
    // queues the second and third, and the second then finds the third already queued.
    if (o->isRemoved()) return false;
    o->remove();
    return true;
}

std::string describe(IObject* o)
{
    IObjectTemplate* t = o->getTemplate();
    return "\"" + o->getName() + "\" (id " + std::to_string(o->getObjectId()) + ", template " +
           (t ? t->getName() : std::string("none")) + ")";
}

// Whether a script can be opened; logged when not.
bool canOpen(const std::string& path, const char* operation)
{
    // The message promises that nothing was changed, so a caller has to ask before it removes its
    // first object or template.
    io::FileHandle file;
    if (file.open(path, io::OpenExisting, io::Read, 0)) return true;
    KV_LOG_ERROR << operation << ": could not open " << path << "; nothing was changed";
    return false;
}

bool hasTemplateType(IObject* o, const char* type)
{
    IObjectTemplate* t = o->getTemplate();
    // An object without a template is of no type, so in isWrittenObject it passes a switch that is
    // off and fails one that is on.
    return t && templateTypeName(t) == type;
}

bool answers(IObject* o, u32 iid)
{
    return o->queryInterface(iid) != nullptr;
}

// Whether the object writer writes the object, given its three switches (vehicles aside).
bool isWrittenObject(IObject* o, bool spawnPointsOnly, bool objectSpawnersOnly, bool controlPointsOnly)
{
    // Each switch has to equal the object's kind, so a switch selects a kind and does not add it
    // to the rest. A control point passes with (false, false, true) but fails with all three off,
    // and a plain object passes only with all three off. Objects with a parent and cameras are
    // left out in either case.
    return (o->flags & ObjectFlags::IsSaveable) && answers(o, ISpawnPoint::IID) == spawnPointsOnly &&
           hasTemplateType(o, "ObjectSpawner") == objectSpawnersOnly &&
           hasTemplateType(o, "ControlPoint") == controlPointsOnly && !o->getParent() &&
           !answers(o, ICamera::IID);
}

// Used when no reloader is installed, so that quickReloadTemplate can call through a reference
// without a null test.
class NullTemplateReloader final : public ITemplateReloader
{
public:
    void reloadTemplate(IObjectTemplate*, bool) override {}
};

// Returns a reference to the pointer itself so that installTemplateReloader can assign it. The
// pointer does not own the reloader: whoever installs one keeps it alive until another takes its
// place.
ITemplateReloader*& installedReloader()
{
    static ITemplateReloader* reloader = nullptr;
    return reloader;
}

ITemplateReloader& templateReloader()
{
    static NullTemplateReloader none;
    ITemplateReloader* r = installedReloader();
    return r ? *r : none;
}

// Made on first use, so a source can be added during static initialisation of another unit,
// whatever the order.
std::vector<TemplateScriptSource>& scriptSources()
{
    static std::vector<TemplateScriptSource> sources;
    return sources;
}

// The used-template collection's copy of script files into one text.
class ScriptCopier
{
public:
    // Only a reference to the output is kept, so the string has to outlive the copier.
    explicit ScriptCopier(std::string& out) : out(out) {}

    void copy(const std::string& name, i32 depth = 0);

private:
    void copyLines(const std::string& name, const std::string& text, const std::string& folder, i32 depth);

    std::string& out;
    // The files being copied, outermost first: an include of one of them is a cycle.
    std::vector<std::string> open;
};

// Copies one file and, through copyLines, the files it includes, at the place of their include
// lines. A file that cannot be copied is logged and skipped, and the rest of the collection goes
// on.
void ScriptCopier::copy(const std::string& name, i32 depth)
{
    // An include line without a name leaves only its folder.
    if (name.empty() || name.back() == '/' || name.back() == '\\') return;
    const std::string path = dataFilePath(name, "saveAllUsedTemplates");
    if (path.empty()) return;
    if (depth > MaxIncludeDepth)
    {
        KV_LOG_ERROR << "saveAllUsedTemplates: includes deeper than " << MaxIncludeDepth << " at " << path
                     << "; not copied";
        return;
    }
    // Lower case makes two spellings of one path count as the same file. The list holds only the
    // files being copied at this moment: a file included twice side by side is copied twice, while
    // A including B including A stops at the second A.
    const std::string key = toLower(path.c_str());
    if (std::find(open.begin(), open.end(), key) != open.end())
    {
        KV_LOG_ERROR << "saveAllUsedTemplates: " << path << " includes itself; not copied again";
        return;
    }
    io::FileHandle file;
    if (!file.open(path, io::OpenExisting, io::Read, 0))
    {
        KV_LOG_AT(LogWarning) << "saveAllUsedTemplates: could not open " << path;
        return;
    }
    const u32 size = file.getSize();
    // A file of exactly 16 MiB (16777216 bytes) still passes. The test comes before the string is
    // allocated, so an oversized file costs no memory.
    if (size > MaxCopiedScriptBytes)
    {
        KV_LOG_ERROR << "saveAllUsedTemplates: " << path << " is too large to copy (" << size << " bytes)";
        return;
    }
    std::string text(size, '\0');
    u32 done = 0;
    while (done < size)
    {
        // A read may give fewer bytes than asked for, so the loop goes on from where it got to. A
        // read of nothing ends it, and the text is then cut to the bytes that really came.
        const u32 n = file.read(text.data() + done, size - done);
        if (n == 0) break;
        done += n;
    }
    text.resize(done);
    // Closed before the includes are followed, so a deep chain of includes keeps no more than one
    // file open at a time.
    file.close();

    // Taken from the name as it was given, not from the resolved path: include names are joined to
    // it and then resolved afresh by copy.
    const std::string folder = folderOfPath(name);
    // The copied lines end up in another file, so the working path has to be set for their
    // relative names to mean what they meant in their own folder.
    out += "console.workingPath " + folder + "\r\n";
    // Pushed after the last early return, so that each push has its pop below and the list is
    // again as it was when copy returns.
    open.push_back(key);
    copyLines(path, text, folder, depth);
    open.pop_back();
}

void ScriptCopier::copyLines(const std::string& name, const std::string& text, const std::string& folder,
                             i32 depth)
{
    std::size_t pos = 0;
    u32 lineNumber = 0;
    // Five reads in a row that give no byte (an empty line or the end) end the copy.
    for (i32 failedReads = 0; failedReads < 5;)
    {
        if (pos >= text.size())
        {
            // At the end of the text nothing moves on any more, so the count runs up to five here
            // and ends the loop.
            ++failedReads;
            continue;
        }
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // A line counts only up to its first zero byte; one that starts with a zero byte is empty
        // and counts as a failed read.
        const std::size_t zero = line.find('\0');
        if (zero != std::string::npos) line.erase(zero);
        if (line.empty())
        {
            ++failedReads;
            continue;
        }
        // Only failures in a row count: four empty lines, one with text and four more empty ones
        // do not end the copy.
        failedReads = 0;
        // A line over the limit is dropped whole, not cut, because a cut command could still run
        // with a wrong value. A carriage return at the end counts towards the 4095 bytes.
        if (line.size() > MaxCopiedLineLength)
        {
            KV_LOG_ERROR << "saveAllUsedTemplates: " << name << " line " << lineNumber << " is longer than "
                         << MaxCopiedLineLength << " bytes; not copied";
            continue;
        }
        if (line.size() >= 3 && equalsNoCaseN(line, "rem", 3)) continue;
        // A blank line with a carriage return is left out, but it is not a failed read: any number
        // of them in a row does not end the copy.
        if (line == "\r") continue;
        if (line.size() >= 7 && equalsNoCaseN(line, "include", 7))
        {
            // The word takes 7 characters and the separator one, so the name starts at index 8:
            // "include Sub.con" gives "Sub.con". The carriage return has to come off, or it would
            // become part of the file name.
            std::string included = line.size() > 8 ? line.substr(8) : std::string();
            if (!included.empty() && included.back() == '\r') included.pop_back();
            copy(folder + included, depth + 1);
            // The included file has set its own folder as the working path; the lines that follow
            // belong to this file again.
            out += "console.workingPath " + folder + "\r\n";
            continue;
        }
        out += line + "\r\n";
    }
}

// Templates the manager let go while objects still used them. Objects hold no reference to
// their template: one reference each keeps these alive until no object uses them. The list
// lives until the process ends.
std::vector<IObjectTemplate*>& retiredTemplates()
{
    static auto* list = new std::vector<IObjectTemplate*>;
    return *list;
}

// Appends a script name once (names compared without case), keeping the first place.
void collect(std::vector<std::string>& names, const std::string& name, bool onlyObjects)
{
    if (name.empty()) return;
    // The prefix is compared without case: "Objects/Crate.con" is kept and "level/Crate.con" is
    // not. The length test keeps shorter names out of the comparison.
    if (onlyObjects && !(name.size() >= 8 && equalsNoCaseN(name, "objects/", 8))) return;
    for (const std::string& n : names)
        if (equalsNoCase(n, name)) return;
    // The order of this list is the order in which the files are copied, so a script found first
    // also comes first in the collected text.
    names.push_back(name);
}
} // namespace

// A copy of the map's objects in ascending id. Callers queue removals and run scripts while they
// walk the list, which could change the map under a direct loop. The pointers hold no reference,
// so a list taken before processRemovals must not be read after it.
std::vector<IObject*> objectsOfMap(const std::map<u32, IObject*>* map)
{
    std::vector<IObject*> out;
    if (map)
        for (const auto& [id, o] : *map)
            out.push_back(o);
    return out;
}

std::vector<IObject*> collisionMapObjects()
{
    IObjectManager* m = objectManager();
    return objectsOfMap(m ? m->getCollisionGridObjects() : nullptr);
}

const std::string& templateTypeName(IObjectTemplate* t)
{
    // The result is a reference, so the empty answer for a null template or a missing manager
    // needs a string that outlives the call.
    static const std::string none;
    ObjectTemplateManager* m = templateManager();
    return m && t ? m->getTypeName(t->getClassId()) : none;
}

TemplateFileClass templateFileClass(IObjectTemplate* t)
{
    const std::string& type = templateTypeName(t);
    if (type == "FireArms" || type == "FireArmsBundle" || type == "Projectile")
        return TemplateFileClass::Weapons;
    if (type == "Spring" || type == "FloatingBundle" || type == "Engine" || type == "Wing")
        return TemplateFileClass::Physics;
    // Anything not named above goes to the objects file, also a template whose type name is empty.
    return TemplateFileClass::Objects;
}

bool isAssemblyPart(IObjectTemplate* t)
{
    static const char* const notParts[] = {"FireArms", "FireArmsBundle", "Spring",
                                           "Engine",   "Projectile",     "EffectBundle",
                                           "Emitter",  "Wing",           "LodObject"};
    const std::string& type = templateTypeName(t);
    // The list names what is not a part, so a type unknown to it counts as one.
    return std::none_of(std::begin(notParts), std::end(notParts), [&](const char* n) { return type == n; });
}

// Retired ones no object uses any more are released.
void retireTemplatesInUse(const std::vector<IObjectTemplate*>& going)
{
    // Has to run before the manager removes the templates: the extra reference must be taken while
    // the manager's own still keeps them alive. The set is built from the objects that exist now,
    // so objects queued for deletion should be gone first.
    std::set<IObjectTemplate*> inUse;
    if (IObjectManager* objects = objectManager())
        for (IObject* o : objectsOfMap(objects->getObjects()))
            if (IObjectTemplate* t = o->getTemplate()) inUse.insert(t);
    std::vector<IObjectTemplate*>& retired = retiredTemplates();
    // Older entries are sorted out first. The release gives back the one reference this list took,
    // and the entry leaves the list in the same step, so it cannot be released again.
    std::erase_if(retired,
                  [&](IObjectTemplate* t)
                  {
                      if (inUse.count(t)) return false;
                      t->release();
                      return true;
                  });
    for (IObjectTemplate* t : going)
        if (inUse.count(t) && std::find(retired.begin(), retired.end(), t) == retired.end())
        {
            // The search before this keeps a template already on the list from getting a second
            // reference, which the single release above would not give back.
            t->addRef();
            retired.push_back(t);
        }
}

// The answer lets a caller put the earlier reloader back later. Null is allowed and returns to the
// reloader that does nothing.
ITemplateReloader* installTemplateReloader(ITemplateReloader* reloader)
{
    ITemplateReloader* previous = installedReloader();
    installedReloader() = reloader;
    return previous;
}

void addTemplateScriptSource(TemplateScriptSource source)
{
    // saveAllUsedTemplates calls the sources without a test, so an empty one must not get in. A
    // source added twice is asked twice, but the names it repeats are dropped by collect.
    if (source) scriptSources().push_back(source);
}

// ---- state

Editor& Editor::instance()
{
    static Editor editor;
    return editor;
}

Editor::Editor()
{
    layers[0].name = "main";
}

Editor::~Editor()
{
    if (scriptBuffer) scriptBuffer->release();
}

// The same buffer is handed out on each call, emptied first, so the text of the previous call is
// lost. Callers copy the text out before anything else can ask for the buffer; the editor keeps
// the reference, so they must not release it.
io::MemoryStream* Editor::getScriptBuffer()
{
    if (!scriptBuffer)
        scriptBuffer = io::createMemoryStream();
    else
        scriptBuffer->clear();
    return scriptBuffer;
}

// ---- writing

void Editor::writeTemplateTree(io::Stream& out, IObjectTemplate* t, StringHashSet& written)
{
    // Writes the template first, then its references depth first. Only references join the set
    // here, so the caller puts the root's name in beforehand, or a child that refers back to the
    // root would write it again. With A holding B and C, and C holding B, the order is A, B, C.
    if (!t) return;
    writeOwn(out, t, &treeHeader);
    followReferences(
        t,
        [&](const std::string& name)
        {
            if (IObjectTemplate* r = takeReference(name, written)) writeTemplateTree(out, r, written);
        },
        true);
}

// Like writeTemplateTree, but each template goes to the stream of its file class. One set serves
// all three streams, so a template lands in just one of the files.
void Editor::writeTemplateTreeSplit(io::Stream& objects, io::Stream& physics, io::Stream& weapons,
                                    IObjectTemplate* t, StringHashSet& written)
{
    if (!t) return;
    const TemplateFileClass fileClass = templateFileClass(t);
    io::Stream& own = fileClass == TemplateFileClass::Weapons   ? weapons
                      : fileClass == TemplateFileClass::Physics ? physics
                                                                : objects;
    writeOwn(own, t, &treeHeader);
    auto follow = [&](const std::string& name)
    {
        if (IObjectTemplate* r = takeReference(name, written))
            writeTemplateTreeSplit(objects, physics, weapons, r, written);
    };
    followReferences(t, follow, true);
    // A LOD selector lives in a manager of its own, where takeReference does not look, so it is
    // found and written here, into the objects file next to the LodObject types.
    if (templateTypeName(t) == "LodObject")
    {
        auto* lod = queryInterfaceAs<ILodObjectTemplate>(t);
        const std::string selectorName = lod ? lod->getLodSelector() : std::string();
        ILodSelectorTemplateManager* selectors = lodSelectorTemplateManager();
        ILodSelectorTemplate* selector =
            selectors && !selectorName.empty() ? selectors->getTemplate(selectorName) : nullptr;
        if (selector && !written.contains(selector->getName()))
        {
            // Joins before the name is checked, so a selector shared by several LodObjects is
            // written, or refused in the log, only once.
            written.insert(selector->getName());
            auto* writer = queryInterfaceAs<IConScriptWriter>(selector);
            if (writer && acceptName(selector->getName(), "LOD selector", "the template writer"))
                writer->printScript(&objects);
        }
    }
    // followReferences does not know projectiles. This comes on top of the bundle children, so a
    // weapon with both has both written.
    if (templateTypeName(t) == "FireArms") follow(projectileTemplateName(t));
}

// Like writeTemplateTree, but bundle children that isAssemblyPart refuses are left out together
// with all that hangs below them, and the levels of a LodObject are not followed.
void Editor::writeAssemblyTree(io::Stream& out, IObjectTemplate* t, StringHashSet& written)
{
    if (!t) return;
    writeOwn(out, t, &blockHeader);
    const bool bundle = forEachBundleChild(t,
                                           [&](const std::string& name)
                                           {
                                               IObjectTemplate* r = takeReference(name, written);
                                               if (r && isAssemblyPart(r)) writeAssemblyTree(out, r, written);
                                           });
    if (!bundle && templateTypeName(t) == "Emitter")
        if (IObjectTemplate* r = takeReference(emittedTemplateName(t), written))
            writeAssemblyTree(out, r, written);
}

bool Editor::saveAllTemplates(const std::string& fileName)
{
    const char* operation = "saveAllTemplates";
    ObjectTemplateManager* m = templateManager();
    const std::string path = levelFilePath(fileName, operation);
    if (!m || path.empty()) return false;
    const std::string folder = folderOfPath(path);

    // Shared by both passes. If a Tank with a file of its own holds a plain Wheel, the Wheel is
    // written into object/Tank.con and the second pass skips both; a later Truck that uses the
    // Wheel does not write it again, so the order of the manager's list decides which file holds
    // it.
    StringHashSet written;
    ScriptText file;
    file.append(SeparateFilesBanner);
    bool namesAccepted = true, separateWritten = true;
    for (IObjectTemplate* t : m->getTemplates())
    {
        if (!hasFlag(t, TemplateFlags::SaveInSeparateFile) || written.contains(t->getName())) continue;
        // Joins even if the name is refused next, so that the second pass does not take the
        // template up again.
        written.insert(t->getName());
        if (!acceptName(t->getName(), "template", operation))
        {
            namesAccepted = false;
            continue;
        }
        ScriptText own;
        writeTemplateTree(own.out(), t, written);
        // The run line is added only after the file has been written, so the templates file does
        // not name a script this save failed to write.
        if (writeEditorFile(folder + "object/" + t->getName() + ".con", own.text(), operation))
            file.append(runLine(t->getName()));
        else
            separateWritten = false;
    }
    for (IObjectTemplate* t : m->getTemplates())
    {
        if (written.contains(t->getName())) continue;
        written.insert(t->getName());
        // Written without its references: this pass comes to each remaining template in turn, so
        // following them is not needed.
        writeOwn(file.out(), t, &blockHeader);
    }
    // Without a separate file's run line the templates file would lose that template.
    if (!separateWritten)
    {
        // Separate files written before the failure stay on disk; only the templates file is held
        // back.
        KV_LOG_ERROR << operation << ": a template's own file was not written; " << path
                     << " is left as it was";
        return false;
    }
    // The write stands first in the condition, so the file is written even if a name was refused;
    // the false answer then tells that a template is missing from it.
    return writeEditorFile(path, file.text(), operation) && namesAccepted;
}

bool Editor::saveTemplate(IObjectTemplate* t)
{
    const char* operation = "ObjectTemplate.save";
    ObjectTemplateManager* m = templateManager();
    if (!t || !m || !acceptName(t->getName(), "template", operation)) return false;
    std::string target = m->getTemplateFileName(t->getName());
    // A template loaded from a file goes back to that file. One without gets a place by its type:
    // an EffectBundle "Smoke" goes to Objects/Effects/Smoke/Effects.con, any other "Crate" to
    // Objects/Crate.con.
    if (target.empty())
        target = templateTypeName(t) == "EffectBundle" ? "Objects/Effects/" + t->getName() + "/Effects.con"
                                                       : "Objects/" + t->getName() + ".con";
    if (!hasFlag(t, TemplateFlags::SaveInSeparateFile)) return false;
    const std::string path = dataFilePath(target, operation);
    if (path.empty()) return false;
    StringHashSet written;
    // The root does not pass through takeReference, so its name is entered by hand; a descendant
    // that names it is then not followed back.
    written.insert(t->getName());
    ScriptText file;
    writeTemplateTree(file.out(), t, written);
    return writeEditorFile(path, file.text(), operation);
}

bool Editor::saveTemplateToFile(const std::string& templateName, const std::string&)
{
    const char* operation = "saveTemplateToFile";
    ObjectTemplateManager* m = templateManager();
    IObjectTemplate* t = m && !templateName.empty() ? m->findTemplate(templateName) : nullptr;
    // The name is checked in the spelling the caller gave, because that spelling becomes the
    // folder name below.
    if (!t || !acceptName(templateName, "template", operation)) return false;
    const std::string folder = "SavedObjects/" + templateName + "/";
    if (!hasFlag(t, TemplateFlags::SaveInSeparateFile)) return false;
    StringHashSet written;
    written.insert(t->getName());
    ScriptText objects, physics, weapons;
    writeTemplateTreeSplit(objects.out(), physics.out(), weapons.out(), t, written);
    // The first failed write skips the ones after it, but files already written stay, so a false
    // answer can leave a partly new folder.
    bool ok = writeEditorFile(folder + "Objects.con", objects.text(), operation);
    ok = ok && writeEditorFile(folder + "Physics.con", physics.text(), operation);
    return ok && writeEditorFile(folder + "Weapons.con", weapons.text(), operation);
}

bool Editor::saveAssemblyTemporary(IObjectTemplate* t)
{
    const char* operation = "saveAssemblyTemporary";
    if (!t || !hasFlag(t, TemplateFlags::SaveInSeparateFile)) return false;
    if (!acceptName(t->getName(), "template", operation)) return false;
    StringHashSet written;
    written.insert(t->getName());
    ScriptText file;
    writeAssemblyTree(file.out(), t, written);
    return writeEditorFile("Objects/Assembly/" + t->getName() + "/Temporary.txt", file.text(), operation);
}

namespace
{
// The level file of a template's own scripts; empty when refused.
std::string templateScriptsPath(const std::string& name, const std::string& folder, const char* operation)
{
    // The name becomes part of a path as well as of script lines. The folder is joined as it
    // stands and has to bring its own slash: "saved/" and "Crate" give level/saved/Crate.con.
    if (!acceptName(name, "template", operation)) return {};
    return levelFilePath("level/" + folder + name + ".con", operation);
}
} // namespace

// Unlike saveTemplate, this does not ask for the separate-file flag, so any template with an
// accepted name can be saved. The path is built by the same helper the reading side uses, so the
// two agree on the place.
bool Editor::saveTemplateScripts(IObjectTemplate* t, const std::string& folder)
{
    const char* operation = "saveTemplateScripts";
    if (!t) return false;
    const std::string path = templateScriptsPath(t->getName(), folder, operation);
    if (path.empty()) return false;
    StringHashSet written;
    written.insert(t->getName());
    ScriptText file;
    writeTemplateTree(file.out(), t, written);
    return writeEditorFile(path, file.text(), operation);
}

namespace
{
// The saved file to read, or empty when there is none.
std::string savedTemplateScripts(const std::string& name, const std::string& folder, const char* operation)
{
    const std::string path = templateScriptsPath(name, folder, operation);
    if (path.empty()) return {};
    std::string script = editorReadPath(path);
    io::FileHandle file;
    // The open only finds out whether the file is there. It is closed again at once, because
    // runSavedScript reads the script itself.
    if (!file.open(script, io::OpenExisting, io::Read, 0)) return {};
    file.close();
    return script;
}
} // namespace

bool Editor::hasSavedTemplateScripts(const std::string& templateName, const std::string& folder)
{
    return !savedTemplateScripts(templateName, folder, "hasSavedTemplateScripts").empty();
}

bool Editor::runSavedTemplateScripts(const std::string& templateName, const std::string& folder)
{
    const char* operation = "runSavedTemplateScripts";
    const std::string script = savedTemplateScripts(templateName, folder, operation);
    return !script.empty() && runSavedScript(script, operation);
}

bool Editor::saveAllObjects(const std::string& fileName, bool spawnPointsOnly, bool objectSpawnersOnly,
                            bool controlPointsOnly)
{
    const char* operation = "saveAllObjects";
    IObjectManager* objects = objectManager();
    const std::string path = levelFilePath(fileName, operation);
    // Tested before the duplicates are looked for: a refused path must leave the level as it is.
    if (!objects || path.empty()) return false;

    // Two objects of one template closer than 0.3 are one placed twice: the later goes. Only
    // what the level is made of counts: the game's own objects (soldiers, the kits they carry,
    // all at one place) are never removed under the game's feet.
    std::vector<IObject*> placed = collisionMapObjects();
    std::erase_if(placed, [](IObject* o) { return !(o->flags & ObjectFlags::IsSaveable); });
    for (std::size_t a = 0; a < placed.size(); ++a)
        for (std::size_t b = a + 1; b < placed.size(); ++b)
        {
            IObject* first = placed[a];
            IObject* second = placed[b];
            if (second->getTemplate() != first->getTemplate()) continue;
            // The fourth row of an object's matrix is its position. The squared distance is
            // compared with 0.3 squared: an offset of (0.2, 0.2, 0) gives 0.08 and counts as a
            // duplicate, one of (0.2, 0.2, 0.2) gives 0.12 and stays.
            const Vec3 d =
                second->getAbsoluteMatrix()->rows[3].xyz() - first->getAbsoluteMatrix()->rows[3].xyz();
            if (d.x * d.x + d.y * d.y + d.z * d.z < 0.09f && kill(second))
                KV_LOG_AT(LogWarning) << operation << ": removed " << describe(second) << ", a duplicate of "
                                      << describe(first);
        }
    // Comes after the log lines, which still read the queued objects, and before the writing,
    // which must not meet them. The pointers in the placed list may be dead from here on, so the
    // loops below fetch their lists anew.
    objects->processRemovals();

    // The removal may have taken the object the second editor had active, so it is dropped in any
    // case.
    Editor2::instance().dropActiveObject();

    ScriptText file;
    auto writeObject = [&](IObject* o)
    {
        IObjectTemplate* t = o->getTemplate();
        // An object without a name is written under an empty heading. One with a refused name is
        // left out and logged, and the rest of the file is still written.
        if (!o->getName().empty() && !acceptName(o->getName(), "object", operation)) return;
        if (t && !acceptName(t->getName(), "template", operation)) return;
        file.append(blockHeader(o->getName()));
        if (auto* writer = queryInterfaceAs<IConScriptWriter>(o)) writer->printScript(&file.out());
    };
    auto selected = [&](IObject* o)
    { return isWrittenObject(o, spawnPointsOnly, objectSpawnersOnly, controlPointsOnly); };
    // The vehicle switch does not apply in this grid: a vehicle without collision physics is
    // written whatever saveVehicles says. objectsFileHolds repeats this rule and has to change
    // with it.
    for (IObject* o : objectsOfMap(objects->getNoCollisionGridObjects()))
        if (selected(o)) writeObject(o);
    for (IObject* o : collisionMapObjects())
        if (selected(o) && (saveVehicles || !answers(o, IPlayerControlObject::IID))) writeObject(o);
    return writeEditorFile(path, file.text(), operation);
}

namespace
{
// The index into the table also picks the switch the save methods set (0 soldier spawns, 1 object
// spawns, 2 control points), so the rows must keep the order of the comparisons with k.
struct SpawnerFiles
{
    const char* objects;
    const char* templates;
};
// Soldier spawns, object spawns, control points.
constexpr SpawnerFiles spawnerFiles[3] = {
    {"temp/SoldierSpawns.con", "temp/SoldierSpawnTemplates.con"},
    {"temp/ObjectSpawns.con", "temp/ObjectSpawnTemplates.con"},
    {"temp/ControlPoints.con", "temp/ControlPointTemplates.con"},
};
} // namespace

bool Editor::saveSpawnTemplates(const std::string& fileName, bool soldierSpawns, bool objectSpawns,
                                bool controlPoints)
{
    const char* operation = "saveSpawnTemplates";
    ObjectTemplateManager* m = templateManager();
    const std::string path = levelFilePath(fileName, operation);
    if (!m || path.empty()) return false;
    // Only what this file holds enters the set, so a spawner's references land in every file
    // that needs them and each file loads on its own.
    StringHashSet written;
    ScriptText file;
    for (IObjectTemplate* t : m->getTemplates())
    {
        // A spawner template may already be in the file as a reference of an earlier one; it is
        // not written again.
        if (written.contains(t->getName())) continue;
        const std::string& type = templateTypeName(t);
        const bool wanted = (soldierSpawns && (type == "SpawnPoint" || type == "KVSpawnPoint")) ||
                            (objectSpawns && type == "ObjectSpawner") ||
                            (controlPoints && type == "ControlPoint");
        if (!wanted) continue;
        written.insert(t->getName());
        // The template is written here even if it is marked for a file of its own; only the
        // references below it are left out for that mark.
        writeTemplateTree(file.out(), t, written);
    }
    return writeEditorFile(path, file.text(), operation);
}

bool Editor::saveSpawners(bool soldierSpawns, bool objectSpawns, bool controlPoints)
{
    const bool kinds[3] = {soldierSpawns, objectSpawns, controlPoints};
    bool ok = true;
    for (int k = 0; k < 3; ++k)
    {
        if (!kinds[k]) continue;
        // The call stands before the flag in the condition, so a failed file does not keep the
        // later ones from being written. For k = 1 the switches are (false, true, false).
        ok = saveAllObjects(spawnerFiles[k].objects, k == 0, k == 1, k == 2) && ok;
        ok = saveSpawnTemplates(spawnerFiles[k].templates, k == 0, k == 1, k == 2) && ok;
    }
    return ok;
}

bool Editor::saveAllSpawners()
{
    bool ok = true;
    for (int k = 0; k < 3; ++k)
        ok = saveAllObjects(spawnerFiles[k].objects, k == 0, k == 1, k == 2) && ok;
    for (int k = 0; k < 3; ++k)
        ok = saveSpawnTemplates(spawnerFiles[k].templates, k == 0, k == 1, k == 2) && ok;
    return ok;
}

bool Editor::saveAllTemplatesAndObjects(const std::string& objectsFile, const std::string& templatesFile)
{
    // Templates go first, and a failure ends the save before saveAllObjects, which changes the
    // level itself by removing duplicates.
    if (!saveAllTemplates(templatesFile)) return false;
    return saveAllObjects(objectsFile, false, false, false);
}

std::string Editor::printScript(IBase* thing)
{
    io::MemoryStream* buffer = getScriptBuffer();
    if (!buffer) return {};
    // Something that cannot print itself leaves the buffer empty, and the answer is then an empty
    // string.
    if (auto* writer = queryInterfaceAs<IConScriptWriter>(thing)) writer->printScript(buffer);
    return ScriptText::bufferText(buffer);
}

bool Editor::saveAllUsedTemplates(const std::string& fileName)
{
    const char* operation = "saveAllUsedTemplates";
    const std::string path = dataFilePath(fileName, operation);
    if (path.empty()) return false;

    std::vector<std::string> names;
    if (ObjectTemplateManager* m = templateManager())
    {
        std::vector<IObjectTemplate*> used;
        m->getUsedTemplates(used);
        for (IObjectTemplate* t : used)
            collect(names, m->getTemplateFileName(t->getName()), true);
    }
    if (geom::IGeometryTemplateManager* geometries = geom::geometryTemplateManager())
        for (geom::IGeometryTemplate* g : geometries->getUsedTemplates())
            collect(names, geometries->getTemplateFile(g), true);
    // Walks a copy of the list of used infos, so the loop does not depend on the manager's own
    // list staying unchanged.
    if (NetworkableInfoManager* infos = networkableInfoManager())
        for (NetworkableInfo* info : std::vector<NetworkableInfo*>(infos->getUsedInfos()))
            collect(names, infos->getInfoFileName(info->getName()), true);
    for (TemplateScriptSource source : scriptSources())
    {
        std::vector<std::string> files;
        source(files);
        // Files named by a source are taken from any folder; the "objects/" test applies to the
        // three managers above only.
        for (const std::string& f : files)
            collect(names, f, false);
    }

    std::string text;
    ScriptCopier copier(text);
    for (const std::string& name : names)
        copier.copy(name);
    text += "console.workingPath \"\"\r\n";
    return writeEditorFile(path, text, operation);
}

// ---- loading, updating, deleting

bool Editor::loadAllObjects(const std::string& fileName, const std::string& folder)
{
    const char* operation = "loadAllObjects";
    IObjectManager* objects = objectManager();
    const std::string path = levelFilePath(folder + fileName, operation);
    if (!objects || path.empty()) return false;
    const std::string script = editorReadPath(path);
    if (!canOpen(script, operation)) return false;

    // The active object may be one of those removed below, so both the manager and the second
    // editor let go of it first.
    objects->setActiveObject(nullptr);
    Editor2::instance().dropActiveObject();
    // What the objects file holds goes, or each load would add it again; what saveAllObjects
    // leaves out (vehicles unless saved, spawn and control points, objects not made by the
    // editor) stays, so a save and a load give the same objects.
    for (IObject* o : collisionMapObjects())
        if (isWrittenObject(o, false, false, false) &&
            (saveVehicles || !answers(o, IPlayerControlObject::IID)))
            kill(o);
    for (IObject* o : objectsOfMap(objects->getNoCollisionGridObjects()))
        if (isWrittenObject(o, false, false, false)) kill(o);
    // The old objects have to be really gone before the script runs, or old and new ones would
    // stand in the level side by side.
    objects->processRemovals();
    const bool ran = runSavedScript(script, operation);
    // The script's commands may leave an object active; a load ends with none.
    objects->setActiveObject(nullptr);
    return ran;
}

bool Editor::loadAllTemplates(const std::string& fileName, const std::string& folder)
{
    const char* operation = "loadAllTemplates";
    ObjectTemplateManager* m = templateManager();
    const std::string path = levelFilePath(folder + fileName, operation);
    if (!m || path.empty()) return false;
    const std::string script = editorReadPath(path);
    if (!canOpen(script, operation)) return false;

    // The list is copied because the next call empties the manager's own. Retiring comes before
    // that call, since objects in the level still point at these templates.
    retireTemplatesInUse(std::vector<IObjectTemplate*>(m->getTemplates().begin(), m->getTemplates().end()));
    m->removeAllTemplates();
    // If the script fails, the old templates are already gone from the manager; the check above
    // only proved that the file opens.
    const bool ran = runSavedScript(script, operation);
    // The script leaves its last template active, and a later console command would change it
    // unasked.
    m->setActiveTemplate(nullptr);
    return ran;
}

bool Editor::loadAllTemplatesAndObjects(const std::string& objectsFile, const std::string& objectsFolder,
                                        const std::string& templatesFile, const std::string& templatesFolder)
{
    const char* operation = "loadAllTemplatesAndObjects";
    // Both scripts must open before anything goes.
    const std::string objectsPath = levelFilePath(objectsFolder + objectsFile, operation);
    const std::string templatesPath = levelFilePath(templatesFolder + templatesFile, operation);
    if (objectsPath.empty() || templatesPath.empty()) return false;
    if (!canOpen(editorReadPath(objectsPath), operation) ||
        !canOpen(editorReadPath(templatesPath), operation))
        return false;
    // Templates come first so that the objects' script finds the new ones. Objects that were not
    // loaded again keep pointing at their retired templates.
    if (!loadAllTemplates(templatesFile, templatesFolder)) return false;
    const bool loaded = loadAllObjects(objectsFile, objectsFolder);
    // The objects' script made templates active on its way.
    if (ObjectTemplateManager* m = templateManager()) m->setActiveTemplate(nullptr);
    return loaded;
}

void Editor::deleteTemplate(IObjectTemplate* t)
{
    ObjectTemplateManager* m = templateManager();
    IObjectManager* objects = objectManager();
    if (!t || !m) return;
    if (objects)
    {
        for (IObject* o : collisionMapObjects())
            if (o->getTemplate() == t) kill(o);
        // Carried out before the templates are retired, or the objects just queued would still
        // count as users. Objects outside the collision grid are not killed here; the retired
        // reference keeps the template alive for them.
        objects->processRemovals();
    }
    retireTemplatesInUse({t});
    // Asked before the removal, which may already clear or change the active template.
    const bool wasActive = m->getActiveTemplate() == t;
    m->removeTemplate(t);
    if (wasActive) m->setActiveTemplate(nullptr);
}

// Prints the object's script and runs it again on the console. The object must have a template,
// which is read here without a test; both callers check that first.
void Editor::recreateObject(IObject* o)
{
    const char* operation = "updateTemplate";
    io::MemoryStream* buffer = getScriptBuffer();
    if (!buffer || !io::mainConsole) return;
    // The names go into the command text.
    if (!o->getName().empty() && !acceptName(o->getName(), "object", operation)) return;
    if (!acceptName(o->getTemplate()->getName(), "template", operation)) return;
    if (auto* writer = queryInterfaceAs<IConScriptWriter>(o)) writer->printScript(buffer);
    // The text is copied out before it runs, because a command in it may ask for the shared buffer
    // and so clear it.
    const std::string text = ScriptText::bufferText(buffer);
    if (text.empty()) return;
    std::string out;
    io::mainConsole->executeProgramText(text, out);
}

void Editor::updateTemplate(IObjectTemplate* t)
{
    if (!t) return;
    // The list is fixed before the first object is recreated, so objects the commands add are not
    // visited in their turn.
    for (IObject* o : collisionMapObjects())
        if (o->getTemplate() == t) recreateObject(o);
    if (IObjectManager* objects = objectManager()) objects->setActiveObject(nullptr);
}

void Editor::updateAllTemplates()
{
    // Takes only objects that have a template, which recreateObject needs, and a parent.
    for (IObject* o : collisionMapObjects())
        if (o->getTemplate() && o->getParent()) recreateObject(o);
    if (IObjectManager* objects = objectManager()) objects->setActiveObject(nullptr);
}

void Editor::quickReloadTemplate(IObjectTemplate* t)
{
    // Does nothing until a reloader has been installed.
    templateReloader().reloadTemplate(t, true);
}
bool runSavedScript(const std::string& path, const char* operation)
{
    // The path is checked again here, on its resolved form, just before the read, so a script from
    // any caller passes this test.
    if (const PathFault fault = io::findResolvedGamePathFault(path); fault != PathFault::None)
    {
        KV_LOG_ERROR << operation << ": refused the file " << path << ": " << pathFaultText(fault);
        return false;
    }
    std::string text, result;
    if (!io::readScriptText(path, text, result))
    {
        KV_LOG_ERROR << operation << ": " << result;
        return false;
    }
    return runSavedScriptText(path, std::move(text), operation);
}

std::string completeScriptLines(const std::string& path, std::string text, const char* operation)
{
    // Text from the first zero byte on is dropped first. If that byte stood inside a line, the
    // line has now lost its end and is treated as cut below.
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.erase(zero);
    if (text.empty() || text.back() == '\n') return text;
    // The writer ends every line: a last line without its end was cut, and a cut number or
    // name would act in its place.
    const std::size_t lastEnd = text.rfind('\n');
    const auto line = std::count(text.begin(), text.end(), '\n') + 1;
    KV_LOG_ERROR << operation << ": " << path << " line " << line
                 << " is cut short (the file ends inside it) and is not run";
    text.erase(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    return text;
}

bool runSavedScriptText(const std::string& path, std::string text, const char* operation)
{
    io::IConsole* console = io::mainConsole;
    if (!console) return false;
    // A cut last line alone does not make the run fail: the whole lines before it are run, and
    // their result is the answer.
    text = completeScriptLines(path, std::move(text), operation);
    // Relative paths on: its "run object/NAME.con" lines name files beside it.
    const bool relative = console->getUseRelativePaths();
    console->setUseRelativePaths(true);
    std::string result;
    const bool ran = io::runScriptText(*console, path, text, result);
    // Put back whether the script ran or not, so a failed load does not change how later console
    // commands find their files.
    console->setUseRelativePaths(relative);
    if (!ran) KV_LOG_ERROR << operation << ": " << result;
    return ran;
}

// Tells from the template alone whether its objects would go into the objects file. It repeats the
// rules of isWrittenObject and of the vehicle switch in saveAllObjects, so a change there has to
// be made here too.
bool Editor::objectsFileHolds(IObjectTemplate* t) const
{
    const std::string& type = templateTypeName(t);
    if (type.empty()) return false;
    for (const char* kept : {"SpawnPoint", "ObjectSpawner", "ControlPoint", "Camera", "FreeCamera"})
        if (type == kept) return false;
    if (type == "PlayerControlObject" || type == "KVSoldier")
    {
        // The writer leaves out vehicles of the collision grid only: one without collision
        // physics (a boat) sits in the no-collision grid and is written all the same.
        auto* simple = static_cast<world::SimpleObjectTemplate*>(t->castTo(world::SimpleObjectTemplate::ClassId));
        // A template that is no SimpleObjectTemplate counts as colliding. With saveVehicles off, a
        // vehicle with collision physics gives false, and one without gives true.
        const bool collides = !simple || simple->getSettings().hasPhysicsFlag(world::PhysicsFlags::HasCollisionPhysics);
        return saveVehicles || !collides;
    }
    return true;
}
} // namespace vesk::tyr3::tool
