// The world console front: the console objects "Object" (the object manager's active
// object), "ObjectTemplate" (the template manager's active template) and the "Terrain"
// method that relights the still objects.
#include "console/ConsoleBinding.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectRotation.h"
#include "world/ObjectTemplateManager.h"
#include "world/ObjectTreeSearch.h"
#include "world/WorldConsoleMethod.h"
#include "world/WorldConsoleModule.h"

namespace vesk::tyr3::world
{
namespace
{
using Kind = io::ConsoleMethodKind;

// Declares one console member. __COUNTER__ gives the pointer a name of its own, so members can
// follow one another in the same namespace. The macro is variadic because braces do not shield
// commas from the preprocessor: an argument list such as {"Vec2", "Vec2"} is split and put
// together again by __VA_ARGS__. The descriptor is not deleted here; its constructor puts it in
// the list of its console object.
#define KV_WORLD_MEMBER(...)                                                                                 \
    WorldMethod* const KV_CONSOLE_LINK_NAME(kvWorldMember_, __COUNTER__) = new WorldMethod(__VA_ARGS__)

// Null both when there is no object manager and when the manager has no active object, so callers
// need one test for the two cases.
IObject* activeObject()
{
    IObjectManager* m = objectManager();
    return m ? m->getActiveObject() : nullptr;
}

IObjectTemplate* activeTemplate()
{
    ObjectTemplateManager* m = objectTemplateManager();
    return m ? m->getActiveTemplate() : nullptr;
}

// Passed to WorldMethod as its active test: checkActive calls it afresh each time, so the members
// follow the active object as it comes and goes.
bool hasActiveObject()
{
    return activeObject() != nullptr;
}
bool hasActiveTemplate()
{
    return activeTemplate() != nullptr;
}
// The gate for members that work on the manager itself and need no active object.
bool hasObjectManager()
{
    return objectManager() != nullptr;
}

// ---- Object ----

KV_CONSOLE_OBJECT(objectFront, worldConsoleMethods, "Object", io::ConsoleAccess::Full);

// A property over one bit of the active object's flag word.
template <u32 Bit> void objectFlagProperty(WorldCall& c)
{
    // The object is looked up again here and tested for null, so the body does not depend on the
    // gate having run just before it.
    IObject* o = activeObject();
    if (!o) return;
    if (c.count() == 0)
    {
        // The cast to bool matters twice: it reduces the masked word to true or false, and it
        // gives the result the type the member declares. WorldCall::store writes no text for a
        // value of another type, such as the bare u32.
        c.result(bool(o->flags & Bit));
        return;
    }
    bool on = false;
    // A text that does not convert ends the call before setFlags, so the bit keeps its value.
    if (!c.arg(1, on)) return;
    // setFlags takes the bits to set first and the bits to clear second; naming just Bit leaves
    // the other flags out of the change.
    if (on)
        o->setFlags(Bit, 0);
    else
        o->setFlags(0, Bit);
}

// A method setting or clearing one bit on the active object and its whole subtree.
template <u32 Bit> void objectTreeFlagMethod(WorldCall& c)
{
    bool on = false;
    if (!c.arg(1, on)) return;
    // The two masks are complementary: on passes (Bit, 0), off passes (0, Bit).
    if (IObject* o = activeObject()) setObjectFlagsRecursive(o, on ? Bit : 0, on ? 0 : Bit);
}

// The transform rotation reads and sets: local under a parent, else absolute.
Mat4 rotationSource(IObject* o)
{
    return o->getParent() ? *o->getLocalMatrix() : *o->getAbsoluteMatrix();
}

// The result type is one of the spellings that worldConsoleRegister aliases to "objectTemplate";
// the converter is found under that name.
KV_WORLD_MEMBER(objectFront, "template", Kind::ReadOnlyProperty, "const IObjectTemplate*", {},
                &hasActiveObject,
                [](WorldCall& c)
                {
                    if (IObject* o = activeObject()) c.result(o->getTemplate());
                });
KV_WORLD_MEMBER(objectFront, "name", Kind::Property, "std::string", {"std::string"}, &hasActiveObject,
                [](WorldCall& c)
                {
                    IObject* o = activeObject();
                    if (!o) return;
                    // The bare return of a void call ends the read branch here; the lines below
                    // run only when an argument was given.
                    if (c.count() == 0) return c.result(o->getName());
                    std::string word;
                    if (c.arg(1, word)) o->setName(word);
                });
KV_WORLD_MEMBER(objectFront, "absolutePosition", Kind::Property, "Pos3", {"Pos3"}, &hasActiveObject,
                [](WorldCall& c)
                {
                    IObject* o = activeObject();
                    if (!o) return;
                    // Wrapped in Pos3 so that the static type seen by result is the one declared
                    // for the member.
                    if (c.count() == 0) return c.result(Pos3(*o->getAbsolutePosition()));
                    Pos3 p;
                    if (c.arg(1, p)) o->setAbsolutePosition(p);
                });
KV_WORLD_MEMBER(objectFront, "setIsInTweakModeRecursive", Kind::Method, "void", {"bool"}, &hasActiveObject,
                &objectTreeFlagMethod<ObjectFlags::IsInTweakMode>);
KV_WORLD_MEMBER(objectFront, "rotation", Kind::Property, "Vec3", {"Vec3"}, &hasActiveObject,
                [](WorldCall& c)
                {
                    IObject* o = activeObject();
                    if (!o) return;
                    if (c.count() == 0) return c.result(objectRotationAngles(rotationSource(o)));
                    Vec3 angles;
                    if (!c.arg(1, angles)) return;
                    // Starts from the current matrix, not a fresh one, so that setObjectRotation
                    // also receives what else the matrix holds, such as the position in its last
                    // row. rotationSource returns a copy; the object is untouched until one of the
                    // setters below is called.
                    Mat4 m = rotationSource(o);
                    setObjectRotation(m, angles);
                    // This test must stay the same as the one in rotationSource. If the two
                    // differed, a matrix relative to the parent would be stored as an absolute
                    // one, or the reverse.
                    if (o->getParent())
                        o->setLocalMatrix(m);
                    else
                        o->setAbsoluteMatrix(m);
                });
KV_WORLD_MEMBER(objectFront, "initGrid", Kind::Method, "void", {"Vec2", "Vec2", "int", "Vec3"},
                &hasObjectManager,
                [](WorldCall& c)
                {
                    Vec2 min, max;
                    i32 n = 0;
                    Vec3 v;
                    // The arguments are converted in order and the first failure stops the chain:
                    // with a bad second text the third and fourth are not looked at, one refusal
                    // is reported and the grid is left alone.
                    if (!c.arg(1, min) || !c.arg(2, max) || !c.arg(3, n) || !c.arg(4, v)) return;
                    if (IObjectManager* m = objectManager()) m->initGrid(min, max, n, v);
                });
// The flag properties from here to isVisibleInEditor change the active object alone. The Recursive
// methods are the ones that reach its children.
KV_WORLD_MEMBER(objectFront, "isVisible", Kind::Property, "bool", {"bool"}, &hasActiveObject,
                &objectFlagProperty<ObjectFlags::IsVisible>);
KV_WORLD_MEMBER(objectFront, "isInTweakMode", Kind::Property, "bool", {"bool"}, &hasActiveObject,
                &objectFlagProperty<ObjectFlags::IsInTweakMode>);
KV_WORLD_MEMBER(objectFront, "hasUpdate", Kind::Property, "bool", {"bool"}, &hasActiveObject,
                &objectFlagProperty<ObjectFlags::HasUpdate>);
KV_WORLD_MEMBER(objectFront, "hasCollision", Kind::Property, "bool", {"bool"}, &hasActiveObject,
                &objectFlagProperty<ObjectFlags::HasCollision>);
KV_WORLD_MEMBER(objectFront, "isInGrid", Kind::Property, "bool", {"bool"}, &hasActiveObject,
                &objectFlagProperty<ObjectFlags::IsInGrid>);
KV_WORLD_MEMBER(objectFront, "hasDynamicShadow", Kind::Property, "bool", {"bool"}, &hasActiveObject,
                &objectFlagProperty<ObjectFlags::HasDynamicShadow>);
KV_WORLD_MEMBER(objectFront, "isSaveable", Kind::Property, "bool", {"bool"}, &hasActiveObject,
                &objectFlagProperty<ObjectFlags::IsSaveable>);
KV_WORLD_MEMBER(objectFront, "isVisibleInEditor", Kind::Property, "bool", {"bool"}, &hasActiveObject,
                &objectFlagProperty<ObjectFlags::IsVisibleInEditor>);
KV_WORLD_MEMBER(objectFront, "setIsVisibleRecursive", Kind::Method, "void", {"bool"}, &hasActiveObject,
                &objectTreeFlagMethod<ObjectFlags::IsVisible>);
KV_WORLD_MEMBER(objectFront, "setIsSaveableRecursive", Kind::Method, "void", {"bool"}, &hasActiveObject,
                &objectTreeFlagMethod<ObjectFlags::IsSaveable>);
// IsDisabled has no single-object property among the members declared here; it is set and cleared
// for a whole subtree.
KV_WORLD_MEMBER(objectFront, "setIsDisabledRecursive", Kind::Method, "void", {"bool"}, &hasActiveObject,
                &objectTreeFlagMethod<ObjectFlags::IsDisabled>);

// ---- Terrain ----

// The terrain's light on the still objects, sampled again (after a light map changed).
KV_CONSOLE_OBJECT(terrainLightFront, worldConsoleMethods, "Terrain", io::ConsoleAccess::Full);
// Needs a manager but no active object, since the refresh is not about one object. The body takes
// no argument and stores no result.
KV_WORLD_MEMBER(terrainLightFront, "refreshTerrainSampling", Kind::Method, "void", {}, &hasObjectManager,
                [](WorldCall&)
                {
                    if (IObjectManager* m = objectManager()) m->refreshTerrainSampling();
                });

// ---- ObjectTemplate ----

KV_CONSOLE_OBJECT(templateFront, worldConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

// The template counterpart of objectFlagProperty: no argument reads the bit through getFlags, one
// argument sets or clears it, and a text that does not convert changes nothing.
template <u32 Bit> void templateFlagProperty(WorldCall& c)
{
    IObjectTemplate* t = activeTemplate();
    if (!t) return;
    if (c.count() == 0)
    {
        c.result(bool(t->getFlags() & Bit));
        return;
    }
    bool on = false;
    if (!c.arg(1, on)) return;
    if (on)
        t->setFlags(Bit, 0);
    else
        t->setFlags(0, Bit);
}

// Read-only, so a call with an argument exceeds the maximum of 0 and execute returns before this
// body runs.
KV_WORLD_MEMBER(templateFront, "name", Kind::ReadOnlyProperty, "std::string", {}, &hasActiveTemplate,
                [](WorldCall& c)
                {
                    if (IObjectTemplate* t = activeTemplate()) c.result(t->getName());
                });
// No active test is given, so the member can be used while no template is active, which is the
// state a script starts from when it makes its first one.
KV_WORLD_MEMBER(templateFront, "create", Kind::Method, "IObjectTemplate*", {"std::string", "std::string"},
                nullptr,
                [](WorldCall& c)
                {
                    std::string typeName, name;
                    if (!c.arg(1, typeName) || !c.arg(2, name)) return;
                    ObjectTemplateManager* m = objectTemplateManager();
                    // Without a manager t is null, and the null is still passed to result, so the
                    // call counts as answered in both cases.
                    IObjectTemplate* t = m ? m->createTemplateByTypeName(typeName, name) : nullptr;
                    c.result(t);
                });
KV_WORLD_MEMBER(templateFront, "listTemplateClasses", Kind::Method, "std::string", {}, nullptr,
                [](WorldCall& c)
                {
                    std::string text;
                    // A missing manager yields an empty text, not a refused call.
                    if (ObjectTemplateManager* m = objectTemplateManager())
                    {
                        std::vector<std::pair<u32, std::string>> names;
                        m->getTypeNames(names);
                        // The class id is dropped and every name ends with a line break, the last
                        // included: Bundle and Camera give two complete lines.
                        for (const auto& [classId, typeName] : names)
                            text += typeName + "\n";
                    }
                    c.result(text);
                });
// These properties act on the template and need one to be active; the flags of objects are reached
// through the Object front.
KV_WORLD_MEMBER(templateFront, "saveInSeparateFile", Kind::Property, "bool", {"bool"}, &hasActiveTemplate,
                &templateFlagProperty<TemplateFlags::SaveInSeparateFile>);
KV_WORLD_MEMBER(templateFront, "createNotInGrid", Kind::Property, "bool", {"bool"}, &hasActiveTemplate,
                &templateFlagProperty<TemplateFlags::CreateNotInGrid>);
KV_WORLD_MEMBER(templateFront, "createInvisible", Kind::Property, "bool", {"bool"}, &hasActiveTemplate,
                &templateFlagProperty<TemplateFlags::CreateInvisible>);
KV_WORLD_MEMBER(templateFront, "createVisibleInEditor", Kind::Property, "bool", {"bool"}, &hasActiveTemplate,
                &templateFlagProperty<TemplateFlags::CreateVisibleInEditor>);
KV_WORLD_MEMBER(templateFront, "isNotSaveable", Kind::Property, "bool", {"bool"}, &hasActiveTemplate,
                &templateFlagProperty<TemplateFlags::IsNotSaveable>);
// Declared as Property, so a script can write this mark as well as read it.
KV_WORLD_MEMBER(templateFront, "templateHasBeenUsed", Kind::Property, "bool", {"bool"}, &hasActiveTemplate,
                &templateFlagProperty<TemplateFlags::TemplateHasBeenUsed>);
KV_WORLD_MEMBER(templateFront, "preCacheObject", Kind::Property, "bool", {"bool"}, &hasActiveTemplate,
                &templateFlagProperty<TemplateFlags::PreCacheObject>);
} // namespace
} // namespace vesk::tyr3::world
