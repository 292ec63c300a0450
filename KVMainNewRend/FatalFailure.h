// The few failures after which the program cannot go on, named here and nowhere else. Every
// other error is logged and the program goes on (DebugCallback.h). A start-up step that
// meets one of these answers Setup::failStart; the run then shuts down what started (full
// screen is left, the display mode restored), tells the user once (log, stderr and a message
// box over the desktop) and ends with the exit code of a failed start.
//
//   if (!graphics->initWindowAndRenderer()) return failStart(FatalFailure::NoRenderer);
#pragma once

#include <string>

namespace kv
{
enum class FatalFailure
{
    NoDataFolder,          // the current folder is not the game's data folder
    NoNetworkLayer,        // the network classes could not be made
    NoGraphics,            // no graphics object
    NoRenderer,            // window, renderer or its drawing services could not be started
    NoInput,               // no input device could be made
    NoTools,               // a built-in tool could not be made
    NoFonts,               // the fonts could not be loaded
    NoServerPort,          // the server's port could not be opened (another server holds it)
    DamagedServerSettings, // the server's settings file could not be read or run whole
};

// What the user is told: "<text>" or "<text>: <detail>".
std::string fatalFailureText(FatalFailure failure, const std::string& detail);

// The message box of a fatal failure (the platform's box by default, which also writes to
// stderr). Tests install their own; null restores the platform's.
using ErrorBoxFunction = int (*)(const std::string& text, const std::string& caption);
void setErrorBoxFunction(ErrorBoxFunction box);
int showErrorBox(const std::string& text, const std::string& caption);
} // namespace kv
