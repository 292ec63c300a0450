// What the firearm shows and sounds: the zoom of the view through it (field of view, the
// holding soldier's zoom camera, the scope overlay), the kick of its model when it fires,
// and the numbered events its sound script plays for shots, reloads and the end of firing.
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"
#include "foundation/Random.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldier.h"
#include "game/weapons/KVFireArms.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/SoundPatchGroup.h"
#include "world/WorldEnvironment.h"

#include <algorithm>
#include <cmath>

namespace kv::game
{
using namespace vesk::tyr3;
using world::ObjectFlags::HasFrameUpdate;
using world::ObjectFlags::HasUpdate;
using world::ObjectFlags::IsDisabled;

namespace
{
constexpr f32 NotZoomed = -1.0f;
// savedFieldOfView of a zoom asked for while the soldier looked in third person.
constexpr f32 ZoomRecorded = 10000.0f;
constexpr f32 FieldOfViewPerSecond = 5.0f;
constexpr f32 FieldOfViewTolerance = 0.001f;
// Sound events of the weapon's script.
constexpr u32 ShotEvent = 0;
constexpr u32 EndEvent = 2;
constexpr u32 EndEvent2 = 3;
constexpr u32 IdleEvent = 4;
constexpr u32 ShotLoopEvent = 5;

// The view the zoom changes: the one drawn last, else the main one. A dedicated server
// draws none and never zooms.
rend::IRenderView* zoomView()
{
    if (theSetup && theSetup->dedicated) return nullptr;
    if (rend::IRenderView* current = world::currentRenderView()) return current;
    return rend::getMainRenderView();
}

void enableScope(bool on)
{
    if (IMenuService* menu = theSetup ? theSetup->getMenu() : nullptr) menu->enableScope(on);
}
} // namespace

void KVFireArms::setZoom(bool on)
{
    const KVFireArmsTemplate& T = *fireArmsTemplate;
    rend::IRenderView* view = zoomView();
    if (T.zoomFov < 0.0f || !view) return;
    IObject* parent = getParent();
    auto* soldier =
        templateClassIdOf(parent) == ClassIds::KVSoldier ? dynamic_cast<KVSoldier*>(parent) : nullptr;
    if (on)
    {
        if (savedFieldOfView != NotZoomed) return;
        if (soldier && !soldier->isFirstPerson())
        {
            savedFieldOfView = ZoomRecorded;
            zoomed = true;
            return;
        }
        if (T.useScope) enableScope(true);
        // Zooming in during a zoom-out returns later to where that zoom-out was going.
        savedFieldOfView = targetFieldOfView == NotZoomed ? view->getFieldOfView() : targetFieldOfView;
        targetFieldOfView = T.zoomFov;
        setFlags(HasUpdate | HasFrameUpdate, 0);
        if (T.soldierZoomFov > 0.0f && soldier)
        {
            soldier->fovFactorTarget = T.soldierZoomFov;
            soldier->firstPersonOffsetTarget = T.soldierZoomPosition;
        }
    }
    else if (savedFieldOfView > 0.0f && savedFieldOfView < ZoomRecorded)
    {
        enableScope(false);
        if (flags & IsDisabled)
        {
            targetFieldOfView = NotZoomed;
            view->setFieldOfView(savedFieldOfView);
        }
        else
        {
            targetFieldOfView = savedFieldOfView;
            setFlags(HasUpdate | HasFrameUpdate, 0);
        }
        if (soldier)
        {
            soldier->fovFactorTarget = 1.0f;
            soldier->firstPersonOffsetTarget = T.soldierCameraPosition;
        }
        savedFieldOfView = NotZoomed;
    }
    else if (savedFieldOfView < 0.0f && targetFieldOfView > 0.0f)
    {
        // A zoom-out still running ends at once.
        view->setFieldOfView(targetFieldOfView);
        targetFieldOfView = NotZoomed;
    }
    else
        savedFieldOfView = NotZoomed;
    zoomed = !(savedFieldOfView < 0.0f);
}

void KVFireArms::frameUpdate(float t)
{
    if (targetFieldOfView == NotZoomed)
    {
        setFlags(0, HasFrameUpdate);
        return;
    }
    rend::IRenderView* view = zoomView();
    if (!view) return;
    f32 f = view->getFieldOfView();
    if (std::fabs(f - targetFieldOfView) > FieldOfViewTolerance)
    {
        const f32 step = FieldOfViewPerSecond * t;
        f = f < targetFieldOfView ? std::min(f + step, targetFieldOfView)
                                  : std::max(f - step, targetFieldOfView);
    }
    else
    {
        f = targetFieldOfView;
        targetFieldOfView = NotZoomed;
    }
    view->setFieldOfView(f);
}

void KVFireArms::updateRecoilMovement(f32 t)
{
    const KVFireArmsTemplate& T = *fireArmsTemplate;
    if (!(T.recoilSpeed > 0.0f))
    {
        recoilTimer = 0.0f;
        return;
    }
    Mat4 L = *getLocalMatrix();
    if (captureRestPosition)
    {
        captureRestPosition = false;
        restPosition = L.rows[3].xyz();
    }
    Vec3 at = restPosition;
    if (recoilTimer > 0.0f)
    {
        const f32 s = std::sin(std::clamp(recoilTimer * T.recoilSpeed, -1000.0f, 1000.0f));
        at += L.rows[2].xyz() * (T.recoilSize * 0.05f * -0.5f * s);
        recoilTimer -= t;
    }
    L.rows[3] = Vec4(at.x, at.y, at.z, 1.0f);
    setLocalMatrix(L);
}

void KVFireArms::sendSoundEvent(u32 event)
{
    if (sound::SoundPlayerGroup* patch = soundPart ? soundPart->member(0) : nullptr) patch->start(event);
}

void KVFireArms::stopSoundEvent(u32 event)
{
    sound::SoundPlayerGroup* patch = soundPart ? soundPart->member(0) : nullptr;
    if (sound::ObjectSoundPlayer* player = patch ? patch->player(event) : nullptr) player->release();
}

void KVFireArms::stopFireSound()
{
    stopSoundEvent(ShotLoopEvent);
}

void KVFireArms::playShotSound()
{
    if (!soundPart) return;
    sendSoundEvent(ShotEvent);
    sendSoundEvent(ShotLoopEvent);
    shotSoundPending = true;
    idleSoundDone = false;
}

void KVFireArms::updateSound(f32 t)
{
    idleSoundClock += t;
    const bool firing = shotSoundPending && !magazines.empty() && currentRounds() != 0;
    if (!firing && !idleSoundDone)
    {
        // Firing has stopped or the magazine ran dry.
        stopSoundEvent(ShotLoopEvent);
        sendSoundEvent(EndEvent);
        sendSoundEvent(EndEvent2);
        if (idleSoundClock > idleSoundInterval)
        {
            sendSoundEvent(IdleEvent);
            idleSoundClock = 0.0f;
            idleSoundInterval = f32(crtRand()) / 32767.0f + 0.5f;
        }
        idleSoundDone = true;
    }
    shotSoundPending = false;
    if (soundPart) soundPart->setListenerAttached(shouldAttachSoundToListener());
}
} // namespace kv::game
