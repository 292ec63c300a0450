// The per-frame input pass: the input ticks gathered since the last frame, each routed to
// the shell, the menus, the console and the tools (game input) and to the game (each local
// player's input, filtered while chatting and just after a menu closed).
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/FrameLoop.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/InputService.h"
#include "KVMainNewRend/services/MenuService.h"
#include "KVMainNewRend/services/ToolService.h"
#include "KVMainNewRend/services/WorldSceneService.h"

#include "console/GameInputSnapshot.h"
#include "console/IConsole.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "input/PlayerInputSnapshot.h"
#include "io/InputDeviceManager.h"

#include <algorithm>

namespace kv
{
using namespace vesk::tyr3;
using io::GameInputSnapshot;
using io::PlayerInputSnapshot;

namespace
{
// The ignored character of the chat editor: the console toggle key's.
constexpr u8 chatIgnoredCharacter = 0xA7;
// Ticks of input dropped after a chat line was sent.
constexpr i32 chatSuppressTicks = 5;

// Asks the device itself instead of a tick snapshot, so the answer is the device's state at the
// call, not that of the tick being worked through. Without a device manager, or a mouse that
// offers the axis interface, the button counts as up.
bool mouseButtonDown(u32 mask)
{
    io::InputDeviceManager* devices = io::inputDeviceManager();
    auto* mouse = devices ? queryInterfaceAs<io::IAxisDevice>(devices->getDevice(io::IDFMouse)) : nullptr;
    return mouse && mouse->isButtonDown(mask);
}

bool keyboardKeyDown(u32 key)
{
    io::InputDeviceManager* devices = io::inputDeviceManager();
    auto* keyboard =
        devices ? queryInterfaceAs<io::IKeyboardDevice>(devices->getDevice(io::IDFKeyboard)) : nullptr;
    return keyboard && keyboard->isKeyDown(key);
}

// The inputs that turn the view.
constexpr u32 LookInputs[] = {io::c_PIMouseLookX, io::c_PIMouseLookY, io::c_PICameraX, io::c_PICameraY};

// Consuming an input zeroes its value; its mapped bit stays.
void consume(PlayerInputSnapshot& input, u32 id)
{
    // An id past the end of the value array is ignored, so nothing is written outside it.
    if (id < PlayerInputSnapshot::Count) input.values[id] = 0.0f;
}

void consume(GameInputSnapshot& input, u32 id)
{
    if (id < GameInputSnapshot::Count) input.values[id] = 0.0f;
}

// The chat path's flush: what was typed up to a zero character.
void drainTypedCharacters()
{
    // Characters behind the first zero stay in the queue for its next reader; with no zero in it
    // the queue is emptied.
    u8 c = 0;
    while (characterQueue().pop(c))
        if (c == 0) break;
}
} // namespace

bool Setup::showingLevelAlone() const
{
    return freeCameraShow && !gameRunning && !currentGame();
}

// Only stamps the record with the current input clock. The `pressed` flag keeps what the previous
// pass left until updatePressFlag runs, which is what lets a pass tell a new press from a held
// key.
void Setup::recordPress(PressKey key)
{
    pressRecords[std::size_t(key)].clock = inputClock;
}

// The flag holds if the key was stamped at the present clock value. A press stamped at clock C
// sets it in that pass; once the clock has moved on by a tick, a pass without a new stamp clears
// it. Code that needs the last pass's state must read the flag before this call.
void Setup::updatePressFlag(PressKey key)
{
    PressRecord& record = pressRecords[std::size_t(key)];
    record.pressed = record.clock == inputClock;
}

// The heading tells the present state and the text the opposite action: with true, TOOLTIP_ON
// stands over the prefix, a colon and TOOLTIP_TURN_OFF.
void Setup::showTooltipNotice(bool tooltipsOn)
{
    if (!menu) return;
    const LocaleManager& locale = localeManager();
    const std::wstring heading = locale.lookupWide(0, tooltipsOn ? "TOOLTIP_ON" : "TOOLTIP_OFF");
    const std::wstring text = menu->getTooltipPrefix() + L": " +
                              locale.lookupWide(0, tooltipsOn ? "TOOLTIP_TURN_OFF" : "TOOLTIP_TURN_ON");
    menu->showTooltip(heading, text);
}

// Runs the game input of each tick before the players' input, so a console or menu opened by a key
// already holds back the players in that same tick. It returns true on both paths.
bool Setup::handleInput()
{
    PlayerInputSnapshot playerInput;
    GameInputSnapshot gameInput;
    // Without a tick buffer the count is 0, and neither loop below then touches the null pointer.
    // The member also hands the frame's tick count to the menus in handleGameInput.
    pendingTicks = threadedInput ? threadedInput->pendingTicks() : 0;
    const i32 ticks = pendingTicks;
    IToolService& tools = toolHandler();

    // With no tick pending an active terrain editor passes this branch by, and the frame ends at
    // feedTools with default snapshots, if console and menus are closed.
    if (ticks > 0 && tools.isTerrainEditorActive())
    {
        // The editor takes the input; the primary player stands still.
        const PlayerInputSnapshot standStill;
        for (i32 i = 0; i < ticks; ++i)
        {
            if (!localPlayers.empty())
            {
                // The player's input is read for the editor only; the game receives the blank
                // snapshot in its place, and handlePlayerInput is not run.
                threadedInput->readPlayerInput(playerInput, localPlayers.front());
                if (IGameService* game = currentGame())
                    game->setPlayerInput(localPlayers.front(), standStill);
            }
            if (!threadedInput->readGameInput(gameInput)) KV_LOG_ERROR << "Failed to get gameInput";
            handleGameInput(gameInput);
            tools.handleTerrainEditorInput(playerInput, gameInput, tickLength);
            Mat4 camera;
            if (tools.getTerrainEditorCamera(camera)) worldScene().placeCamera(camera);
            threadedInput->nextTick();
        }
        return true;
    }

    // The editor tools run once a frame, with the primary player's last input of the frame.
    PlayerInputSnapshot primaryInput;
    for (i32 i = 0; i < ticks; ++i)
    {
        if (!threadedInput->readGameInput(gameInput)) KV_LOG_ERROR << "Failed to get gameInput";
        handleGameInput(gameInput);

        // Worked out after handleGameInput, which may just have left the loading mode or begun the
        // debriefing. While it holds, the players' input of this tick is not read and nextTick
        // goes on past it.
        const bool menuTakesInput = menu && (menu->isLoadingMode() || menu->isDebriefingShown());
        if (!menuTakesInput && !consoleOpen && !menusActive)
        {
            // Indexed: a step of the pass may change the list.
            for (std::size_t p = 0; p < localPlayers.size(); ++p)
            {
                const u32 id = localPlayers[p];
                if (!threadedInput->readPlayerInput(playerInput, id))
                    KV_LOG_ERROR << "Failed to get playerInput";
                if (p == 0)
                {
                    // The debug tools and the kept copy take the input as it was read, before an
                    // editor tool blanks it and before handlePlayerInput zeroes what the menus use
                    // up.
                    feedDebugTools(gameInput, playerInput);
                    primaryInput = playerInput;
                    // An editor tool that drives its cursor leaves the player standing.
                    if (tools.toolTakesPlayerInput()) playerInput = PlayerInputSnapshot();
                }
                handlePlayerInput(playerInput, id);
            }
        }
        if (showingLevelAlone() && !consoleOpen && !menusActive)
        {
            // No game is there to take the input, so the viewer's slot steers the scene camera
            // directly, once for every tick with the tick's length.
            threadedInput->readPlayerInput(playerInput, ShowViewerSlot);
            worldScene().flyViewCamera(playerInput, tickLength);
        }
        threadedInput->nextTick();
    }
    // The game input here is that of the last tick, as handleGameInput left it. The primary input
    // stays at its default if no tick of the frame reached a player.
    if (!consoleOpen && !menusActive) feedTools(gameInput, primaryInput);
    return true;
}

// Works one tick in a fixed order: the console, the chat line or the game keys come first, by
// state, then the script keys, the console toggle, the menus and the quit key. An early return
// skips all that follows, the console toggle and quit included.
void Setup::handleGameInput(GameInputSnapshot& input)
{
    // The counter is shared with handlePlayerInput, and each pass of either method takes one off.
    // A swallowed pass ends here, so script keys do not see its input either.
    if (inputSuppressTicks > 0)
    {
        input.clear();
        --inputSuppressTicks;
        return;
    }

    if (consoleOpen)
    {
        io::mainConsole->handleGameInput(input); // history and paging keys of the open console
    }
    else if (chatTyping)
    {
        // The flags were set when the box was opened and fall once the input clock has left that
        // stamp. Until then both the snapshot and the queued characters are thrown away, since
        // typed characters arrive apart from the key inputs.
        if (pressRecords[PressSayAll].pressed || pressRecords[PressSayTeam].pressed)
        {
            // The key that opened the box is not part of the line.
            input.clear();
            drainTypedCharacters();
        }
        else if (menu && menu->editChatLine(input, chatIgnoredCharacter))
        {
            input.clear();
            inputSuppressTicks = chatSuppressTicks;
            return;
        }
        // handlePlayerInput, which also updates these flags and moves the clock, is skipped on the
        // spawn screen. Were the clock to stand still here, the stamps would go on matching it and
        // the line would be emptied on every tick.
        updatePressFlag(PressSayAll);
        updatePressFlag(PressSayTeam);
        inputClock += tickLength;
    }
    else
    {
        IGameService* game = currentGame();
        IToolService& tools = toolHandler();
        IPlayer* local = game ? game->getLocalPlayer() : nullptr;
        if (!menusActive && local && menu && !tools.isTerrainEditorActive() && !tools.anyToolActive())
        {
            // Keys of a dead or not yet spawned player, and of one on the spawn screen: the
            // player input, which has the chat keys in play, does not reach them there.
            const bool alive = local->isAlive();
            if ((!alive || menu->isLoadingMode()) && menu->isChatAvailable() && menu->isJoiningOrHosting())
            {
                if (input.isPressed(io::c_GISayAll))
                {
                    // The flag is set by hand because this branch calls no updatePressFlag, and
                    // the chat branch of the next tick looks at the flag first.
                    recordPress(PressSayAll);
                    pressRecords[PressSayAll].pressed = true;
                    menu->openSayAllChat();
                }
                if (input.isPressed(io::c_GISayTeam))
                {
                    recordPress(PressSayTeam);
                    pressRecords[PressSayTeam].pressed = true;
                    menu->openSayTeamChat();
                }
            }
            if (menu->isLoadingMode() && input.isPressed(io::c_GIInGameMenu) && !alive)
            {
                menu->leaveLoadingMode();
                // The key is used up here: left pressed, it would reach the spawn screen toggle
                // further down, which would open the screen just left.
                consume(input, io::c_GIInGameMenu);
            }
            if (!menu->isWaitingForServer()) menu->setShowScoreBoard(input.isPressed(io::c_GIShowScoreBoard));
            if (input.isPressed(io::c_GIToolTip) && menu->isLoadingMode() && menu->isTooltipShown())
            {
                menu->closeTooltip();
                showTooltipNotice(true);
            }
        }

        // Escape closes a message box over the menus first.
        if (menusActive && menu && input.isPressed(io::c_GIMenu) && menu->closeBoxOnEscape())
            consume(input, io::c_GIMenu);
        // Escape over a running game.
        if (gameRunning && menu && input.isPressed(io::c_GIMenu) && !menu->isCapturingKey() &&
            !menu->isMenuKeyLocked())
        {
            if (menu->hasStartMode() && !menu->exitsOnEscape())
            {
                if (!menu->isBlocking()) menu->armMenuKeyDelay();
                // Only a single player game is paused by its menus. Opened over a running game,
                // the running state is noted and the pause switched on; on closing, the state
                // differs from the noted one and the pause is switched off. Opened over a game
                // already paused, the states agree on closing and it stays paused.
                if (gameMode == GMSingle && game)
                {
                    AppSettingsConsole settings(*this);
                    const i32 state = game->getState();
                    // `menusActive` still has its old value here, as it is flipped only after this
                    // block: false means the menus are about to open.
                    if (!menusActive)
                    {
                        escapeGameState = state;
                        if (state != GameStatePaused) settings.toggleGamePause(false);
                    }
                    else if (state != escapeGameState)
                        settings.toggleGamePause(false);
                }
                menusActive = !menusActive;
            }
            else if (menu->exitsOnEscape())
                menu->Exit();
        }

        // End of play: the debriefing, on every tick of that state.
        game = currentGame();
        u8 result = 0;
        if (game && game->getState() == GameStateDebriefing && game->getScoreResult(result))
        {
            consoleOpen = false;
            if (menu) menu->debriefing(result);
        }

        // Escape over the level's free-camera show: the menus, and back to the show.
        if (showingLevelAlone() && menu && input.isPressed(io::c_GIMenu)) menusActive = !menusActive;

        // An editor's lines hide the spawn screen: it does not open unseen, to hold the input.
        if (menu && input.isPressed(io::c_GIInGameMenu) &&
            (menu->isLoadingMode() || !tools.editorLinesShown()))
            menu->setLoadingMode(!menu->isLoadingMode());
        if (!menusActive && input.isPressed(io::c_GITogglePause))
            AppSettingsConsole(*this).toggleGamePause(true);
    }

    // Every tick, whatever the state.
    io::mainConsole->handleScriptKeys(input);
    if (input.isPressed(io::c_GIToggleConsole))
    {
        // The condition governs closing as well as opening: a press on a screen that does not
        // allow the console leaves it as it is.
        const bool screenAllows =
            (menu && menu->isMenuActive()) || (currentGame() && dedicated) || showingLevelAlone();
        if (screenAllows && !(menu && menu->hasPendingJoin()))
        {
            consoleOpen = !consoleOpen;
            // Emptied on opening and closing alike, so that characters typed before the switch,
            // the toggle key's own among them, do not reach the next reader of the queue.
            characterQueue().flush();
            if (consoleOpen && menu) menu->setShowScoreBoard(false);
        }
    }
    // The console open over a menu takes the keys.
    if (menusActive && menu && !consoleOpen)
    {
        // A key taken for a control binding must do nothing else: the input is cleared and the
        // pass ends before the menus' update and the quit key can see it.
        if (menu->isCapturingKey() && menu->handleControlsCapture(input))
        {
            input.clear();
            return;
        }
        menu->tickMenus(tickLength, f32(pendingTicks));
    }
    if (menu && !consoleOpen) menu->updateInput(tickLength, input);
    if (input.isPressed(io::c_GIQuit)) quitRequested = true;
    if (menu && input.isPressed(io::c_GIDown)) menu->refreshHostSelection();
    if (menu && input.isPressed(io::c_GIUp)) menu->refreshHostSelection();
}

// Filters one player's input for one tick and hands what is left to the game in its last line. The
// menu steps run first and zero what they use. The early returns come before that hand-over, so on
// such a pass the game is given no new input.
void Setup::handlePlayerInput(PlayerInputSnapshot& input, u32 playerId)
{
    if (inputSuppressTicks > 0)
    {
        input.clear();
        --inputSuppressTicks;
        return;
    }

    if (menu && menu->isChatBoxOpen())
    {
        // Typing: the player may look around and keeps the speed he had.
        f32 kept[std::size(LookInputs)];
        // The look values are set aside because clear() wipes the whole snapshot, and are put back
        // after it. The throttle is not the present one but that stored when a chat key further
        // down opened the box.
        for (std::size_t i = 0; i < std::size(LookInputs); ++i)
            kept[i] = input.values[LookInputs[i]];
        input.clear();
        for (std::size_t i = 0; i < std::size(LookInputs); ++i)
            input.setInput(LookInputs[i], kept[i]);
        input.setInput(io::c_PIThrottle, chatThrottle);
    }

    // After a menu closed, hold the input back until the left button has been up a while.
    if (afterMenuGuardTicks > 0 && mouseButtonDown(io::IDButton_0)) guardMouseClock = inputClock;
    // The counter rises by one on a pass with the button down and falls by one otherwise. From 3
    // with the button up it goes 2, 1, 0, and the pass that reaches 0 is let through. The limit
    // bounds the wait after a long hold.
    afterMenuGuardTicks += guardMouseClock == inputClock ? 1 : -1;
    afterMenuGuardTicks = std::clamp(afterMenuGuardTicks, 0, AfterMenuGuardLimit);
    if (afterMenuGuardTicks > 0)
    {
        // The clock must move on this path too: otherwise the last stamp of the button would go on
        // matching it, and the counter would rise after the release.
        inputClock += tickLength;
        return;
    }

    if (menu)
    {
        if (menu->isBriefingShown() && keyboardKeyDown(io::IDKey_Enter)) menu->closeBriefing();
        if (!menu->isWaitingForServer()) menu->setShowScoreBoard(input.isActive(io::c_PIShowScoreBoard));
        if (input.isActive(io::c_PIZoomMap)) menu->cycleMapZoom();
        if (input.isActive(io::c_PIMap)) menu->toggleFullscreenMap();

        for (i32 k = 0; k < 5; ++k)
        {
            // Keys one to five give the choices 0 to 4. The input is used up only when the
            // selection screen takes it; otherwise it stays in the snapshot for the game. The
            // sixth key, below the loop, only refreshes the vehicle controls.
            const u32 id = io::c_PIMenuSelect1 + u32(k);
            if (!input.isActive(id)) continue;
            if (menu->updateLocalPlayerInfo() && menu->isSelectionScreenShown())
            {
                consume(input, id);
                menu->setSelectionChoice(k);
                menu->applySelection();
            }
            menu->refreshVehicleControls();
        }
        if (input.isActive(io::c_PIMenuSelect1 + 5)) menu->refreshVehicleControls();

        if (input.isActive(io::c_PIToolTip))
        {
            // One key, three cases: a tooltip on view is closed and the setting stays on; with
            // tooltips off they are switched on; with tooltips on but none on view they are
            // switched off. Only the last two save the options.
            if (menu->isTooltipShown())
            {
                menu->closeTooltip();
                showTooltipNotice(true);
            }
            else if (!menu->areTooltipsEnabled())
            {
                menu->setToolTip(true);
                showTooltipNotice(true);
                menu->saveGeneralOptions();
            }
            else
            {
                menu->setToolTip(false);
                showTooltipNotice(false);
                menu->markGeneralOptionsChanged();
                menu->saveGeneralOptions();
            }
        }
    }

    if (input.isActive(io::c_PIScreenShot))
        if (GraphicsSide* side = graphicsSide()) side->requestScreenshot();

    if (menu && menu->isJoiningOrHosting())
    {
        const std::pair<u32, PressKey> chatKeys[] = {{io::c_PISayAll, PressSayAll},
                                                     {io::c_PISayTeam, PressSayTeam}};
        for (const auto& [id, key] : chatKeys)
        {
            if (input.isActive(id))
            {
                // Taken before the box opens, since from the next pass on the typing branch above
                // clears the throttle and puts this value in its place. An input that is not set
                // counts as 0.
                chatThrottle = input.isSet(io::c_PIThrottle) ? input.values[io::c_PIThrottle] : 0.0f;
                recordPress(key);
                if (key == PressSayAll)
                    menu->openSayAllChat();
                else
                    menu->openSayTeamChat();
            }
            updatePressFlag(key);
        }
    }

    if (menu)
    {
        if (input.isActive(io::c_PINextItem))
        {
            if (menu->isSpotting())
                menu->spotNext();
            else if (menu->isSelectionScreenShown())
                menu->selectNextEntry();
            else
            {
                menu->nextItem();
                // Stepping through the items stamps the same record as a pick, so a fire input on
                // the very next pass is swallowed by the check below.
                recordPress(PressMenuPick);
            }
        }
        if (input.isActive(io::c_PIPrevItem))
        {
            if (menu->isSpotting())
                menu->spotPrevious();
            else if (menu->isSelectionScreenShown())
                menu->selectPreviousEntry();
            else
            {
                menu->previousItem();
                recordPress(PressMenuPick);
            }
        }

        // Fire as a menu pick.
        if (input.isActive(io::c_PIFire) || input.isActive(io::c_PIAltFire))
        {
            // The flag is still the last pass's. A pick stamps the record and the update below
            // sets the flag; on the next pass a button still held finds it set, stamps again and
            // is zeroed. The first pass without fire adds no stamp, the flag falls, and a later
            // press counts as new.
            if (pressRecords[PressMenuPick].pressed)
            {
                // A held button stays swallowed until it is released.
                recordPress(PressMenuPick);
                consume(input, io::c_PIFire);
                consume(input, io::c_PIAltFire);
            }
            else if (menu->isPickHighlightActive())
            {
                const i32 entry = menu->getHighlightedEntry();
                consume(input, io::c_PIFire);
                consume(input, io::c_PIAltFire);
                // Entries 1 to 6 become the matching menu select input: entry 3 sets
                // c_PIMenuSelect1 + 2. The loop over those keys has already run in this pass, so
                // the input goes on to the game. The entry already selected sends nothing.
                if (entry != selectedKitEntry && entry >= 1 && entry <= 6)
                    input.setInput(io::c_PIMenuSelect1 + u32(entry - 1), 1.0f);
                recordPress(PressMenuPick);
                if (entry == selectedKitEntry) menu->clearPendingTooltip();
            }
            else if (menu->isSelectionScreenShown())
            {
                consume(input, io::c_PIFire);
                input.setInput(io::c_PIAltFire, 0.0f);
                menu->applySelection();
            }
            else if (input.isActive(io::c_PIFire))
                menu->confirmPick();
        }
        // Has to follow the item steps and the fire check: earlier, it would overwrite the flag of
        // the last pass that they depend on.
        updatePressFlag(PressMenuPick);

        if (input.isActive(io::c_PIAltFire))
        {
            // Read before the update below, so it tells whether the button was down on the
            // previous pass. A button held for three passes thus calls the artillery once, on the
            // first.
            const bool heldFromLastPass = pressRecords[PressAltFire].pressed;
            recordPress(PressAltFire);
            if (menu->isSpotting() && !heldFromLastPass) menu->callArtillery();
        }
        updatePressFlag(PressAltFire);

        if (menu->isRadioMenuShown())
        {
            // 0 stands for no key. The lowest of the first seven keys wins when several are down,
            // and the communication key doubles as the eighth.
            i32 radio = 0;
            for (i32 k = 0; k < 7 && radio == 0; ++k)
                if (input.isActive(io::c_PIRadio1 + u32(k))) radio = k + 1;
            if (radio == 0 && (input.isActive(io::c_PIRadio1 + 7) || input.isActive(io::c_PICommunication)))
                radio = 8;
            if (radio != 0)
            {
                // Radio 1 maps to PressRadio1 and radio 8 to PressRadio1 + 7, so the eight press
                // keys must stay consecutive and in this order.
                const PressKey key = PressKey(PressRadio1 + radio - 1);
                const bool heldFromLastPass = pressRecords[std::size_t(key)].pressed;
                recordPress(key);
                if (!heldFromLastPass) menu->pressRadioKey(radio);
            }
        }
        // Every pass, so that a key held while the radio menu was closed counts as new.
        for (i32 k = 0; k < 8; ++k)
            updatePressFlag(PressKey(PressRadio1 + k));
    }
    // Moved only after the press flags are updated: the stamps of this pass then no longer match
    // on the next, which is how a released key is noticed.
    inputClock += tickLength;

    IGameService* game = currentGame();
    if (!game) return;
    IPlayer* player = game->getPlayer(playerId);
    // With the mouse look input active the steering axes are zeroed and the mouse turns the view;
    // without it the two mouse look axes are zeroed and the steering stays. The camera axes are
    // left alone in both cases.
    if (mouseLook && player && player->getControlKind() == ControlKindMouseLook)
    {
        // The mouse turns either the view or the vehicle.
        if (input.isActive(io::c_PIMouseLook))
        {
            consume(input, io::c_PIPitch);
            consume(input, io::c_PIRoll);
            consume(input, io::c_PIYaw);
        }
        else
        {
            consume(input, io::c_PIMouseLookX);
            consume(input, io::c_PIMouseLookY);
        }
    }
    // The pointer of the spawn screen takes the mouse while the menus show: the view behind
    // it stays put.
    if (menu && menusActive && menu->showsPointer())
        for (u32 id : LookInputs)
            consume(input, id);
    game->setPlayerInput(playerId, input);
}

void Setup::feedTools(const GameInputSnapshot& gameInput, const PlayerInputSnapshot& playerInput)
{
    // Runs once a frame and so passes the frame's time, where the debug tools, fed on each tick,
    // get the tick's length. The first local player is handed on without a null check here.
    toolHandler().update(frameTime, gameInput, playerInput, firstLocalPlayer(localPlayers));
}

void Setup::feedDebugTools(const GameInputSnapshot& gameInput, const PlayerInputSnapshot& playerInput)
{
    if (consoleOpen) return;
    IPlayer* player = firstLocalPlayer(localPlayers);
    // Both debug tools take the player by reference, so without a local player neither is driven.
    if (!player) return;
    IToolService& tools = toolHandler();
    if (aiPathfindingDebuggingActive)
        tools.updateDebugTool(DebugTool::Pathfinding, *player, tickLength, gameInput, playerInput);
    if (aiSensingDebuggingActive)
        tools.updateDebugTool(DebugTool::Sensing, *player, tickLength, gameInput, playerInput);
}
} // namespace kv
