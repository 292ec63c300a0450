// The template console of SimpleObject templates: the "ObjectTemplate" properties of
// every template (networkableInfo, cullRadiusScale), the general, physics, sound and
// portal settings and the damage, destruction and water settings of SimpleObject
// templates, and the switches of "Game" (EnableFreeCamera) and "Sound"
// (reloadSoundScript, disableSoundScript). Each member is offered only while the active
// template answers the member's class, so templates of other classes never see it.
#include "console/ConsoleBinding.h"
#include "world/ObjectTemplateManager.h"
#include "world/SimpleObjectTemplate.h"
#include "world/WorldConsoleMethod.h"
#include "world/WorldConsoleModule.h"

#include <cmath>
#include <limits>

namespace vesk::tyr3::world
{
namespace
{
using Kind = io::ConsoleMethodKind;
using Settings = SimpleObjectSettings;

// The console property and the two functions at the end of the file share this one variable. It
// needs static storage because its address is a template argument of switchProperty.
bool enableFreeCamera = false;

// Defines one console member as a namespace-scope pointer with a unique name from __COUNTER__. The
// member is built during static initialisation, which runs in order of definition within a file,
// so a console object must be defined above the members that name it. Nothing here deletes the
// members.
#define KV_SIMPLE_MEMBER(...)                                                                                \
    WorldMethod* const KV_CONSOLE_LINK_NAME(kvSimpleTemplateMember_, __COUNTER__) =                          \
        new WorldMethod(__VA_ARGS__)

// Asks by class id instead of by exact type, so a template of a derived class passes too as long
// as its castTo still answers the base id.
template <u32 ClassId> bool activeTemplateIs()
{
    return getActiveTemplateAs(ClassId) != nullptr;
}
// These are function pointers, not results: the question is put again whenever the console needs
// it, since the active template changes while a script runs. The switches pass nullptr instead
// because they depend on no template.
constexpr auto anyTemplate = &activeTemplateIs<ObjectTemplate::ClassId>;
constexpr auto simpleTemplate = &activeTemplateIs<SimpleObjectTemplate::ClassId>;

SimpleObjectTemplate* activeSimpleTemplate()
{
    // The static_cast is valid because castTo answers this id with the SimpleObjectTemplate
    // itself. Null passes through the cast unchanged, so each caller checks the result.
    return static_cast<SimpleObjectTemplate*>(getActiveTemplateAs(SimpleObjectTemplate::ClassId));
}

// A property over one field of the active template's settings.
template <auto Field> void settingProperty(WorldCall& c)
{
    // The handler looks the template up itself and does not rely on the member's condition having
    // been tested just before.
    SimpleObjectTemplate* t = activeSimpleTemplate();
    if (!t) return;
    // Field is a pointer to member fixed at compile time, so each setting gets its own handler and
    // the value type follows from the field.
    auto& field = t->getSettings().*Field;
    // The convention of all properties here: no argument means read, otherwise argument 1 is the
    // new value. Arguments count from 1.
    if (c.count() == 0) return c.result(field);
    // Parsed into a temporary first, so an argument that cannot be read leaves the setting as it
    // was. No range check follows; whatever parses is stored.
    std::remove_reference_t<decltype(field)> value{};
    if (c.arg(1, value)) field = value;
}

// A property over one bit of physicsFlags.
template <u8 Bit> void physicsFlagProperty(WorldCall& c)
{
    SimpleObjectTemplate* t = activeSimpleTemplate();
    if (!t) return;
    u8& flags = t->getSettings().physicsFlags;
    // The bit is tested and turned into a bool, so the console shows true or false and not the
    // mask value.
    if (c.count() == 0) return c.result(bool(flags & Bit));
    bool on = false;
    // Only this bit changes. From the default 0x10, hasMobilePhysics 1 gives 0x11, and isBundable
    // 0 after that gives 0x01. The operators work on int, hence the cast back to u8.
    if (c.arg(1, on)) flags = u8(on ? flags | Bit : flags & ~Bit);
}

// Hit points are whole numbers: the smallest one not below the value, within u32.
u32 wholeHitPoints(float value)
{
    // Written as a negated comparison because every comparison with NaN is false; zero ends here
    // as well.
    if (!(value > 0.0f)) return 0; // negative and NaN
    // Rounding up keeps a small positive value from becoming zero: 0.2 gives 1, 10.5 gives 11 and
    // 250 stays 250.
    const double up = std::ceil(double(value));
    // The limit is tested before the cast, since converting a double outside the range of u32 is
    // undefined. Double holds 4294967295 exactly, which float does not. An input of 5e9, or
    // infinity, gives 4294967295.
    return up >= double(std::numeric_limits<u32>::max()) ? std::numeric_limits<u32>::max() : u32(up);
}

template <u32 Settings::*Field> void hitPointProperty(WorldCall& c)
{
    // The console sees a float while the setting is a whole number, so a read may differ from what
    // was written: 99.5 is stored as 100 and reads back as 100.
    SimpleObjectTemplate* t = activeSimpleTemplate();
    if (!t) return;
    u32& field = t->getSettings().*Field;
    if (c.count() == 0) return c.result(float(field));
    float value = 0.0f;
    if (c.arg(1, value)) field = wholeHitPoints(value);
}

// A property over a switch of the program.
template <bool* Flag> void switchProperty(WorldCall& c)
{
    // No template is involved, so this works at any time, also before the first template is
    // created.
    if (c.count() == 0) return c.result(*Flag);
    bool on = false;
    if (c.arg(1, on)) *Flag = on;
}

template <bool (*Get)(), void (*Set)(bool)> void soundSwitchProperty(WorldCall& c)
{
    // Like switchProperty, but through a getter and setter pair, because these switches are not
    // variables of this file.
    if (c.count() == 0) return c.result(Get());
    bool on = false;
    if (c.arg(1, on)) Set(on);
}

// Marks geometry names that were set through "mesh". The reader of that property cuts it off with
// substr(8), the length of this text, so the two must change together.
constexpr const char* MeshPrefix = "MRMMesh:";

// ---- switches ----

KV_CONSOLE_OBJECT(gameSwitches, worldConsoleMethods, "Game", io::ConsoleAccess::EndUser);
// Kept apart from "Game" because access is given per console object, and the two differ in it.
KV_CONSOLE_OBJECT(soundSwitches, worldConsoleMethods, "Sound", io::ConsoleAccess::Full);
KV_SIMPLE_MEMBER(gameSwitches, "EnableFreeCamera", Kind::Property, "bool", {"bool"}, nullptr,
                 &switchProperty<&enableFreeCamera>);
KV_SIMPLE_MEMBER(soundSwitches, "reloadSoundScript", Kind::Property, "bool", {"bool"}, nullptr,
                 &soundSwitchProperty<&getReloadSoundScript, &setReloadSoundScript>);
KV_SIMPLE_MEMBER(soundSwitches, "disableSoundScript", Kind::Property, "bool", {"bool"}, nullptr,
                 &soundSwitchProperty<&getDisableSoundScript, &setDisableSoundScript>);

// ---- general ----

KV_CONSOLE_OBJECT(templates, worldConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

// Uses anyTemplate, so it is offered for templates that are not SimpleObject templates too; the
// handler must therefore not touch SimpleObjectSettings.
KV_SIMPLE_MEMBER(templates, "networkableInfo", Kind::Property, "std::string", {"std::string"}, anyTemplate,
                 [](WorldCall& c)
                 {
                     // Every template class derives from ObjectTemplate.
                     auto* t = static_cast<ObjectTemplate*>(getActiveTemplateAs(ObjectTemplate::ClassId));
                     if (!t) return;
                     if (c.count() == 0) return c.result(t->getNetworkableInfo());
                     std::string name;
                     if (c.arg(1, name)) t->setNetworkableInfo(name);
                 });
KV_SIMPLE_MEMBER(templates, "cullRadiusScale", Kind::Property, "float", {"float"}, anyTemplate,
                 [](WorldCall& c)
                 {
                     // The interface pointer is enough here, as the cull radius scale is part of
                     // IObjectTemplate; no cast is needed.
                     IObjectTemplate* t = getActiveTemplateAs(ObjectTemplate::ClassId);
                     if (!t) return;
                     if (c.count() == 0) return c.result(t->getCullRadiusScale());
                     float scale = 0.0f;
                     if (c.arg(1, scale)) t->setCullRadiusScale(scale);
                 });
// A second view of geometryName, not of the meshName setting. Writing crate_m stores
// "MRMMesh:crate_m", and reading gives crate_m back. While the geometry name lacks the prefix, the
// read gives an empty string.
KV_SIMPLE_MEMBER(templates, "mesh", Kind::Property, "std::string", {"std::string"}, simpleTemplate,
                 [](WorldCall& c)
                 {
                     SimpleObjectTemplate* t = activeSimpleTemplate();
                     if (!t) return;
                     const std::string& geometry = t->getSettings().geometryName;
                     // Searching backwards from position 0 can only match at the very start, so a
                     // prefix further inside the name does not count.
                     if (c.count() == 0)
                         return c.result(geometry.rfind(MeshPrefix, 0) == 0 ? geometry.substr(8)
                                                                            : std::string());
                     std::string name;
                     // Goes through the virtual setter, so a derived template that overrides
                     // setGeometryName sees names from this property as well.
                     if (c.arg(1, name)) t->setGeometryName(MeshPrefix + name);
                 });
// Chooses between a static and a moving physics node in createPhysicsNode. While it is off, drag,
// mass and the other node settings are stored but not applied.
KV_SIMPLE_MEMBER(templates, "hasMobilePhysics", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &physicsFlagProperty<PhysicsFlags::HasMobilePhysics>);
KV_SIMPLE_MEMBER(templates, "hasCollisionPhysics", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &physicsFlagProperty<PhysicsFlags::HasCollisionPhysics>);
// Takes effect on the node only together with hasMobilePhysics, but on the response physics by
// itself.
KV_SIMPLE_MEMBER(templates, "hasPointPhysics", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &physicsFlagProperty<PhysicsFlags::HasPointPhysics>);
// A method without a read form. The argument is a bit mask, not a group number, and is added to
// the groups already set: 1 and then 4 gives 5. No member here clears a group again.
KV_SIMPLE_MEMBER(templates, "addToCollisionGroup", Kind::Method, "void", {"U32"}, simpleTemplate,
                 [](WorldCall& c)
                 {
                     u32 group = 0;
                     // The template is tested first, so the argument is not read when there is
                     // none.
                     if (SimpleObjectTemplate* t = activeSimpleTemplate(); t && c.arg(1, group))
                         t->getSettings().collisionGroups |= group;
                 });
KV_SIMPLE_MEMBER(templates, "hasResponsePhysics", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &physicsFlagProperty<PhysicsFlags::HasResponsePhysics>);
KV_SIMPLE_MEMBER(templates, "physicsFrequency", Kind::Property, "int", {"int"}, simpleTemplate,
                 &settingProperty<&Settings::physicsFrequency>);
KV_SIMPLE_MEMBER(templates, "isBundable", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &physicsFlagProperty<PhysicsFlags::IsBundable>);
// The node settings are passed on when createPhysicsNode runs; writing them here does not reach
// nodes that exist already.
KV_SIMPLE_MEMBER(templates, "drag", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::drag>);
KV_SIMPLE_MEMBER(templates, "dragOffset", Kind::Property, "Vec3", {"Vec3"}, simpleTemplate,
                 &settingProperty<&Settings::dragOffset>);
KV_SIMPLE_MEMBER(templates, "mass", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::mass>);
// Applied to basic nodes only; createPhysicsNode leaves it out for point physics.
KV_SIMPLE_MEMBER(templates, "centerOfMassOffset", Kind::Property, "Vec3", {"Vec3"}, simpleTemplate,
                 &settingProperty<&Settings::centerOfMassOffset>);
KV_SIMPLE_MEMBER(templates, "inertiaModifier", Kind::Property, "Vec3", {"Vec3"}, simpleTemplate,
                 &settingProperty<&Settings::inertiaModifier>);
KV_SIMPLE_MEMBER(templates, "hasDynamicShadow", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &physicsFlagProperty<PhysicsFlags::HasDynamicShadow>);
KV_SIMPLE_MEMBER(templates, "hasDecalEmitter", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &physicsFlagProperty<PhysicsFlags::HasDecalEmitter>);
// The full geometry name, including the prefix when "mesh" wrote it. The two properties share one
// field, so the later write wins.
KV_SIMPLE_MEMBER(templates, "geometry", Kind::Property, "std::string", {"std::string"}, simpleTemplate,
                 [](WorldCall& c)
                 {
                     SimpleObjectTemplate* t = activeSimpleTemplate();
                     if (!t) return;
                     if (c.count() == 0) return c.result(t->getSettings().geometryName);
                     std::string name;
                     if (c.arg(1, name)) t->setGeometryName(name);
                 });
// Has its own handler because the setting is a u8 while the console works with int.
KV_SIMPLE_MEMBER(templates, "grip", Kind::Property, "int", {"int"}, simpleTemplate,
                 [](WorldCall& c)
                 {
                     SimpleObjectTemplate* t = activeSimpleTemplate();
                     if (!t) return;
                     if (c.count() == 0) return c.result(i32(t->getGrip()));
                     i32 grip = 0;
                     // Only the low eight bits are kept, without a message: 257 becomes 1, 256
                     // becomes 0 and -1 becomes 255.
                     if (c.arg(1, grip)) t->setGrip(u8(grip & 0xff));
                 });
KV_SIMPLE_MEMBER(templates, "aiTemplate", Kind::Property, "std::string", {"std::string"}, simpleTemplate,
                 &settingProperty<&Settings::aiTemplate>);
// The file name goes straight to the template's sound script object; nothing is recorded in
// SimpleObjectSettings.
KV_SIMPLE_MEMBER(templates, "loadSoundScript", Kind::Method, "void", {"std::string"}, simpleTemplate,
                 [](WorldCall& c)
                 {
                     std::string file;
                     if (SimpleObjectTemplate* t = activeSimpleTemplate(); t && c.arg(1, file))
                         t->getSoundScript().loadSoundScript(file);
                 });
// This switch lives in the sound script and not in the settings, so settingProperty cannot reach
// it.
KV_SIMPLE_MEMBER(templates, "attachToListener", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 [](WorldCall& c)
                 {
                     SimpleObjectTemplate* t = activeSimpleTemplate();
                     if (!t) return;
                     if (c.count() == 0) return c.result(t->getSoundScript().isAttachedToListener());
                     bool on = false;
                     if (c.arg(1, on)) t->getSoundScript().setAttachToListener(on);
                 });
KV_SIMPLE_MEMBER(templates, "isPortalPassing", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &settingProperty<&Settings::isPortalPassing>);
KV_SIMPLE_MEMBER(templates, "portalPassingPosition", Kind::Property, "Vec3", {"Vec3"}, simpleTemplate,
                 &settingProperty<&Settings::portalPassingPosition>);

// ---- damage, destruction and water ----

KV_SIMPLE_MEMBER(templates, "hasArmor", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &settingProperty<&Settings::hasArmor>);
KV_SIMPLE_MEMBER(templates, "material", Kind::Property, "int", {"int"}, simpleTemplate,
                 &settingProperty<&Settings::material>);
// Rounded up to a whole number by wholeHitPoints; negative values become 0.
KV_SIMPLE_MEMBER(templates, "hitPoints", Kind::Property, "float", {"float"}, simpleTemplate,
                 &hitPointProperty<&Settings::hitPoints>);
// Independent of hitPoints: writing 250 to one leaves the other at its default of 10, and
// createArmor passes both on as they stand.
KV_SIMPLE_MEMBER(templates, "maxHitPoints", Kind::Property, "float", {"float"}, simpleTemplate,
                 &hitPointProperty<&Settings::maxHitPoints>);
KV_SIMPLE_MEMBER(templates, "damageMod", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::damageMod>);
KV_SIMPLE_MEMBER(templates, "speedMod", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::speedMod>);
KV_SIMPLE_MEMBER(templates, "angleMod", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::angleMod>);
// Only records the effect. The effect template is looked up by name when the first armour is
// built, so it may be defined later in the scripts than this call.
KV_SIMPLE_MEMBER(templates, "addArmorEffect", Kind::Method, "void", {"int", "std::string", "Vec3"},
                 simpleTemplate,
                 [](WorldCall& c)
                 {
                     i32 key = 0;
                     std::string name;
                     Vec3 offset;
                     SimpleObjectTemplate* t = activeSimpleTemplate();
                     // All three arguments must parse before anything is appended; this keeps the
                     // three parallel lists in the settings at equal length.
                     if (t && c.arg(1, key) && c.arg(2, name) && c.arg(3, offset))
                         t->addArmorEffect(key, name, offset);
                 });
// A later write to sinkInToLandAfterDeathSpeed puts this back to 10, so it belongs after that line
// in a script.
KV_SIMPLE_MEMBER(templates, "timeToLiveAfterDeath", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::timeToLiveAfterDeath>);
KV_SIMPLE_MEMBER(templates, "fadeAtTimeToLiveAfterDeath", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &settingProperty<&Settings::fadeAtTimeToLiveAfterDeath>);
// Not a plain setting: writing a start time also turns fading on. To keep the time but not the
// fading, write fadeAtTimeToLiveAfterDeath 0 afterwards.
KV_SIMPLE_MEMBER(templates, "timeToStartFadeAfterDeath", Kind::Property, "float", {"float"}, simpleTemplate,
                 [](WorldCall& c)
                 {
                     SimpleObjectTemplate* t = activeSimpleTemplate();
                     if (!t) return;
                     Settings& s = t->getSettings();
                     if (c.count() == 0) return c.result(s.timeToStartFadeAfterDeath);
                     float time = 0.0f;
                     // Leaves before either field changes, so an unreadable argument does not turn
                     // fading on.
                     if (!c.arg(1, time)) return;
                     s.timeToStartFadeAfterDeath = time;
                     s.fadeAtTimeToLiveAfterDeath = true;
                 });
KV_SIMPLE_MEMBER(templates, "resetWhenRemoved", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 [](WorldCall& c)
                 {
                     SimpleObjectTemplate* t = activeSimpleTemplate();
                     if (!t) return;
                     Settings& s = t->getSettings();
                     if (c.count() == 0) return c.result(s.resetWhenRemoved);
                     bool on = false;
                     if (!c.arg(1, on)) return;
                     s.resetWhenRemoved = on;
                     // One way only: turning resetWhenRemoved on also sets
                     // canBeRepairedAndDestroyed, but turning it off again leaves that set. After
                     // 1 and then 0, the second flag is still true.
                     if (on) s.canBeRepairedAndDestroyed = true;
                 });
KV_SIMPLE_MEMBER(templates, "damageFromWater", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &settingProperty<&Settings::damageFromWater>);
KV_SIMPLE_MEMBER(templates, "waterDamageDelay", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::waterDamageDelay>);
KV_SIMPLE_MEMBER(templates, "criticalDamage", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::criticalDamage>);
// The explosion settings are handed to the armour by createArmor, so they matter only for objects
// that are given one.
KV_SIMPLE_MEMBER(templates, "explosionRadius", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::explosionRadius>);
KV_SIMPLE_MEMBER(templates, "explosionDamage", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::explosionDamage>);
KV_SIMPLE_MEMBER(templates, "explosionMaterial", Kind::Property, "int", {"int"}, simpleTemplate,
                 &settingProperty<&Settings::explosionMaterial>);
KV_SIMPLE_MEMBER(templates, "explosionForce", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::explosionForce>);
KV_SIMPLE_MEMBER(templates, "explosionForceMod", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::explosionForceMod>);
KV_SIMPLE_MEMBER(templates, "explosionForceMax", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::explosionForceMax>);
KV_SIMPLE_MEMBER(templates, "sinkInToLandAfterDeathSpeed", Kind::Property, "float", {"float"}, simpleTemplate,
                 [](WorldCall& c)
                 {
                     SimpleObjectTemplate* t = activeSimpleTemplate();
                     if (!t) return;
                     if (c.count() == 0)
                         return c.result(t->getSettings().sinkInToLandAfterDeathSpeed * 30.0f);
                     float speed = 0.0f;
                     // Uses the template's setter because a write also resets the after-death
                     // timings and turns fading on.
                     if (c.arg(1, speed)) t->setSinkInToLandAfterDeathSpeed(speed);
                 });
KV_SIMPLE_MEMBER(templates, "hpLostWhileCriticalDamage", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::hpLostWhileCriticalDamage>);
KV_SIMPLE_MEMBER(templates, "hpLostWhileUpSideDown", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::hpLostWhileUpSideDown>);
KV_SIMPLE_MEMBER(templates, "hpLostWhileDamageFromWater", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::hpLostWhileDamageFromWater>);
KV_SIMPLE_MEMBER(templates, "destroyed", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &settingProperty<&Settings::destroyed>);
KV_SIMPLE_MEMBER(templates, "noCollisionAsDestroyed", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &settingProperty<&Settings::noCollisionAsDestroyed>);
// Can be written directly, but a later resetWhenRemoved 1 turns it on again.
KV_SIMPLE_MEMBER(templates, "canBeRepairedAndDestroyed", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &settingProperty<&Settings::canBeRepairedAndDestroyed>);
KV_SIMPLE_MEMBER(templates, "stayAsDestroyed", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &settingProperty<&Settings::stayAsDestroyed>);
// Deep water has its own switch, level, delay and loss setting; writing them leaves the
// damageFromWater group untouched.
KV_SIMPLE_MEMBER(templates, "damageFromDeepWater", Kind::Property, "bool", {"bool"}, simpleTemplate,
                 &settingProperty<&Settings::damageFromDeepWater>);
KV_SIMPLE_MEMBER(templates, "deepWaterDamageDelay", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::deepWaterDamageDelay>);
KV_SIMPLE_MEMBER(templates, "deepWaterLevel", Kind::Property, "float", {"float"}, simpleTemplate,
                 &settingProperty<&Settings::deepWaterLevel>);
KV_SIMPLE_MEMBER(templates, "hpLostWhileDamageFromDeepWater", Kind::Property, "float", {"float"},
                 simpleTemplate, &settingProperty<&Settings::hpLostWhileDamageFromDeepWater>);
} // namespace

bool getEnableFreeCamera()
{
    // Reads the same variable as the console property, so a change made in the console is seen by
    // the next call.
    return enableFreeCamera;
}
void setEnableFreeCamera(bool on)
{
    // Overwrites whatever the console set before; the last writer wins.
    enableFreeCamera = on;
}
} // namespace vesk::tyr3::world
