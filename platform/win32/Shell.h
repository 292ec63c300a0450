// Opening a web page or a document with the desktop's program for it.
//
// shellOpen() hands the address to xdg-open as one argument (never through a shell) and
// does not wait. Without a display it is off and says so:
//
//   ShellResult r = shellOpen("https://example.org/");
//   if (!r.ok) log(r.error);
#pragma once

#include <string>

namespace platform::win32
{
struct ShellResult
{
    bool ok = false;
    std::string error;
};

// Refuses an empty address, one starting with '-' (it would read as an option) and one
// with control characters.
ShellResult shellOpen(const std::string& target);
} // namespace platform::win32
