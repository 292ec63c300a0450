/*
 * Publishes a constant to both consoles: the name must start with "c_" or "C_", the main console
 * is set first, and a refusal there leaves the remote one untouched.
 */
#include "console/ConsoleConstants.h"

#include "console/IConsole.h"

namespace vesk::tyr3::io
{
bool addConsoleConstant(const std::string& name, const std::string& value)
{
    bool prefixed = name.size() >= 2 && (name[0] == 'c' || name[0] == 'C') && name[1] == '_';
    if (!prefixed) return false;
    if (!mainConsole || !mainConsole->setConstant(name, value)) return false;
    return remoteConsoleConsole && remoteConsoleConsole->setConstant(name, value);
}

void defineConsoleConstant(const std::string& name, u32 value)
{
    addConsoleConstant(name, std::to_string(value));
}
} // namespace vesk::tyr3::io
