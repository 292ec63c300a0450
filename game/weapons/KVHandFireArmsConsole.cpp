// The template console of hand firearm templates (item settings and the spread that
// follows the soldier) and of firearms bundle templates. The bundle's numOfMag, inputFire,
// inputReload, reloadTime and roundOfFire share their names with the firearm's: the one
// whose class test passes for the active template takes the line.
#include "game/classes/GameConsoleMember.h"
#include "game/weapons/KVFireArmsBundle.h"
#include "game/weapons/KVHandFireArms.h"
#include "game/weapons/WeaponConsole.h"

namespace kv::game
{
namespace
{
using namespace vesk::tyr3;
using Kind = io::ConsoleMethodKind;
using H = KVHandFireArmsTemplate;
using B = KVFireArmsBundleTemplate;

bool handIsActive()
{
    return activeTemplateAs<H>() != nullptr;
}
bool bundleIsActive()
{
    return activeTemplateAs<B>() != nullptr;
}

// An item property through the template's item part.
template <i32 (world::IItemTemplate::*Get)(), void (world::IItemTemplate::*Set)(i32)>
void itemProperty(WorldCall& c)
{
    // Goes through the item interface, so the console uses the same accessors as other users of
    // the template's item part. No argument reads the value, one sets it, and more are ignored.
    auto* part = queryInterfaceAs<world::IItemTemplate>(activeTemplateAs<H>());
    if (!part || c.count() > 1) return;
    if (c.count() == 0) return c.result((part->*Get)());
    // An argument that cannot be read as an int leaves the property as it was.
    i32 value = 0;
    if (c.arg(1, value)) (part->*Set)(value);
}

// Reads exactly the listed floats into the fields of the active hand firearm template.
template <class D, std::size_t N> void readFloats(WorldCall& c, D H::*group, f32 D::*const (&fields)[N])
{
    // N comes from the length of the order table, so a table also fixes how many arguments its
    // command takes; any other count changes nothing.
    H* t = activeTemplateAs<H>();
    if (!t || c.count() != i32(N)) return;
    // The values go into a copy that is stored only after all of them were read. If the third of
    // four arguments fails, the first two are dropped as well and the template keeps its old
    // group.
    D value = t->*group;
    for (std::size_t i = 0; i < N; ++i)
        if (!c.arg(i32(i + 1), value.*fields[i])) return;
    t->*group = value;
}

// The tables map argument positions to fields. Scripts give max first although the structs hold it
// last, and appendScript writes the same order, so a table changed alone would make saved
// templates read back into the wrong fields.
constexpr f32 TurnDeviation::*const TurnOrder[] = {&TurnDeviation::max, &TurnDeviation::pitchFactor,
                                                   &TurnDeviation::yawFactor, &TurnDeviation::decrease};
constexpr f32 SpeedDeviation::*const SpeedOrder[] = {&SpeedDeviation::max, &SpeedDeviation::throttleFactor,
                                                     &SpeedDeviation::yawFactor, &SpeedDeviation::decrease};
constexpr f32 MiscDeviation::*const MiscOrder[] = {&MiscDeviation::max, &MiscDeviation::add,
                                                   &MiscDeviation::decrease};
constexpr f32 DeviationModifier::*const ModOrder[] = {
    &DeviationModifier::standing, &DeviationModifier::crouching, &DeviationModifier::lying};

// Hand firearm and bundle members share this one front; the class test given to each member tells
// which active template it applies to.
KV_CONSOLE_OBJECT(handFireArmsTemplateFront, gameClassConsoleMethods, "ObjectTemplate",
                  io::ConsoleAccess::Full);

KV_GAME_MEMBER(handFireArmsTemplateFront, "itemIndex", Kind::Property, "int", {"int"}, &handIsActive,
               &itemProperty<&world::IItemTemplate::getItemIndex, &world::IItemTemplate::setItemIndex>);
KV_GAME_MEMBER(handFireArmsTemplateFront, "itemType", Kind::Property, "int", {"int"}, &handIsActive,
               &itemProperty<&world::IItemTemplate::getItemType, &world::IItemTemplate::setItemType>);
KV_GAME_MEMBER(handFireArmsTemplateFront, "cantSelectWhenNoAmmo", Kind::Property, "bool", {"bool"},
               &handIsActive, &templateProperty<H, bool, &H::cantSelectWhenNoAmmo>);
KV_GAME_MEMBER(handFireArmsTemplateFront, "setTurnDev", Kind::Method, "void",
               {"float", "float", "float", "float"}, &handIsActive,
               [](WorldCall& c) { readFloats(c, &H::turnDev, TurnOrder); });
// For example, setSpeedDev 3 0.2 0.1 0.05 sets max 3, throttleFactor 0.2, yawFactor 0.1 and
// decrease 0.05.
KV_GAME_MEMBER(handFireArmsTemplateFront, "setSpeedDev", Kind::Method, "void",
               {"float", "float", "float", "float"}, &handIsActive,
               [](WorldCall& c) { readFloats(c, &H::speedDev, SpeedOrder); });
KV_GAME_MEMBER(handFireArmsTemplateFront, "setMiscDev", Kind::Method, "void", {"float", "float", "float"},
               &handIsActive, [](WorldCall& c) { readFloats(c, &H::miscDev, MiscOrder); });
// updateDeviation multiplies gains and caps by these factors and divides the decrease by them, so
// 0.5 for lying halves the caps and doubles the speed at which spread fades.
KV_GAME_MEMBER(handFireArmsTemplateFront, "setDevMod", Kind::Method, "void", {"float", "float", "float"},
               &handIsActive, [](WorldCall& c) { readFloats(c, &H::devMod, ModOrder); });

// Stored as a float, answered truncated.
KV_GAME_MEMBER(handFireArmsTemplateFront, "numOfMag", Kind::Property, "int", {"int"}, &bundleIsActive,
               [](WorldCall& c)
               {
                   B* t = activeTemplateAs<B>();
                   if (!t || c.count() > 1) return;
                   // A stored 2.5 reads as 2. Setting takes an int, so a script line can only
                   // store whole numbers, which a float holds exactly up to 16777216.
                   if (c.count() == 0) return c.result(i32(t->numOfMag));
                   i32 value = 0;
                   if (c.arg(1, value)) t->numOfMag = f32(value);
               });
KV_GAME_MEMBER(handFireArmsTemplateFront, "inputFire", Kind::Property, "int", {"int"}, &bundleIsActive,
               &templateProperty<B, i32, &B::inputFire>);
KV_GAME_MEMBER(handFireArmsTemplateFront, "inputReload", Kind::Property, "int", {"int"}, &bundleIsActive,
               &templateProperty<B, i32, &B::inputReload>);
KV_GAME_MEMBER(handFireArmsTemplateFront, "reloadTime", Kind::Property, "float", {"float"}, &bundleIsActive,
               &templateProperty<B, f32, &B::reloadTime>);
KV_GAME_MEMBER(handFireArmsTemplateFront, "roundOfFire", Kind::Property, "float", {"float"}, &bundleIsActive,
               &templateProperty<B, f32, &B::roundOfFire>);
// This name is not among those shared with the firearm, but the test is still needed because the
// field exists only in bundle templates.
KV_GAME_MEMBER(handFireArmsTemplateFront, "fireAllAtOnce", Kind::Property, "bool", {"bool"}, &bundleIsActive,
               &templateProperty<B, bool, &B::fireAllAtOnce>);
} // namespace
} // namespace kv::game
