/*
 * Looks up the physics singletons by interface and wraps gravity and wind so that callers need no
 * null check. Nothing is cached here: each call repeats the lookup, so a singleton made later is
 * picked up.
 */
#include "world/physics/PhysicsSystem.h"

#include "world/WorldConsoleModule.h"

namespace vesk::tyr3::world::physics
{
std::string& PhysicsSystem::listProperties(std::string& out)
{
    out.clear();
    // Without a node manager the caller gets an empty string, not its old text.
    if (IPhysicsNodeManager* m = physicsNodeManager()) m->listProperties(out);
    return out;
}

IPhysicsSystem* physicsSystem()
{
    return queryInterfaceAs<IPhysicsSystem>(singletons::basicPhysicsSystem);
}

IPhysicsNodeManager* physicsNodeManager()
{
    return queryInterfaceAs<IPhysicsNodeManager>(singletons::physicsNodeManager);
}

IResponsePhysicsManager* responsePhysicsManager()
{
    return queryInterfaceAs<IResponsePhysicsManager>(singletons::responsePhysicsManager);
}

float physicsGravity()
{
    IPhysicsSystem* s = physicsSystem();
    return s ? s->getGravity() : DefaultGravity;
}

Vec3 physicsWind()
{
    Vec3 w;
    if (IPhysicsSystem* s = physicsSystem()) s->getWind(w);
    return w;
}
} // namespace vesk::tyr3::world::physics
