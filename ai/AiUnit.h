// The AI unit: the AI's part of one world object whose template names an AI template (a
// soldier, a vehicle, a gun position, a building). It holds the runtime instances of the
// template's plug-ins and, per side index, one entry (what that side knows of the unit),
// named by an AI handle and filed in that side's object grid of the AI world. Made by
// AiUnitFactory and attached to its object under world::ComponentId::AiUnitPart.
//
//   AiUnit* u = AiUnit::of(object);  // null when the object has no unit
//   u->setSide(1);                   // own entry for side 1, an other-side entry for the rest
//   AiHandle h = u->getEntry(2);     // side 2's entry, made on demand
//
// Four kinds: primary or secondary (a secondary, a turret or gun station of a vehicle, shares
// its primary's cover and physical parts), with one entry per side or one entry shared by all
// sides (common knowledge).
#pragma once

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiPlugInType.h"

#include "foundation/MathTypes.h"
#include "world/IObject.h"

#include <array>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class AITemplate;
class AiObjectGrid;
class AiPlugInInstance;
class AiUnitEntry;

class AiUnit : public world::IObjectComponent
{
public:
    static constexpr u32 IID = world::ComponentId::AiUnitPart;
    // Side indexes an entry table holds (0, 1, 2).
    static constexpr i32 MaxSideIndexes = 3;

    // The unit attached to the object, or null.
    static AiUnit* of(world::IObject* object);

    // ---- IBase, IObjectComponent
    u32 addRef() override { return ++refCount; }
    u32 release() override;
    IBase* queryInterface(u32 iid) override;
    // The world object (set when the unit is attached).
    void setOwner(world::IObject* object) override { worldObject = object; }

    world::IObject* getWorldObject() const { return worldObject; }
    Vec3 getPosition() const;
    Mat4 getTransform() const;
    // Moves the unit to another side: own entry moved, other-side entry for the side left.
    virtual void setSide(i32 side);
    i32 getSide() const { return side; }
    // Instances' initialize in kind order, then the own entry (side units not at side 0;
    // common units always).
    void initialize();
    void reset();
    // The soldier's items or kit changed: the armament reads his weapons again.
    void onItemsChanged();
    void unlistOwnEntry();
    void listOwnEntry();
    std::string getObjectTemplateName() const;
    std::string getAITemplateName() const;
    f32 queryFloat() const { return 0.0f; }
    f32 getBoundingRadius() const;
    bool hasInformationType(i32 type) const;
    // Makes (or returns) the entry of side s, seen at time.
    AiHandle createEntry(f32 time, i32 s);
    AiHandle createEntryNow(i32 s);
    // The entry of side s when its handle names one; else a new one.
    AiHandle getEntry(i32 s);
    void removeEntry(i32 s);
    void removeAllEntries();
    // NoAiHandle when the entry is none of this unit's.
    AiHandle findEntryHandle(const AiUnitEntry* entry) const;
    i32 getPcoId() const;
    bool isPrimary() const { return primaryKind; }
    bool isCommon() const { return common; }
    bool hasSecondaries() const { return !secondaries.empty(); }
    void addSecondary(AiUnit* unit);
    // The secondary at the iterator, advancing it; null and -1 past the end.
    AiUnit* nextSecondary(i32& iterator) const;
    AiUnit* firstSecondary(i32& iterator) const;
    i32 getPartIndex() const { return isPrimary() ? 0 : -1; }
    AiUnit* getPrimary() { return isPrimary() ? this : primary; }
    // Secondaries store the primary and answer it; primaries answer themselves.
    AiUnit* setPrimary(AiUnit* unit);
    AiPlugInInstance* getInstance(AiPlugInType type) const;
    // Files the instance by its kind, deleting one filed there before.
    void setInstance(AiPlugInInstance* instance);
    // 0 not a soldier, 1 standing, 2 crouching, 3 lying.
    i32 getPose() const;
    // The soldier template's view offset of the pose (1 to 3); another pose is logged and
    // reads as standing; (0, 0, 0) for an object that is no soldier.
    Vec3 getPoseOffset(i32 pose) const;
    // Only a caller of the unit's side may move it.
    bool setPosition(const Vec3& position, i32 callerSide);
    bool setTransform(const Mat4& matrix, i32 callerSide);
    // Re-files the own entry, then the instances' update in kind order.
    void update();
    bool getSpawnFlag() const;
    // Lets the object spawner that made this unit's vehicle stop holding it in place.
    void releaseFromSpawner();
    // The unit of the vehicle that carries the spawner of this unit's vehicle; null when
    // any link is missing.
    AiUnit* getSpawnerCarrierUnit() const;
    u32 getPlugInMask() const;
    AITemplate* getAITemplate() const { return aiTemplate; }
    // The handle of side s (NoAiHandle for none or a side outside 0..2).
    AiHandle getEntryHandle(i32 s) const;
    bool isOwnEntryListed() const { return ownEntryListed; }

protected:
    AiUnit(AITemplate* aiTemplate, i32 side, world::IObject* object, bool common, bool primary);
    // Entries, grid records and instances go; secondaries forget a dying primary.
    ~AiUnit() override;

private:
    // The grid of side s for this unit's kind (side 0 for common units); null without a world.
    AiObjectGrid* gridFor(i32 s) const;
    bool validSide(i32 s) const;
    AiHandle& handleSlot(i32 s) { return entryHandles[size_t(common ? 0 : s)]; }
    void makeComponents(AiUnitEntry* entry, AiHandle handle, i32 s);
    void baseSetSide(i32 s);
    // Secondaries from o, its next siblings and, depth first, their children, down to the
    // next primary.
    void collectSecondaries(world::IObject* o);

    u32 refCount = 1;
    i32 side;
    bool ownEntryListed = false;
    const bool common;
    const bool primaryKind;
    std::array<AiPlugInInstance*, AiPlugInTypeCount> instances{};
    std::array<AiHandle, MaxSideIndexes> entryHandles{NoAiHandle, NoAiHandle, NoAiHandle};
    AITemplate* aiTemplate;
    world::IObject* worldObject;
    AiUnit* primary = nullptr;          // secondaries
    std::vector<AiUnit*> secondaries;   // primaries
};

class AiSideUnitBase : public AiUnit
{
protected:
    AiSideUnitBase(AITemplate* t, i32 side, world::IObject* object, bool primary)
        : AiUnit(t, side, object, false, primary)
    {
    }
};

class AiCommonUnitBase : public AiUnit
{
protected:
    AiCommonUnitBase(AITemplate* t, i32 side, world::IObject* object, bool primary)
        : AiUnit(t, side, object, true, primary)
    {
    }
};

class AiPrimaryUnit final : public AiSideUnitBase
{
    KV_AI_POOLED_CLASS(AiPrimaryUnit, 20)
public:
    AiPrimaryUnit(AITemplate* t, i32 side, world::IObject* object) : AiSideUnitBase(t, side, object, true) {}
};

class AiSecondaryUnit final : public AiSideUnitBase
{
    KV_AI_POOLED_CLASS(AiSecondaryUnit, 20)
public:
    AiSecondaryUnit(AITemplate* t, i32 side, world::IObject* object) : AiSideUnitBase(t, side, object, false) {}
};

class AiPrimaryCommonUnit final : public AiCommonUnitBase
{
    KV_AI_POOLED_CLASS(AiPrimaryCommonUnit, 20)
public:
    AiPrimaryCommonUnit(AITemplate* t, i32 side, world::IObject* object) : AiCommonUnitBase(t, side, object, true) {}
};

class AiSecondaryCommonUnit final : public AiCommonUnitBase
{
    KV_AI_POOLED_CLASS(AiSecondaryCommonUnit, 20)
public:
    AiSecondaryCommonUnit(AITemplate* t, i32 side, world::IObject* object) : AiCommonUnitBase(t, side, object, false) {}
};

// Makes the unit for an object of the template: the kind by the template's secondary and
// commonKnowledge switches, then one instance per plug-in. Null (logged) when the unit
// cannot be allocated.
class AiUnitFactory
{
public:
    static AiUnit* create(AITemplate* aiTemplate, i32 side, world::IObject* object);
};
} // namespace vesk::tyr3::ai
