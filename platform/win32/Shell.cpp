#include "platform/win32/Shell.h"

#include "platform/win32/DisplayModes.h"
#include "platform/win32/ProcessStart.h"

namespace platform::win32
{
ShellResult shellOpen(const std::string& target)
{
    ShellResult result;
    if (target.empty() || target[0] == '-')
    {
        result.error = "shell open refused: not an address or document: \"" + target + "\"";
        return result;
    }
    for (char c : target)
    {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        {
            result.error = "shell open refused: control characters in the address";
            return result;
        }
    }
    if (!hasDisplay())
    {
        result.error = "shell open is off without a display: " + target;
        return result;
    }
    ProcessStart started = startProcess("xdg-open", {target});
    if (!started.ok())
    {
        result.error = started.error;
        return result;
    }
    detachProcess(started.pid);
    result.ok = true;
    return result;
}
} // namespace platform::win32
