// The "ObjectTemplate" members of the effect templates: each is offered only while the
// active template is of its class, so one name (timeToLive, size, drag) serves the
// emitter, particle and sprite particle templates alike. A call without an argument
// answers the value, a call with one sets it.
#include "console/ConsoleBinding.h"
#include "fx/Sky.h"
#include "game/effects/EffectBundle.h"
#include "game/effects/EffectsModule.h"
#include "game/effects/EmitterTemplate.h"
#include "game/effects/Particle.h"
#include "game/effects/SpriteParticle.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleMethod.h"

#include <type_traits>

namespace vesk::tyr3::world
{
namespace
{
using Kind = io::ConsoleMethodKind;

// Each use defines a pointer at namespace scope, so the member is created during static
// initialisation without a call from elsewhere. __COUNTER__ keeps the pointer names apart. The
// arguments go straight to WorldMethod: the console object, the script name, the kind, the result
// and argument type names, the test that offers the member, the handler and, for some methods, a
// number of arguments.
#define KV_EFFECT_MEMBER(...)                                                                                \
    WorldMethod* const KV_CONSOLE_LINK_NAME(kvEffectTemplateMember_, __COUNTER__) =                          \
        new WorldMethod(__VA_ARGS__)

template <class T> T* activeAs()
{
    // The cast is right only because the active template is asked for by T's own class id; another
    // class gives null, and null stays null through the cast. Handlers therefore have to test the
    // result before they use it.
    return static_cast<T*>(getActiveTemplateAs(T::ClassId));
}

template <class T> bool isActive()
{
    // Serves as the offer test of a member. The handlers look the template up again for
    // themselves, as the test passes no pointer on.
    return activeAs<T>() != nullptr;
}

// One test per template class. Members that share a name, such as the four timeToLive entries,
// differ in this test and in the handler, so the two have to name the same class in each entry.
constexpr auto bundleActive = &isActive<EffectBundleTemplate>;
constexpr auto emitterActive = &isActive<EmitterTemplate>;
constexpr auto particleActive = &isActive<ParticleTemplate>;
constexpr auto spriteActive = &isActive<SpriteParticleTemplate>;

// Answers or replaces a whole value.
template <class V> void property(WorldCall& c, V& value)
{
    if (c.count() == 0) return c.result(value);
    // The argument is converted into a local first, so one that cannot be read leaves the old
    // value untouched. V comes from the field itself, so the type names in the member's entry have
    // to describe the field's type.
    V given{};
    if (c.arg(1, given)) value = given;
}

template <auto Field> void bundleField(WorldCall& c)
{
    // Field is a pointer to a member fixed at compile time, so each field gets its own plain
    // function, which the table can hold without any captured data.
    if (EffectBundleTemplate* t = activeAs<EffectBundleTemplate>()) property(c, t->*Field);
}

// The child of argument n, or the template's current child without it; null when there
// is no such child.
EffectBundleChildEntry* bundleChildArg(WorldCall& c, i32 n)
{
    EffectBundleTemplate* t = activeAs<EffectBundleTemplate>();
    if (!t) return nullptr;
    // Starts from the template's own current child, which is -1 before the first child is added;
    // getEffectChild() turns that into null.
    i32 index = t->getCurrentChild();
    // n counts from 1. For a setter n is 2: "setStartOnEffects 1" has one argument and acts on the
    // current child, while "setStartOnEffects 1 3" acts on child 3. An index that cannot be read
    // gives null, so a bad index never changes the current child by mistake.
    if (c.count() >= n && !c.arg(n, index)) return nullptr;
    return t->getEffectChild(index);
}

// Sets (value, optional index) or answers (optional index) one of a child's event sets.
template <u32 EffectBundleChildEntry::*Events> void setChildEvents(WorldCall& c)
{
    i32 value = 0;
    if (!c.arg(1, value)) return;
    // The given number replaces the whole set and is not merged into it. Setting 1 and then 16
    // leaves only 16; to listen to both events a script passes 17.
    if (EffectBundleChildEntry* e = bundleChildArg(c, 2)) e->*Events = u32(value);
}
template <u32 EffectBundleChildEntry::*Events> void getChildEvents(WorldCall& c)
{
    EffectBundleChildEntry* e = bundleChildArg(c, 1);
    // 0 answers both for a child without events and for a child that does not exist.
    c.result(e ? i32(e->*Events) : 0);
}

template <auto Field> void emitterField(WorldCall& c)
{
    // Works like bundleField() for the emitter's fields: the value is read or replaced in the
    // active template itself, and nothing happens when that is no emitter.
    if (EmitterTemplate* t = activeAs<EmitterTemplate>()) property(c, t->*Field);
}

template <auto Field> void particleField(WorldCall& c)
{
    if (ParticleTemplate* t = activeAs<ParticleTemplate>()) property(c, t->*Field);
}

// A setting of the sprite template's particle system.
template <auto Field> void spriteField(WorldCall& c)
{
    SpriteParticleTemplate* t = activeAs<SpriteParticleTemplate>();
    // These settings live in the particle system the template holds, not in the template. Without
    // a particle system the call neither answers nor sets anything.
    if (t && t->getParticleSystem()) property(c, t->getParticleSystem()->*Field);
}

template <float Vec3::*Axis> void sizeModifierAxis(WorldCall& c)
{
    // Picks one component of the vector by pointer to member, so property() replaces a single
    // float and the other two axes keep their values.
    if (ParticleTemplate* t = activeAs<ParticleTemplate>()) property(c, t->sizeModifier.*Axis);
}

// A sprite setting reached through the particle system template's getter and setter.
template <class V, V (*Get)(geom::ParticleSystemTemplate&), void (*Set)(geom::ParticleSystemTemplate&, V)>
void spriteAccessor(WorldCall& c)
{
    // Used where property() cannot take a reference to the field: the value is kept in another
    // type than the script sees, or is reached through functions. Get and Set are template
    // arguments, so each pair becomes one plain handler.
    SpriteParticleTemplate* t = activeAs<SpriteParticleTemplate>();
    geom::ParticleSystemTemplate* s = t ? t->getParticleSystem() : nullptr;
    if (!s) return;
    if (c.count() == 0) return c.result(Get(*s));
    V given{};
    // Set runs only after the argument has been converted, as in property().
    if (c.arg(1, given)) Set(*s, given);
}

fx::BlendMode sourceBlend(geom::ParticleSystemTemplate& s)
{
    // The mode is read from the material but written through the particle system's setter, so
    // changes made here pass through that setter and not past it.
    return fx::BlendMode(s.material.sourceBlend);
}
void setSourceBlend(geom::ParticleSystemTemplate& s, fx::BlendMode mode)
{
    s.setSrcBlendMode(u32(mode));
}
fx::BlendMode destinationBlend(geom::ParticleSystemTemplate& s)
{
    return fx::BlendMode(s.material.destinationBlend);
}
void setDestinationBlend(geom::ParticleSystemTemplate& s, fx::BlendMode mode)
{
    s.setDestBlendMode(u32(mode));
}
bool uvRotation(geom::ParticleSystemTemplate& s)
{
    // A free function in the signature spriteAccessor() expects, since a member function pointer
    // does not fit its Get parameter.
    return s.getUseUVRotation();
}
void setUvRotation(geom::ParticleSystemTemplate& s, bool on)
{
    s.setUseUVRotation(on);
}
i32 animationFrames(geom::ParticleSystemTemplate& s)
{
    // The script type of this member is "int", so the count is converted to i32 on the way out and
    // back to u32 on the way in.
    return i32(s.getNumAnimationFrames());
}
void setAnimationFrames(geom::ParticleSystemTemplate& s, i32 count)
{
    s.setNumAnimationFrames(u32(count));
}

// Put in front of the names given to the "mesh" member; "geometry" takes its text without it.
constexpr const char* MeshPrefix = "MRMMesh:";

// Defined ahead of the members below, as each of them names this object as the one it belongs to.
KV_CONSOLE_OBJECT(templates, effectConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

// ---- EffectBundle

using B = EffectBundleTemplate;
using BC = EffectBundleChildEntry;
// Two ints are listed, the event bits and the child index. The handler cannot work without the
// first but falls back to the current child without the second, hence the 1 at the end.
KV_EFFECT_MEMBER(templates, "setStartOnEffects", Kind::Method, "void", {"int", "int"}, bundleActive,
                 &setChildEvents<&BC::startOnEffects>, 1);
KV_EFFECT_MEMBER(templates, "setStopOnEffects", Kind::Method, "void", {"int", "int"}, bundleActive,
                 &setChildEvents<&BC::stopOnEffects>, 1);
// The index is the only argument here and may be left out, hence the 0.
KV_EFFECT_MEMBER(templates, "getStartOnEffects", Kind::Method, "int", {"int"}, bundleActive,
                 &getChildEvents<&BC::startOnEffects>, 0);
KV_EFFECT_MEMBER(templates, "getStopOnEffects", Kind::Method, "int", {"int"}, bundleActive,
                 &getChildEvents<&BC::stopOnEffects>, 0);
// Drawn once in the constructor of each bundle, so a change reaches only bundles created
// afterwards. The type name is one that registerDistributionConsoleTypes() enters.
KV_EFFECT_MEMBER(templates, "timeToLive", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 bundleActive, &bundleField<&B::timeToLive>);
// Any value from 0 up switches the depth window on, after which bundles of this template ignore
// messages and follow the water depth. The default of -1 keeps it off.
KV_EFFECT_MEMBER(templates, "minDistanceUnderWaterSurface", Kind::Property, "float", {"float"}, bundleActive,
                 &bundleField<&B::minDistanceUnderWaterSurface>);
// Has to be set along with the minimum: at its default of -1 no depth lies inside the window and
// the children would not be started by it.
KV_EFFECT_MEMBER(templates, "maxDistanceUnderWaterSurface", Kind::Property, "float", {"float"}, bundleActive,
                 &bundleField<&B::maxDistanceUnderWaterSurface>);
KV_EFFECT_MEMBER(templates, "addWorkOnMaterial", Kind::Method, "void", {"int"}, bundleActive,
                 [](WorldCall& c)
                 {
                     i32 material = 0;
                     // Adds to the list without looking for duplicates. A material given twice
                     // does not change what worksOnMaterial() answers, but the script writer puts
                     // out a line for each entry.
                     if (B* t = activeAs<B>(); t && c.arg(1, material))
                         t->workOnMaterials.push_back(material);
                 });

// ---- Emitter

using E = EmitterTemplate;
// Stores the name alone; no template is looked up here, so a wrong name goes unnoticed by this
// member.
KV_EFFECT_MEMBER(templates, "template", Kind::Property, "std::string", {"std::string"}, emitterActive,
                 &emitterField<&E::templateName>);
KV_EFFECT_MEMBER(templates, "useCameraOrientation", Kind::Property, "bool", {"bool"}, emitterActive,
                 &emitterField<&E::useCameraOrientation>);
KV_EFFECT_MEMBER(templates, "looping", Kind::Property, "bool", {"bool"}, emitterActive,
                 &emitterField<&E::looping>);
// EffectBundle::init() reads this from each emitter child and starts the whole bundle, its sound
// included, when it is on.
KV_EFFECT_MEMBER(templates, "startAtCreation", Kind::Property, "bool", {"bool"}, emitterActive,
                 &emitterField<&E::startAtCreation>);
KV_EFFECT_MEMBER(templates, "intensityAtSpeed", Kind::Property, "float", {"float"}, emitterActive,
                 &emitterField<&E::intensityAtSpeed>);
KV_EFFECT_MEMBER(templates, "addEmitterSpeed", Kind::Property, "bool", {"bool"}, emitterActive,
                 &emitterField<&E::addEmitterSpeed>);
KV_EFFECT_MEMBER(templates, "emitterSpeedScale", Kind::Property, "float", {"float"}, emitterActive,
                 &emitterField<&E::emitterSpeedScale>);
KV_EFFECT_MEMBER(templates, "startProbability", Kind::Property, "float", {"float"}, emitterActive,
                 [](WorldCall& c)
                 {
                     E* t = activeAs<E>();
                     if (!t) return;
                     // Uses the template's getter and setter instead of a field pointer, but keeps
                     // the pattern of property(): no argument answers, and an unreadable one
                     // changes nothing.
                     if (c.count() == 0) return c.result(t->getStartProbability());
                     float value = 0.0f;
                     if (c.arg(1, value)) t->setStartProbability(value);
                 });
// EffectBundle::init() takes the largest of these among its emitter children as the culling
// distance of the bundle template, so a later change shows there only after another bundle has
// been initialised.
KV_EFFECT_MEMBER(templates, "lodDistance", Kind::Property, "float", {"float"}, emitterActive,
                 &emitterField<&E::lodDistance>);
// The curve is replaced as a whole, since readCurve() resets it first. Giving "0/1" and then
// "50/0.2" leaves only the point at 50; both go into one text as "0/1|50/0.2".
KV_EFFECT_MEMBER(templates, "intensityOverTime", Kind::Property, "OverTimeDistribution",
                 {"OverTimeDistribution"}, emitterActive, &emitterField<&E::intensityOverTime>);
// A shortened text resets what it leaves out: after "CRD_UNIFORM/2/4/1", giving "CRD_UNIFORM/3"
// leaves 3, 0 and no random sign.
KV_EFFECT_MEMBER(templates, "delay", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 emitterActive, &emitterField<&E::delay>);
KV_EFFECT_MEMBER(templates, "timeToLive", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 emitterActive, &emitterField<&E::timeToLive>);
KV_EFFECT_MEMBER(templates, "intensity", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 emitterActive, &emitterField<&E::intensity>);
// The three directions are separate distributions, so setting one leaves the others as they are.
// The same holds for the two groups of speeds below.
KV_EFFECT_MEMBER(templates, "relativePositionInDof", Kind::Property, "RandomDistribution",
                 {"RandomDistribution"}, emitterActive, &emitterField<&E::relativePositionInDof>);
KV_EFFECT_MEMBER(templates, "relativePositionInUp", Kind::Property, "RandomDistribution",
                 {"RandomDistribution"}, emitterActive, &emitterField<&E::relativePositionInUp>);
KV_EFFECT_MEMBER(templates, "relativePositionInRight", Kind::Property, "RandomDistribution",
                 {"RandomDistribution"}, emitterActive, &emitterField<&E::relativePositionInRight>);
KV_EFFECT_MEMBER(templates, "positionalSpeedInDof", Kind::Property, "RandomDistribution",
                 {"RandomDistribution"}, emitterActive, &emitterField<&E::positionalSpeedInDof>);
KV_EFFECT_MEMBER(templates, "positionalSpeedInUp", Kind::Property, "RandomDistribution",
                 {"RandomDistribution"}, emitterActive, &emitterField<&E::positionalSpeedInUp>);
KV_EFFECT_MEMBER(templates, "positionalSpeedInRight", Kind::Property, "RandomDistribution",
                 {"RandomDistribution"}, emitterActive, &emitterField<&E::positionalSpeedInRight>);
KV_EFFECT_MEMBER(templates, "rotationalSpeedInDof", Kind::Property, "RandomDistribution",
                 {"RandomDistribution"}, emitterActive, &emitterField<&E::rotationalSpeedInDof>);
KV_EFFECT_MEMBER(templates, "rotationalSpeedInUp", Kind::Property, "RandomDistribution",
                 {"RandomDistribution"}, emitterActive, &emitterField<&E::rotationalSpeedInUp>);
KV_EFFECT_MEMBER(templates, "rotationalSpeedInRight", Kind::Property, "RandomDistribution",
                 {"RandomDistribution"}, emitterActive, &emitterField<&E::rotationalSpeedInRight>);
KV_EFFECT_MEMBER(templates, "startRotation", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 emitterActive, &emitterField<&E::startRotation>);
KV_EFFECT_MEMBER(templates, "hasOverDamage", Kind::Property, "bool", {"bool"}, emitterActive,
                 &emitterField<&E::hasOverDamage>);
KV_EFFECT_MEMBER(templates, "noPhysics", Kind::Property, "bool", {"bool"}, emitterActive,
                 &emitterField<&E::noPhysics>);
KV_EFFECT_MEMBER(templates, "showInFirstPerson", Kind::Property, "bool", {"bool"}, emitterActive,
                 &emitterField<&E::showInFirstPerson>);
KV_EFFECT_MEMBER(templates, "showInThirdPerson", Kind::Property, "bool", {"bool"}, emitterActive,
                 &emitterField<&E::showInThirdPerson>);
KV_EFFECT_MEMBER(templates, "addChild", Kind::Property, "bool", {"bool"}, emitterActive,
                 &emitterField<&E::addChild>);
KV_EFFECT_MEMBER(templates, "moveToWaterSurface", Kind::Property, "bool", {"bool"}, emitterActive,
                 &emitterField<&E::moveToWaterSurface>);

// ---- Particle

using P = ParticleTemplate;
KV_EFFECT_MEMBER(templates, "mesh", Kind::Property, "std::string", {"std::string"}, particleActive,
                 [](WorldCall& c)
                 {
                     P* t = activeAs<P>();
                     if (!t) return;
                     if (c.count() == 0) return c.result(t->geometry);
                     std::string name;
                     // Setting "rock" stores "MRMMesh:rock", and the answer carries the prefix
                     // too, because there is one field behind both this member and "geometry".
                     if (c.arg(1, name)) t->geometry = MeshPrefix + name;
                 });
// Stores the text unchanged, so a prefix has to be part of it. Whichever of "mesh" and "geometry"
// is set last wins.
KV_EFFECT_MEMBER(templates, "geometry", Kind::Property, "std::string", {"std::string"}, particleActive,
                 &particleField<&P::geometry>);
KV_EFFECT_MEMBER(templates, "hasCollisionPhysics", Kind::Property, "bool", {"bool"}, particleActive,
                 &particleField<&P::hasCollisionPhysics>);
KV_EFFECT_MEMBER(templates, "hasResponsePhysics", Kind::Property, "bool", {"bool"}, particleActive,
                 [](WorldCall& c)
                 {
                     // Particles always respond; a value given is accepted and ignored.
                     if (c.count() == 0) c.result(true);
                 });
KV_EFFECT_MEMBER(templates, "timeToLive", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 particleActive, &particleField<&P::timeToLive>);
KV_EFFECT_MEMBER(templates, "size", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 particleActive, &particleField<&P::size>);
KV_EFFECT_MEMBER(templates, "gravityModifier", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 particleActive, &particleField<&P::gravityModifier>);
KV_EFFECT_MEMBER(templates, "drag", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 particleActive, &particleField<&P::drag>);
// Shares its storage with "sizeModifier" below: after a modifier of 1, 1, 1, setting X to 2 gives
// 2, 1, 1, and setting the whole vector again overwrites all three.
KV_EFFECT_MEMBER(templates, "sizeModifierX", Kind::Property, "float", {"float"}, particleActive,
                 &sizeModifierAxis<&Vec3::x>);
KV_EFFECT_MEMBER(templates, "sizeModifierY", Kind::Property, "float", {"float"}, particleActive,
                 &sizeModifierAxis<&Vec3::y>);
KV_EFFECT_MEMBER(templates, "sizeModifierZ", Kind::Property, "float", {"float"}, particleActive,
                 &sizeModifierAxis<&Vec3::z>);
KV_EFFECT_MEMBER(templates, "sizeModifier", Kind::Property, "Vec3", {"Vec3"}, particleActive,
                 &particleField<&P::sizeModifier>);
// Independent of "size": that is a distribution, this a curve, and setting one does not touch the
// other.
KV_EFFECT_MEMBER(templates, "sizeOverTime", Kind::Property, "OverTimeDistribution", {"OverTimeDistribution"},
                 particleActive, &particleField<&P::sizeOverTime>);
KV_EFFECT_MEMBER(templates, "gravityModifierOverTime", Kind::Property, "OverTimeDistribution",
                 {"OverTimeDistribution"}, particleActive, &particleField<&P::gravityModifierOverTime>);
KV_EFFECT_MEMBER(templates, "dragOverTime", Kind::Property, "OverTimeDistribution", {"OverTimeDistribution"},
                 particleActive, &particleField<&P::dragOverTime>);
KV_EFFECT_MEMBER(templates, "alphaOverTime", Kind::Property, "OverTimeDistribution", {"OverTimeDistribution"},
                 particleActive, &particleField<&P::alphaOverTime>);

// ---- SpriteParticle

using S = geom::ParticleSystemTemplate;
// From here on the names of the particle members come back for the sprite template, whose values
// sit in its particle system. A setting added to one class is not seen by the other.
KV_EFFECT_MEMBER(templates, "hasCollisionPhysics", Kind::Property, "bool", {"bool"}, spriteActive,
                 &spriteField<&S::hasCollisionPhysics>);
// A stored setting here, unlike the member of the same name for particles.
KV_EFFECT_MEMBER(templates, "hasResponsePhysics", Kind::Property, "bool", {"bool"}, spriteActive,
                 &spriteField<&S::hasResponsePhysics>);
KV_EFFECT_MEMBER(templates, "timeToLive", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 spriteActive, &spriteField<&S::timeToLive>);
KV_EFFECT_MEMBER(templates, "size", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 spriteActive, &spriteField<&S::size>);
KV_EFFECT_MEMBER(templates, "gravityModifier", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 spriteActive, &spriteField<&S::gravityModifier>);
KV_EFFECT_MEMBER(templates, "drag", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 spriteActive, &spriteField<&S::drag>);
KV_EFFECT_MEMBER(templates, "sizeOverTime", Kind::Property, "OverTimeDistribution", {"OverTimeDistribution"},
                 spriteActive, &spriteField<&S::sizeOverTime>);
KV_EFFECT_MEMBER(templates, "gravityModifierOverTime", Kind::Property, "OverTimeDistribution",
                 {"OverTimeDistribution"}, spriteActive, &spriteField<&S::gravityModifierOverTime>);
KV_EFFECT_MEMBER(templates, "dragOverTime", Kind::Property, "OverTimeDistribution", {"OverTimeDistribution"},
                 spriteActive, &spriteField<&S::dragOverTime>);
KV_EFFECT_MEMBER(templates, "texture", Kind::Property, "std::string", {"std::string"}, spriteActive,
                 [](WorldCall& c)
                 {
                     SpriteParticleTemplate* t = activeAs<SpriteParticleTemplate>();
                     if (!t || !t->getParticleSystem()) return;
                     if (c.count() == 0) return c.result(t->getParticleSystem()->getTexture());
                     std::string name;
                     // Set through the sprite template but answered from its particle system, so
                     // setTexture() is the one place a script's texture name passes through.
                     if (c.arg(1, name)) t->setTexture(name);
                 });
KV_EFFECT_MEMBER(templates, "useMipMaps", Kind::Property, "bool", {"bool"}, spriteActive,
                 [](WorldCall& c)
                 {
                     // This flag belongs to the sprite template itself, so spriteField() cannot
                     // reach it, and it can be set even while there is no particle system.
                     if (SpriteParticleTemplate* t = activeAs<SpriteParticleTemplate>())
                         property(c, t->useMipMaps);
                 });
KV_EFFECT_MEMBER(templates, "turnsInMovingDirection", Kind::Property, "bool", {"bool"}, spriteActive,
                 &spriteField<&S::turnsInMovingDirection>);
KV_EFFECT_MEMBER(templates, "useUVRotation", Kind::Property, "bool", {"bool"}, spriteActive,
                 &spriteAccessor<bool, &uvRotation, &setUvRotation>);
KV_EFFECT_MEMBER(templates, "initRotation", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 spriteActive, &spriteField<&S::initRotation>);
// Scripts see the type as "rend::BlendMode" while the handler converts to fx::BlendMode, so the
// type name and the template argument have to be kept in step.
KV_EFFECT_MEMBER(templates, "srcBlendMode", Kind::Property, "rend::BlendMode", {"rend::BlendMode"},
                 spriteActive, &spriteAccessor<fx::BlendMode, &sourceBlend, &setSourceBlend>);
KV_EFFECT_MEMBER(templates, "destBlendMode", Kind::Property, "rend::BlendMode", {"rend::BlendMode"},
                 spriteActive, &spriteAccessor<fx::BlendMode, &destinationBlend, &setDestinationBlend>);
KV_EFFECT_MEMBER(templates, "initAnimationFrame", Kind::Property, "RandomDistribution",
                 {"RandomDistribution"}, spriteActive, &spriteField<&S::initAnimationFrame>);
KV_EFFECT_MEMBER(templates, "numAnimationFrames", Kind::Property, "int", {"int"}, spriteActive,
                 &spriteAccessor<i32, &animationFrames, &setAnimationFrames>);
KV_EFFECT_MEMBER(templates, "animationSpeed", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 spriteActive, &spriteField<&S::animationSpeed>);
KV_EFFECT_MEMBER(templates, "animationSpeedOverTime", Kind::Property, "OverTimeDistribution",
                 {"OverTimeDistribution"}, spriteActive, &spriteField<&S::animationSpeedOverTime>);
KV_EFFECT_MEMBER(templates, "XYSizeRatioOverTime", Kind::Property, "OverTimeDistribution",
                 {"OverTimeDistribution"}, spriteActive, &spriteField<&S::XYSizeRatioOverTime>);
KV_EFFECT_MEMBER(templates, "rotationSpeedOverTime", Kind::Property, "OverTimeDistribution",
                 {"OverTimeDistribution"}, spriteActive, &spriteField<&S::rotationSpeedOverTime>);
KV_EFFECT_MEMBER(templates, "XYSizeRatio", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 spriteActive, &spriteField<&S::XYSizeRatio>);
KV_EFFECT_MEMBER(templates, "rotationSpeed", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 spriteActive, &spriteField<&S::rotationSpeed>);
// Each point needs four values after its index: "0/1/1/1/1|100/1/0.5/0/0" sets every channel to 1
// at the start and 1, 0.5, 0 and 0 at the end. With only three values, as in "0/1/1/1", the point
// is dropped and reading stops.
KV_EFFECT_MEMBER(templates, "colorRGBAOverTime", Kind::Property, "OverTimeVec4Distribution",
                 {"OverTimeVec4Distribution"}, spriteActive, &spriteField<&S::colorRGBAOverTime>);
KV_EFFECT_MEMBER(templates, "alphaTestRef", Kind::Property, "RandomDistribution", {"RandomDistribution"},
                 spriteActive, &spriteField<&S::alphaTestRef>);
KV_EFFECT_MEMBER(templates, "alphaTestRefOverTime", Kind::Property, "OverTimeDistribution",
                 {"OverTimeDistribution"}, spriteActive, &spriteField<&S::alphaTestRefOverTime>);
KV_EFFECT_MEMBER(templates, "hasStaticColor", Kind::Property, "bool", {"bool"}, spriteActive,
                 &spriteField<&S::hasStaticColor>);
} // namespace
} // namespace vesk::tyr3::world
