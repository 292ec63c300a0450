/*
 * Keeps one process-wide pointer to the current game object, without owning it, and queries its
 * INetGame anew on each call.
 */
#include "net/replication/NetGame.h"

namespace vesk::tyr3::net
{
namespace
{
IBase* gCurrentGameObject = nullptr;
} // namespace

void setCurrentGameObject(IBase* game)
{
    gCurrentGameObject = game;
}

IBase* currentGameObject()
{
    return gCurrentGameObject;
}

INetGame* currentNetGame()
{
    return queryInterfaceAs<INetGame>(gCurrentGameObject);
}
} // namespace vesk::tyr3::net
