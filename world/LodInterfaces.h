// The interfaces of level of detail. A LOD object (ILodObject) holds one child object per
// level and shows one of them at a time; which one its selector (ILodSelector) decides on
// every call. Selectors are made from named, shared selector templates
// (ILodSelectorTemplate and its per-kind interfaces), kept by the selector template
// manager (ILodSelectorTemplateManager) and written by script lines of the console
// object "LodSelectorTemplate":
//
//   LodSelectorTemplate.create DistanceSelector Tank
//   LodSelectorTemplate.addLodDistance 50
//   LodSelectorTemplate.addLodDistance 150      rem levels 0, 1 and 2
//
// Game code reaches a LOD object's selector through the object and tells its kind by class
// id: the armour marks a destroyable selector (38066) destroyed, cameras and vehicles set
// the compare value of the others.
#pragma once

#include "foundation/IBase.h"

#include <string>
#include <vector>

namespace vesk::tyr3::world
{
class IObject;
class IObjectTemplate;
class ILodSelector;

// Class ids of the selector templates and of the selectors they make.
namespace LodSelectorClassId
{
constexpr u32 DistanceTemplate = 38058;
constexpr u32 CompareTemplate = 38060;
constexpr u32 DistCompareTemplate = 38061;
constexpr u32 DistCompare2Template = 38064;
constexpr u32 Distance = 38057;
constexpr u32 Compare = 38059;
constexpr u32 DistCompare = 38065;
constexpr u32 DistCompare2 = 38066;
} // namespace LodSelectorClassId

// The interface id every named template and resource answers with itself.
constexpr u32 NamedTemplateIID = 2;

class ILodSelectorTemplate : public IBase
{
public:
    static constexpr u32 IID = 50403;

    virtual u32 getClassId() = 0;
    virtual void setName(const std::string& name) = 0;
    virtual const std::string& getName() = 0;
    // A new selector of the template's kind with the template's settings (count 1, the
    // caller's); null when the selector pool gives no memory.
    virtual ILodSelector* createSelector() = 0;

protected:
    ~ILodSelectorTemplate() override = default;
};

class ILodPathTemplate : public ILodSelectorTemplate
{
public:
    static constexpr u32 IID = 50407;

    // The path from the LOD object to the object whose distance is measured: elements
    // separated by '/': ".." parent, "child" first child, "sibling" next sibling, any other
    // text the child of that template name. Empty: the LOD object itself.
    virtual void setPath(const std::string& path) = 0;
    virtual const std::string& getPath() = 0;

protected:
    ~ILodPathTemplate() override = default;
};

// Getters of one threshold take the index in ascending order of value; out of range: 0.
class IDistanceSelectorTemplate : public ILodPathTemplate
{
public:
    static constexpr u32 IID = 50405;

    virtual void addLodDistance(float distance) = 0;
    virtual float getLodDistance(i32 index) = 0;
    // The number of distances plus one.
    virtual i32 getLodLevelCount() = 0;

protected:
    ~IDistanceSelectorTemplate() override = default;
};

class ICompareSelectorTemplate : public ILodPathTemplate
{
public:
    static constexpr u32 IID = 50408;

    virtual void addLodComparison(float value) = 0;
    virtual float getLodComparison(i32 index) = 0;
    virtual i32 getLodLevelCount() = 0;

protected:
    ~ICompareSelectorTemplate() override = default;
};

// Comparisons in a sorted list and one maximum distance.
class IDistCompareSelectorTemplate : public ILodPathTemplate
{
public:
    static constexpr u32 IID = 50409;

    virtual void addLodComparison(float value) = 0;
    // Replaces the maximum distance (0: no distance test).
    virtual void addLodDistance(float distance) = 0;
    virtual float getLodComparison(i32 index) = 0;
    virtual i32 getLodLevelCount() = 0;
    virtual float getMaxDistance() = 0;

protected:
    ~IDistCompareSelectorTemplate() override = default;
};

// Distances in a sorted list, one stored comparison and an optional destroyed level.
class IDistCompareSelector2Template : public ILodPathTemplate
{
public:
    static constexpr u32 IID = 50410;

    // Replaces the stored comparison, which no selector rule reads.
    virtual void addLodComparison(float value) = 0;
    virtual void addLodDistance(float distance) = 0;
    virtual float getLodDistance(i32 index) = 0;
    virtual i32 getLodLevelCount() = 0;
    virtual void setHasDestroyedLod(bool on) = 0;
    virtual bool hasDestroyedLod() = 0;
    virtual float getComparison() = 0;

protected:
    ~IDistCompareSelector2Template() override = default;
};

class ILodSelector : public IBase
{
public:
    static constexpr u32 IID = 50402;
    static constexpr u32 SecondIID = 50406;
    // The selector class that shows a destroyed look.
    static constexpr u32 DestroyableClassId = LodSelectorClassId::DistCompare2;

    // The level to show now for the LOD object: follows the template's path from it, then
    // applies the kind's rule; 0 when the path reaches no object.
    virtual u32 getLodLevel(IBase* lodObject) = 0;
    // The compare and the distance-compare kinds keep it; the others ignore it.
    virtual void setCompareValue(float value) = 0;
    virtual float getCompareValue() = 0;
    virtual u32 getClassId() = 0;
    // The kind's rule for the object the path reached.
    virtual u32 computeLevel(IObject* target) = 0;
    // Destroyable kind only: shows the destroyed level or the normal ones.
    virtual void setDestroyed(bool) {}
    virtual bool isDestroyed() { return false; }

protected:
    ~ILodSelector() override = default;
};

// The LOD object's own interface (its IObject is a second part of the same object).
class ILodObject : public IBase
{
public:
    static constexpr u32 IID = 50400;

    // The selector (no reference added), or null.
    virtual ILodSelector* getLodSelector() = 0;
    // The level children in order: entry i is shown at level i.
    virtual std::vector<IObject*>& getLevels() = 0;
    // Makes the selector the LOD object template names.
    virtual void initFromTemplate(IObjectTemplate* t) = 0;
    // A selector from the named selector template (found, or made when the name is a
    // selector type); false when there is none.
    virtual bool setLodSelector(const std::string& templateName) = 0;

protected:
    ~ILodObject() override = default;
};

// The selector's class id (the key LOD searches compare), 0 without a selector.
inline u32 lodSelectorKey(ILodObject* lod)
{
    ILodSelector* s = lod ? lod->getLodSelector() : nullptr;
    return s ? s->getClassId() : 0;
}

class ILodObjectTemplate : public IBase
{
public:
    static constexpr u32 IID = 50401;

    virtual void setLodSelector(const std::string& name) = 0;
    virtual const std::string& getLodSelector() = 0;
    // The number of child entries of the bundle list.
    virtual u32 getChildCount() = 0;
    // The input id of child entry i; -1 when it has none or there is no such entry.
    virtual i32 getChildInputId(u32 index) = 0;

protected:
    ~ILodObjectTemplate() override = default;
};

class ILodSelectorTemplateManager : public IBase
{
public:
    static constexpr u32 IID = 50404;
    static constexpr u32 ClassId = 38056;

    // Enters t under name (replacing what the name held); t becomes active.
    virtual void addTemplate(ILodSelectorTemplate* t, const std::string& name) = 0;
    // A new template of the class under a new name, made active; null (and no active
    // template) when the name is taken or the class cannot be made. No reference for the
    // caller.
    virtual ILodSelectorTemplate* createTemplate(u32 classId, const std::string& name) = 0;
    // The named template (no case); a selector type name not yet used as a name makes an
    // empty template of that type under that name. No reference for the caller.
    virtual ILodSelectorTemplate* getTemplate(const std::string& name) = 0;
    virtual void setActiveTemplate(ILodSelectorTemplate* t) = 0;
    virtual ILodSelectorTemplate* getActiveTemplate() = 0;
    virtual void deleteAll() = 0;

protected:
    ~ILodSelectorTemplateManager() override = default;
};

// The process-wide manager (null until the class registry made it).
ILodSelectorTemplateManager* lodSelectorTemplateManager();
} // namespace vesk::tyr3::world
