// The template console of bundle templates: the child list of the active Bundle template
// (listing, adding, removing and selecting children, placing them) and the axis settings
// of the active RotationalBundle template. Members that take a child index act on the
// active child when the index is left out.
#include "console/ConsoleBinding.h"
#include "world/ObjectTemplateManager.h"
#include "world/RotationalBundleTemplate.h"
#include "world/WorldConsoleMethod.h"
#include "world/WorldConsoleModule.h"

namespace vesk::tyr3::world
{
namespace
{
using Kind = io::ConsoleMethodKind;

// Creates one console member during static initialisation and keeps it in a constant pointer. The
// macro is variadic because braces do not protect commas from the preprocessor: a list such as
// {"int", "int"} is split into several arguments and __VA_ARGS__ joins them again. __COUNTER__
// gives each pointer a name of its own.
#define KV_BUNDLE_MEMBER(...)                                                                                \
    WorldMethod* const KV_CONSOLE_LINK_NAME(kvBundleTemplateMember_, __COUNTER__) =                          \
        new WorldMethod(__VA_ARGS__)

BundleTemplate* activeBundleTemplate()
{
    // The downcast is valid only because the class id asked for belongs to the very class cast to;
    // the two must be changed together.
    return static_cast<BundleTemplate*>(getActiveTemplateAs(BundleTemplate::ClassId));
}
// Handed to each child-list member as its condition. The member bodies still test the pointer
// themselves, so none of them depends on this having been asked first.
bool bundleTemplateIsActive()
{
    return activeBundleTemplate() != nullptr;
}

RotationalBundleTemplate* activeRotationalTemplate()
{
    // Follows the same rule as activeBundleTemplate: the id and the cast name the same class.
    return static_cast<RotationalBundleTemplate*>(getActiveTemplateAs(RotationalBundleTemplate::ClassId));
}
bool rotationalTemplateIsActive()
{
    return activeRotationalTemplate() != nullptr;
}

// The child index of argument n, or the active child without it; false when the
// argument does not convert.
bool bundleChildIndexArg(WorldCall& c, i32 n, i32& index)
{
    // Set before the argument is looked at, so that it stands when the index is left out. For
    // setPosition n is 2: with one argument, 1 < 2 ends the test and the active child is used;
    // with two, the second one replaces it.
    index = bundleActiveChildIndex();
    return c.count() < n || c.arg(n, index);
}

// Has to stand above the members, which take it as their first argument: variables of one source
// file that need dynamic initialisation are initialised from top to bottom.
KV_CONSOLE_OBJECT(bundleTemplateFront, worldConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

// ---- child list ----

KV_BUNDLE_MEMBER(bundleTemplateFront, "listTemplates", Kind::Method, "std::string", {},
                 &bundleTemplateIsActive,
                 [](WorldCall& c)
                 {
                     // Sets no result when no bundle template is active; an empty list gives an
                     // empty string instead.
                     if (BundleTemplate* t = activeBundleTemplate()) c.result(t->listChildren());
                 });
KV_BUNDLE_MEMBER(bundleTemplateFront, "clearTemplateList", Kind::Method, "void", {}, &bundleTemplateIsActive,
                 [](WorldCall&)
                 {
                     // Drops the entries for bundles built from now on; child objects that already
                     // exist are not touched here.
                     if (BundleTemplate* t = activeBundleTemplate()) t->clearChildren();
                 });
KV_BUNDLE_MEMBER(
    bundleTemplateFront, "getTemplate", Kind::Method, "std::string", {"int"}, &bundleTemplateIsActive,
    [](WorldCall& c)
    {
        BundleTemplate* t = activeBundleTemplate();
        i32 index = 0;
        // The index is the first argument here, hence n is 1. An index out of range gives an empty
        // name, not a failure.
        if (t && bundleChildIndexArg(c, 1, index)) c.result(t->getChildName(index));
    },
    0);
KV_BUNDLE_MEMBER(bundleTemplateFront, "addTemplate", Kind::Method, "void", {"std::string"},
                 &bundleTemplateIsActive,
                 [](WorldCall& c)
                 {
                     std::string name;
                     // The new entry becomes the active child, so the placement calls that follow
                     // in a script can leave out their index.
                     if (BundleTemplate* t = activeBundleTemplate(); t && c.arg(1, name))
                         t->addChildEntry(name);
                 });
KV_BUNDLE_MEMBER(bundleTemplateFront, "removeTemplate", Kind::Method, "void", {"int"},
                 &bundleTemplateIsActive,
                 [](WorldCall& c)
                 {
                     i32 index = 0;
                     // Reads the index directly instead of through bundleChildIndexArg, so there
                     // is no fallback to the active child. Entries behind the removed one move
                     // down: after removing 1 from 0, 1, 2, the former 2 answers to 1.
                     if (BundleTemplate* t = activeBundleTemplate(); t && c.arg(1, index))
                         t->removeChildEntry(index);
                 });
KV_BUNDLE_MEMBER(bundleTemplateFront, "setActiveTemplate", Kind::Method, "void", {"int"},
                 &bundleTemplateIsActive,
                 [](WorldCall& c)
                 {
                     i32 index = 0;
                     // Neither an argument that does not convert nor an index out of range changes
                     // the current choice.
                     if (BundleTemplate* t = activeBundleTemplate(); t && c.arg(1, index))
                         t->setActiveChild(index);
                 });
KV_BUNDLE_MEMBER(
    bundleTemplateFront, "setRandomGeometries", Kind::Method, "void", {"int", "int"}, &bundleTemplateIsActive,
    [](WorldCall& c)
    {
        BundleTemplate* t = activeBundleTemplate();
        i32 count = 0, index = 0;
        // A count of 3 on an entry named tree makes createChildren look for tree1, tree2 or tree3,
        // so all three templates must exist by then. A count of 0 or below goes back to the plain
        // name.
        if (t && c.arg(1, count) && bundleChildIndexArg(c, 2, index))
            t->setChildRandomGeometries(count, index);
    },
    1);
// Reads back the input id the template writer writes for a child entry.
KV_BUNDLE_MEMBER(
    bundleTemplateFront, "setInputId", Kind::Method, "void", {"int", "int"}, &bundleTemplateIsActive,
    [](WorldCall& c)
    {
        BundleTemplate* t = activeBundleTemplate();
        i32 inputId = 0, index = 0;
        // Any negative id means that the entry has none of its own, and the child then takes the
        // id given to its bundle. Bundles look the entry up on each setInputId call, so existing
        // ones see the change at the next call.
        if (t && c.arg(1, inputId) && bundleChildIndexArg(c, 2, index)) t->setChildInputId(inputId, index);
    },
    1);
KV_BUNDLE_MEMBER(
    bundleTemplateFront, "setPosition", Kind::Method, "void", {"Math::Vec3", "int"}, &bundleTemplateIsActive,
    [](WorldCall& c)
    {
        BundleTemplate* t = activeBundleTemplate();
        Vec3 position;
        i32 index = 0;
        // Both arguments must convert before the entry is touched, so a bad index never leaves a
        // half-applied call.
        if (t && c.arg(1, position) && bundleChildIndexArg(c, 2, index)) t->setChildPosition(position, index);
    },
    1);
KV_BUNDLE_MEMBER(
    bundleTemplateFront, "setRotation", Kind::Method, "void", {"Math::Vec3", "int"}, &bundleTemplateIsActive,
    [](WorldCall& c)
    {
        BundleTemplate* t = activeBundleTemplate();
        Vec3 angles;
        i32 index = 0;
        // Angles are in degrees. setPosition and setRotation can come in either order, because
        // each replaces only its own part of the child's matrix.
        if (t && c.arg(1, angles) && bundleChildIndexArg(c, 2, index)) t->setChildRotation(angles, index);
    },
    1);
KV_BUNDLE_MEMBER(
    bundleTemplateFront, "getPosition", Kind::Method, "Math::Vec3", {"int"}, &bundleTemplateIsActive,
    [](WorldCall& c)
    {
        BundleTemplate* t = activeBundleTemplate();
        i32 index = 0;
        // A zero vector is also the answer for an index out of range, so it does not prove that
        // the child exists.
        if (t && bundleChildIndexArg(c, 1, index)) c.result(t->getChildPosition(index));
    },
    0);
KV_BUNDLE_MEMBER(
    bundleTemplateFront, "getRotation", Kind::Method, "Math::Vec3", {"int"}, &bundleTemplateIsActive,
    [](WorldCall& c)
    {
        BundleTemplate* t = activeBundleTemplate();
        i32 index = 0;
        // Gives yaw, pitch and roll taken back out of the matrix, which need not be the same
        // numbers a script passed to setRotation.
        if (t && bundleChildIndexArg(c, 1, index)) c.result(t->getChildRotation(index));
    },
    0);
KV_BUNDLE_MEMBER(bundleTemplateFront, "setExplodePartAtDestroy", Kind::Method, "void", {"bool"},
                 &bundleTemplateIsActive,
                 [](WorldCall& c)
                 {
                     bool on = false;
                     // Bundle::handleMessage reads this flag from the template when the message
                     // arrives, so a change also reaches bundles that are already built.
                     if (BundleTemplate* t = activeBundleTemplate(); t && c.arg(1, on))
                         t->setExplodePartAtDestroy(on);
                 });

// ---- rotational bundle ----

template <auto Field> void rotationSettingProperty(WorldCall& c)
{
    // One function body serves the plain rotation settings: the member pointer given as template
    // argument selects the field, and the value's type follows from it. Without arguments the call
    // reads the setting, with one it writes it.
    RotationalBundleTemplate* t = activeRotationalTemplate();
    if (!t) return;
    // Must be a reference, since the assignment below has to reach the template's own settings and
    // not a copy.
    auto& field = t->getRotationSettings().*Field;
    if (c.count() == 0) return c.result(field);
    // Converted into a separate value first, so an argument that does not convert leaves the
    // setting as it was.
    std::remove_reference_t<decltype(field)> value{};
    if (c.arg(1, value)) field = value;
}

using Rotation = RotationalBundleSettings;

// The type names given as strings are not derived from the field, so a field that changes its type
// needs its strings here changed by hand.
KV_BUNDLE_MEMBER(bundleTemplateFront, "minRotation", Kind::Property, "Math::Vec3", {"Math::Vec3"},
                 &rotationalTemplateIsActive, &rotationSettingProperty<&Rotation::minRotation>);
KV_BUNDLE_MEMBER(bundleTemplateFront, "maxRotation", Kind::Property, "Math::Vec3", {"Math::Vec3"},
                 &rotationalTemplateIsActive, &rotationSettingProperty<&Rotation::maxRotation>);
KV_BUNDLE_MEMBER(bundleTemplateFront, "PivotPosition", Kind::Property, "Math::Vec3", {"Math::Vec3"},
                 &rotationalTemplateIsActive, &rotationSettingProperty<&Rotation::pivotPosition>);
KV_BUNDLE_MEMBER(bundleTemplateFront, "maxSpeed", Kind::Property, "Math::Vec3", {"Math::Vec3"},
                 &rotationalTemplateIsActive, &rotationSettingProperty<&Rotation::maxSpeed>);
KV_BUNDLE_MEMBER(bundleTemplateFront, "acceleration", Kind::Property, "Math::Vec3", {"Math::Vec3"},
                 &rotationalTemplateIsActive, &rotationSettingProperty<&Rotation::acceleration>);
// Scripts address the property by this string, so its spelling has to stay even if the field is
// renamed.
KV_BUNDLE_MEMBER(bundleTemplateFront, "continousRotationSpeed", Kind::Property, "Math::Vec3", {"Math::Vec3"},
                 &rotationalTemplateIsActive, &rotationSettingProperty<&Rotation::continousRotationSpeed>);
KV_BUNDLE_MEMBER(bundleTemplateFront, "inputToYaw", Kind::Property, "int", {"int"},
                 &rotationalTemplateIsActive, &rotationSettingProperty<&Rotation::inputToYaw>);
KV_BUNDLE_MEMBER(bundleTemplateFront, "inputToPitch", Kind::Property, "int", {"int"},
                 &rotationalTemplateIsActive, &rotationSettingProperty<&Rotation::inputToPitch>);
KV_BUNDLE_MEMBER(bundleTemplateFront, "inputToRoll", Kind::Property, "int", {"int"},
                 &rotationalTemplateIsActive, &rotationSettingProperty<&Rotation::inputToRoll>);
KV_BUNDLE_MEMBER(bundleTemplateFront, "automaticReset", Kind::Property, "bool", {"bool"},
                 &rotationalTemplateIsActive, &rotationSettingProperty<&Rotation::automaticReset>);
KV_BUNDLE_MEMBER(bundleTemplateFront, "rememberExcessInput", Kind::Property, "bool", {"bool"},
                 &rotationalTemplateIsActive, &rotationSettingProperty<&Rotation::rememberExcessInput>);
KV_BUNDLE_MEMBER(bundleTemplateFront, "lesserYawAtSpeed", Kind::Property, "float", {"float"},
                 &rotationalTemplateIsActive,
                 [](WorldCall& c)
                 {
                     RotationalBundleTemplate* t = activeRotationalTemplate();
                     if (!t) return;
                     if (c.count() == 0) return c.result(t->getRotationSettings().lesserYawAtSpeed);
                     float speed = 0.0f;
                     // Written through the template's setter, unlike the settings handled by
                     // rotationSettingProperty, so this property cannot use that function without
                     // bypassing the setter. Reading takes the field directly.
                     if (c.arg(1, speed)) t->setLesserYawAtSpeed(speed);
                 });
KV_BUNDLE_MEMBER(bundleTemplateFront, "automaticYawStabilization", Kind::Property, "bool", {"bool"},
                 &rotationalTemplateIsActive, &rotationSettingProperty<&Rotation::automaticYawStabilization>);
KV_BUNDLE_MEMBER(bundleTemplateFront, "automaticPitchStabilization", Kind::Property, "bool", {"bool"},
                 &rotationalTemplateIsActive,
                 &rotationSettingProperty<&Rotation::automaticPitchStabilization>);
} // namespace
} // namespace vesk::tyr3::world
