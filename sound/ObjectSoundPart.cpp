/*
 * Puts a SoundPatchGroup behind the world's sound interface, so that world objects can play sounds
 * without including the sound layer. A static factory installs itself during static initialisation
 * and wraps each group it makes in a part, which owns and deletes that group. Starting skips
 * players that are still active; stopping only releases them.
 */
#include "sound/ObjectSoundPart.h"

#include "sound/ObjectSoundPlayer.h"
#include "sound/SoundPatchGroup.h"

namespace vesk::tyr3::sound
{
namespace
{
// What the world's objects make their sound parts with.
class ObjectSoundFactory final : public world::IObjectSoundFactory
{
public:
    ObjectSoundFactory() { world::setObjectSoundFactory(this); }
    ~ObjectSoundFactory() override
    {
        // Clears the slot only while this factory still holds it, so one installed later stays in
        // place.
        if (world::objectSoundFactory() == this) world::setObjectSoundFactory(nullptr);
    }
    std::unique_ptr<world::IObjectSound> create(const world::TemplateSoundScript& scripts,
                                                world::IObject* owner) override
    {
        SoundPatchGroup* group = createObjectSoundGroup(scripts, owner);
        // No part is made around a null group, which is why the part's methods use `group`
        // untested.
        if (!group) return nullptr;
        return std::make_unique<ObjectSoundPart>(group);
    }
};

const ObjectSoundFactory objectSoundFactory;
} // namespace

ObjectSoundPart::ObjectSoundPart(SoundPatchGroup* g) : group(g) {}

ObjectSoundPart::~ObjectSoundPart()
{
    delete group;
}

void ObjectSoundPart::play()
{
    // Active players are passed over, since start() on a running one-shot would reset its clocks
    // and request its layers again.
    for (u32 m = 0; m < group->size(); ++m)
        if (SoundPlayerGroup* member = group->member(m))
            for (u32 p = 0; p < member->size(); ++p)
                if (ObjectSoundPlayer* player = member->player(p); player && !player->isActive())
                    player->start();
}

void ObjectSoundPart::stop()
{
    group->release();
}

void ObjectSoundPart::setParameter(u32 index, f32 value)
{
    group->setExtern(index, value);
}

void ObjectSoundPart::attachToListener(bool on)
{
    group->setListenerAttached(on);
}

bool ObjectSoundPart::hasMember(u32 member)
{
    return group->member(member) != nullptr;
}

void ObjectSoundPart::startPart(u32 member, u32 part)
{
    SoundPlayerGroup* m = group->member(member);
    ObjectSoundPlayer* player = m ? m->player(part) : nullptr;
    if (player && !player->isActive()) player->start();
}

void ObjectSoundPart::stopPart(u32 member, u32 part)
{
    SoundPlayerGroup* m = group->member(member);
    if (ObjectSoundPlayer* player = m ? m->player(part) : nullptr) player->release();
}
} // namespace vesk::tyr3::sound
