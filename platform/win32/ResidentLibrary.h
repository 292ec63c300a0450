// Shared libraries opened at run time and kept for the rest of the process: those loaded on
// first use (libcurl, FFmpeg), and those a setting is given to through their own functions,
// so whoever opens the library later (the sound or video library loading its back end) gets
// this same copy, settings and all. Functions are looked up with getProcAddress.
//
//   using SetHandler = int (*)(Handler);
//   if (auto set = reinterpret_cast<SetHandler>(residentLibraryFunction("libx.so.1", "x_set")))
//       set(&handler);
//
//   std::string why;
//   LibraryHandle library = residentLibrary("liby.so.2", &why); // null: why has the loader's reason
//   auto start = reinterpret_cast<Start>(getProcAddress(library, "y_start"));
#pragma once

#include "platform/win32/DynamicLibrary.h"

#include <string>

namespace platform::win32
{
// Opens the library by name, every symbol bound, and never closes it (a second call gives the
// same copy); null with the loader's reason in *error when it cannot be loaded.
LibraryHandle residentLibrary(const char* library, std::string* error = nullptr);
// The named function of that library; null when the library or the function is missing.
void* residentLibraryFunction(const char* library, const char* function);
} // namespace platform::win32
