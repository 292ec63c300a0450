/*
 * Creates cameras from a template's settings, decides which view modes they may enter, and writes
 * the settings as script lines. The cameras made here read their settings through the template, so
 * a later change reaches them too, apart from pcoId, which each camera copies when it is built.
 */
#include "world/CameraTemplate.h"

#include "foundation/ClassRegistry.h"
#include "world/Camera.h"
#include "world/ICamera.h"
#include "world/TemplateScriptText.h"
#include "world/WorldConsoleModule.h"

#include <new>

namespace vesk::tyr3::world
{
namespace
{
KV_REGISTER_CLASS(worldTemplateClasses, CameraTemplate, CameraTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.Camera");

void appendCameraSwitchLine(std::string& text, const char* command, bool value)
{
    text += command;
    text += value ? "1\n" : "0\n";
}
} // namespace

// Camera::setViewMode asks this before a switch; clearing a mode does not move a camera already in
// it.
bool CameraSettings::allows(i32 mode) const
{
    switch (mode)
    {
    case CameraViewMode::Inside:
        return cvmInside;
    case CameraViewMode::Chase:
        return cvmChase;
    case CameraViewMode::FrontChase:
        return cvmFrontChase;
    case CameraViewMode::FlyBy:
        return cvmFlyBy;
    case CameraViewMode::Trace:
        return cvmTrace;
    case CameraViewMode::ExternTrace:
        return cvmExternTrace;
    default:
        return false;
    }
}

IObject* CameraTemplate::createObject()
{
    // The non-throwing new gives null when no memory is to be had, so callers must check the
    // result.
    return new (std::nothrow) Camera(this);
}

void CameraTemplate::appendScript(std::string& text)
{
    RotationalBundleTemplate::appendScript(text);
    const CameraSettings& c = camera;
    if (c.hasTarget) appendFlagLine(text, "ObjectTemplate.setHasTarget ");
    if (c.toggleMouseLook) appendFlagLine(text, "ObjectTemplate.toggleMouseLook ");
    if (c.cameraId != 0) appendIntLine(text, "ObjectTemplate.CameraId ", c.cameraId);
    // The vehicle id is kept too, so that a saved camera stays with its vehicle.
    if (c.pcoId != -1) appendIntLine(text, "ObjectTemplate.pcoId ", c.pcoId);
    // Modes that are on by default are written only when off, and those off by default only when
    // on. These tests must match the initial values in CameraSettings, or an omitted line would
    // read back differently.
    if (!c.cvmInside) appendCameraSwitchLine(text, "ObjectTemplate.CVMInside ", false);
    if (!c.cvmChase) appendCameraSwitchLine(text, "ObjectTemplate.CVMChase ", false);
    if (!c.cvmFrontChase) appendCameraSwitchLine(text, "ObjectTemplate.CVMFrontChase ", false);
    // Always written, with its value: 1 as saved scripts of this template carry it, 0 so
    // that a cleared fly-by survives writing and reading back.
    appendCameraSwitchLine(text, "ObjectTemplate.CVMFlyBy ", c.cvmFlyBy);
    if (c.cvmTrace) appendCameraSwitchLine(text, "ObjectTemplate.CVMTrace ", true);
    if (c.cvmExternTrace) appendCameraSwitchLine(text, "ObjectTemplate.CVMExternTrace ", true);
    // An offset within the tolerance counts as zero and is left out.
    if (isOutsideTolerance(c.outsideHudOffset))
        appendVectorLine(text, "ObjectTemplate.OutsideHudOffset ", c.outsideHudOffset);
}
} // namespace vesk::tyr3::world
