// What the game server's round flow asks of the application: whether a level runs, whether
// it is a dedicated server or a single-player game, the settings save and the relaunch, and
// the name-tag distances. The standard one reads the application
// object; tests install their own (the relaunch records instead of restarting).
//
//   if (serverShell().levelRunning()) ...
//   kv::ScopedSubsystem<ServerShell, SetupServerShell> fake(&recording);   // tests
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"
#include "foundation/Types.h"

#include <string>

namespace kv::session
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;

class ServerShell
{
public:
    virtual ~ServerShell() = default;
    virtual bool levelRunning() = 0;
    virtual bool dedicated() = 0;
    // The application runs a single-player game.
    virtual bool singlePlayer() = 0;
    virtual void saveServerSettings() = 0;
    // Starts the program again with the extra argument text; the application's does not return.
    virtual void restartProgram(const std::string& extra) = 0;
    // The application's own name-tag distances are clamped to these.
    virtual void clampNameTagDistances(f32 nearDistance, f32 farDistance) = 0;
};

// Through the application object (nothing without one).
class SetupServerShell final : public ServerShell
{
public:
    bool levelRunning() override;
    bool dedicated() override;
    bool singlePlayer() override;
    void saveServerSettings() override;
    void restartProgram(const std::string& extra) override;
    void clampNameTagDistances(f32 nearDistance, f32 farDistance) override;
};

using ServerShellSlot = kv::SubsystemSlot<ServerShell, SetupServerShell>;
using ScopedServerShell = kv::ScopedSubsystem<ServerShell, SetupServerShell>;
inline ServerShell& serverShell()
{
    return ServerShellSlot::get();
}
} // namespace kv::session
