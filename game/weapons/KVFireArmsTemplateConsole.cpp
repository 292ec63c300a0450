// The template console of firearm templates (and hand firearm templates, which derive
// from them): projectiles, magazines, zoom and camera, inputs, spread, heat and recoil.
#include "game/classes/GameConsoleMember.h"
#include "game/effects/EffectDistributions.h"
#include "game/weapons/KVFireArmsTemplate.h"
#include "game/weapons/WeaponConsole.h"
#include "world/ObjectTemplateManager.h"

namespace kv::game
{
namespace
{
using namespace vesk::tyr3;
using Kind = io::ConsoleMethodKind;
using T = KVFireArmsTemplate;

// Null when no template is active or the active one is not a firearm. Looked up again on each
// call, because scripts switch the active template between lines.
T* activeFireArms()
{
    return activeTemplateAs<T>();
}
// The condition given to every registration below. Other template classes use the same
// ObjectTemplate console, and some names, such as roundOfFire, exist for firearms bundles too.
bool fireArmsIsActive()
{
    return activeFireArms() != nullptr;
}

// A setter of one field that needs exactly its one argument.
template <class V, V T::*Field> void setter(WorldCall& c)
{
    // The argument is read into a local first, so one that cannot be read leaves the template's
    // field as it was.
    V value{};
    if (T* t = activeFireArms(); t && c.arg(1, value)) t->*Field = value;
}

KV_CONSOLE_OBJECT(fireArmsTemplateFront, gameClassConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

// Registers one field for reading and writing. The type is given twice, as console text and as the
// C++ type that templateProperty works with; the two must agree, and the C++ type must be that of
// the field.
#define KV_FIREARMS_PROPERTY(name, typeName, type, field)                                                    \
    KV_GAME_MEMBER(fireArmsTemplateFront, name, Kind::Property, typeName, {typeName}, &fireArmsIsActive,     \
                   &templateProperty<T, type, &T::field>)

// Templates are named here by text only, so setting the name does not need the projectile template
// to exist yet.
KV_FIREARMS_PROPERTY("projectileTemplate", "std::string", std::string, projectileTemplate);
KV_FIREARMS_PROPERTY("projectile2Template", "std::string", std::string, projectile2Template);
KV_FIREARMS_PROPERTY("visibleDummyProjectileTemplate", "std::string", std::string,
                     visibleDummyProjectileTemplate);
KV_FIREARMS_PROPERTY("visibleBarrelTemplate", "std::string", std::string, visibleBarrelTemplate);
KV_FIREARMS_PROPERTY("projectilePosition", "Math::Vec3", Vec3, projectilePosition);
KV_FIREARMS_PROPERTY("rotationalSpeed", "Vec3", Vec3, rotationalSpeed);
KV_FIREARMS_PROPERTY("soldierZoomPosition", "Vec3", Vec3, soldierZoomPosition);
KV_FIREARMS_PROPERTY("soldierCameraPosition", "Vec3", Vec3, soldierCameraPosition);
KV_FIREARMS_PROPERTY("magSize", "int", i32, magSize);
KV_FIREARMS_PROPERTY("magType", "int", i32, magType);
// A second name for magType: both write the same field, so the later line in a script wins.
KV_FIREARMS_PROPERTY("type", "int", i32, magType);
// -1 is a special value: prespawnProjectiles then sizes the reserve by a single magazine.
KV_FIREARMS_PROPERTY("numOfMag", "int", i32, numOfMag);
KV_FIREARMS_PROPERTY("ammoType", "int", i32, ammoType);
KV_FIREARMS_PROPERTY("GUIIndex", "int", i32, GUIIndex);
KV_FIREARMS_PROPERTY("inputFire", "int", i32, inputFire);
KV_FIREARMS_PROPERTY("inputReload", "int", i32, inputReload);
// Besides the reload itself, this affects how many networked projectiles the server prepares: the
// rate of fire is divided by it when it is above 0.
KV_FIREARMS_PROPERTY("reloadTime", "float", f32, reloadTime);
KV_FIREARMS_PROPERTY("roundOfFire", "float", f32, roundOfFire);
// Also scales the spread of each shot, and above 150 the projectiles other than tracers are
// created hidden.
KV_FIREARMS_PROPERTY("velocity", "float", f32, velocity);
KV_FIREARMS_PROPERTY("recoilSpeed", "float", f32, recoilSpeed);
KV_FIREARMS_PROPERTY("recoilSize", "float", f32, recoilSize);
KV_FIREARMS_PROPERTY("zoomFov", "float", f32, zoomFov);
KV_FIREARMS_PROPERTY("soldierZoomFov", "float", f32, soldierZoomFov);
KV_FIREARMS_PROPERTY("unZoomBetweenFireTime", "float", f32, unZoomBetweenFireTime);
KV_FIREARMS_PROPERTY("hideDuringFireTime", "float", f32, hideDuringFireTime);
KV_FIREARMS_PROPERTY("fireDelay", "float", f32, fireDelay);
KV_FIREARMS_PROPERTY("heatAddWhenFire", "float", f32, heatAddWhenFire);
KV_FIREARMS_PROPERTY("delayToUse", "float", f32, delayToUse);
KV_FIREARMS_PROPERTY("fireingForce", "float", f32, fireingForce);
KV_FIREARMS_PROPERTY("timeDelayOnOverHeat", "float", f32, timeDelayOnOverHeat);
KV_FIREARMS_PROPERTY("timeToNotAllowChange", "float", f32, timeToNotAllowChange);
KV_FIREARMS_PROPERTY("autoReload", "bool", bool, autoReload);
KV_FIREARMS_PROPERTY("selfDestroy", "bool", bool, selfDestroy);
// When on, shots start from the player's camera frame instead of the weapon's own, if such a
// camera is found.
KV_FIREARMS_PROPERTY("fireInCameraDof", "bool", bool, fireInCameraDof);
KV_FIREARMS_PROPERTY("autoFire", "bool", bool, autoFire);
KV_FIREARMS_PROPERTY("useScope", "bool", bool, useScope);
KV_FIREARMS_PROPERTY("fireOnce", "bool", bool, fireOnce);
KV_FIREARMS_PROPERTY("altFireOnce", "bool", bool, altFireOnce);
// Starts on. Turning it off removes both the carrier's velocity and the gravity correction from a
// launched projectile.
KV_FIREARMS_PROPERTY("addRootSpeed", "bool", bool, addRootSpeed);
KV_FIREARMS_PROPERTY("asynchronyFire", "bool", bool, asynchronyFire);
KV_FIREARMS_PROPERTY("changeWeaponWhenNoAmmo", "bool", bool, changeWeaponWhenNoAmmo);
// When on, heat is a direct factor on the launch speed, so a shot at heat 0 gets no forward speed
// of its own.
KV_FIREARMS_PROPERTY("velocityDependentOnHeat", "bool", bool, velocityDependentOnHeat);
#undef KV_FIREARMS_PROPERTY

// Stored per tick, answered per second.
KV_GAME_MEMBER(fireArmsTemplateFront, "coolDownPerSec", Kind::Property, "float", {"float"}, &fireArmsIsActive,
               [](WorldCall& c)
               {
                   T* t = activeFireArms();
                   // The handler tests the template itself and does not rely on the condition
                   // passed with the registration.
                   if (!t) return;
                   // A call without arguments is a query. It answers the per-second rate,
                   // multiplied back from the stored per-tick value: 0.02 is answered as 0.6.
                   if (c.count() == 0) return c.result(t->getCoolDownPerSec());
                   f32 value = 0.0f;
                   // An unreadable number changes nothing; a good one is divided by 30 in the
                   // setter, so the field must not be written directly from here.
                   if (c.arg(1, value)) t->setCoolDownPerSec(value);
               });
KV_GAME_MEMBER(fireArmsTemplateFront, "setTracerTemplate", Kind::Method, "void",
               {"std::string", "RandomDistribution"}, &fireArmsIsActive,
               [](WorldCall& c)
               {
                   std::string name;
                   FireDistribution interval;
                   // Both arguments are read before either is stored, so a bad interval cannot
                   // leave a new tracer name paired with the old interval.
                   if (T* t = activeFireArms(); t && c.arg(1, name) && c.arg(2, interval))
                   {
                       t->tracerTemplate = name;
                       t->tracerInterval = interval;
                   }
               });
KV_GAME_MEMBER(fireArmsTemplateFront, "setFireDev", Kind::Method, "void", {"float", "float", "float"},
               &fireArmsIsActive,
               [](WorldCall& c)
               {
                   // Filled as a whole and copied only when all three numbers were read. The
                   // script order is max, add, decrease: setFireDev 4 0.5 0.1 lets each shot add
                   // 0.5 up to 4, and each update take off 0.1.
                   FireDeviation d;
                   if (T* t = activeFireArms();
                       t && c.arg(1, d.max) && c.arg(2, d.add) && c.arg(3, d.decrease))
                       t->fireDev = d;
               });
KV_GAME_MEMBER(fireArmsTemplateFront, "setMinDev", Kind::Method, "void", {"float"}, &fireArmsIsActive,
               &setter<f32, &T::minDev>);
// Takes a distribution, not a plain number, so the upward kick can vary from shot to shot.
KV_GAME_MEMBER(fireArmsTemplateFront, "setRecoilForceUp", Kind::Method, "void", {"RandomDistribution"},
               &fireArmsIsActive, &setter<FireDistribution, &T::recoilForceUp>);
KV_GAME_MEMBER(fireArmsTemplateFront, "setRecoilForceLeftRight", Kind::Method, "void", {"RandomDistribution"},
               &fireArmsIsActive, &setter<FireDistribution, &T::recoilForceLeftRight>);
// Recoil settings can be given before or after this flag, but they are written back to a script
// only while it is on.
KV_GAME_MEMBER(fireArmsTemplateFront, "setHasRecoilForce", Kind::Method, "void", {"bool"}, &fireArmsIsActive,
               &setter<bool, &T::hasRecoilForce>);
KV_GAME_MEMBER(fireArmsTemplateFront, "setGoBackOnRecoil", Kind::Method, "void", {"bool"}, &fireArmsIsActive,
               &setter<bool, &T::goBackOnRecoil>);
KV_GAME_MEMBER(fireArmsTemplateFront, "addFireArmsPosition", Kind::Method, "void", {"Math::Vec3", "Vec3"},
               &fireArmsIsActive,
               [](WorldCall& c)
               {
                   Vec3 position, rotation;
                   // Position and rotation are both required, which keeps the two lists in step.
                   // Each call appends and nothing here removes, so running the same script lines
                   // twice on one template doubles its firing positions. The order of the calls
                   // sets the index by which shots, dummies and barrels are matched.
                   if (T* t = activeFireArms(); t && c.arg(1, position) && c.arg(2, rotation))
                       t->addFireArmsPosition(position, rotation);
               });
} // namespace
} // namespace kv::game
