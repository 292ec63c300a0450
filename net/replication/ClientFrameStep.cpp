/*
 * Advances the client by one frame. simulate sends the messages for held fire buttons, lets
 * applyQueuedInputs act on the players in inputQueues, and then runs the object and physics passes
 * on the result. The input stage has to come before those passes, because it sets
 * specialPrediction, which updatePlayerPhysicsNodes reads later in the same frame. While
 * connectionProblem is set, inputs are not acted on and the per-player physics nodes are skipped,
 * but actions are still numbered and handed over.
 */
#include "net/replication/ClientFrameStep.h"

#include "input/InputVocabulary.h"

namespace vesk::tyr3::net
{
bool ClientFrameStep::simulate(f32 frameTime)
{
    // Goes over all known players, not just those with an input queue, and does not depend on
    // connectionProblem.
    for (u8 playerId : world.knownPlayers())
    {
        if (!world.isMovedLocally(playerId)) continue;
        if (world.isFireHeld(playerId)) world.sendObjectMessage(playerId, ObjectMessage::Fire);
        if (world.isAltFireHeld(playerId)) world.sendObjectMessage(playerId, ObjectMessage::AltFire);
    }
    applyQueuedInputs(frameTime);
    world.updateObjects(frameTime);
    updatePlayerPhysicsNodes(frameTime);
    world.updatePhysicsNodes(frameTime);
    world.updateOwnObjects(frameTime);
    world.raiseResponsePhysicsFlag();
    world.updateWorldPhysics(frameTime);
    world.raiseResponsePhysicsFlag();
    updatePlayerResponsePhysics(frameTime);
    return true;
}

void ClientFrameStep::applyQueuedInputs(f32 frameTime)
{
    // Starvation is decided over all queues before any is popped. With queues of 2 and 0 inputs,
    // both players get a default input and the first keeps its 2. This also keeps front() and
    // pop_front() off an empty deque.
    bool starved = false;
    for (const auto& [playerId, queue] : inputQueues)
        starved = starved || queue.empty();
    for (auto& [playerId, queue] : inputQueues)
    {
        currentActionNumber = world.nextActionSequence(playerId);
        const io::PlayerInputSnapshot sampled = starved ? io::PlayerInputSnapshot() : queue.front();
        PlayerAction action(sampled);
        action.sequence = currentActionNumber;
        const io::PlayerInputSnapshot input = world.expandAction(action);
        specialPrediction = world.isControlObjectSoldier(playerId) && world.isSpecialPredictionOn();
        if (!connectionProblem)
        {
            handleInputButtons(playerId, input);
            world.handleInput(playerId, input, frameTime);
            world.updateControlTree(playerId, frameTime);
        }
        // Runs on starved frames and during connection problems too, so an action goes out for
        // each own player in every frame.
        world.handOverAction(playerId, action);
        if (!starved) queue.pop_front();
    }
}

void ClientFrameStep::handleInputButtons(u8 playerId, const io::PlayerInputSnapshot& input)
{
    const bool control = world.hasControlObject(playerId);
    if (control && input.isActive(io::c_PIFire)) world.sendObjectMessage(playerId, ObjectMessage::Fire);
    if (control && input.isActive(io::c_PIReload)) world.sendObjectMessage(playerId, ObjectMessage::Reload);
    if (control && input.isActive(io::c_PIAltFire)) world.sendObjectMessage(playerId, ObjectMessage::AltFire);
    if (control && world.isSecondaryTheControlObject(playerId))
    {
        // Relies on the nine menu ids being consecutive. Selection 1 sends message 9 and selection
        // 9 sends 17.
        for (i32 k = 1; k <= 9; ++k)
            if (input.isActive(io::PlayerInputId(io::c_PIMenuSelect1 + k - 1)))
                world.sendObjectMessage(playerId, ObjectMessage::MenuSelectBase + k);
    }
    if (!externalViews) return;
    if (input.isActive(io::c_PIToggleCamera)) world.nextVehicleCamera(playerId);
    if (input.isActive(io::c_PIToggleCameraMode)) cycleCameraMode(playerId);
    if (input.isActive(io::c_PICameraMode1))
    {
        // Pressing the button again while already in mode 3 flips the toggle state, if the nose
        // camera is allowed. Coming from another mode passes false.
        const bool toggle = allowNoseCam && world.cameraMode(playerId) == 3;
        world.setCameraMode(playerId, 3, toggle && !world.cameraToggleState(playerId));
    }
    const i32 modes[] = {12, 13, 14};
    for (i32 i = 0; i < 3; ++i)
        if (input.isActive(io::PlayerInputId(io::c_PICameraMode1 + 1 + i)))
            world.setCameraMode(playerId, modes[i], false);
}

void ClientFrameStep::cycleCameraMode(u8 playerId)
{
    takeNextCameraMode(world.cameraMode(playerId),
                       [this, playerId](i32 mode) { return world.setCameraMode(playerId, mode, false); });
}

bool ClientFrameStep::takeNextCameraMode(i32 current, const std::function<bool(i32)>& take)
{
    // Every mode is tried at most once, so a camera that accepts none cannot stall the step.
    i32 mode = current;
    // The current mode is offered last: from 17 the order is 18, 0, 1 and so on up to 17.
    for (i32 tries = 0; tries < CameraModeCount; ++tries)
    {
        ++mode;
        if (mode > CameraModeCount - 1) mode = 0;
        // Reached only when current is below -1: -1 steps to 0, while -5 gives 17.
        if (mode < 0) mode = CameraModeCount - 2;
        if (take(mode)) return true;
    }
    return false;
}

void ClientFrameStep::updatePlayerPhysicsNodes(f32 frameTime)
{
    // Only the keys matter here: they name the own players, and the queues may already be empty.
    for (const auto& [playerId, queue] : inputQueues)
        if (!connectionProblem && !specialPrediction) world.physicsNodesOfPlayer(playerId, frameTime);
}

void ClientFrameStep::updatePlayerResponsePhysics(f32 frameTime)
{
    world.updateMovingObjects(frameTime);
    for (const auto& [playerId, queue] : inputQueues)
        world.responsePhysicsOfPlayer(playerId, frameTime);
}
} // namespace vesk::tyr3::net
