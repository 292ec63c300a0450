// The console control handler: SIGTERM and SIGINT ask the program to stop instead of ending
// it on the spot. The handler only raises a flag; the frame loop takes it as a quit, and a
// script being run stops at its next line while the flag is up.
//
//   platform::win32::installStopSignals();
//   if (platform::win32::takeStopRequest()) quit = true; // once per frame
//
// A second signal while the first is still untaken ends the process as the signal would.
#pragma once

namespace platform::win32
{
// Installs the handler of SIGTERM and SIGINT (once; later calls do nothing).
void installStopSignals();
// Puts back the handlers that were there before installStopSignals and lowers the flag.
void uninstallStopSignals();

// True while a stop was asked and not yet taken.
bool isStopRequested();
// Raises the flag as a signal would.
void requestStop();
// Lowers the flag; true when it was up.
bool takeStopRequest();
} // namespace platform::win32
