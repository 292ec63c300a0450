// Starting SDL video for windows, display modes and the graphics device. SDL tries its video
// drivers in turn; a Wayland client library that cannot find its runtime folder prints an
// error to the terminal while it is tried, even when another driver then starts. Where no
// Wayland display can be reached at all, startVideo keeps that library quiet first.
//
//   if (!startVideo()) error = SDL_GetError();   // as SDL_InitSubSystem(SDL_INIT_VIDEO) == 0
//   ...
//   SDL_QuitSubSystem(SDL_INIT_VIDEO);
#pragma once

namespace platform::win32
{
// Starts (or counts one more use of) SDL video; false with SDL's error text set.
bool startVideo();

// Whether a Wayland display can be reached from this environment: a socket handed over, an
// absolute display path, or a runtime folder given by an absolute path.
bool waylandReachable(const char* runtimeFolder, const char* display, const char* socket);
} // namespace platform::win32
