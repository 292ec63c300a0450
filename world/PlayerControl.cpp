/*
 * Holds the lookups through which the world reaches players and what they drive: the player
 * manager singleton, the parent-chain search and the installed soldier hooks.
 */
#include "world/PlayerControl.h"

#include "world/IObject.h"
#include "world/WorldConsoleModule.h"

namespace vesk::tyr3::world
{
namespace
{
ISoldierViews* gSoldierViews = nullptr;
} // namespace

IPlayerManager* playerManager()
{
    return queryInterfaceAs<IPlayerManager>(singletons::playerManager);
}

IPlayerControlObject* findPlayerControlObject(IObject* o)
{
    // The search starts with o itself, so a seat is found before the vehicle that carries it.
    for (; o; o = o->getParent())
        if (auto* vehicle = queryInterfaceAs<IPlayerControlObject>(o)) return vehicle;
    return nullptr;
}

ISoldierViews* soldierViews()
{
    return gSoldierViews;
}

// Only the pointer is kept, so the hooks must outlive their use; null uninstalls them.
void setSoldierViews(ISoldierViews* views)
{
    gSoldierViews = views;
}
} // namespace vesk::tyr3::world
