// The server's gate for remote administration. A command from a client runs only while
// remote admin is on, with the right password (compared in constant time by the game), from
// an address that is not locked out; it loses its control characters, its underscores become
// blanks, and it must be one call of a member of the `admin` or `game` console objects, so a
// client's text never becomes more than that one console command. Wrong passwords are
// counted per address, whatever connection they came on: a few lock the address out for a
// wait that doubles with each lock-out, and each lock-out is logged once. A refused command
// (no admin or game call, or one its member refused) is logged with its sender's address,
// then at most one line a second for that address counts those left unsaid: one admin's
// flood of refused commands never hides another's.
//
//   std::string line = gate.admit(address, message, enabled, passwordMatches, getTime());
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
    // Wrong passwords after which an address is locked out.
    static constexpr u32 MaxWrongPasswords = 3;
    // The first lock-out's wait; each further one doubles it, up to the longest.
    static constexpr f64 FirstLockOutSeconds = 30.0;
    static constexpr f64 LongestLockOutSeconds = 3600.0;
    // Addresses remembered at most; the ones not locked out are forgotten first.
    static constexpr size_t MaxAddresses = 4096;

    using PasswordCheck = std::function<bool(const std::string& password)>;

    // The console line to run (ending in a line feed), or empty when nothing may run. The
    // address is the sender's host; now is in seconds.
    std::string admit(u32 address, const AdminCommandMessage& message, bool remoteAdminEnabled,
                      const PasswordCheck& passwordMatches, f64 now);
    bool isLockedOut(u32 address, f64 now) const;

    // Seconds between two log lines of one address's refused commands.
    static constexpr f64 RefusalLineSeconds = 1.0;
    // A command from the address was refused (why: the member's answer, or what was no admin
    // call).
    void noteRefusal(u32 address, const std::string& why, f64 now);
    // The count of an address's refusals left unsaid goes out once their second is over,
    // whether or not another comes; the server calls it every frame.
    void reportRefusals(f64 now);

private:
    struct Record
    {
        u32 wrongPasswords = 0;
        u32 lockOuts = 0;
        f64 lockedUntil = 0.0;
    };
    // An address's refused commands within the second of its last line.
    struct Refusals
    {
        f64 lastLine = 0.0;
        u32 unsaid = 0;
        std::string lastUnsaid;
    };
    void makeRoom(f64 now);
    // The second of the address's last line is over at now.
    static bool lineDue(const Refusals& refusals, f64 now);
    void sayUnsaid(u32 address, Refusals& refusals, f64 now);

    std::map<u32, Record> records;
    // Only addresses whose line went out less than a second ago, or that have refusals
    // unsaid: at most MaxAddresses.
    std::map<u32, Refusals> refusals;
};

// The console line of a received command: control characters removed, underscores made
// blanks, a line feed appended; empty unless it calls a member of `admin` or `game` (then
// refused, when given, receives the command as it would have run).
std::string adminCommandLine(const char* command, u32 size, std::string* refused = nullptr);
} // namespace vesk::tyr3::net
