// The template console of kit templates (expiry time, kit type, team) and of kit part
// templates (bone, link count, team geometries).
#include "game/classes/GameConsoleMember.h"
#include "game/items/KVKit.h"
#include "world/ObjectTemplateManager.h"

namespace kv::game
{
namespace
{
using namespace vesk::tyr3;
using Kind = io::ConsoleMethodKind;

// Looks the template up anew on each call, so a member acts on whichever template is active at
// that moment. The result is null when the active one is not a kit.
KVKitTemplate* activeKit()
{
    return static_cast<KVKitTemplate*>(world::getActiveTemplateAs(KVKitTemplate::ClassId));
}
bool kitIsActive()
{
    return activeKit() != nullptr;
}
KVKitPartTemplate* activeKitPart()
{
    return static_cast<KVKitPartTemplate*>(world::getActiveTemplateAs(KVKitPartTemplate::ClassId));
}
bool kitPartIsActive()
{
    return activeKitPart() != nullptr;
}

// Without arguments the field is read, otherwise argument 1 is written: "kitTeam 2" stores 2.
// Conversion goes into a local first, so an argument that fails to convert leaves the field
// unchanged.
template <class V, V KVKitTemplate::*Field> void kitProperty(WorldCall& c)
{
    KVKitTemplate* t = activeKit();
    if (!t) return;
    if (c.count() == 0) return c.result(t->*Field);
    V value{};
    if (c.arg(1, value)) t->*Field = value;
}

// Kit and kit part members share this one console object; the predicate given to each member ties
// it to the right kind of active template.
KV_CONSOLE_OBJECT(kitTemplateFront, gameClassConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

KV_GAME_MEMBER(kitTemplateFront, "timeToLiveAftherDeath", Kind::Property, "float", {"float"}, &kitIsActive,
               &kitProperty<f32, &KVKitTemplate::timeToLiveAftherDeath>);
KV_GAME_MEMBER(kitTemplateFront, "type", Kind::Property, "kv::KitType", {"kv::KitType"}, &kitIsActive,
               &kitProperty<KitType, &KVKitTemplate::type>);
KV_GAME_MEMBER(kitTemplateFront, "kitTeam", Kind::Property, "int", {"int"}, &kitIsActive,
               &kitProperty<i32, &KVKitTemplate::kitTeam>);
// Goes through the accessors because the template holds a table index, not text: Bip01_Head is set
// with its underscore and read back with one.
KV_GAME_MEMBER(kitTemplateFront, "boneName", Kind::Property, "std::string", {"std::string"}, &kitPartIsActive,
               [](WorldCall& c)
               {
                   KVKitPartTemplate* t = activeKitPart();
                   if (!t) return;
                   if (c.count() == 0) return c.result(t->getBoneName());
                   std::string name;
                   if (c.arg(1, name)) t->setBoneName(name);
               });
// kitProperty only takes fields of KVKitTemplate, so kit part members need their own handlers.
KV_GAME_MEMBER(kitTemplateFront, "copyLinksCount", Kind::Property, "int", {"int"}, &kitPartIsActive,
               [](WorldCall& c)
               {
                   KVKitPartTemplate* t = activeKitPart();
                   if (!t) return;
                   if (c.count() == 0) return c.result(t->getCopyLinksCount());
                   i32 count = 0;
                   if (c.arg(1, count)) t->setCopyLinksCount(count);
               });
// A method with no read form: nothing happens unless exactly two arguments are given and both
// convert. The first geometry for a team stays, so "1 helmet_red" followed by "1 helmet_blue"
// keeps helmet_red.
KV_GAME_MEMBER(kitTemplateFront, "setTeamGeometry", Kind::Method, "void", {"int", "std::string"},
               &kitPartIsActive,
               [](WorldCall& c)
               {
                   i32 team = 0;
                   std::string geometry;
                   if (KVKitPartTemplate* t = activeKitPart();
                       t && c.count() == 2 && c.arg(1, team) && c.arg(2, geometry))
                       t->setTeamGeometry(team, geometry);
               });
} // namespace
} // namespace kv::game
