// Stand-ins for the level-of-detail interfaces, for tests of code that only reads them
// (tree searches, lighting, the armour): a selector that reports a class id and records
// the destroyed state, and a LOD part that lists levels and hands out its selector.
#pragma once

#include "world/LodInterfaces.h"

#include <vector>

namespace worldtest
{
class FakeLodSelector final : public vesk::tyr3::RefCounted<vesk::tyr3::world::ILodSelector>
{
public:
    explicit FakeLodSelector(vesk::tyr3::u32 classId) : classId(classId) {}
    vesk::tyr3::IBase* queryInterface(vesk::tyr3::u32 iid) override
    {
        return iid == IBase::IID || iid == IID ? this : nullptr;
    }
    vesk::tyr3::u32 getLodLevel(vesk::tyr3::IBase*) override { return 0; }
    void setCompareValue(float) override {}
    float getCompareValue() override { return 0.0f; }
    vesk::tyr3::u32 getClassId() override { return classId; }
    vesk::tyr3::u32 computeLevel(vesk::tyr3::world::IObject*) override { return 0; }
    void setDestroyed(bool on) override
    {
        destroyed = on;
        if (onDestroyed) onDestroyed(on, context);
    }
    bool isDestroyed() override { return destroyed; }

    vesk::tyr3::u32 classId;
    bool destroyed = false;
    void (*onDestroyed)(bool, void*) = nullptr;
    void* context = nullptr;
};

// The LOD part of a test object: forwards counting to its owner.
class FakeLodPart : public vesk::tyr3::world::ILodObject
{
public:
    explicit FakeLodPart(vesk::tyr3::IBase& owner) : owner(owner) {}
    vesk::tyr3::u32 addRef() override { return owner.addRef(); }
    vesk::tyr3::u32 release() override { return owner.release(); }
    vesk::tyr3::IBase* queryInterface(vesk::tyr3::u32 iid) override
    {
        return iid == IID ? this : owner.queryInterface(iid);
    }
    vesk::tyr3::world::ILodSelector* getLodSelector() override { return selector.get(); }
    std::vector<vesk::tyr3::world::IObject*>& getLevels() override { return levels; }
    void initFromTemplate(vesk::tyr3::world::IObjectTemplate*) override {}
    bool setLodSelector(const std::string&) override { return false; }

    vesk::tyr3::IBase& owner;
    vesk::tyr3::RefPtr<FakeLodSelector> selector;
    std::vector<vesk::tyr3::world::IObject*> levels;
};
} // namespace worldtest
