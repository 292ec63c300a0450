// The template console of animated bundles (and of every template derived from them:
// firearms, hand firearms, control points): skeleton, bone bindings, children as bones,
// IK targets, texture scroll, start state; and the control point's team geometry.
#include "game/animated/AnimatedBundle.h"
#include "game/animated/SkinSkeletonFiles.h"
#include "game/classes/GameConsoleMember.h"
#include "game/classes/GameTemplates.h"
#include "world/ObjectTemplateManager.h"

namespace vesk::tyr3::world
{
namespace
{
using Kind = io::ConsoleMethodKind;

// Null when the active template is not an animated one. Derived templates pass too, because castTo
// hands an id it does not know to its base class.
AnimatedBundleTemplate* activeAnimated()
{
    return static_cast<AnimatedBundleTemplate*>(getActiveTemplateAs(AnimatedBundleTemplate::ClassId));
}
bool animatedIsActive()
{
    return activeAnimated() != nullptr;
}

// Asks for the control point's own class id, since a plain animated template has no team geometry
// to set.
kv::game::ControlPointTemplate* activeControlPoint()
{
    return static_cast<kv::game::ControlPointTemplate*>(
        getActiveTemplateAs(kv::game::ClassIds::ControlPoint));
}
bool controlPointIsActive()
{
    return activeControlPoint() != nullptr;
}

// A member over one argument of type T handed to an operation of the active template.
template <class T> using AnimatedSetter = void (*)(AnimatedBundleTemplate&, const T&);
// Set is a template argument, so every instance is a plain function whose address fits the member
// table; the lambdas passed in must therefore capture nothing. If the argument cannot be read, the
// template stays as it was.
template <class T, AnimatedSetter<T> Set> void setOne(WorldCall& c)
{
    T value{};
    if (AnimatedBundleTemplate* t = activeAnimated(); t && c.arg(1, value)) Set(*t, value);
}

KV_CONSOLE_OBJECT(animatedTemplateFront, kv::game::gameClassConsoleMethods, "ObjectTemplate",
                  io::ConsoleAccess::Full);

// Has to come before bindToSkeletonPart in a script, which looks its bone up in the loaded
// skeleton.
KV_GAME_MEMBER(
    animatedTemplateFront, "createSkeleton", Kind::Method, "void", {"std::string"}, &animatedIsActive,
    &setOne<std::string, [](AnimatedBundleTemplate& t, const std::string& v) { t.createSkeleton(v); }>);
// Applies to the child added last, so the line belongs directly after that child's addTemplate.
KV_GAME_MEMBER(
    animatedTemplateFront, "bindToSkeletonPart", Kind::Method, "void", {"std::string"}, &animatedIsActive,
    &setOne<std::string, [](AnimatedBundleTemplate& t, const std::string& v) { t.bindToSkeletonPart(v); }>);
// The argument is read and ignored: the switch is set whatever it says.
KV_GAME_MEMBER(animatedTemplateFront, "useSkeletonPartAsMain", Kind::Method, "void", {"std::string"},
               &animatedIsActive, &setOne<std::string, [](AnimatedBundleTemplate& t, const std::string&) {
                   // Even "0" turns the switch on, but a call without an argument does nothing,
                   // because setOne must read one before it gets here.
                   t.setUseSkeletonPartAsMain();
               }>);
KV_GAME_MEMBER(animatedTemplateFront, "buildSkin", Kind::Method, "void", {"std::string", "std::string"},
               &animatedIsActive,
               [](WorldCall& c)
               {
                   // Two arguments do not fit setOne, so the handler reads them itself; buildSkin
                   // runs only once both have been read.
                   std::string geometry, file;
                   if (AnimatedBundleTemplate* t = activeAnimated();
                       t && c.arg(1, geometry) && c.arg(2, file))
                       buildSkin(*t, geometry, file);
               });
KV_GAME_MEMBER(
    animatedTemplateFront, "buildSkeleton", Kind::Method, "void", {"std::string"}, &animatedIsActive,
    &setOne<std::string, [](AnimatedBundleTemplate& t, const std::string& v) { buildSkeleton(t, v); }>);
// Adds a record for the last added child on each call. The order of the calls decides which bone a
// child becomes.
KV_GAME_MEMBER(animatedTemplateFront, "useAsBone", Kind::Method, "void", {"Vec3"}, &animatedIsActive,
               &setOne<Vec3, [](AnimatedBundleTemplate& t, const Vec3& v) { t.useAsBone(v); }>);
KV_GAME_MEMBER(animatedTemplateFront, "setCheckBoneDistance", Kind::Method, "void", {"float"},
               &animatedIsActive,
               &setOne<float, [](AnimatedBundleTemplate& t, const float& v) { t.checkBoneDistance = v; }>);
// Changes the record of the latest useAsBone, so it has to follow that line.
KV_GAME_MEMBER(animatedTemplateFront, "setBoneOriginOffset", Kind::Method, "void", {"Vec3"},
               &animatedIsActive,
               &setOne<Vec3, [](AnimatedBundleTemplate& t, const Vec3& v) { t.setBoneOriginOffset(v); }>);
// Texture shift per second at a drive of 1; (0, 0) switches the scrolling off.
KV_GAME_MEMBER(animatedTemplateFront, "setAnimatedTextureSpeed", Kind::Method, "void", {"Vec2"},
               &animatedIsActive,
               &setOne<Vec2, [](AnimatedBundleTemplate& t, const Vec2& v) { t.animatedTextureSpeed = v; }>);
// Only the name is stored. A bundle looks it up while it is being constructed, so bundles that
// exist already keep their state.
KV_GAME_MEMBER(
    animatedTemplateFront, "setAnimationState", Kind::Method, "void", {"std::string"}, &animatedIsActive,
    &setOne<std::string, [](AnimatedBundleTemplate& t, const std::string& v) { t.animationState = v; }>);
// Anchored to the child added last, or to the bundle itself while it has no children. Repeating a
// bone replaces its position and rotation.
KV_GAME_MEMBER(animatedTemplateFront, "addSkeletonIK", Kind::Method, "void", {"std::string", "Vec3", "Vec3"},
               &animatedIsActive,
               [](WorldCall& c)
               {
                   std::string bone;
                   Vec3 position, rotation;
                   if (AnimatedBundleTemplate* t = activeAnimated();
                       t && c.arg(1, bone) && c.arg(2, position) && c.arg(3, rotation))
                       t->addSkeletonIK(bone, position, rotation);
               });
// The one member here with the control point condition, matching the cast in its handler. The team
// number is passed on without a range check.
KV_GAME_MEMBER(animatedTemplateFront, "setTeamGeometry", Kind::Method, "void", {"int", "std::string"},
               &controlPointIsActive,
               [](WorldCall& c)
               {
                   i32 team = 0;
                   std::string geometry;
                   if (kv::game::ControlPointTemplate* t = activeControlPoint();
                       t && c.arg(1, team) && c.arg(2, geometry))
                       t->setTeamGeometry(team, geometry);
               });
} // namespace
} // namespace vesk::tyr3::world
