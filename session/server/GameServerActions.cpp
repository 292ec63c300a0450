// The discrete inputs of a player's snapshot as the server's actions: use, fire, alternative
// fire, reload, the numbered selections on foot, seat changes in a vehicle, the kit pick-up
// and the camera controls.
#include "session/server/GameServer.h"

#include "game/KVPlayer.h"
#include "input/PlayerInputSnapshot.h"
#include "net/replication/ClientFrameStep.h"
#include "world/FreeCamera.h"
#include "world/ICamera.h"
#include "world/PlayerControl.h"

namespace kv::session
{
using namespace vesk::tyr3;
using kv::game::KVPlayer;
namespace ObjectMessage = net::ObjectMessage;

namespace
{
// The kit pick-up input.
constexpr io::PlayerInputId PickUpKitInput = 25;
constexpr io::PlayerInputId NoseCamInput = io::c_PICameraMode1;
constexpr i32 NoseCamMode = 3;
constexpr i32 SeatSelections = 9;
} // namespace

void GameServer::handlePlayerActions(IPlayer* player, io::PlayerInputSnapshot snapshot)
{
    KVPlayer* p = KVPlayer::from(player);
    if (!p) return;
    auto pressed = [&snapshot](io::PlayerInputId id) { return snapshot.isActive(id); };
    auto act = [p](i32 action) { sendObjectAction(p->getVehicle(), u32(action), p); };

    // While the controlled object is the free camera, use is ignored unless cameraUse is set.
    IObject* freeCamera = p->getFreeCamera();
    if (pressed(io::c_PIUse) && (freeCamera != p->getVehicle() || cameraUse)) useVehicle(p, false);
    const bool fire = pressed(io::c_PIFire);
    if (fire && p->getVehicle()) act(ObjectMessage::Fire);
    // Written with every snapshot, so letting go of fire or losing the controlled object clears
    // the flag.
    p->setFiring(fire && p->getVehicle());
    const bool altFire = pressed(io::c_PIAltFire);
    if (altFire && p->getVehicle()) act(ObjectMessage::AltFire);
    p->setAltFiring(altFire && p->getVehicle());
    if (pressed(PickUpKitInput)) pickUpNearestKit(p);
    if (pressed(io::c_PIReload) && p->getVehicle()) act(ObjectMessage::Reload);
    p->setScoreBoardHeld(pressed(io::c_PIShowScoreBoard));

    // Read after use and pick-up have been handled, so the selections go by what the player
    // controls now.
    IObject* control = p->getVehicle();
    const bool onFoot = control && control == p->getSecondaryObject();
    for (i32 k = 0; k < SeatSelections; ++k)
    {
        // On foot every pressed selection is sent: k = 0 goes out as MenuSelectBase + 1. Otherwise
        // the lowest one wins: with the third and fifth pressed, changeSeat gets 2 and the loop
        // ends.
        if (!pressed(io::PlayerInputId(io::c_PIMenuSelect1 + k))) continue;
        if (onFoot)
            act(ObjectMessage::MenuSelectBase + k + 1);
        else
        {
            changeSeat(p, k);
            break;
        }
    }

    if (pressed(io::c_PIToggleCamera))
        if (world::IPlayerControlObject* part = world::findPlayerControlObject(p->getVehicle());
            part && !part->getCameras().empty())
            part->nextCamera();
    world::ICamera* camera = p->getCamera();
    // The part cameras above may change without external views; the view modes below may not.
    if (!externalViews || !camera) return;
    if (pressed(io::c_PIToggleCameraMode))
        net::ClientFrameStep::takeNextCameraMode(camera->getViewMode(), [camera](i32 mode)
                                                 { return camera->setViewMode(mode, 0, false); });
    if (pressed(NoseCamInput))
    {
        // The first press enters mode 3 with the outside HUD offset off. A further press in that
        // mode flips the offset if allowNoseCam is set, otherwise it stays off.
        const bool toggle = allowNoseCam && camera->getViewMode() == NoseCamMode;
        camera->setViewMode(NoseCamMode, 0, toggle && !camera->getUseOutsideHudOffset());
    }
    const i32 modes[] = {12, 13, 14};
    for (i32 i = 0; i < 3; ++i)
        if (pressed(io::PlayerInputId(NoseCamInput + 1 + i))) camera->setViewMode(modes[i], 0, false);
}
} // namespace kv::session
