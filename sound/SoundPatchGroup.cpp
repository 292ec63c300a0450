/*
 * Bundles the player groups of several scripts behind one handle and passes each start, release
 * and placement call on to the members that exist at that moment; one added later has not seen the
 * earlier calls. Groups take their memory from a shared pool, which has to be in place before the
 * first is created and until the last is deleted. Constructor and destructor also keep a list of
 * living groups, which forEachSoundLayerPosition walks.
 */
#include "sound/SoundPatchGroup.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/OwningList.h"
#include "sound/SoundScriptReader.h"
#include "world/TemplateSoundScript.h"

#include <algorithm>

namespace vesk::tyr3::sound
{
namespace
{
constexpr u32 GroupsPerBlock = 1024;

MemoryPool* soundPool = nullptr;
} // namespace

bool createSoundMemoryPool()
{
    if (!soundPool)
        soundPool = createMemoryPool(u32(sizeof(SoundPatchGroup)),
                                     u32(sizeof(SoundPatchGroup)) * GroupsPerBlock, false, 0);
    return soundPool != nullptr;
}

// Neither frees the old pool nor moves groups: operator delete uses the pool that is set at that
// time, so groups from the old one must be deleted while it is in place.
MemoryPool* exchangeSoundMemoryPool(MemoryPool* pool)
{
    MemoryPool* old = soundPool;
    soundPool = pool;
    return old;
}

// Because this is noexcept, a null from here makes the new expression yield null without running
// the constructor, so a group without memory never enters the list of living ones. The class is
// final, so size fits one record.
void* SoundPatchGroup::operator new(std::size_t size) noexcept
{
    if (!soundPool)
    {
        KV_LOG_AT(LogError) << "mem err";
        return nullptr;
    }
    return soundPool->allocate(u32(size));
}

void SoundPatchGroup::operator delete(void* p)
{
    if (!p) return;
    if (!soundPool)
    {
        // The pool went away under a live group: its memory cannot be given back.
        KV_LOG_AT(LogError) << "mem err";
        return;
    }
    soundPool->free(p);
}

SoundPatchGroup* createSoundPatchGroup()
{
    return new SoundPatchGroup;
}

SoundPatchGroup* createObjectSoundGroup(const world::TemplateSoundScript& scripts, world::IObject* object)
{
    if (world::getDisableSoundScript() || scripts.getLoadedScripts().empty()) return nullptr;
    SoundPatchGroup* group = createSoundPatchGroup();
    if (!group) return nullptr;
    // A script that is null or no IOwningList casts to null, and add stores a null entry for it,
    // which keeps member numbers equal to script numbers.
    for (const auto& script : scripts.getLoadedScripts())
        group->add(dynamic_cast<IOwningList*>(script.get()));
    // Has to follow the loop, because setObject reaches only members already added.
    group->setObject(object);
    return group;
}

namespace
{
// The groups that exist, for the debug drawing (main thread only).
std::vector<SoundPatchGroup*>& liveGroups()
{
    static std::vector<SoundPatchGroup*> groups;
    return groups;
}
} // namespace

void forEachSoundLayerPosition(const std::function<void(const Vec3&)>& at)
{
    for (SoundPatchGroup* group : liveGroups())
        for (u32 m = 0; m < group->size(); ++m)
            if (SoundPlayerGroup* members = group->member(m))
                for (u32 p = 0; p < members->size(); ++p)
                    if (ObjectSoundPlayer* player = members->player(p))
                        for (u32 layer = 0; layer < player->getLayerCount(); ++layer)
                        {
                            Vec3 position;
                            if (player->getLayerPosition(layer, position)) at(position);
                        }
}

SoundPatchGroup::SoundPatchGroup()
{
    liveGroups().push_back(this);
}

SoundPatchGroup::~SoundPatchGroup()
{
    std::vector<SoundPatchGroup*>& groups = liveGroups();
    // The list holds plain pointers, so a group left in it would be followed after its memory is
    // gone.
    groups.erase(std::remove(groups.begin(), groups.end(), this), groups.end());
}

void SoundPatchGroup::add(IOwningList* list)
{
    auto group = std::make_unique<SoundPlayerGroup>();
    if (!list || !group->build(list)) group.reset();
    members.push_back(std::move(group));
}

void SoundPatchGroup::load(const std::string& file)
{
    std::unique_ptr<OwningList> list = newOwningList();
    // A file that cannot be read leaves the list empty: a null entry.
    readSoundScript(file, list.get());
    add(list.get());
}

SoundPlayerGroup* SoundPatchGroup::member(u32 i)
{
    return i < members.size() ? members[i].get() : nullptr;
}

template <class F> void SoundPatchGroup::forEach(F&& f)
{
    for (auto& m : members)
        if (m) f(*m);
}

void SoundPatchGroup::start()
{
    forEach([](SoundPlayerGroup& m) { m.startAll(); });
}

void SoundPatchGroup::release()
{
    forEach([](SoundPlayerGroup& m) { m.releaseAll(); });
}

void SoundPatchGroup::setExtern(u32 index, f32 value)
{
    forEach([&](SoundPlayerGroup& m) { m.setExternAll(index, value); });
}

void SoundPatchGroup::setTransform(const Mat4* t)
{
    forEach([&](SoundPlayerGroup& m) { m.setTransformAll(t); });
}

void SoundPatchGroup::setObject(world::IObject* o)
{
    forEach([&](SoundPlayerGroup& m) { m.setObjectAll(o); });
}

void SoundPatchGroup::setListenerAttached(bool on)
{
    forEach([&](SoundPlayerGroup& m) { m.setListenerAttachedAll(on); });
}
} // namespace vesk::tyr3::sound
