// The spawner members of the console object "Object": they act on the object manager's
// active object while it is an object spawner, and do nothing on any other object.
#include "game/classes/GameConsoleMember.h"
#include "game/rules/ObjectSpawner.h"
#include "world/IObjectManager.h"

namespace kv::game
{
namespace
{
using namespace vesk::tyr3;
using Kind = io::ConsoleMethodKind;

KVObjectSpawner* activeSpawner()
{
    world::IObjectManager* m = world::objectManager();
    return KVObjectSpawner::from(m ? m->getActiveObject() : nullptr);
}
bool spawnerIsActive()
{
    return activeSpawner() != nullptr;
}

KV_CONSOLE_OBJECT(spawnerObjectFront, gameClassConsoleMethods, "Object", io::ConsoleAccess::Full);

KV_GAME_MEMBER(spawnerObjectFront, "setTeam", Kind::Method, "void", {"int"}, &spawnerIsActive,
               [](WorldCall& c)
               {
                   i32 team = 0;
                   if (KVObjectSpawner* s = activeSpawner(); s && c.arg(1, team)) s->setTeam(u32(team));
               });
KV_GAME_MEMBER(spawnerObjectFront, "team", Kind::Property, "int", {"int"}, &spawnerIsActive,
               [](WorldCall& c)
               {
                   KVObjectSpawner* s = activeSpawner();
                   if (!s) return;
                   if (c.count() == 0) return c.result(i32(s->getBaseTeam()));
                   i32 team = 0;
                   if (!c.arg(1, team)) return;
                   s->setTeam(u32(team));
                   s->setBaseTeam(u32(team));
               });
KV_GAME_MEMBER(spawnerObjectFront, "setActive", Kind::Method, "void", {"bool"}, &spawnerIsActive,
               [](WorldCall& c)
               {
                   bool on = false;
                   if (KVObjectSpawner* s = activeSpawner(); s && c.arg(1, on)) s->setActive(on);
               });
KV_GAME_MEMBER(spawnerObjectFront, "setOSId", Kind::Method, "void", {"int"}, &spawnerIsActive,
               [](WorldCall& c)
               {
                   i32 id = 0;
                   if (KVObjectSpawner* s = activeSpawner(); s && c.arg(1, id)) s->setOSId(id);
               });
KV_GAME_MEMBER(spawnerObjectFront, "getOSId", Kind::Method, "int", {}, &spawnerIsActive,
               [](WorldCall& c)
               {
                   if (KVObjectSpawner* s = activeSpawner()) c.result(s->getOSId());
               });
KV_GAME_MEMBER(spawnerObjectFront, "spawnOffset", Kind::Property, "Vec3", {"Vec3"}, &spawnerIsActive,
               [](WorldCall& c)
               {
                   KVObjectSpawner* s = activeSpawner();
                   if (!s) return;
                   if (c.count() == 0) return c.result(s->getSpawnOffset());
                   Vec3 offset;
                   if (c.arg(1, offset)) s->setSpawnOffset(offset);
               });
} // namespace
} // namespace kv::game
