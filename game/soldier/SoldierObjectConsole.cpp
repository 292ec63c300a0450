// The soldier members of the console object "Object": they act on the object manager's
// active object while it is a soldier. And the switch "renderLines" that area objects
// read when they draw their outlines. And "Debug.animationTweakingEnabled", the switch of
// the animation tweak keys.
#include "console/ConsoleBinding.h"
#include "game/classes/GameConsoleMember.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldier.h"
#include "world/IObjectManager.h"

namespace kv::game
{
namespace
{
using namespace vesk::tyr3;
using Kind = io::ConsoleMethodKind;

// Visible only in this file. The console property below and setRenderLines write it, and other
// code reads it through renderLines.
bool renderLinesSwitch = false;

// Comparing the class id first is what makes the static cast valid. The result is null without an
// object manager, without an active object, or when the active object is of another class.
KVSoldier* activeSoldierObject()
{
    world::IObjectManager* m = world::objectManager();
    IObject* o = m ? m->getActiveObject() : nullptr;
    return templateClassIdOf(o) == ClassIds::KVSoldier ? static_cast<KVSoldier*>(o) : nullptr;
}
// Predicate of the soldier members below; the handlers repeat the lookup because they need the
// pointer itself.
bool soldierObjectIsActive()
{
    return activeSoldierObject() != nullptr;
}

KV_CONSOLE_OBJECT(soldierObjectFront, gameClassConsoleMethods, "Object", io::ConsoleAccess::Full);

// A positive number hurts: 25 changes the hit points by -25. A negative number therefore raises
// them.
KV_GAME_MEMBER(soldierObjectFront, "handleDamage", Kind::Method, "void", {"float"}, &soldierObjectIsActive,
               [](WorldCall& c)
               {
                   f32 amount = 0.0f;
                   if (KVSoldier* s = activeSoldierObject(); s && c.arg(1, amount))
                       s->changeHitPoints(-amount);
               });
KV_GAME_MEMBER(soldierObjectFront, "setFirstPerson", Kind::Method, "void", {"bool"}, &soldierObjectIsActive,
               [](WorldCall& c)
               {
                   bool on = false;
                   if (KVSoldier* s = activeSoldierObject(); s && c.arg(1, on)) s->setFirstPerson(on);
               });
// Name and slot are both required; if either can't be read, the soldier is left untouched.
KV_GAME_MEMBER(soldierObjectFront, "addItem", Kind::Method, "void", {"std::string", "int"},
               &soldierObjectIsActive,
               [](WorldCall& c)
               {
                   std::string name;
                   i32 slot = 0;
                   if (KVSoldier* s = activeSoldierObject(); s && c.arg(1, name) && c.arg(2, slot))
                       s->addItem(name, slot);
               });
KV_GAME_MEMBER(soldierObjectFront, "addKitByName", Kind::Method, "void", {"std::string"},
               &soldierObjectIsActive,
               [](WorldCall& c)
               {
                   std::string name;
                   if (KVSoldier* s = activeSoldierObject(); s && c.arg(1, name)) s->addKitByName(name);
               });
// The state restarts even when it is the current one.
KV_GAME_MEMBER(soldierObjectFront, "setAnimationState", Kind::Method, "void", {"int", "std::string"},
               &soldierObjectIsActive,
               [](WorldCall& c)
               {
                   // Both arguments are read before the soldier is touched. The final true in the
                   // call below is what forces the restart.
                   i32 channel = 0;
                   std::string state;
                   if (KVSoldier* s = activeSoldierObject(); s && c.arg(1, channel) && c.arg(2, state))
                       s->setAnimationState(channel, state, true);
               });
KV_GAME_MEMBER(soldierObjectFront, "showAnimationStateInfo", Kind::Method, "void", {}, &soldierObjectIsActive,
               [](WorldCall&) {});
// Registered with no predicate, because the switch belongs to no soldier and has to work whatever
// object is active.
KV_GAME_MEMBER(soldierObjectFront, "renderLines", Kind::Property, "bool", {"bool"}, nullptr,
               [](WorldCall& c)
               {
                   // Without an argument the switch is read; with one that can't be read it keeps
                   // its value.
                   if (c.count() == 0) return c.result(renderLinesSwitch);
                   bool on = false;
                   if (c.arg(1, on)) renderLinesSwitch = on;
               });

// A second console object, since this switch is reached as "Debug" and not through an active
// object.
KV_CONSOLE_OBJECT(soldierDebugFront, gameClassConsoleMethods, "Debug", io::ConsoleAccess::Full);
// This form declares its bool parameter directly, so there is no argument to fetch and test by
// hand as in the members above.
KV_CONSOLE_METHOD(soldierDebugFront, "animationTweakingEnabled",
                  [](bool on) { setAnimationTweakingEnabled(on); });
} // namespace

// Stands outside the unnamed namespace, as does the setter, so that other files can link to it
// while the variable stays private.
bool renderLines()
{
    return renderLinesSwitch;
}
void setRenderLines(bool on)
{
    renderLinesSwitch = on;
}
} // namespace kv::game
