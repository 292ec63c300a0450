// The object template interface: the named, shared description from which world objects
// are made. Level scripts create templates by type name ("ObjectTemplate.create Bundle
// tank"), set their properties while they are the template manager's active template,
// and create any number of objects from them. Every template derives from
// world::ObjectTemplate and carries IConScriptWriter as its second interface.
//
//   IObjectTemplate* t = objectTemplateManager()->findTemplate("tank");
//   if (t && t->castTo(SimpleObjectTemplateClassId)) ...
//   IObject* o = t->createObject();
#pragma once

#include "foundation/IBase.h"

#include <string>

namespace vesk::tyr3::world
{
class IObject;

// Bits of the template flag word.
namespace TemplateFlags
{
constexpr u32 SaveInSeparateFile = 0x01;
constexpr u32 CreateNotInGrid = 0x02;
constexpr u32 CreateInvisible = 0x04;
constexpr u32 CreateVisibleInEditor = 0x08;
constexpr u32 IsNotSaveable = 0x10;
constexpr u32 TemplateHasBeenUsed = 0x20;
constexpr u32 PreCacheObject = 0x40;
} // namespace TemplateFlags

// Template class ids of the world's own template classes.
namespace TemplateClassId
{
constexpr u32 ObjectTemplateBase = 37999;
constexpr u32 Bundle = 38001;
constexpr u32 Camera = 38002;
constexpr u32 EntryPoint = 38007;
constexpr u32 RotationalBundle = 38013;
constexpr u32 SimpleObject = 38014;
constexpr u32 SpawnPoint = 38026;
constexpr u32 FreeCamera = 38027;
constexpr u32 LodObject = 38055;
} // namespace TemplateClassId

class IObjectTemplate : public IBase
{
public:
    static constexpr u32 IID = 50020;

    // The template class id.
    virtual u32 getClassId() = 0;
    virtual void setName(const std::string& name) = 0;
    virtual const std::string& getName() = 0;
    // The creation number the manager gives.
    virtual void setId(u32 id) = 0;
    virtual u32 getId() = 0;
    virtual u32 getFlags() = 0;
    // flags = (flags | set) & ~clear: a bit in both is cleared.
    virtual void setFlags(u32 set, u32 clear) = 0;
    // This template when it is of that class or derives from it, else null.
    virtual IObjectTemplate* castTo(u32 classId) = 0;
    // A new object of the template's class, not yet initialised; null when no memory.
    virtual IObject* createObject() = 0;
    // Stores an object under a caller-chosen key, holding one reference (null empties it).
    virtual void setAttachment(u32 key, IBase* object) = 0;
    // The object under the key asked for interface iid; null when there is none.
    virtual IBase* getAttachment(u32 key, u32 iid) = 0;
    // Makes, initialises and removes one object so that what it loads is loaded.
    virtual void precacheObject() = 0;
    virtual float setCullRadiusScale(float scale) = 0;
    virtual float getCullRadiusScale() = 0;

protected:
    ~IObjectTemplate() override = default;
};
} // namespace vesk::tyr3::world
