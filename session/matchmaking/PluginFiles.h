// Where the program finds its matchmaking plug-ins: the folder below the install folder and
// the file names of the libraries it knows. No other file is ever loaded as a plug-in.
//
//   std::string folder = pluginFolder();   // "<install folder>/RidezurezirServers/"
//   manager.loadJoinService(folder + InternetJoinLibrary, InternetServiceId);
#pragma once

#include <string>
#include <string_view>

namespace kv::matchmaking
{
inline constexpr const char* PluginFolderName = "RidezurezirServers";
inline constexpr const char* InternetJoinLibrary = "LobbyJoin.so";
inline constexpr const char* LanJoinLibrary = "LobbyLanJoin.so";
inline constexpr const char* HostLibrary = "LobbyHost.so";
// A second reporting library that is not built here: it is never loaded.
inline constexpr const char* BeaconHostLibrary = "BeaconHost.so";

// Service ids of the internet, local-network and beacon flavours.
inline constexpr const char* InternetServiceId = "internet";
inline constexpr const char* LanServiceId = "lan";
inline constexpr const char* BeaconServiceId = "beacon";

// Query ports of the host services.
inline constexpr unsigned InternetQueryPort = 23000;
inline constexpr unsigned LanQueryPort = 22000;

// The game name both records are created with.
inline constexpr const char* MatchmakingGameName = "kvrath2031d";

// The file name (no folder) is one of the plug-ins the program knows.
bool isKnownPluginFile(std::string_view fileName);
// The plug-in folder below the program's install folder, with a trailing '/'.
std::string pluginFolder();
} // namespace kv::matchmaking
