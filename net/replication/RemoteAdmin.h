// The server's gate for remote administration. A command from a client runs only while
// remote admin is on, with the right password (compared in constant time by the game), from
// a connection that has not been locked out by repeated wrong passwords; it loses its
// control characters, its underscores become blanks, and it must be one call of a member of
// the `admin` or `game` console objects, so a client's text never becomes more than that one
// console command.
//
//   std::string line = gate.admit(connectionId, message, enabled, passwordMatches);
//   if (!line.empty()) console.execute(line, ...);
#pragma once

#include "foundation/Types.h"

#include <functional>
#include <map>
#include <string>

namespace vesk::tyr3::net
{
class AdminCommandMessage;

class RemoteAdminGate
{
public:
    // Wrong passwords after which a connection is refused for good.
    static constexpr u32 MaxWrongPasswords = 3;

    using PasswordCheck = std::function<bool(const std::string& password)>;

    // The console line to run (ending in a line feed), or empty when nothing may run.
    std::string admit(u32 connectionId, const AdminCommandMessage& message, bool remoteAdminEnabled,
                      const PasswordCheck& passwordMatches);
    bool isLockedOut(u32 connectionId) const;
    // A connection that ended starts afresh under its id.
    void forget(u32 connectionId) { wrongPasswords.erase(connectionId); }

private:
    std::map<u32, u32> wrongPasswords;
};

// The console line of a received command: control characters removed, underscores made
// blanks, a line feed appended; empty unless it calls a member of `admin` or `game`.
std::string adminCommandLine(const char* command, u32 size);
} // namespace vesk::tyr3::net
