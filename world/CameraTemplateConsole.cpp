// The template console of camera templates: the camera settings of the active Camera
// template (view modes allowed, vehicle id, camera order, mouse look on a key, the inside
// view's HUD offset). Every member is a property except setHasTarget.
#include "console/ConsoleBinding.h"
#include "world/CameraTemplate.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleMethod.h"
#include "world/WorldConsoleModule.h"

#include <type_traits>

namespace vesk::tyr3::world
{
namespace
{
using Kind = io::ConsoleMethodKind;

// Each use makes a registration object during static initialization. The counter gives each
// pointer its own name, and the objects are not deleted here, so they last as long as the program.
#define KV_CAMERA_MEMBER(...)                                                                                \
    WorldMethod* const KV_CONSOLE_LINK_NAME(kvCameraTemplateMember_, __COUNTER__) =                          \
        new WorldMethod(__VA_ARGS__)

// The cast relies on the lookup being asked for the Camera class id; callers check for null, which
// means no camera template is active.
CameraTemplate* activeCameraTemplate()
{
    return static_cast<CameraTemplate*>(getActiveTemplateAs(CameraTemplate::ClassId));
}
// Given to each member below as its condition for being usable.
bool cameraTemplateIsActive()
{
    return activeCameraTemplate() != nullptr;
}

// One body for all properties, chosen by member pointer. Without arguments it returns the value;
// "cameraId 2" parses 2 into a temporary and stores it. An argument that does not convert leaves
// the setting as it was.
template <auto Field> void cameraSettingProperty(WorldCall& c)
{
    CameraTemplate* t = activeCameraTemplate();
    if (!t) return;
    auto& field = t->getCameraSettings().*Field;
    if (c.count() == 0) return c.result(field);
    std::remove_reference_t<decltype(field)> value{};
    if (c.arg(1, value)) field = value;
}

using Settings = CameraSettings;

KV_CONSOLE_OBJECT(cameraTemplateFront, worldConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

KV_CAMERA_MEMBER(cameraTemplateFront, "setHasTarget", Kind::Method, "void", {"bool"}, &cameraTemplateIsActive,
                 [](WorldCall& c)
                 {
                     // A method rather than a property, so the flag can be set but not read back
                     // through the console.
                     bool on = false;
                     if (CameraTemplate* t = activeCameraTemplate(); t && c.arg(1, on))
                         t->getCameraSettings().hasTarget = on;
                 });
// Cameras copy this when they are built, so a change affects those created afterwards.
KV_CAMERA_MEMBER(cameraTemplateFront, "pcoId", Kind::Property, "int", {"int"}, &cameraTemplateIsActive,
                 &cameraSettingProperty<&Settings::pcoId>);
KV_CAMERA_MEMBER(cameraTemplateFront, "cameraId", Kind::Property, "int", {"int"}, &cameraTemplateIsActive,
                 &cameraSettingProperty<&Settings::cameraId>);
// The mode switches are consulted when a view mode is requested; a camera keeps the mode it is in
// until then.
KV_CAMERA_MEMBER(cameraTemplateFront, "CVMInside", Kind::Property, "bool", {"bool"}, &cameraTemplateIsActive,
                 &cameraSettingProperty<&Settings::cvmInside>);
KV_CAMERA_MEMBER(cameraTemplateFront, "CVMChase", Kind::Property, "bool", {"bool"}, &cameraTemplateIsActive,
                 &cameraSettingProperty<&Settings::cvmChase>);
KV_CAMERA_MEMBER(cameraTemplateFront, "CVMFrontChase", Kind::Property, "bool", {"bool"},
                 &cameraTemplateIsActive, &cameraSettingProperty<&Settings::cvmFrontChase>);
KV_CAMERA_MEMBER(cameraTemplateFront, "CVMFlyBy", Kind::Property, "bool", {"bool"}, &cameraTemplateIsActive,
                 &cameraSettingProperty<&Settings::cvmFlyBy>);
KV_CAMERA_MEMBER(cameraTemplateFront, "CVMTrace", Kind::Property, "bool", {"bool"}, &cameraTemplateIsActive,
                 &cameraSettingProperty<&Settings::cvmTrace>);
KV_CAMERA_MEMBER(cameraTemplateFront, "CVMExternTrace", Kind::Property, "bool", {"bool"},
                 &cameraTemplateIsActive, &cameraSettingProperty<&Settings::cvmExternTrace>);
// Read at each input call, so existing cameras follow a change at once.
KV_CAMERA_MEMBER(cameraTemplateFront, "toggleMouseLook", Kind::Property, "bool", {"bool"},
                 &cameraTemplateIsActive, &cameraSettingProperty<&Settings::toggleMouseLook>);
// Has an effect only in the inside view and only while the camera's outside HUD offset flag is on.
KV_CAMERA_MEMBER(cameraTemplateFront, "outsideHudOffset", Kind::Property, "Vec3", {"Vec3"},
                 &cameraTemplateIsActive, &cameraSettingProperty<&Settings::outsideHudOffset>);
} // namespace
} // namespace vesk::tyr3::world
