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
// "object.member" with a plain member name, the object being admin or game.
bool isAdminCall(const std::string& word)
{
    const size_t dot = word.find('.');
    if (dot == std::string::npos || dot + 1 == word.size()) return false;
    const std::string object = word.substr(0, dot);
    if (!equalsNoCase(object, "admin") && !equalsNoCase(object, "game")) return false;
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
        line += c == '_' ? ' ' : char(c);
    }
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    const size_t end = line.find(' ', start);
    if (!isAdminCall(line.substr(start, end == std::string::npos ? std::string::npos : end - start)))
    {
        if (refused) *refused = line;
        return {};
    }
    return line + "\n";
}

void RemoteAdminGate::noteRefusal(const std::string& why, f64 now)
{
    if (refusalSaid && now - lastRefusalLine < RefusalLineSeconds && now >= lastRefusalLine)
    {
        ++unsaidRefusals;
        lastUnsaid = why;
        return;
    }
    KV_LOG_AT(LogLog) << "Remote admin command refused: " << why
                      << (unsaidRefusals > 0 ? " (after " + std::to_string(unsaidRefusals) +
                                                   " more refused since the last line)"
                                             : std::string());
    unsaidRefusals = 0;
    lastUnsaid.clear();
    refusalSaid = true;
    lastRefusalLine = now;
}

void RemoteAdminGate::reportRefusals(f64 now)
{
    if (unsaidRefusals == 0 || (now - lastRefusalLine < RefusalLineSeconds && now >= lastRefusalLine)) return;
    KV_LOG_AT(LogLog) << "Remote admin: " << unsaidRefusals << " more commands refused since the last line, "
                      << "the last: " << lastUnsaid;
    unsaidRefusals = 0;
    lastUnsaid.clear();
    lastRefusalLine = now;
}

bool RemoteAdminGate::isLockedOut(u32 address, f64 now) const
{
    const auto it = records.find(address);
    return it != records.end() && now < it->second.lockedUntil;
}

void RemoteAdminGate::makeRoom(f64 now)
{
    if (records.size() < MaxAddresses) return;
    std::erase_if(records, [now](const auto& entry) { return now >= entry.second.lockedUntil; });
    if (records.size() >= MaxAddresses) records.erase(records.begin());
}

std::string RemoteAdminGate::admit(u32 address, const AdminCommandMessage& message, bool remoteAdminEnabled,
                                   const PasswordCheck& passwordMatches, f64 now)
{
    // A locked-out address is not even asked for its password.
    if (!remoteAdminEnabled || isLockedOut(address, now)) return {};
    const std::string password(message.password,
                               strnlen(message.password, AdminCommandMessage::PasswordBytes));
    if (passwordMatches(password))
    {
        records.erase(address);
        std::string refused;
        std::string line = adminCommandLine(message.command, AdminCommandMessage::CommandBytes, &refused);
        if (line.empty() && !refused.empty())
            noteRefusal("\"" + refused + "\" is no admin or game call", now);
        return line;
    }
    if (!records.count(address)) makeRoom(now);
    Record& record = records[address];
    if (++record.wrongPasswords < MaxWrongPasswords) return {};
    record.wrongPasswords = 0;
    const f64 wait = std::min(FirstLockOutSeconds * std::ldexp(1.0, i32(std::min(record.lockOuts, 20u))),
                              LongestLockOutSeconds);
    ++record.lockOuts;
    record.lockedUntil = now + wait;
    KV_LOG_AT(LogLog) << "Remote admin: address " << (address & 0xFF) << "." << (address >> 8 & 0xFF) << "."
                      << (address >> 16 & 0xFF) << "." << (address >> 24) << " locked out for " << wait
                      << " s after " << MaxWrongPasswords << " wrong passwords";
    return {};
}
} // namespace vesk::tyr3::net
