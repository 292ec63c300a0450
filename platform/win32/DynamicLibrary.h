// Libraries loaded at run time and unloaded again (the matchmaking plug-ins): open by full
// path, look up exported functions by name, close. Only a library that no one but its owner
// (this user or root) can replace is opened: the file and its folder must not be writable
// by group or others.
//
//   std::string error;
//   LibraryHandle library = loadLibrary("/opt/kv2031/RidezurezirServers/LobbyJoin.so", &error);
//   if (!library) log(error);
//   auto create = reinterpret_cast<Create>(getProcAddress(library, "CreateJoinClass"));
//   freeLibrary(library);
#pragma once

#include <string>

namespace platform::win32
{
using LibraryHandle = void*;

// The file is a regular file, owned by this user or root, and neither it nor its folder
// is writable by group or others; false with *error otherwise.
bool isTrustedLibraryFile(const std::string& path, std::string* error = nullptr);
// Opens the library at the absolute path when it is trusted; null with *error otherwise.
LibraryHandle loadLibrary(const std::string& path, std::string* error = nullptr);
// The address of the exported name; null when the library or the name is missing.
void* getProcAddress(LibraryHandle library, const char* name);
// Closes a library opened by loadLibrary; false for null or a failed close.
bool freeLibrary(LibraryHandle library);
} // namespace platform::win32
