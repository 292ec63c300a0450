// The online patch check: asks the version-check service whether a newer version of the
// program exists and either records the answer in the registry or fetches and starts the
// patch.
//
// The service's address is the registry value "VersionCheckServer" under HKEY_CURRENT_USER
// "SOFTWARE\Korvath 2031" (for example "http://127.0.0.1:8080"); without it no check is made.
// The answer is outside input: it is size-limited and parsed strictly ("\newver\1\dlurl\..."),
// and anything malformed counts as "no newer version". A patch is never run unchecked: a
// download address naming an ".exe" or ".zip" file is fetched into the per-user download
// folder under its own plain name, kept only when its Ed25519 signature (fetched from the
// address with ".sig" added to its path) holds for the registry value "PatchSigningKey", and
// handed to the patch program "mendtool" only after the user confirms; any other address is
// opened in the browser, also only after confirmation.
//
//   setup.checkForAvailablePatch();   // "+checkForAvailablePatch 1": registry PatchAvailable
//   setup.checkForPatch();            // "+checkForPatch 1" and the menus: fetch and start
#pragma once

#include "foundation/Types.h"

#include <string>

namespace platform::win32
{
class Registry;
}

namespace kv
{
using vesk::tyr3::i32;

// What the version check answers.
struct VersionCheckResult
{
    bool newVersionAvailable = false;
    bool mandatory = false;
    // At most 256 characters.
    std::string newVersionName;
    i32 fileId = 0;
    // At most 101 characters; an http or https address when a newer version is available.
    std::string downloadUrl;
};

using VersionCheckHandler = void (*)(const VersionCheckResult& result, void* userParam);

// The version-check request's constants.
inline constexpr i32 PatchProductId = 10136;
inline constexpr i32 PatchDistributionId = 691;
// The program's version text as the service knows it.
std::string patchVersionText();

// Reads "\key\value..." strictly: known keys only, each once, numbers of digits only, no
// control characters, the address at most 101 characters and fetchable; the name is cut at
// 256 characters. False with a reason for anything else.
bool parseVersionCheckAnswer(const std::string& body, VersionCheckResult& result, std::string& error);

// The entry of the version check: fetches the service's answer for the product, version and
// distribution and calls the handler once with it and userParam (a failed request or a
// malformed answer as "no newer version"). Answers 0, or -1 without a version text or a
// handler (no call then). The check is always blocking; the flag is kept for its callers.
i32 checkForPatchOnline(i32 productId, const char* versionText, i32 distributionId,
                        VersionCheckHandler handler, i32 blocking, void* userParam);

// The two handlers: userParam is the menu host (IMenuService*) or null.
void launchPatch(const VersionCheckResult& result, void* userParam);
void storePatchAvailable(const VersionCheckResult& result, void* userParam);

// Settings of the patch launch, replaceable by tests.
struct PatchLaunchSettings
{
    // Asks the user whether to go on (the text says what would happen); null asks with a
    // message box, which answers no when no display exists.
    bool (*confirm)(const std::string& text) = nullptr;
    // The patch program; empty: "mendtool" beside the program.
    std::string patchProgram;
    // Where patches are fetched to; empty: "Downloads" in the per-user folder.
    std::string downloadFolder;
    // Largest patch fetched, in bytes.
    std::size_t maxPatchBytes = 256u * 1024u * 1024u;
    // Milliseconds the patch program is given to start before the program ends.
    unsigned startDelayMs = 1000;
    // The registry of the server address and of PatchAvailable; null: the user's.
    platform::win32::Registry* registry = nullptr;
};
PatchLaunchSettings& patchLaunchSettings();
} // namespace kv
