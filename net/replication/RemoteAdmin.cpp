/*
 * Decides whether a remote admin command may become a console line, and limits how often refusals
 * are logged. admit checks the lock-out, then the password, then the form of the command, and an
 * empty answer means nothing is to run. Two maps keyed by address hold the state: one for wrong
 * passwords and lock-outs, one for refusals not yet logged. Callers pass the time in, and it
 * should come from one clock, since stored times are compared with it.
 */
#include "net/replication/RemoteAdmin.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "net/replication/VoteMessages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace vesk::tyr3::net
{
namespace
{
// The dotted form of a host address kept as its bytes in memory order.
std::string addressText(u32 address)
{
    // The lowest byte is printed first. The shifts bind tighter than the masks, and the top byte
    // needs no mask in a 32-bit value.
    return std::to_string(address & 0xFF) + "." + std::to_string(address >> 8 & 0xFF) + "." +
           std::to_string(address >> 16 & 0xFF) + "." + std::to_string(address >> 24);
}

// "object.member" with a plain member name, the object being admin or game.
bool isAdminCall(const std::string& word)
{
    const size_t dot = word.find('.');
    if (dot == std::string::npos || dot + 1 == word.size()) return false;
    const std::string object = word.substr(0, dot);
    if (!equalsNoCase(object, "admin") && !equalsNoCase(object, "game")) return false;
    // A second dot fails this test too, so "admin.a.b" is refused. The cast matters because
    // isalnum is undefined for negative char values.
    for (size_t i = dot + 1; i < word.size(); ++i)
        if (!std::isalnum(u8(word[i]))) return false;
    return true;
}
} // namespace

std::string adminCommandLine(const char* command, u32 size, std::string* refused)
{
    std::string line;
    for (u32 i = 0; i < size && command[i]; ++i)
    {
        const auto c = u8(command[i]);
        if (c < 32 || c == 127) continue;
        // Underscores become blanks before the first word is cut out, so "admin.kick_5" is checked
        // as "admin.kick" and returned as "admin.kick 5" with a line feed.
        line += c == '_' ? ' ' : char(c);
    }
    const size_t start = line.find_first_not_of(' ');
    // A blank command leaves refused untouched, which is how admit knows there is nothing to log.
    if (start == std::string::npos) return {};
    const size_t end = line.find(' ', start);
    if (!isAdminCall(line.substr(start, end == std::string::npos ? std::string::npos : end - start)))
    {
        if (refused) *refused = line;
        return {};
    }
    return line + "\n";
}

bool RemoteAdminGate::lineDue(const Refusals& refusals, f64 now)
{
    // A clock that went back ends the second too.
    return now - refusals.lastLine >= RefusalLineSeconds || now < refusals.lastLine;
}

void RemoteAdminGate::noteRefusal(u32 address, const std::string& why, f64 now)
{
    // With refusals at 0.0, 0.2 and 0.5 seconds, the first is logged and the other two are
    // counted. They come out through reportRefusals once the second is over, or as the "after 2
    // more" part of a later refusal that gets there first.
    auto found = refusals.find(address);
    if (found != refusals.end() && !lineDue(found->second, now))
    {
        ++found->second.unsaid;
        found->second.lastUnsaid = why;
        return;
    }
    if (found == refusals.end())
    {
        // Sweeping out finished entries may free a slot, so the size is tested again before an
        // address is pushed out.
        if (refusals.size() >= MaxAddresses) reportRefusals(now);
        if (refusals.size() >= MaxAddresses)
        {
            // The address whose line is oldest is forgotten, its count said first.
            auto oldest = std::min_element(refusals.begin(), refusals.end(),
                                           [](const auto& a, const auto& b)
                                           { return a.second.lastLine < b.second.lastLine; });
            sayUnsaid(oldest->first, oldest->second, now);
            refusals.erase(oldest);
        }
        found = refusals.emplace(address, Refusals{}).first;
    }
    Refusals& r = found->second;
    KV_LOG_AT(LogLog) << "Remote admin command from " << addressText(address) << " refused: " << why
                      << (r.unsaid > 0
                              ? " (after " + std::to_string(r.unsaid) + " more refused since the last line)"
                              : std::string());
    // Starts a new second for this address with nothing unsaid.
    r = Refusals{now, 0, {}};
}

void RemoteAdminGate::sayUnsaid(u32 address, Refusals& r, f64 now)
{
    if (r.unsaid == 0) return;
    KV_LOG_AT(LogLog) << "Remote admin: " << r.unsaid << " more commands from " << addressText(address)
                      << " refused since the last line, the last: " << r.lastUnsaid;
    // The entry stays with a fresh time, so this summary line also holds back the next line for a
    // second.
    r = Refusals{now, 0, {}};
}

void RemoteAdminGate::reportRefusals(f64 now)
{
    for (auto it = refusals.begin(); it != refusals.end();)
    {
        if (!lineDue(it->second, now))
            ++it;
        else if (it->second.unsaid > 0)
        {
            sayUnsaid(it->first, it->second, now);
            ++it;
        }
        else
            // Its second is over with nothing unsaid: its next refusal is said at once anyway.
            it = refusals.erase(it);
    }
}

bool RemoteAdminGate::isLockedOut(u32 address, f64 now) const
{
    const auto it = records.find(address);
    return it != records.end() && now < it->second.lockedUntil;
}

void RemoteAdminGate::makeRoom(f64 now)
{
    // admit calls this only for an address without a record, so the map stays within MaxAddresses.
    // If every record is still locked out, the lowest address goes, as the map is sorted by
    // address.
    if (records.size() < MaxAddresses) return;
    std::erase_if(records, [now](const auto& entry) { return now >= entry.second.lockedUntil; });
    if (records.size() >= MaxAddresses) records.erase(records.begin());
}

std::string RemoteAdminGate::admit(u32 address, const AdminCommandMessage& message, bool remoteAdminEnabled,
                                   const PasswordCheck& passwordMatches, f64 now)
{
    // A locked-out address is not even asked for its password.
    if (!remoteAdminEnabled || isLockedOut(address, now)) return {};
    // The length is bounded because the password may fill its field without a terminator.
    const std::string password(message.password,
                               strnlen(message.password, AdminCommandMessage::PasswordBytes));
    if (passwordMatches(password))
    {
        // The right password clears both the wrong count and the lock-out history, even if the
        // command itself is then refused.
        records.erase(address);
        std::string refused;
        std::string line = adminCommandLine(message.command, AdminCommandMessage::CommandBytes, &refused);
        if (line.empty() && !refused.empty())
            noteRefusal(address, "\"" + refused + "\" is no admin or game call", now);
        return line;
    }
    if (!records.count(address)) makeRoom(now);
    Record& record = records[address];
    // The first two wrong passwords end here; the third locks the address out.
    if (++record.wrongPasswords < MaxWrongPasswords) return {};
    // Gives three new tries after the wait, while lockOuts stays and makes the next wait longer.
    record.wrongPasswords = 0;
    // The waits run 30, 60, 120 and so on to 1920 seconds; the eighth would be 3840 and is cut to
    // 3600. Capping the exponent at 20 keeps the power small however high lockOuts climbs.
    const f64 wait = std::min(FirstLockOutSeconds * std::ldexp(1.0, i32(std::min(record.lockOuts, 20u))),
                              LongestLockOutSeconds);
    ++record.lockOuts;
    record.lockedUntil = now + wait;
    KV_LOG_AT(LogLog) << "Remote admin: address " << addressText(address) << " locked out for " << wait
                      << " s after " << MaxWrongPasswords << " wrong passwords";
    return {};
}
} // namespace vesk::tyr3::net
