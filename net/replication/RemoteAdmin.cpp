#include "net/replication/RemoteAdmin.h"

#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "net/replication/VoteMessages.h"

#include <cctype>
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

std::string adminCommandLine(const char* command, u32 size)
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
        KV_LOG_AT(LogWarning) << "Remote admin command refused: \"" << line << "\"";
        return {};
    }
    return line + "\n";
}

bool RemoteAdminGate::isLockedOut(u32 connectionId) const
{
    const auto it = wrongPasswords.find(connectionId);
    return it != wrongPasswords.end() && it->second >= MaxWrongPasswords;
}

std::string RemoteAdminGate::admit(u32 connectionId, const AdminCommandMessage& message,
                                   bool remoteAdminEnabled, const PasswordCheck& passwordMatches)
{
    if (!remoteAdminEnabled || isLockedOut(connectionId)) return {};
    const std::string password(message.password,
                               strnlen(message.password, AdminCommandMessage::PasswordBytes));
    if (!passwordMatches(password))
    {
        const u32 wrong = ++wrongPasswords[connectionId];
        KV_LOG_AT(LogWarning) << "Remote admin: wrong password from connection " << connectionId;
        if (wrong == MaxWrongPasswords)
            KV_LOG_ERROR << "Remote admin: connection " << connectionId << " locked out after " << wrong
                         << " wrong passwords";
        return {};
    }
    return adminCommandLine(message.command, AdminCommandMessage::CommandBytes);
}
} // namespace vesk::tyr3::net
