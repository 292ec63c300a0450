// The server's view of the application object.
#include "session/server/ServerShell.h"

#include "KVMainNewRend/GameMode.h"
#include "KVMainNewRend/Setup.h"

#include <algorithm>

namespace kv::session
{
bool SetupServerShell::levelRunning()
{
    return theSetup && theSetup->gameRunning;
}

bool SetupServerShell::dedicated()
{
    return theSetup && theSetup->dedicated;
}

bool SetupServerShell::singlePlayer()
{
    return theSetup && theSetup->gameMode == GMSingle;
}

void SetupServerShell::saveServerSettings()
{
    // A single-player game runs on settings of its own: the saved ones stay.
    if (theSetup && !singlePlayer()) theSetup->saveServerSettings(theSetup->getServerSettings());
}

void SetupServerShell::restartProgram(const std::string& extra)
{
    if (theSetup) theSetup->restart(extra);
}

void SetupServerShell::clampNameTagDistances(f32, f32)
{
    // The game server holds the new limits already: the application reads them from it.
    if (theSetup) theSetup->applyServerNameTagLimits();
}
} // namespace kv::session
