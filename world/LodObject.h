// world::LodObject (object class 38054): the object a LodObject template makes. It holds
// one child per level of detail (entry i of its levels is level i) and answers
// getFirstChild with the child of the level its selector computes at that moment, so that
// everything walking the tree (drawer, cullers, radius, geometry lookups) sees only the
// current level. Operations that must reach every level (flags, destroy, root caches,
// input ids) go through the level list; game code reaches it through ILodObject:
//
//   auto* lod = queryInterfaceAs<ILodObject>(o);
//   lod->getLodSelector()->setCompareValue(1.0f);   // a vehicle's inside view
//   { ScopedLodFirstLevel detailed; shape = o->getFirstChild(); }   // always level 0
#pragma once

#include "world/Bundle.h"
#include "world/LodInterfaces.h"

#include <vector>

namespace vesk::tyr3::world
{
class LodObjectTemplate;

class LodObject final : public Bundle
{
public:
    static constexpr u32 ClassId = 38054;

    explicit LodObject(LodObjectTemplate* objectTemplate);

    // 1 and 50400: the LOD part; 50040 the object; 0x3709a4ff its script writer.
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }

    // Destroys every level child too.
    void destroy() override;
    // The current level's child (level 0 while lodForceFirstLevel is raised; the last
    // level when the selector names one beyond it); null without levels.
    IObject* getFirstChild() override;
    // Appends a level.
    void addChild(IObject* child) override;
    // Removes a level; the later levels move down one.
    void removeChild(IObject* child) override;
    // Hands the id on to every level: a level made from a child entry with an input id of
    // its own takes that one.
    void setInputId(i8 id) override;
    void setFlagsOnChildren(u32 set, u32 clear) override;

    ILodSelector* getLodSelector() { return selector; }
    std::vector<IObject*>& getLevels() { return levels; }
    void initFromTemplate(IObjectTemplate* t);
    bool setLodSelector(const std::string& templateName);
    ILodObject* getLodPart() { return &lodPart; }

protected:
    ~LodObject() override;
    void clearChildCaches() override;

private:
    class LodPart final : public ILodObject
    {
    public:
        explicit LodPart(LodObject& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        ILodSelector* getLodSelector() override { return owner.selector; }
        std::vector<IObject*>& getLevels() override { return owner.levels; }
        void initFromTemplate(IObjectTemplate* t) override { owner.initFromTemplate(t); }
        bool setLodSelector(const std::string& name) override { return owner.setLodSelector(name); }

    private:
        LodObject& owner;
    };

    // The response-physics part of adding or removing a level (as the two operations share it).
    void touchResponsePhysics(IObject* child);

    LodPart lodPart{*this};
    std::vector<IObject*> levels;
    ILodSelector* selector = nullptr;
};

static_assert(sizeof(LodObject) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world
