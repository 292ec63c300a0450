// The console objects of the AI's templates: "AITemplate", "AITemplatePlugIn",
// "weaponTemplate" and "kitTemplate". Each creates templates by name through its manager
// and works on the manager's active template; a property of a plug-in kind is found only
// while the active plug-in is of that kind.
#include "AIInterfaces/AiWords.h"
#include "ai/AITemplateManagers.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/CoverPlugIn.h"
#include "ai/console/AIConsoleMethods.h"
#include "console/ConsoleBinding.h"

namespace vesk::tyr3::ai
{
namespace
{
namespace ConsoleAccess = io::ConsoleAccess;

// The target tests: the manager exists; it has an active template.
template <auto Manager> bool hasManager()
{
    // Manager is the accessor function itself, fixed at compile time. It is called on each test,
    // so a manager that is created or removed later is noticed.
    return Manager() != nullptr;
}
// Stricter than hasManager: for members that touch the active template. Members that create or
// choose a template must not use it, or no first template could ever be made active from the
// console.
template <auto Manager> bool hasActive()
{
    // The order matters: the first half keeps getActive() from being called on a missing manager.
    return Manager() && Manager()->getActive() != nullptr;
}

// ---- AITemplate

constexpr auto hasTemplateManager = &hasManager<&getAITemplateManager>;
// The templates are named here as function pointers because .active takes the address of a plain
// test without arguments.
constexpr auto hasActiveTemplate = &hasActive<&getAITemplateManager>;

// Looked up on every access and never kept, so the next call after a change of "active" already
// works on the new template. Needs hasActiveTemplate as the member's test.
AITemplate& activeTemplate()
{
    return *getAITemplateManager()->getActive();
}

KV_CONSOLE_OBJECT(templateObject, aiConsoleMethods, "AITemplate", ConsoleAccess::Full);

// Needs only the manager, as no template has to be active yet. Whatever the manager answers is
// passed back to the script.
KV_CONSOLE_METHOD(templateObject, "create",
                  [](const std::string& name) { return getAITemplateManager()->create(name); },
                  {.active = hasTemplateManager});
// Reads and writes the name of the active template, not the template. The properties below act on
// whichever template was chosen last, so a script selects first and then sets values.
KV_CONSOLE_PROPERTY(
    templateObject, "active", [] { return getAITemplateManager()->getActiveName(); },
    [](const std::string& name) { getAITemplateManager()->setActive(name); }, {.active = hasTemplateManager});
// The whole set of information types as one number; writing replaces every bit, where addType only
// adds one. The casts keep the bits: with bit 31 set the console shows a negative number, and
// writing that number back restores the same set.
KV_CONSOLE_PROPERTY(
    templateObject, "types", [] { return i32(activeTemplate().informationTypes); },
    [](i32 bits) { activeTemplate().informationTypes = u32(bits); }, {.active = hasActiveTemplate});
KV_CONSOLE_PROPERTY(
    templateObject, "degeneration", [] { return activeTemplate().degeneration; },
    [](f32 v) { activeTemplate().degeneration = v; }, {.active = hasActiveTemplate});
KV_CONSOLE_PROPERTY(
    templateObject, "allowedTimeDiff", [] { return activeTemplate().allowedTimeDiff; },
    [](f32 v) { activeTemplate().allowedTimeDiff = v; }, {.active = hasActiveTemplate});
KV_CONSOLE_PROPERTY(
    templateObject, "basicTemp", [] { return activeTemplate().basicTemp; },
    [](f32 v) { activeTemplate().basicTemp = v; }, {.active = hasActiveTemplate});
KV_CONSOLE_PROPERTY(
    templateObject, "commonKnowledge", [] { return activeTemplate().commonKnowledge; },
    [](bool on) { activeTemplate().commonKnowledge = on; }, {.active = hasActiveTemplate});
KV_CONSOLE_PROPERTY(
    templateObject, "secondary", [] { return activeTemplate().secondary; },
    [](bool on) { activeTemplate().secondary = on; }, {.active = hasActiveTemplate});
// Adds one information type to the active template and leaves the others alone. A type that
// isInformationBit() turns down is ignored without a message.
KV_CONSOLE_METHOD(templateObject, "addType",
                  [](InformationType type)
                  {
                      // The value is a bit position. Type 3 gives 1u << 3 = 8, which turns a set
                      // of 5 into 13; adding it again changes nothing. The test comes first
                      // because shifting a 32-bit number by 32 or more is undefined.
                      if (isInformationBit(type)) activeTemplate().informationTypes |= 1u << type;
                  },
                  {.active = hasActiveTemplate, .argumentTypes = {"ai::InformationType"}});
// Tested for the manager only, so the call also goes through while no template is active; the
// manager then decides and its answer is returned.
KV_CONSOLE_METHOD(templateObject, "addPlugIn",
                  [](const std::string& name) { return getAITemplateManager()->addPlugIn(name); },
                  {.active = hasTemplateManager});

// ---- AITemplatePlugIn

constexpr auto hasPlugInManager = &hasManager<&getAITemplatePlugInManager>;

// Null both when the manager is missing and when it has no active plug-in, so the kind tests below
// need a single null check.
AITemplatePlugIn* activePlugIn()
{
    AITemplatePlugInManager* manager = getAITemplatePlugInManager();
    return manager ? manager->getActive() : nullptr;
}

// The test behind every property of a plug-in kind. With no active plug-in it answers false and
// does not dereference anything.
template <AiPlugInType Type> bool activeIs()
{
    const AITemplatePlugIn* p = activePlugIn();
    return p && p->getType() == Type;
}

// The flat and the 3D control information share one type value, so is3d() has to tell them apart.
// The type is tested first, which also makes sure that there is a plug-in to ask.
bool activeIs3d()
{
    return activeIs<AiPlugInType::ControlInfo>() && activePlugIn()->is3d();
}

// An unchecked cast: nothing here compares T with the plug-in's real class. It is valid only
// behind the test for the same kind, and pairing a class with another kind's test would be
// undefined behaviour.
template <class T> T& active()
{
    return static_cast<T&>(*activePlugIn());
}

// One test per kind, each to be used with the matching class: isCover with CoverPlugIn, isMobile
// with MobilePlugIn, and so on through the list.
constexpr auto isCover = &activeIs<AiPlugInType::Cover>;
constexpr auto isMobile = &activeIs<AiPlugInType::Mobile>;
constexpr auto isPhysical = &activeIs<AiPlugInType::Physical>;
constexpr auto isUnit = &activeIs<AiPlugInType::Unit>;
constexpr auto isArmament = &activeIs<AiPlugInType::Armament>;
constexpr auto isControlInfo = &activeIs<AiPlugInType::ControlInfo>;

KV_CONSOLE_OBJECT(plugInObject, aiConsoleMethods, "AITemplatePlugIn", ConsoleAccess::Full);

// A float property of the active plug-in of class Class.
#define KV_PLUGIN_FLOAT(Class, field, test)                                                                  \
    KV_CONSOLE_PROPERTY(                                                                                     \
        plugInObject, #field, [] { return active<Class>().field; },                                          \
        [](f32 v) { active<Class>().field = v; }, {.active = (test)})
// A player-input property of the active plug-in of class Class.
#define KV_PLUGIN_INPUT(Class, field, test)                                                                  \
    KV_CONSOLE_PROPERTY(                                                                                     \
        plugInObject, #field, [] { return active<Class>().field; },                                          \
        [](PlayerInputMap v) { active<Class>().field = v; },                                                 \
        {.active = (test), .returnType = "io::PlayerInputMap", .argumentTypes = {"io::PlayerInputMap"}})

// The kind comes first and the name second, both as text; the other template objects start with
// the name.
KV_CONSOLE_METHOD(plugInObject, "create",
                  [](const std::string& type, const std::string& name)
                  { return getAITemplatePlugInManager()->create(type, name); },
                  {.active = hasPlugInManager});
// Choosing a plug-in also decides which of the members below exist for the script, since their
// tests look at the kind of the active one.
KV_CONSOLE_PROPERTY(
    plugInObject, "active", [] { return getAITemplatePlugInManager()->getActiveName(); },
    [](const std::string& name) { getAITemplatePlugInManager()->setActive(name); },
    {.active = hasPlugInManager});
// The macro makes the console name from the field name, so renaming the field in the class would
// also rename the property that scripts use.
KV_PLUGIN_FLOAT(CoverPlugIn, coverValue, isCover);
KV_PLUGIN_FLOAT(CoverPlugIn, transparency, isCover);
// Written out because the field is a whole number and KV_PLUGIN_FLOAT passes its value through an
// f32.
KV_CONSOLE_PROPERTY(
    plugInObject, "vehicleNumber", [] { return active<MobilePlugIn>().vehicleNumber; },
    [](i32 v) { active<MobilePlugIn>().vehicleNumber = v; }, {.active = isMobile});
KV_PLUGIN_FLOAT(MobilePlugIn, maxSpeed, isMobile);
KV_PLUGIN_FLOAT(MobilePlugIn, lodHeight, isMobile);
KV_PLUGIN_FLOAT(MobilePlugIn, turnRadius, isMobile);
KV_PLUGIN_FLOAT(MobilePlugIn, coverSearchRadius, isMobile);
KV_PLUGIN_FLOAT(MobilePlugIn, avoidCollisionLookAhead, isMobile);
// Both values are handed over in one call, and there is no matching member to read them back; the
// same goes for setHearingProbability.
KV_CONSOLE_METHOD(plugInObject, "setSoundSphereRadius",
                  [](f32 first, f32 second) { active<MobilePlugIn>().setSoundSphereRadius(first, second); },
                  {.active = isMobile});
KV_CONSOLE_METHOD(plugInObject, "setHearingProbability",
                  [](f32 first, f32 second) { active<MobilePlugIn>().setHearingProbability(first, second); },
                  {.active = isMobile});
// The type is read as a plain number but set as a CombatStrengthType, so a script gets a number
// back even if it set a named value.
KV_CONSOLE_METHOD(plugInObject, "getStrType", [] { return i32(active<PhysicalPlugIn>().getStrType()); },
                  {.active = isPhysical});
KV_CONSOLE_METHOD(plugInObject, "setStrType",
                  [](CombatStrengthType type) { active<PhysicalPlugIn>().setStrType(type); },
                  {.active = isPhysical, .argumentTypes = {"CombatStrengthType"}});
// A method that can only write: it sets the field directly, and this object offers no way to read
// it.
KV_CONSOLE_METHOD(plugInObject, "setIsAntiAircraft",
                  [](bool on) { active<ArmamentPlugIn>().isAntiAircraft = on; }, {.active = isArmament});
KV_CONSOLE_PROPERTY(
    plugInObject, "equipmentType", [] { return active<UnitPlugIn>().equipmentType; },
    [](i32 v) { active<UnitPlugIn>().equipmentType = v; }, {.active = isUnit});
// The type is a plain number here, while weaponTemplate and kitTemplate take a CombatStrengthType
// for their strengths. Neither the type nor the value is checked at this point.
KV_CONSOLE_METHOD(plugInObject, "setBattleStrength",
                  [](i32 type, i32 value) { active<UnitPlugIn>().setBattleStrength(type, value); },
                  {.active = isUnit});
KV_CONSOLE_METHOD(plugInObject, "setStrategicStrength",
                  [](i32 index, i32 value) { active<UnitPlugIn>().setStrategicStrength(index, value); },
                  {.active = isUnit});
// Input properties go through their own macro because the value is a PlayerInputMap, which the
// console has to be told by name for reading as well as for writing.
KV_PLUGIN_INPUT(UnitPlugIn, selectKey, isUnit);
// This and the two setters below write a flag of the unit plug-in under a name that begins with
// "set", so they are methods and cannot be read back.
KV_CONSOLE_METHOD(plugInObject, "setUseNoPathfindingToGetToObject",
                  [](bool on) { active<UnitPlugIn>().useNoPathfindingToGetToObject = on; },
                  {.active = isUnit});
KV_CONSOLE_METHOD(plugInObject, "setHasExposedSoldier",
                  [](bool on) { active<UnitPlugIn>().hasExposedSoldier = on; }, {.active = isUnit});
KV_CONSOLE_METHOD(plugInObject, "setAlwaysTargetSoldier",
                  [](bool on) { active<UnitPlugIn>().alwaysTargetSoldier = on; }, {.active = isUnit});

// Control information.
KV_CONSOLE_READONLY_PROPERTY(plugInObject, "driveControls",
                             [] { return i32(active<ControlInfoPlugIn>().getDriveControlMask()); },
                             {.active = isControlInfo});
// Like the other two masks, it can only be read: the plug-in supplies it through a getter, and a
// script changes controls by way of the input properties further down.
KV_CONSOLE_READONLY_PROPERTY(plugInObject, "aimControls",
                             [] { return i32(active<ControlInfoPlugIn>().getAimControlMask()); },
                             {.active = isControlInfo});
KV_CONSOLE_READONLY_PROPERTY(plugInObject, "lookControls",
                             [] { return i32(active<ControlInfoPlugIn>().getLookControlMask()); },
                             {.active = isControlInfo});
// From here to the rotation limits the test asks only for the control information kind and not for
// is3d(), so these members are offered for flat and 3D plug-ins alike.
KV_PLUGIN_FLOAT(ControlInfoPlugIn, throttleSensitivity, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, pitchSensitivity, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, rollSensitivity, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, yawSensitivity, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, throttleLookAhead, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, pitchLookAhead, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, rollLookAhead, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, yawLookAhead, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, throttleScale, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, pitchScale, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, rollScale, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, yawScale, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, lookVerticalSensitivity, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, lookHorizontalSensitivity, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, lookVerticalLookAhead, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, lookHorizontalLookAhead, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, lookVerticalScale, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, lookHorizontalScale, isControlInfo);
KV_PLUGIN_FLOAT(ControlInfoPlugIn, maxSpeedBumpinessFallOff, isControlInfo);
// These inputs name which player control serves which purpose. They sit on the base class, so they
// too are there for both forms; the roll, pitch and throttle ones for 3D follow at the end.
KV_PLUGIN_INPUT(ControlInfoPlugIn, driveThrottleControl, isControlInfo);
KV_PLUGIN_INPUT(ControlInfoPlugIn, driveTurnControl, isControlInfo);
KV_PLUGIN_INPUT(ControlInfoPlugIn, aimVerticalControl, isControlInfo);
KV_PLUGIN_INPUT(ControlInfoPlugIn, aimHorizontalControl, isControlInfo);
KV_PLUGIN_INPUT(ControlInfoPlugIn, lookVerticalControl, isControlInfo);
KV_PLUGIN_INPUT(ControlInfoPlugIn, lookHorizontalControl, isControlInfo);
// Takes all three angles at once, in degrees as the name says, and leaves any conversion to the
// plug-in. The upper limit is set separately, and the two are not compared here.
KV_CONSOLE_METHOD(plugInObject, "setCameraRelativeMinRotationDeg",
                  [](Vec3 degrees) { active<ControlInfoPlugIn>().setCameraRelativeMinRotationDeg(degrees); },
                  {.active = isControlInfo, .argumentTypes = {"tyr3::Vec3"}});
KV_CONSOLE_METHOD(plugInObject, "setCameraRelativeMaxRotationDeg",
                  [](Vec3 degrees) { active<ControlInfoPlugIn>().setCameraRelativeMaxRotationDeg(degrees); },
                  {.active = isControlInfo, .argumentTypes = {"tyr3::Vec3"}});
// These fields belong to the 3D class, so isControlInfo would not be enough: it also accepts a
// flat plug-in, and the cast would then reach fields that the object does not have.
KV_PLUGIN_FLOAT(ControlInfo3dPlugIn, maxClimbAngle, &activeIs3d);
KV_PLUGIN_FLOAT(ControlInfo3dPlugIn, maxRollAngle, &activeIs3d);
KV_PLUGIN_INPUT(ControlInfo3dPlugIn, driveRollControl, &activeIs3d);
KV_PLUGIN_INPUT(ControlInfo3dPlugIn, drivePitchControl, &activeIs3d);
KV_PLUGIN_INPUT(ControlInfo3dPlugIn, aimThrottleControl, &activeIs3d);
KV_PLUGIN_INPUT(ControlInfo3dPlugIn, aimRollControl, &activeIs3d);

// ---- weaponTemplate

constexpr auto hasWeaponManager = &hasManager<&getWeaponTemplateManager>;
// The same two tests as for the AI templates, built for the weapon manager. The active weapon is
// independent of the active AI template and plug-in, as each manager keeps its own.
constexpr auto hasActiveWeapon = &hasActive<&getWeaponTemplateManager>;

// Dereferences both the manager and its active template; members that use it need hasActiveWeapon.
WeaponTemplate& weapon()
{
    return *getWeaponTemplateManager()->getActive();
}

KV_CONSOLE_OBJECT(weaponObject, aiConsoleMethods, "weaponTemplate", ConsoleAccess::Full);

// The value type is a parameter because weapon fields are flags as well as floats. Members are
// bound straight to the field, so no value is checked on the way in.
#define KV_WEAPON_FIELD(Type, field)                                                                         \
    KV_CONSOLE_PROPERTY(                                                                                     \
        weaponObject, #field, [] { return weapon().field; }, [](Type v) { weapon().field = v; },             \
        {.active = hasActiveWeapon})
// As with the plug-in inputs, but the type name given to the console is the longer
// "tyr3::io::PlayerInputMap". It is text and not checked by the compiler.
#define KV_WEAPON_INPUT(field)                                                                               \
    KV_CONSOLE_PROPERTY(                                                                                     \
        weaponObject, #field, [] { return weapon().field; }, [](PlayerInputMap v) { weapon().field = v; },   \
        {.active = hasActiveWeapon,                                                                          \
         .returnType = "tyr3::io::PlayerInputMap",                                                           \
         .argumentTypes = {"tyr3::io::PlayerInputMap"}})

KV_CONSOLE_METHOD(weaponObject, "create",
                  [](const std::string& name) { return getWeaponTemplateManager()->create(name); },
                  {.active = hasWeaponManager});
KV_CONSOLE_PROPERTY(
    weaponObject, "active", [] { return getWeaponTemplateManager()->getActiveName(); },
    [](const std::string& name) { getWeaponTemplateManager()->setActive(name); },
    {.active = hasWeaponManager});
KV_WEAPON_FIELD(bool, burst);
KV_WEAPON_FIELD(f32, deviation);
// Written out because the time goes through a getter and a setter of the weapon, which
// KV_WEAPON_FIELD would bypass.
KV_CONSOLE_PROPERTY(
    weaponObject, "deviationCorrectionTime", [] { return weapon().getDeviationCorrectionTime(); },
    [](f32 time) { weapon().setDeviationCorrectionTime(time); }, {.active = hasActiveWeapon});
KV_WEAPON_FIELD(bool, indirect);
KV_WEAPON_FIELD(bool, healing);
KV_WEAPON_FIELD(bool, useAimerOnly);
KV_WEAPON_FIELD(f32, drag);
// The lower and upper range are two separate properties and are not compared, so a script may set
// them in either order.
KV_WEAPON_FIELD(f32, minRange);
KV_WEAPON_FIELD(f32, maxRange);
KV_WEAPON_INPUT(weaponActivate);
KV_WEAPON_INPUT(weaponFire);
KV_WEAPON_FIELD(bool, isThrown);
KV_WEAPON_FIELD(f32, soundSphereRadius);
KV_WEAPON_FIELD(f32, exitVelocity);
// The strength is kept per CombatStrengthType, so it needs an argument to be read and cannot be a
// property; setStrength takes the same type first and the value second.
KV_CONSOLE_METHOD(weaponObject, "getStrength",
                  [](CombatStrengthType type) { return weapon().getStrength(type); },
                  {.active = hasActiveWeapon, .argumentTypes = {"CombatStrengthType"}});
KV_CONSOLE_METHOD(weaponObject, "setStrength",
                  [](CombatStrengthType type, i32 value) { weapon().setStrength(type, value); },
                  {.active = hasActiveWeapon, .argumentTypes = {"CombatStrengthType"}});

// ---- kitTemplate

constexpr auto hasKitManager = &hasManager<&getKitTemplateManager>;
// Guards the members that work on the active kit, while create and "active" ask only for the
// manager.
constexpr auto hasActiveKit = &hasActive<&getKitTemplateManager>;

// The active kit at the time of the call. Without hasActiveKit as the member's test, this would
// dereference a null pointer.
KitTemplate& kit()
{
    return *getKitTemplateManager()->getActive();
}

KV_CONSOLE_OBJECT(kitObject, aiConsoleMethods, "kitTemplate", ConsoleAccess::Full);

// The only place here where a kit gets its type: getType reads it, and no member changes it
// afterwards.
KV_CONSOLE_METHOD(kitObject, "create",
                  [](const std::string& name, kv::KitType type)
                  { return getKitTemplateManager()->create(name, type); },
                  {.active = hasKitManager, .argumentTypes = {nullptr, "KitType"}});
KV_CONSOLE_PROPERTY(
    kitObject, "active", [] { return getKitTemplateManager()->getActiveName(); },
    [](const std::string& name) { getKitTemplateManager()->setActive(name); }, {.active = hasKitManager});
// Strengths cross the console as whole numbers while the kit is given floats. Reading casts to
// i32, which cuts any fraction toward zero: 2.75 would show as 2.
KV_CONSOLE_METHOD(kitObject, "getStrategicStrength",
                  [](i32 index) { return i32(kit().getStrategicStrength(index)); }, {.active = hasActiveKit});
// The whole number is widened to a float, so a script cannot set a fraction. The index is passed
// on without a range check.
KV_CONSOLE_METHOD(kitObject, "setStrategicStrength",
                  [](i32 index, i32 value) { kit().setStrategicStrength(index, f32(value)); },
                  {.active = hasActiveKit});
KV_CONSOLE_METHOD(kitObject, "getBattleStrength",
                  [](CombatStrengthType type) { return i32(kit().getBattleStrength(type)); },
                  {.active = hasActiveKit, .argumentTypes = {"CombatStrengthType"}});
// Indexed by CombatStrengthType, unlike the strategic strength with its plain number; the
// conversion of the value is the same.
KV_CONSOLE_METHOD(kitObject, "setBattleStrength",
                  [](CombatStrengthType type, i32 value) { kit().setBattleStrength(type, f32(value)); },
                  {.active = hasActiveKit, .argumentTypes = {"CombatStrengthType"}});
// Returned as the enum with its type name, not cast to a number as the strengths are.
KV_CONSOLE_METHOD(kitObject, "getType", [] { return kit().getKitType(); },
                  {.active = hasActiveKit, .returnType = "KitType"});
} // namespace
} // namespace vesk::tyr3::ai
