// The template console of soldier templates: skeleton and bone bindings, per-part
// settings, start states, aiming limits, camera values and the medic and engineer values.
#include "game/classes/GameConsoleMember.h"
#include "game/soldier/KVSoldierTemplate.h"
#include "world/ObjectTemplateManager.h"

namespace kv::game
{
namespace
{
using namespace vesk::tyr3;
using Kind = io::ConsoleMethodKind;

// The static cast is valid only because the lookup is asked for the soldier's class id. A null
// result means no soldier template is active, and every caller here tests for that before use.
KVSoldierTemplate* activeSoldier()
{
    return static_cast<KVSoldierTemplate*>(world::getActiveTemplateAs(KVSoldierTemplate::ClassId));
}
// Passed as the predicate of every registration in this file. The handlers still look the template
// up again and test it, so none of them depends on this check having run just before.
bool soldierIsActive()
{
    return activeSoldier() != nullptr;
}

// A float property over a field of the active soldier template.
template <f32 KVSoldierTemplate::*Field> void floatProperty(WorldCall& c)
{
    // The field is a template argument, so each property gets its own plain function that fits the
    // registration without captured state.
    KVSoldierTemplate* t = activeSoldier();
    if (!t) return;
    // No argument means a read: on a fresh template healFactor answers 0.1. With an argument the
    // call is a write and gives no result.
    if (c.count() == 0)
    {
        c.result(t->*Field);
        return;
    }
    // The value is read into a local first, so an argument that can't be read leaves the field as
    // it was.
    f32 value = 0.0f;
    if (c.arg(1, value)) t->*Field = value;
}

// A setter of one float field.
template <f32 KVSoldierTemplate::*Field> void floatSetter(WorldCall& c)
{
    // Unlike floatProperty this has no read branch, so a script can set the value but not ask for
    // it.
    f32 value = 0.0f;
    if (KVSoldierTemplate* t = activeSoldier(); t && c.arg(1, value)) t->*Field = value;
}

// A setter of a pair of floats.
template <std::array<f32, 2> KVSoldierTemplate::*Field> void pairSetter(WorldCall& c)
{
    // Both numbers must be read before either is stored, so a pair is never left half changed.
    // They keep the order typed: -60 then 60 gives {-60, 60}.
    f32 a = 0.0f, b = 0.0f;
    if (KVSoldierTemplate* t = activeSoldier(); t && c.arg(1, a) && c.arg(2, b)) t->*Field = {a, b};
}

KV_CONSOLE_OBJECT(soldierTemplateFront, gameClassConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

// Acts on the active template, so a script has to create or activate the soldier first. Calling it
// again replaces the skeleton, and the bone indexes then have to be resolved anew.
KV_GAME_MEMBER(soldierTemplateFront, "createSkeleton", Kind::Method, "void", {"std::string"},
               &soldierIsActive,
               [](WorldCall& c)
               {
                   std::string file;
                   if (KVSoldierTemplate* t = activeSoldier(); t && c.arg(1, file)) t->createSkeleton(file);
               });
// The script names no child: the binding goes to the child added last, so this line must follow
// its addTemplate line and come before the next one.
KV_GAME_MEMBER(soldierTemplateFront, "bindToSkeletonPart", Kind::Method, "void", {"std::string", "int"},
               &soldierIsActive,
               [](WorldCall& c)
               {
                   std::string bone;
                   i32 id = 0;
                   if (KVSoldierTemplate* t = activeSoldier(); t && c.arg(1, bone) && c.arg(2, id))
                       t->bindToSkeletonPart(bone, id);
               });
// Poses run from 0 to 2. The template method reports another pose by its return value and a log
// line; the return value is dropped here, so a script sees only the log.
KV_GAME_MEMBER(soldierTemplateFront, "setPoseCameraPos", Kind::Method, "void", {"int", "Vec3"},
               &soldierIsActive,
               [](WorldCall& c)
               {
                   i32 pose = 0;
                   Vec3 position;
                   if (KVSoldierTemplate* t = activeSoldier(); t && c.arg(1, pose) && c.arg(2, position))
                       t->setPoseCameraPos(pose, position);
               });
// All four arguments are required. The checks run left to right and stop at the first that fails,
// and then nothing is recorded.
KV_GAME_MEMBER(soldierTemplateFront, "setSkeletonCollisionBone", Kind::Method, "void",
               {"std::string", "float", "float", "int"}, &soldierIsActive,
               [](WorldCall& c)
               {
                   std::string bone;
                   f32 a = 0.0f, b = 0.0f;
                   i32 n = 0;
                   if (KVSoldierTemplate* t = activeSoldier();
                       t && c.arg(1, bone) && c.arg(2, a) && c.arg(3, b) && c.arg(4, n))
                       t->setSkeletonCollisionBone(bone, a, b, n);
               });
// The number is handed on as an int, not reduced to 0 or 1.
KV_GAME_MEMBER(soldierTemplateFront, "setIsFirstPersonPart", Kind::Method, "void", {"int"}, &soldierIsActive,
               [](WorldCall& c)
               {
                   i32 value = 0;
                   if (KVSoldierTemplate* t = activeSoldier(); t && c.arg(1, value))
                       t->setIsFirstPersonPart(value);
               });
// This value belongs to one part and lives in a per-child record, so it can't use floatSetter,
// which reaches only fields of the template itself. setLodDistance below is the value for the
// whole soldier.
KV_GAME_MEMBER(soldierTemplateFront, "setLodValue", Kind::Method, "void", {"float"}, &soldierIsActive,
               [](WorldCall& c)
               {
                   f32 value = 0.0f;
                   if (KVSoldierTemplate* t = activeSoldier(); t && c.arg(1, value)) t->setLodValue(value);
               });
// Sets the state that channel 0 (lower body) or 1 (upper body) starts in, for example 0 and
// Lb_Stand. The member of the same name on "Object" acts on an existing soldier instead.
KV_GAME_MEMBER(soldierTemplateFront, "setAnimationState", Kind::Method, "void", {"int", "std::string"},
               &soldierIsActive,
               [](WorldCall& c)
               {
                   i32 index = 0;
                   std::string state;
                   if (KVSoldierTemplate* t = activeSoldier(); t && c.arg(1, index) && c.arg(2, state))
                       t->setAnimationState(index, state);
               });
KV_GAME_MEMBER(soldierTemplateFront, "setLodDistance", Kind::Method, "void", {"float"}, &soldierIsActive,
               &floatSetter<&KVSoldierTemplate::lodDistance>);
// Until a script sets them, this pair and the two pairs below are {0, 0}.
KV_GAME_MEMBER(soldierTemplateFront, "setTurnLeftRightAngle", Kind::Method, "void", {"float", "float"},
               &soldierIsActive, &pairSetter<&KVSoldierTemplate::turnLeftRightAngle>);
KV_GAME_MEMBER(soldierTemplateFront, "setPointUpDownAngle", Kind::Method, "void", {"float", "float"},
               &soldierIsActive, &pairSetter<&KVSoldierTemplate::pointUpDownAngle>);
KV_GAME_MEMBER(soldierTemplateFront, "setLiePointUpDownAngle", Kind::Method, "void", {"float", "float"},
               &soldierIsActive, &pairSetter<&KVSoldierTemplate::liePointUpDownAngle>);
KV_GAME_MEMBER(soldierTemplateFront, "setCharacterHeight", Kind::Method, "void", {"float"}, &soldierIsActive,
               &floatSetter<&KVSoldierTemplate::characterHeight>);
// Written out by hand because floatProperty serves only single floats; the rule is the same, no
// argument reads and one argument writes.
KV_GAME_MEMBER(soldierTemplateFront, "center1pHands", Kind::Property, "Math::Vec3", {"Math::Vec3"},
               &soldierIsActive,
               [](WorldCall& c)
               {
                   KVSoldierTemplate* t = activeSoldier();
                   if (!t) return;
                   if (c.count() == 0) return c.result(t->center1pHands);
                   Vec3 value;
                   if (c.arg(1, value)) t->center1pHands = value;
               });
KV_GAME_MEMBER(soldierTemplateFront, "set1pFov", Kind::Method, "void", {"float"}, &soldierIsActive,
               &floatSetter<&KVSoldierTemplate::firstPersonFov>);
KV_GAME_MEMBER(soldierTemplateFront, "setParachuteDrag", Kind::Method, "void", {"float"}, &soldierIsActive,
               &floatSetter<&KVSoldierTemplate::parachuteDrag>);
KV_GAME_MEMBER(soldierTemplateFront, "setParachuteSpeed", Kind::Method, "void", {"float"}, &soldierIsActive,
               &floatSetter<&KVSoldierTemplate::parachuteSpeed>);
// This and the following float members are properties, not setters, so scripts can also read the
// current value back.
KV_GAME_MEMBER(soldierTemplateFront, "healFactor", Kind::Property, "float", {"float"}, &soldierIsActive,
               &floatProperty<&KVSoldierTemplate::healFactor>);
KV_GAME_MEMBER(soldierTemplateFront, "selfHealFactor", Kind::Property, "float", {"float"}, &soldierIsActive,
               &floatProperty<&KVSoldierTemplate::selfHealFactor>);
KV_GAME_MEMBER(soldierTemplateFront, "repairFactor", Kind::Property, "float", {"float"}, &soldierIsActive,
               &floatProperty<&KVSoldierTemplate::repairFactor>);
KV_GAME_MEMBER(soldierTemplateFront, "repairDistance", Kind::Property, "float", {"float"}, &soldierIsActive,
               &floatProperty<&KVSoldierTemplate::repairDistance>);
KV_GAME_MEMBER(soldierTemplateFront, "disarmMinesDistance", Kind::Property, "float", {"float"},
               &soldierIsActive, &floatProperty<&KVSoldierTemplate::disarmMinesDistance>);
KV_GAME_MEMBER(soldierTemplateFront, "healDistance", Kind::Property, "float", {"float"}, &soldierIsActive,
               &floatProperty<&KVSoldierTemplate::healDistance>);
KV_GAME_MEMBER(soldierTemplateFront, "slowDownMod", Kind::Property, "float", {"float"}, &soldierIsActive,
               &floatProperty<&KVSoldierTemplate::slowDownMod>);
KV_GAME_MEMBER(soldierTemplateFront, "id", Kind::Property, "int", {"int"}, &soldierIsActive,
               [](WorldCall& c)
               {
                   KVSoldierTemplate* t = activeSoldier();
                   if (!t) return;
                   // The console type is a signed int while the template takes an unsigned id. The
                   // two casts undo each other: id 4294967295 reads as -1, and writing -1 gives
                   // 4294967295 again.
                   if (c.count() == 0) return c.result(i32(t->getId()));
                   i32 value = 0;
                   if (c.arg(1, value)) t->setId(u32(value));
               });
} // namespace
} // namespace kv::game
