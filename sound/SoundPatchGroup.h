// Sound patch groups: the handle world objects, templates and menus keep for the sounds of
// one or more script files. Each `load` (or `add`) appends one SoundPlayerGroup, or a null
// entry when the script gave no player, so member positions follow the order of the calls.
// Start, release and placement go to every member. Groups come from the sound memory pool,
// which the sound module makes at start-up.
//
//   SoundPatchGroup* g = createSoundPatchGroup();   // null without the pool
//   g->load("Sound/Soldier/Walk.ssc");              // member 0
//   g->setObject(soldier);
//   g->start();
//   delete g;                                       // back to the pool
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3
{
class MemoryPool;
}

namespace vesk::tyr3::world
{
class IObject;
class TemplateSoundScript;
} // namespace vesk::tyr3::world

namespace vesk::tyr3::sound
{
class IOwningList;
class SoundPlayerGroup;

class ISoundPatchGroup
{
public:
    // Destroys every member.
    virtual ~ISoundPatchGroup() = default;
    // Appends a player group built from the list; a null entry when there is none.
    virtual void add(IOwningList* list) = 0;
    // Reads a sound script and adds it.
    virtual void load(const std::string& file) = 0;
    // Null out of range and for a null entry.
    virtual SoundPlayerGroup* member(u32 i) = 0;
    virtual void start() = 0;
    virtual void release() = 0;
    virtual void setExtern(u32 index, f32 value) = 0;
    virtual void setTransform(const Mat4* m) = 0;
    virtual void setObject(world::IObject* o) = 0;
    virtual void setListenerAttached(bool on) = 0;
};

class SoundPatchGroup final : public ISoundPatchGroup
{
public:
    SoundPatchGroup();
    ~SoundPatchGroup() override;
    SoundPatchGroup(const SoundPatchGroup&) = delete;
    SoundPatchGroup& operator=(const SoundPatchGroup&) = delete;

    // From the sound memory pool; null (and "mem err") without it.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p);

    void add(IOwningList* list) override;
    void load(const std::string& file) override;
    SoundPlayerGroup* member(u32 i) override;
    void start() override;
    void release() override;
    void setExtern(u32 index, f32 value) override;
    void setTransform(const Mat4* m) override;
    void setObject(world::IObject* o) override;
    void setListenerAttached(bool on) override;

    u32 size() const { return u32(members.size()); }

private:
    template <class F> void forEach(F&& f);

    std::vector<std::unique_ptr<SoundPlayerGroup>> members;
};

// Every layer position of every group's players, the groups in creation order (the sound
// debug drawing marks them).
void forEachSoundLayerPosition(const std::function<void(const Vec3&)>& at);

// A new empty group from the pool; null when the pool is missing.
SoundPatchGroup* createSoundPatchGroup();

// An object's sound part: one member per script its template loaded, in load order (a
// null entry where a script could not be read), following the object. Null while the
// "Sound.disableSoundScript" switch is on, without loaded scripts or without the pool.
SoundPatchGroup* createObjectSoundGroup(const world::TemplateSoundScript& scripts, world::IObject* object);

// The pool the groups come from: one record per group, 1024 records a block. Made once;
// later calls keep it.
bool createSoundMemoryPool();
// Replaces the pool (null: none) and answers the previous one (tests).
MemoryPool* exchangeSoundMemoryPool(MemoryPool* pool);
} // namespace vesk::tyr3::sound
