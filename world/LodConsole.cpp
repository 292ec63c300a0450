// The console of level of detail: the object "LodSelectorTemplate" (creating, choosing,
// filling, listing and saving selector templates; the per-kind members are offered while
// the active template is of their kind), the variable "Renderer.lodObjectDistanceLodFactor"
// and the property "ObjectTemplate.lodSelector" of LOD object templates.
#include "console/ConsoleBinding.h"
#include "console/ConsoleTypes.h"
#include "io/MemoryStream.h"
#include "world/LodObjectTemplate.h"
#include "world/LodSelectorTemplateManager.h"
#include "world/LodSelectorTemplates.h"
#include "world/LodSwitches.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleMethod.h"
#include "world/WorldConsoleModule.h"

namespace vesk::tyr3::world
{
namespace
{
using Kind = io::ConsoleMethodKind;

// Each use defines a namespace-scope pointer whose initialiser creates the WorldMethod during
// static initialisation; __COUNTER__ keeps the variable names distinct. Methods whose body also
// handles a call without arguments pass a final 0.
#define KV_LOD_MEMBER(...)                                                                                   \
    WorldMethod* const KV_CONSOLE_LINK_NAME(kvLodConsoleMember_, __COUNTER__) = new WorldMethod(__VA_ARGS__)

// Condition for members that need the manager but no active template.
bool lodManagerExists()
{
    return lodSelectorTemplateManager() != nullptr;
}

// The active selector template as interface I, or null.
template <class I> I* activeLodTemplate()
{
    // Looked up on every call, because the manager is null until the class registry has made it
    // and the active template changes from one script line to the next.
    ILodSelectorTemplateManager* m = lodSelectorTemplateManager();
    return m ? queryInterfaceAs<I>(m->getActiveTemplate()) : nullptr;
}
// Condition of the per-kind members. The same member name is registered once for each kind that
// has it, and the interface the active template answers to decides which registration applies.
template <class I> bool lodTemplateIsActive()
{
    return activeLodTemplate<I>() != nullptr;
}

// "addLodDistance" and "addLodComparison" of kind I.
template <class I, void (I::*Add)(float)> void addLodValue(WorldCall& c)
{
    // The adder is a template argument, so each instantiation is a plain function that the member
    // table can hold. Without a matching template, or with an argument that does not read as a
    // float, nothing is added.
    float value = 0.0f;
    if (I* t = activeLodTemplate<I>(); t && c.arg(1, value)) (t->*Add)(value);
}
// "getLodDistance" and "getLodComparison" of kind I.
template <class I, float (I::*Get)(i32)> void getLodValue(WorldCall& c)
{
    // A failed lookup or an unreadable index sets no result at all. A readable index follows the
    // interface's rule: with distances 150 and 50 added, index 0 gives 50, index 1 gives 150 and
    // index 2 gives 0.
    i32 index = 0;
    if (I* t = activeLodTemplate<I>(); t && c.arg(1, index)) c.result((t->*Get)(index));
}
// Levels lie between thresholds, so a distance template with 50 and 150 reports 3.
template <class I> void getLodLevelCount(WorldCall& c)
{
    if (I* t = activeLodTemplate<I>()) c.result(t->getLodLevelCount());
}

KV_CONSOLE_OBJECT(lodSelectorFront, worldConsoleMethods, "LodSelectorTemplate", io::ConsoleAccess::Full);

KV_LOD_MEMBER(
    lodSelectorFront, "saveAll", Kind::Method, "bool", {"std::string"}, nullptr,
    [](WorldCall& c)
    {
        // The default file stands only when no argument is given; an argument that cannot be read
        // ends the call with nothing saved and no result.
        std::string file = LodSelectorTemplatesFile;
        if (c.count() >= 1 && !c.arg(1, file)) return;
        c.result(saveLodSelectorTemplates(file));
    },
    0);
KV_LOD_MEMBER(lodSelectorFront, "create", Kind::Method, "ILodSelectorTemplate*",
              {"std::string", "std::string"}, nullptr,
              [](WorldCall& c)
              {
                  std::string type, name;
                  if (!c.arg(1, type) || !c.arg(2, name)) return;
                  ILodSelectorTemplate* t = nullptr;
                  const u32 classId = lodSelectorTemplateClassOf(type);
                  // Class id 0 stands for an unknown type name. That case and a missing manager
                  // both leave t null, which is still returned as the result and printed as "No
                  // lod selector template". On success the manager makes the new template active,
                  // so the script lines that follow fill it.
                  if (classId && lodSelectorTemplateManager())
                      t = lodSelectorTemplateManager()->createTemplate(classId, name);
                  c.result(t);
              });
KV_LOD_MEMBER(lodSelectorFront, "printScript", Kind::Method, "std::string", {}, nullptr,
              [](WorldCall& c)
              {
                  std::string text;
                  // Script output is a separate interface of the template. If there is no active
                  // template or it has no writer, the result is an empty string.
                  auto* writer =
                      queryInterfaceAs<IConScriptWriter>(activeLodTemplate<ILodSelectorTemplate>());
                  if (writer)
                  {
                      RefPtr<io::MemoryStream> out(io::newMemoryStream());
                      writer->printScript(out.get());
                      // The bytes are copied into text while the stream is still held. The null
                      // test matters because assign needs a valid pointer, and the explicit size
                      // means the buffer needs no terminator.
                      if (out->getBuffer())
                          text.assign(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
                  }
                  c.result(text);
              });
KV_LOD_MEMBER(lodSelectorFront, "deleteAll", Kind::Method, "void", {}, &lodManagerExists,
              [](WorldCall&)
              {
                  if (ILodSelectorTemplateManager* m = lodSelectorTemplateManager()) m->deleteAll();
              });
// Without an argument this reads the active template, with one it selects it. The argument is
// converted by readConsoleLodTemplate, so a name that finds nothing arrives as null and is passed
// to setActiveTemplate as such, while an unused selector type name makes an empty template of that
// type.
KV_LOD_MEMBER(
    lodSelectorFront, "active", Kind::Method, "ILodSelectorTemplate*", {"ILodSelectorTemplate*"},
    &lodManagerExists,
    [](WorldCall& c)
    {
        ILodSelectorTemplateManager* m = lodSelectorTemplateManager();
        if (!m) return;
        if (c.count() == 0) return c.result(m->getActiveTemplate());
        ILodSelectorTemplate* t = nullptr;
        if (c.arg(1, t)) m->setActiveTemplate(t);
    },
    0);
KV_LOD_MEMBER(lodSelectorFront, "name", Kind::Method, "std::string", {},
              &lodTemplateIsActive<ILodSelectorTemplate>,
              [](WorldCall& c)
              {
                  if (auto* t = activeLodTemplate<ILodSelectorTemplate>()) c.result(t->getName());
              });
// Offered for every kind whose template answers to ILodPathTemplate. Setting an empty path makes
// the LOD object itself the one whose distance is measured.
KV_LOD_MEMBER(
    lodSelectorFront, "path", Kind::Method, "std::string", {"std::string"},
    &lodTemplateIsActive<ILodPathTemplate>,
    [](WorldCall& c)
    {
        auto* t = activeLodTemplate<ILodPathTemplate>();
        if (!t) return;
        if (c.count() == 0) return c.result(t->getPath());
        std::string path;
        if (c.arg(1, path)) t->setPath(path);
    },
    0);

// ---- DistanceSelector ----
using DistanceI = IDistanceSelectorTemplate;
// Here each call adds one more threshold to the list, unlike the member of the same name for
// DistCompareSelector.
KV_LOD_MEMBER(lodSelectorFront, "addLodDistance", Kind::Method, "void", {"float"},
              &lodTemplateIsActive<DistanceI>, &addLodValue<DistanceI, &DistanceI::addLodDistance>);
KV_LOD_MEMBER(lodSelectorFront, "getLodDistance", Kind::Method, "float", {"int"},
              &lodTemplateIsActive<DistanceI>, &getLodValue<DistanceI, &DistanceI::getLodDistance>);
KV_LOD_MEMBER(lodSelectorFront, "getLodLevelCount", Kind::Method, "int", {}, &lodTemplateIsActive<DistanceI>,
              &getLodLevelCount<DistanceI>);

// ---- CompareSelector ----
using CompareI = ICompareSelectorTemplate;
KV_LOD_MEMBER(lodSelectorFront, "addLodComparison", Kind::Method, "void", {"float"},
              &lodTemplateIsActive<CompareI>, &addLodValue<CompareI, &CompareI::addLodComparison>);
KV_LOD_MEMBER(lodSelectorFront, "getLodComparison", Kind::Method, "float", {"int"},
              &lodTemplateIsActive<CompareI>, &getLodValue<CompareI, &CompareI::getLodComparison>);
KV_LOD_MEMBER(lodSelectorFront, "getLodLevelCount", Kind::Method, "int", {}, &lodTemplateIsActive<CompareI>,
              &getLodLevelCount<CompareI>);

// ---- DistCompareSelector ----
using DistCompareI = IDistCompareSelectorTemplate;
KV_LOD_MEMBER(lodSelectorFront, "addLodComparison", Kind::Method, "void", {"float"},
              &lodTemplateIsActive<DistCompareI>,
              &addLodValue<DistCompareI, &DistCompareI::addLodComparison>);
// This kind has a single maximum distance, so each call replaces the last: 50 followed by 150
// leaves 150, and 0 switches the distance test off. No getLodDistance is offered for it.
KV_LOD_MEMBER(lodSelectorFront, "addLodDistance", Kind::Method, "void", {"float"},
              &lodTemplateIsActive<DistCompareI>, &addLodValue<DistCompareI, &DistCompareI::addLodDistance>);
KV_LOD_MEMBER(lodSelectorFront, "getLodComparison", Kind::Method, "float", {"int"},
              &lodTemplateIsActive<DistCompareI>,
              &getLodValue<DistCompareI, &DistCompareI::getLodComparison>);
KV_LOD_MEMBER(lodSelectorFront, "getLodLevelCount", Kind::Method, "int", {},
              &lodTemplateIsActive<DistCompareI>, &getLodLevelCount<DistCompareI>);

// ---- DistCompareSelector2 ----
using DistCompare2I = IDistCompareSelector2Template;
// Replaces one stored value that no selector rule reads; the levels of this kind come from its
// distances.
KV_LOD_MEMBER(lodSelectorFront, "addLodComparison", Kind::Method, "void", {"float"},
              &lodTemplateIsActive<DistCompare2I>,
              &addLodValue<DistCompare2I, &DistCompare2I::addLodComparison>);
KV_LOD_MEMBER(lodSelectorFront, "addLodDistance", Kind::Method, "void", {"float"},
              &lodTemplateIsActive<DistCompare2I>,
              &addLodValue<DistCompare2I, &DistCompare2I::addLodDistance>);
KV_LOD_MEMBER(lodSelectorFront, "getLodDistance", Kind::Method, "float", {"int"},
              &lodTemplateIsActive<DistCompare2I>,
              &getLodValue<DistCompare2I, &DistCompare2I::getLodDistance>);
KV_LOD_MEMBER(lodSelectorFront, "getLodLevelCount", Kind::Method, "int", {},
              &lodTemplateIsActive<DistCompare2I>, &getLodLevelCount<DistCompare2I>);
// Reads the setting without an argument and writes it with one; an argument that is not a bool
// leaves it as it was.
KV_LOD_MEMBER(
    lodSelectorFront, "hasDestroyedLod", Kind::Method, "bool", {"bool"}, &lodTemplateIsActive<DistCompare2I>,
    [](WorldCall& c)
    {
        auto* t = activeLodTemplate<DistCompare2I>();
        if (!t) return;
        if (c.count() == 0) return c.result(t->hasDestroyedLod());
        bool on = false;
        if (c.arg(1, on)) t->setHasDestroyedLod(on);
    },
    0);

// ---- Renderer.lodObjectDistanceLodFactor ----
KV_CONSOLE_OBJECT(lodRendererFront, worldConsoleMethods, "Renderer", io::ConsoleAccess::Full);
KV_CONSOLE_VARIABLE(lodRendererFront, "lodObjectDistanceLodFactor", lodObjectDistanceLodFactor);

// ---- ObjectTemplate.lodSelector ----
ILodObjectTemplate* activeLodObjectTemplate()
{
    // Same pattern as activeLodTemplate, but on the object templates: null without a manager, or
    // when the active object template is not a LOD one.
    ObjectTemplateManager* m = objectTemplateManager();
    return m ? queryInterfaceAs<ILodObjectTemplate>(m->getActiveTemplate()) : nullptr;
}
bool lodObjectTemplateIsActive()
{
    return activeLodObjectTemplate() != nullptr;
}

KV_CONSOLE_OBJECT(lodObjectTemplateFront, worldConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);
// The property carries only a name. LodObject::initFromTemplate looks it up through the selector
// template manager when an object is set up, so that is when the selector template has to be
// found.
KV_LOD_MEMBER(lodObjectTemplateFront, "lodSelector", Kind::Property, "std::string", {"std::string"},
              &lodObjectTemplateIsActive,
              [](WorldCall& c)
              {
                  ILodObjectTemplate* t = activeLodObjectTemplate();
                  if (!t) return;
                  if (c.count() == 0) return c.result(t->getLodSelector());
                  std::string name;
                  if (c.arg(1, name)) t->setLodSelector(name);
              });

// Reads the first word of the text as a template name. The lookup is not free of side effects:
// getTemplate makes a template when the word is a selector type not yet used as a name.
bool readConsoleLodTemplate(const std::string& text, ILodSelectorTemplate*& value)
{
    std::string word;
    io::readConsoleWord(text, word);
    ILodSelectorTemplateManager* m = lodSelectorTemplateManager();
    value = m ? m->getTemplate(word) : nullptr;
    // Returning true keeps "names nothing" apart from a failed conversion, so the caller's c.arg
    // succeeds with a null pointer.
    return true; // a word that names nothing is a null template
}

void writeConsoleLodTemplate(ILodSelectorTemplate* const& value, std::string& text)
{
    text = value ? value->getName() : std::string("No lod selector template");
}
} // namespace

void registerLodConsoleTypes()
{
    // The initialiser of a local static runs once, so repeated calls register the type a single
    // time.
    static const bool done =
        io::registerConsoleType<ILodSelectorTemplate*, &readConsoleLodTemplate, &writeConsoleLodTemplate>(
            "ILodSelectorTemplate*");
    (void)done;
}
} // namespace vesk::tyr3::world
