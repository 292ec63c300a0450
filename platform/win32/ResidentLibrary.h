// Shared libraries opened at run time and kept for the rest of the process, for the few
// settings a library only takes through its own functions: whoever opens the library later
// (the sound or video library loading its back end) gets this same copy, settings and all.
//
//   using SetHandler = int (*)(Handler);
//   if (auto set = reinterpret_cast<SetHandler>(residentLibraryFunction("libx.so.1", "x_set")))
//       set(&handler);
#pragma once

namespace platform::win32
{
// Opens the library (once; it is never closed) and answers the address of the named
// function; null when the library or the function is missing.
void* residentLibraryFunction(const char* library, const char* function);
} // namespace platform::win32
