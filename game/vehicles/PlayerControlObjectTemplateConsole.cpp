// The template console of player control object templates: position numbers, exits,
// display values, vehicle category and type, submarine numbers and the entering switches.
#include "game/classes/GameConsoleMember.h"
#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "world/ObjectTemplateManager.h"

namespace kv::game
{
namespace
{
using namespace vesk::tyr3;
using Pco = PlayerControlObjectTemplate;

// The downcast rests on asking for Pco::ClassId, the id for which this template's castTo returns
// itself. The result is null when no such template is active, so the handlers below test it before
// use.
Pco* activePco()
{
    return static_cast<Pco*>(world::getActiveTemplateAs(Pco::ClassId));
}
bool pcoIsActive()
{
    return activePco() != nullptr;
}

// One handler serves every plain field, because the member pointer is a template argument and each
// field gets its own function. Called without arguments it reports the field; otherwise it reads
// the first argument and stores it. With GUIIndex, for example, no argument returns the index and
// the argument 3 sets it to 3.
template <class V, V Pco::*Field> void pcoProperty(WorldCall& c)
{
    Pco* t = activePco();
    if (!t) return;
    if (c.count() == 0) return c.result(t->*Field);
    V value{};
    // The value goes through a local, so an argument that can't be read leaves the field as it
    // was.
    if (c.arg(1, value)) t->*Field = value;
}

// A switch: read as a number, any value other than 0 turns it on.
template <bool Pco::*Field> void pcoSwitch(WorldCall& c)
{
    Pco* t = activePco();
    if (!t) return;
    // Reported as 1 or 0, the same form appendScript writes.
    if (c.count() == 0) return c.result(i32(t->*Field ? 1 : 0));
    i32 value = 0;
    if (c.arg(1, value)) t->*Field = value != 0;
}

KV_CONSOLE_OBJECT(pcoTemplateFront, gameClassConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

// The type name is passed twice, as the type of the property and as its one argument, and the C++
// type must be the exact type of the field or the member pointer doesn't match the handler's
// template.
#define KV_PCO_PROPERTY(name, typeName, type, field)                                                         \
    KV_GAME_MEMBER(pcoTemplateFront, name, ConsoleKind::Property, typeName, {typeName}, &pcoIsActive,        \
                   &pcoProperty<type, &Pco::field>)
// Declared to the console as an int although the field is a bool, so scripts use 0 and 1.
#define KV_PCO_SWITCH(name, field)                                                                           \
    KV_GAME_MEMBER(pcoTemplateFront, name, ConsoleKind::Property, "int", {"int"}, &pcoIsActive,              \
                   &pcoSwitch<&Pco::field>)

KV_PCO_PROPERTY("pcoId", "int", i32, pcoId);
KV_PCO_PROPERTY("GUIIndex", "int", i32, GUIIndex);
KV_PCO_PROPERTY("nameTagOffset", "Math::Vec3", Vec3, nameTagOffset);
KV_PCO_PROPERTY("altSoldierExitPosition", "Math::Vec3", Vec3, altSoldierExitPosition);
KV_PCO_PROPERTY("dirBarXScale", "float", f32, dirBarXScale);
KV_PCO_PROPERTY("dirBarYScaleAbove", "float", f32, dirBarYScaleAbove);
KV_PCO_PROPERTY("dirBarYScaleBelow", "float", f32, dirBarYScaleBelow);
KV_PCO_PROPERTY("dirBarRotate", "float", f32, dirBarRotate);
KV_PCO_PROPERTY("dirBarYScaleMin", "float", f32, dirBarYScaleMin);
KV_PCO_PROPERTY("dirBarYScaleMax", "float", f32, dirBarYScaleMax);
KV_PCO_PROPERTY("exitSpeedMod", "float", f32, exitSpeedMod);
KV_PCO_PROPERTY("damageForBeingOutSideWorld", "float", f32, damageForBeingOutSideWorld);
KV_PCO_SWITCH("hasRestrictedExit", hasRestrictedExit);
KV_PCO_SWITCH("artPos", artPos);
KV_PCO_SWITCH("subPos", subPos);
KV_PCO_SWITCH("sonarPos", sonarPos);
KV_PCO_SWITCH("disableSpawnPointsOnEnter", disableSpawnPointsOnEnter);
KV_PCO_SWITCH("dontClearTeamOnExit", dontClearTeamOnExit);
#undef KV_PCO_PROPERTY
#undef KV_PCO_SWITCH

// Setting ORs the bits in.
KV_GAME_MEMBER(pcoTemplateFront, "pcoFlags", ConsoleKind::Property, "int", {"int"}, &pcoIsActive,
               [](WorldCall& c)
               {
                   // This needs its own handler because pcoProperty would replace the old value.
                   // Setting 1 and then 4 leaves 5, so no value given here can clear a bit; a
                   // fresh template starts at 0 and therefore reads a saved 5 back as 5.
                   Pco* t = activePco();
                   if (!t) return;
                   if (c.count() == 0) return c.result(t->pcoFlags);
                   i32 value = 0;
                   if (c.arg(1, value)) t->values()->addPcoFlags(value);
               });
// Both vectors must be read before either is stored, so a bad rotation can't leave a new position
// with the old rotation. The two arguments come in the order in which appendScript writes them.
KV_GAME_MEMBER(pcoTemplateFront, "setSoldierExitLocation", ConsoleKind::Method, "void",
               {"Math::Vec3", "Math::Vec3"}, &pcoIsActive,
               [](WorldCall& c)
               {
                   Vec3 position, rotation;
                   if (Pco* t = activePco(); t && c.count() == 2 && c.arg(1, position) && c.arg(2, rotation))
                       t->values()->setSoldierExitLocation(position, rotation);
               });
// Set as a method, so there is no form without arguments that reads the category back. A call with
// the wrong number of arguments, or with a word that can't be read, changes nothing.
KV_GAME_MEMBER(pcoTemplateFront, "setVehicleCategory", ConsoleKind::Method, "void",
               {"vesk::tyr3::world::VehicleCategory"}, &pcoIsActive,
               [](WorldCall& c)
               {
                   world::VehicleCategory category = world::VCNone;
                   if (Pco* t = activePco(); t && c.count() == 1 && c.arg(1, category))
                       t->vehicleCategory = category;
               });
KV_GAME_MEMBER(pcoTemplateFront, "setVehicleType", ConsoleKind::Method, "void",
               {"vesk::tyr3::world::VehicleType"}, &pcoIsActive,
               [](WorldCall& c)
               {
                   world::VehicleType type = world::VTNone;
                   if (Pco* t = activePco(); t && c.count() == 1 && c.arg(1, type)) t->vehicleType = type;
               });
// Appends to a list: repeated calls add further ids in call order, duplicates included, and
// appendScript writes one line for each entry.
KV_GAME_MEMBER(pcoTemplateFront, "addPcoPosId", ConsoleKind::Method, "void", {"int"}, &pcoIsActive,
               [](WorldCall& c)
               {
                   i32 id = 0;
                   if (Pco* t = activePco(); t && c.count() == 1 && c.arg(1, id)) t->addPcoPosId(id);
               });
// All seven numbers are needed and are gathered in a local first, so a failed argument leaves the
// template's former numbers whole. With 1 2 3 4 5 60 7 the sixth becomes maxDepth 60, which makes
// isSubmarine true.
KV_GAME_MEMBER(pcoTemplateFront, "submarineData", ConsoleKind::Method, "void",
               {"float", "float", "float", "float", "float", "float", "float"}, &pcoIsActive,
               [](WorldCall& c)
               {
                   Pco* t = activePco();
                   SubmarineData d;
                   if (!t || c.count() != 7) return;
                   if (c.arg(1, d.oxygenUsagerate) && c.arg(2, d.oxygenFillrate) &&
                       c.arg(3, d.oxygenDamageRate) && c.arg(4, d.periscopeMinDepth) &&
                       c.arg(5, d.periscopeMaxDepth) && c.arg(6, d.maxDepth) &&
                       c.arg(7, d.maxDepthDamageRate))
                       t->setSubmarineData(d);
               });
} // namespace
} // namespace kv::game
