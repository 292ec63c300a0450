// Moving between the running game and a menu page across a restart: the command line's
// "+goToInterface" page opens here, as does the page a game client goes back to when its
// connection ends, and "Disconnect" leaves the game, by restarting the program into a page or
// by disconnecting the game client in place.
#include "ui/menuhost/KVMenu.h"

#include "ui/menuhost/MenuSessionLink.h"

#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/SoundService.h"
#include "foundation/Log.h"

#include <string>

namespace kv::ui
{
namespace
{
struct InterfaceEntry
{
    i32 number;
    const char* page;
    const char* action;
};
// The campaign and skirmish pages (0 and 1) are not offered: the main menu shows instead, with
// no box (a client leaving a server comes back to page 1).
constexpr InterfaceEntry InterfaceEntries[] = {
    {3, "Host/Create", "InitCreateGame"},
    {6, "Join/Internet", "StartInternetJoin"},
    {7, "Join/Lan", "StartLanJoin"},
};
} // namespace

void KVMenu::goToInterface(i32 page)
{
    // A game client's way back when its connection ended (the player left, or the server let
    // him go): the menus come up over the game, which he is out of as after Leave game.
    if (theSetup && theSetup->gameRunning)
    {
        leaveTheGame();
        theSetup->menusActive = true;
    }
    initEffect = 2;
    showBackground = true;
    navigate = page;
    if (page == 0 || page == 1)
        KV_LOG_AT(vesk::tyr3::LogLog) << "Menu page " << page << " is not offered: the main menu shows";
    else
        for (const InterfaceEntry& entry : InterfaceEntries)
            if (entry.number == page) runAction(entry.page, entry.action);
    menuDelay = MenuDelaySeconds;
}

bool KVMenu::Disconnect()
{
    const i32 mode = startingGame;
    if (mode == 0 || mode == 1 || mode == 3 || mode == 4)
    {
        const i32 page = mode == 1 || mode == 4 ? 1 : mode;
        KV_LOG_AT(vesk::tyr3::LogLog) << "Leaving the game: the program starts again on menu page " << page;
        menuSessionLink().restartProgram("+goToInterface " + std::to_string(page));
        return true;
    }
    KV_LOG_AT(vesk::tyr3::LogLog) << "Leaving the game: the client disconnects";
    leaveTheGame();
    menuSessionLink().disconnectClient();
    menuSessionLink().clearQuietDisconnect();
    return true;
}

void KVMenu::leaveTheGame()
{
    // Its sounds stop, and Escape at the menus no longer leads back into it.
    soundSystem().setVolumeGroup("Default", 0.0f);
    showDisconnect = 0;
    startingGame = -1;
    playerDisconnected = true;
}
} // namespace kv::ui
