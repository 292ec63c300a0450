/*
 * Holds one patch group in a file-level pointer and, at each update, starts or releases it
 * according to what the local player controls. Loading replaces the group, with the file name
 * resolved against the folder of the running console script. The decision sits apart in
 * environmentSoundAction, which only reads the object tree; updateEnvironmentSound carries it out.
 */
#include "sound/EnvironmentSound.h"

#include "console/IConsole.h"
#include "sound/SoundPatchGroup.h"
#include "world/IObject.h"
#include "world/ObjectTreeSearch.h"
#include "world/PlayerControl.h"

namespace vesk::tyr3::sound
{
namespace
{
SoundPatchGroup* currentGroup = nullptr;

u32 classOf(world::IObject* o)
{
    return world::objectClassId(o);
}

bool isHidden(world::IObject* o)
{
    return (o->flags & world::ObjectFlags::IsDisabled) != 0;
}

// The object on the way up from `o` that the player controls through.
world::IObject* findControlOwner(world::IObject* o)
{
    for (; o; o = o->getParent())
        if (o->queryInterface(world::IPlayerControlObject::IID)) return o;
    return nullptr;
}
} // namespace

SoundPatchGroup* environmentSound()
{
    return currentGroup;
}

void clearEnvironmentSound()
{
    delete currentGroup;
    currentGroup = nullptr;
}

void loadEnvironmentSound(const std::string& file)
{
    clearEnvironmentSound();
    const std::string script =
        io::currentConsole ? io::currentConsole->getCurrentScriptFile() : std::string();
    // Either kind of slash ends the folder, and the slash itself is kept: script
    // "levels/a/init.con" with file "Ambient.ssc" gives "levels/a/Ambient.ssc". Without a slash or
    // a console the file name is used as it is.
    const std::size_t slash = script.find_last_of("/\\");
    const std::string path =
        (slash == std::string::npos ? std::string() : script.substr(0, slash + 1)) + file;
    if (path.empty()) return;
    currentGroup = createSoundPatchGroup();
    if (!currentGroup) return;
    currentGroup->load(path);
    currentGroup->setListenerAttached(true);
}

EnvironmentAction environmentSoundAction(world::IObject* controlled)
{
    if (!controlled) return EnvironmentAction::None;
    world::IObject* owner = findControlOwner(controlled);
    if (!owner) return EnvironmentAction::None;
    // On foot (the soldier controls itself) the ambience always plays.
    if (classOf(owner) != ISeatFlags::PositionClassId) return EnvironmentAction::Start;

    world::IObject* child = controlled->getFirstChild();
    if (!child) return EnvironmentAction::Release;
    world::IObject* seat = nullptr;
    const u32 id = classOf(child);
    // An enabled position as first child means release. A disabled one falls through to the search
    // below.
    if (!isHidden(child) && id == ISeatFlags::PositionClassId) return EnvironmentAction::Release;
    if (id == ISeatFlags::SeatClassId)
        seat = child;
    else
    {
        // The first child's siblings are searched first; its own children are tried only when that
        // finds nothing and the child is enabled.
        seat = world::findObjectOfClass(child->getNextSibling(), ISeatFlags::SeatClassId,
                                        ISeatFlags::PositionClassId);
        if (!seat && !isHidden(child))
            seat = world::findObjectOfClass(child->getFirstChild(), ISeatFlags::SeatClassId,
                                            ISeatFlags::PositionClassId);
    }
    if (!seat) return EnvironmentAction::Release;
    auto* flags = queryInterfaceAs<ISeatFlags>(seat);
    // The condition covers both tests, so a seat without the interface counts as closed and gives
    // Release.
    return flags && (flags->getSeatFlags() & ISeatFlags::OpenSeat) ? EnvironmentAction::Start
                                                                   : EnvironmentAction::Release;
}

void updateEnvironmentSound()
{
    if (!currentGroup) return;
    world::IPlayerManager* players = world::playerManager();
    IPlayer* player = players ? players->getLocalPlayer() : nullptr;
    // With no player or no controlled object the action is None, which leaves the group in its
    // present state and does not release it.
    world::IObject* controlled = player ? player->getVehicle() : nullptr;
    switch (environmentSoundAction(controlled))
    {
    case EnvironmentAction::Start:
        // Looping layers that already play ignore the start.
        currentGroup->start();
        break;
    case EnvironmentAction::Release:
        currentGroup->release();
        break;
    case EnvironmentAction::None:
        break;
    }
}
} // namespace vesk::tyr3::sound
