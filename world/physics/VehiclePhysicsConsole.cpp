// The "ObjectTemplate" console members of the vehicle part templates: each acts on the
// active template when it is of the member's type ("Method is not active!" otherwise),
// and "Sound.startEngines", the switch that lets stopped engines play their sound.
#include "console/ConsoleBinding.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleMethod.h"
#include "world/physics/Engine.h"
#include "world/physics/VehiclePhysicsModule.h"
#include "world/physics/VehicleTemplates.h"

namespace vesk::tyr3::world
{
// Both front objects below join this list, and vehiclePhysicsInit hands it to the console
// registry.
KV_CONSOLE_METHOD_LIST(vehiclePhysicsConsoleMethods)

namespace
{
using Kind = io::ConsoleMethodKind;

// Variadic because the commas in template arguments such as engineProperty<float,
// &EngineSettings::torque> would otherwise split the macro's parameters. __COUNTER__ gives each
// member a link name of its own. The objects are built during static initialisation, which runs
// top to bottom within a file, so a front object has to stand above the members that name it.
#define KV_VEHICLE_MEMBER(...)                                                                               \
    WorldMethod* const KV_CONSOLE_LINK_NAME(kvVehicleTemplateMember_, __COUNTER__) =                         \
        new WorldMethod(__VA_ARGS__)

// Null when the active template is of another kind. static_cast checks nothing itself, so the
// result rests on ClassId belonging to T alone.
template <class T> T* activeVehicleTemplate()
{
    return static_cast<T*>(getActiveTemplateAs(T::ClassId));
}
template <class T> bool vehicleTemplateIsActive()
{
    return activeVehicleTemplate<T>() != nullptr;
}

// A stored value of the active template's settings: read without an argument, set with one.
template <class T, class S, S& (T::*Settings)(), class V, V S::*Field> void vehicleProperty(WorldCall& c)
{
    // Settings and Field are template arguments, so every instance is an ordinary function that
    // needs no captured state and can be listed by its address.
    T* t = activeVehicleTemplate<T>();
    if (!t) return;
    // Has to be a reference: the write below must land in the template's own settings, not in a
    // copy.
    S& s = (t->*Settings)();
    // No argument means a read: on a new Engine template, torque answers 60.
    if (c.count() == 0) return c.result(s.*Field);
    // The argument goes into a temporary first, so one that cannot be read leaves the stored value
    // as it was.
    V value{};
    if (c.arg(1, value)) s.*Field = value;
}

// A value the active template's settings only take.
template <class T, class S, S& (T::*Settings)(), class V, V S::*Field> void vehicleSetter(WorldCall& c)
{
    // Unlike vehicleProperty this never gives a result: a call without a usable argument changes
    // nothing and answers nothing.
    T* t = activeVehicleTemplate<T>();
    V value{};
    if (t && c.arg(1, value)) (t->*Settings)().*Field = value;
}

// Fixes the template class and its settings getter, leaving the value type and the field open. A
// field of another settings struct does not compile here.
template <class V, V EngineSettings::*Field>
constexpr auto engineProperty =
    &vehicleProperty<EngineTemplate, EngineSettings, &EngineTemplate::getEngineSettings, V, Field>;
template <class V, V SpringSettings::*Field>
constexpr auto springProperty =
    &vehicleProperty<SpringTemplate, SpringSettings, &SpringTemplate::getSpringSettings, V, Field>;
// Spring has both forms: strength and damping can be read back, while the two fixation vectors can
// only be set.
template <class V, V SpringSettings::*Field>
constexpr auto springSetter =
    &vehicleSetter<SpringTemplate, SpringSettings, &SpringTemplate::getSpringSettings, V, Field>;
template <float FloatingBundleSettings::*Field>
constexpr auto floatSetter = &vehicleSetter<FloatingBundleTemplate, FloatingBundleSettings,
                                            &FloatingBundleTemplate::getFloatSettings, float, Field>;
template <float LandingGearSettings::*Field>
constexpr auto gearProperty = &vehicleProperty<LandingGearTemplate, LandingGearSettings,
                                               &LandingGearTemplate::getGearSettings, float, Field>;
template <class V, V WingSettings::*Field>
constexpr auto wingSetter =
    &vehicleSetter<WingTemplate, WingSettings, &WingTemplate::getWingSettings, V, Field>;

// One test per template class. They decide whether a member applies to the template being edited,
// as all five kinds share the one ObjectTemplate object.
constexpr auto engineActive = &vehicleTemplateIsActive<EngineTemplate>;
constexpr auto springActive = &vehicleTemplateIsActive<SpringTemplate>;
constexpr auto floatActive = &vehicleTemplateIsActive<FloatingBundleTemplate>;
constexpr auto gearActive = &vehicleTemplateIsActive<LandingGearTemplate>;
constexpr auto wingActive = &vehicleTemplateIsActive<WingTemplate>;

bool alwaysActive()
{
    return true;
}

KV_CONSOLE_OBJECT(vehicleTemplateFront, vehiclePhysicsConsoleMethods, "ObjectTemplate",
                  io::ConsoleAccess::Full);

// ---- Engine

KV_VEHICLE_MEMBER(vehicleTemplateFront, "engineType", Kind::Property, "int", {"int"}, engineActive,
                  [](WorldCall& c)
                  {
                      // Goes through the template's setter instead of engineProperty so that the
                      // 0..26 range check applies: 30 leaves the type unchanged. The value that
                      // setter returns is dropped, so the console gets no answer.
                      EngineTemplate* t = activeVehicleTemplate<EngineTemplate>();
                      if (!t) return;
                      if (c.count() == 0) return c.result(t->getEngineType());
                      i32 type = 0;
                      if (c.arg(1, type)) t->setEngineType(type);
                  });
KV_VEHICLE_MEMBER(vehicleTemplateFront, "torque", Kind::Property, "float", {"float"}, engineActive,
                  engineProperty<float, &EngineSettings::torque>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "differential", Kind::Property, "float", {"float"}, engineActive,
                  engineProperty<float, &EngineSettings::differential>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "numberOfGears", Kind::Property, "int", {"int"}, engineActive,
                  [](WorldCall& c)
                  {
                      // Uses the clamping setter as well, so what is read back can differ from
                      // what was set: 9 reads as 5 and 0 as 1.
                      EngineTemplate* t = activeVehicleTemplate<EngineTemplate>();
                      if (!t) return;
                      if (c.count() == 0) return c.result(t->getNumberOfGears());
                      i32 gears = 0;
                      if (c.arg(1, gears)) t->setNumberOfGears(gears);
                  });
// An engine setting: gearUpHeight and gearUpEngineInput further down belong to the landing gear
// and have their own activity test.
KV_VEHICLE_MEMBER(vehicleTemplateFront, "gearUp", Kind::Property, "float", {"float"}, engineActive,
                  engineProperty<float, &EngineSettings::gearUp>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "gearDown", Kind::Property, "float", {"float"}, engineActive,
                  engineProperty<float, &EngineSettings::gearDown>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "gearChangeTime", Kind::Property, "float", {"float"}, engineActive,
                  engineProperty<float, &EngineSettings::gearChangeTime>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "noPropellerEffectAtSpeed", Kind::Property, "float", {"float"},
                  engineActive, engineProperty<float, &EngineSettings::noPropellerEffectAtSpeed>);

// ---- Spring

KV_VEHICLE_MEMBER(vehicleTemplateFront, "setPositionalFixation", Kind::Method, "void", {"Math::Vec3"},
                  springActive, springSetter<Vec3, &SpringSettings::positionalFixation>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "setAxisFixation", Kind::Method, "void", {"Math::Vec3"}, springActive,
                  springSetter<Vec3, &SpringSettings::axisFixation>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "strength", Kind::Property, "float", {"float"}, springActive,
                  springProperty<float, &SpringSettings::strength>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "damping", Kind::Property, "float", {"float"}, springActive,
                  springProperty<float, &SpringSettings::damping>);

// ---- FloatingBundle

KV_VEHICLE_MEMBER(vehicleTemplateFront, "setWaterHeight", Kind::Method, "void", {"float"}, floatActive,
                  floatSetter<&FloatingBundleSettings::waterHeight>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "setDragModifier", Kind::Method, "void", {"float"}, floatActive,
                  floatSetter<&FloatingBundleSettings::dragModifier>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "setHullHeight", Kind::Method, "void", {"float"}, floatActive,
                  floatSetter<&FloatingBundleSettings::hullHeight>);
// createPhysicsNode copies this and the minimum into the node it builds, so that copy does not
// follow a later change.
KV_VEHICLE_MEMBER(vehicleTemplateFront, "setFloatMaxLift", Kind::Method, "void", {"float"}, floatActive,
                  floatSetter<&FloatingBundleSettings::floatMaxLift>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "setFloatMinLift", Kind::Method, "void", {"float"}, floatActive,
                  floatSetter<&FloatingBundleSettings::floatMinLift>);
// The writer saves this setting too: without the member the saved line would not load.
KV_VEHICLE_MEMBER(vehicleTemplateFront, "setSinkingSpeedMod", Kind::Method, "void", {"float"}, floatActive,
                  floatSetter<&FloatingBundleSettings::sinkingSpeedMod>);

// ---- LandingGear

KV_VEHICLE_MEMBER(vehicleTemplateFront, "gearDownHeight", Kind::Property, "float", {"float"}, gearActive,
                  gearProperty<&LandingGearSettings::gearDownHeight>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "gearUpHeight", Kind::Property, "float", {"float"}, gearActive,
                  gearProperty<&LandingGearSettings::gearUpHeight>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "gearDownEngineInput", Kind::Property, "float", {"float"}, gearActive,
                  gearProperty<&LandingGearSettings::gearDownEngineInput>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "gearUpEngineInput", Kind::Property, "float", {"float"}, gearActive,
                  gearProperty<&LandingGearSettings::gearUpEngineInput>);

// ---- Wing

KV_VEHICLE_MEMBER(vehicleTemplateFront, "setPitchOffset", Kind::Method, "void", {"float"}, wingActive,
                  wingSetter<float, &WingSettings::pitchOffset>);
// The physics node reads the offset from the template at each update, so a change also reaches
// wings that already exist.
KV_VEHICLE_MEMBER(vehicleTemplateFront, "setPositionOffset", Kind::Method, "void", {"Math::Vec3"}, wingActive,
                  wingSetter<Vec3, &WingSettings::positionOffset>);
// A wing copies this and the flap lift when it is built and takes them afresh on a repair or
// damage message; until then an existing wing keeps its old lift.
KV_VEHICLE_MEMBER(vehicleTemplateFront, "setWingLift", Kind::Method, "void", {"float"}, wingActive,
                  wingSetter<float, &WingSettings::wingLift>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "setFlapLift", Kind::Method, "void", {"float"}, wingActive,
                  wingSetter<float, &WingSettings::flapLift>);
KV_VEHICLE_MEMBER(vehicleTemplateFront, "setRegulateToLift", Kind::Method, "void", {"float"}, wingActive,
                  [](WorldCall& c)
                  {
                      // Setting the target also has to switch the regulator on, which a plain
                      // field write would not do. No member of this list switches it off again.
                      WingTemplate* t = activeVehicleTemplate<WingTemplate>();
                      float lift = 0.0f;
                      if (t && c.arg(1, lift)) t->setRegulateToLift(lift);
                  });
// Weighs the lift at neutral flap against the lift of the current pose, and has an effect only
// while the regulator is on.
KV_VEHICLE_MEMBER(vehicleTemplateFront, "setWingToRegulatorRatio", Kind::Method, "void", {"float"},
                  wingActive, wingSetter<float, &WingSettings::wingToRegulatorRatio>);

// ---- Sound

KV_CONSOLE_OBJECT(vehicleSoundFront, vehiclePhysicsConsoleMethods, "Sound", io::ConsoleAccess::Full);

// The switch is global, not a template setting, so it answers whatever template is active.
KV_VEHICLE_MEMBER(vehicleSoundFront, "startEngines", Kind::Property, "bool", {"bool"}, &alwaysActive,
                  [](WorldCall& c)
                  {
                      if (c.count() == 0) return c.result(getStartEngines());
                      bool on = false;
                      if (c.arg(1, on)) setStartEngines(on);
                  });
} // namespace
} // namespace vesk::tyr3::world
