// EntryPoint (type "EntryPoint", template class 38007,
// "vesk.tyr3.world.ObjectTemplate.EntryPoint"): the place where a soldier gets into a
// vehicle. Entry points sit in a vehicle's object tree; at its first update an entry point
// finds the player control object above it (its owner) and stops updating. The game's
// entry search reads the template's entry radius and the owner; a soldier gets in through
// the entry point's IEnterable, which refuses while the owner is occupied.
//
//   ObjectTemplate.create EntryPoint tank_entry
//   ObjectTemplate.setEntryRadius 4
#pragma once

#include "world/PlayerControl.h"
#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"

namespace vesk::tyr3::world
{
class EntryPointTemplate : public SimpleObjectTemplate
{
public:
    static constexpr u32 ClassId = 38007;
    static constexpr float DefaultEntryRadius = 3.0f;

    u32 getClassId() override { return ClassId; }
    // Itself, then SimpleObject and the base: an EntryPoint template is not a Bundle one.
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : SimpleObjectTemplate::castTo(classId);
    }
    // An EntryPoint; null ("mem err") without the world object pool.
    IObject* createObject() override;
    // The SimpleObject lines, then the entry radius, always.
    void appendScript(std::string& text) override;

    float getEntryRadius() const { return entryRadius; }
    void setEntryRadius(float radius) { entryRadius = radius; }

protected:
    ~EntryPointTemplate() override = default;

private:
    float entryRadius = DefaultEntryRadius;
};

class EntryPoint : public SimpleObject, public IEnterable
{
public:
    explicit EntryPoint(EntryPointTemplate* objectTemplate);

    u32 addRef() override { return SimpleObject::addRef(); }
    u32 release() override { return SimpleObject::release(); }
    // 50022: the entry part; the rest as every object.
    IBase* queryInterface(u32 iid) override;

    // The first update finds the owner and takes the object off the update list.
    void update(float dt, u32 mode) override;
    // The player control object above the entry point; null before the first update.
    IPlayerControlObject* getOwner() const { return owner; }

    // ---- IEnterable: refused while the owner is occupied.
    bool enter(IPlayer* player, i32* inputIdOut) override;
    bool exit(IPlayer*) override { return true; }
    IPlayer* getOccupant() override { return nullptr; }

protected:
    ~EntryPoint() override = default;

private:
    IPlayerControlObject* owner = nullptr;
};

static_assert(sizeof(EntryPoint) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world
