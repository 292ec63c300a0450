/*
 * Builds the version request from registry settings, sends it and passes the parsed answer to a
 * handler before returning, so the caller waits for the whole exchange. The handler
 * storePatchAvailable writes a registry flag; launchPatch either downloads a patch, checks its
 * signature, asks the user and starts the patch program, or offers to open the address as a page.
 * A failed step mostly yields an empty string, false or a default result, which stops the steps
 * after it. Registry, folder, program and confirmation come from the shared patchLaunchSettings(),
 * read again at each use.
 */
#include "KVMainNewRend/PatchCheck.h"

#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"

#include "foundation/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/http/Signature.h"
#include "platform/win32/Files.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/ProcessStart.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Shell.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace kv
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

namespace
{
constexpr const char* PatchRegistryKey = "SOFTWARE\\Korvath 2031";
constexpr std::size_t MaxAnswerBytes = 4096;
constexpr std::size_t MaxPatchFileNameLength = 64;

pw::Registry& patchRegistry()
{
    pw::Registry* given = patchLaunchSettings().registry;
    return given ? *given : pw::Registry::user();
}

// A text value of the patch key; empty when none is set.
std::string patchSetting(const char* name)
{
    pw::Registry& registry = patchRegistry();
    pw::RegistryKey key;
    std::string value;
    // A missing key, a missing value and a failed read all end as an empty string, so callers
    // treat them alike as "not set".
    if (registry.openKey(pw::RegistryKey::currentUser(), PatchRegistryKey, key) !=
        pw::RegistryResult::Success)
        return {};
    if (registry.queryString(key, name, value) != pw::RegistryResult::Success) return {};
    return value;
}

// The service's address from the registry; empty when none is set.
std::string versionCheckServer()
{
    std::string server = patchSetting("VersionCheckServer");
    // The request path starts with its own slash, so trailing ones are dropped here: "host:8080//"
    // becomes "host:8080".
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    return server;
}

// The patch must carry the signature of the key the user's settings trust ("PatchSigningKey",
// 64 hexadecimal digits), fetched from the patch's address with ".sig" added to its path.
bool patchSignatureHolds(const std::string& url, const std::string& patch)
{
    platform::http::PublicKey key;
    // An unset value arrives here as an empty string and fails the parse like a malformed one, so
    // without a usable key no patch is accepted.
    if (!platform::http::parsePublicKeyHex(patchSetting("PatchSigningKey"), key))
    {
        KV_LOG_ERROR
            << "Patch: no signing key is set (registry value PatchSigningKey); the patch is not started";
        return false;
    }
    // The suffix goes before any query or fragment: "/p/patch.zip?id=3" becomes
    // "/p/patch.zip.sig?id=3". With neither present, query is npos, and substr(npos) would throw,
    // hence the separate case below.
    const std::size_t query = url.find_first_of("?#");
    platform::http::HttpRequest request;
    request.url =
        url.substr(0, query) + ".sig" + (query == std::string::npos ? std::string() : url.substr(query));
    // An Ed25519 signature is exactly 64 bytes long, so a longer body cannot be one.
    request.maxBytes = 64;
    const platform::http::HttpResponse signature = platform::http::httpGet(request);
    if (!signature.ok || !platform::http::verifySignature(key, patch, signature.body))
    {
        KV_LOG_ERROR << "Patch: the signature of " << url << " does not hold; the patch is not started";
        return false;
    }
    return true;
}

// Asks through the replaceable callback when one is set, otherwise with a message box. Just an
// explicit yes counts: a box that could not be shown answers 0, which is logged and taken as no.
bool confirmPatch(const std::string& text)
{
    if (patchLaunchSettings().confirm) return patchLaunchSettings().confirm(text);
    const pw::MessageBoxResult answer =
        pw::messageBox(text, "KV2031 patch", pw::MB_YESNO | pw::MB_ICONQUESTION);
    if (answer.answer == 0) KV_LOG_AT(LogLog) << "Patch: no answer from the user (" << answer.error << ")";
    return answer.answer == pw::IDYES;
}

// The file name at the end of the address's path: plain characters only, no leading dot,
// ending in ".exe" or ".zip"; empty otherwise.
std::string patchFileName(const std::string& url)
{
    // Query and fragment go first, so a name inside them does not count: "/get?f=x.exe" leaves
    // "get", which is refused below for its missing extension.
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t schemeEnd = path.find("://");
    // The search starts behind "://", so an address without a path finds no slash and is refused
    // instead of having its host taken for a file name.
    const std::size_t pathStart = path.find('/', schemeEnd == std::string::npos ? 0 : schemeEnd + 3);
    if (pathStart == std::string::npos) return {};
    std::string name = path.substr(path.rfind('/') + 1);
    if (name.empty() || name.size() > MaxPatchFileNameLength || name[0] == '.') return {};
    for (char c : name)
    {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain) return {};
    }
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // Keeps size() - 4 below from wrapping around on short names, which would make substr throw.
    if (lower.size() < 5) return {};
    const std::string extension = lower.substr(lower.size() - 4);
    if (extension != ".exe" && extension != ".zip") return {};
    // The lower-case copy served the extension test alone; the file keeps the spelling of the
    // address.
    return name;
}

std::string downloadFolder()
{
    if (!patchLaunchSettings().downloadFolder.empty()) return patchLaunchSettings().downloadFolder;
    const std::string user = userSettingsFolder();
    return user.empty() ? std::string() : user + "/Downloads";
}

// Fetches the patch into the download folder; its path there, or empty.
std::string downloadPatch(const std::string& url, const std::string& name)
{
    const std::string folder = downloadFolder();
    if (folder.empty())
    {
        KV_LOG_ERROR << "Patch: there is no per-user folder to download to";
        return {};
    }
    platform::http::HttpRequest request;
    request.url = url;
    request.maxBytes = patchLaunchSettings().maxPatchBytes;
    // Ten minutes, 600000 ms, since a patch may be large; the calling thread waits during that
    // time.
    request.timeoutMs = 10 * 60 * 1000;
    const platform::http::HttpResponse response = platform::http::httpGet(request);
    if (!response.ok)
    {
        KV_LOG_ERROR << "Patch: the download of " << url << " failed: " << response.error;
        return {};
    }
    pw::createDirectories(folder);
    const std::string path = folder + "/" + name;
    pw::File file;
    // CreateAlways replaces an earlier download of the same name. open returns an error number, so
    // zero means success.
    if (const int error = file.open(path, pw::Disposition::CreateAlways, pw::Access::Write))
    {
        KV_LOG_ERROR << "Patch: " << path << " cannot be written: " << pw::errorText(error);
        return {};
    }
    // A short write, as on a full disk, counts as a failure, and the partial file is removed so
    // that it cannot be mistaken for a patch.
    if (file.write(response.body.data(), response.body.size()) != std::int64_t(response.body.size()))
    {
        file.close();
        pw::removeFile(path);
        KV_LOG_ERROR << "Patch: " << path << " could not be written whole";
        return {};
    }
    // The file is closed before the check so that a refused patch can be removed. The signature is
    // verified over the response body, the same bytes that were just written.
    file.close();
    if (!patchSignatureHolds(url, response.body))
    {
        pw::removeFile(path);
        return {};
    }
    return path;
}

// Fetches and starts the patch; false when nothing was started.
bool startPatchProgram(const VersionCheckResult& result, const std::string& name)
{
    // The download includes the signature check, so the user is asked just about a patch that
    // passed it. If the user declines, the file stays in the download folder.
    const std::string path = downloadPatch(result.downloadUrl, name);
    if (path.empty()) return false;
    if (!confirmPatch("A new version (" + result.newVersionName + ") was downloaded to " + path +
                      ".\nStart the patch program on it now?"))
    {
        KV_LOG_AT(LogLog) << "Patch: the user did not start the patch " << path;
        return false;
    }
    std::string program = patchLaunchSettings().patchProgram;
    if (program.empty())
    {
        const std::string folder = pw::executableDirectory();
        // With no known program directory the path falls back to "./mendtool", relative to the
        // working directory.
        program = (folder.empty() ? std::string(".") : folder) + "/mendtool";
    }
    const pw::ProcessStart started = pw::startProcess(program, {path});
    if (!started.ok())
    {
        KV_LOG_ERROR << "Patch: " << program << " could not be started: " << started.error;
        return false;
    }
    // The patch program has to outlive this one, which launchPatch asks to exit after a successful
    // start. The sleep holds the calling thread for startDelayMs, one second by default, to give
    // it time to come up.
    pw::detachProcess(started.pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(patchLaunchSettings().startDelayMs));
    return true;
}

bool openDownloadPage(const VersionCheckResult& result)
{
    if (!confirmPatch("A new version (" + result.newVersionName + ") is available at " + result.downloadUrl +
                      ".\nOpen the page now?"))
    {
        KV_LOG_AT(LogLog) << "Patch: the user did not open " << result.downloadUrl;
        return false;
    }
    const pw::ShellResult opened = pw::shellOpen(result.downloadUrl);
    if (!opened.ok)
        KV_LOG_AT(LogLog) << "Patch: " << result.downloadUrl << " was not opened: " << opened.error;
    // True makes launchPatch end the program, just as a started patch does, so a page that failed
    // to open has to answer false.
    return opened.ok;
}
} // namespace

PatchLaunchSettings& patchLaunchSettings()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid and changes made through it take effect at the next use.
    static PatchLaunchSettings settings;
    return settings;
}

std::string patchVersionText()
{
    char number[32];
    std::snprintf(number, sizeof(number), "v%d.%d", 1, 1);
    std::string text = "KV2031 Ridezurezir Zeve zeve ";
    text += number;
    return text;
}

// The handler runs on the calling thread before this returns. The result 0 says that the handler
// was called, not that the service answered; a failure shows up just as a default result and a log
// line.
i32 checkForPatchOnline(i32 productId, const char* versionText, i32 distributionId,
                        VersionCheckHandler handler, i32 /*blocking*/, void* userParam)
{
    if (!versionText || !handler) return -1;
    VersionCheckResult result;
    const std::string server = versionCheckServer();
    if (server.empty())
    {
        KV_LOG_AT(LogLog)
            << "Patch check: no version-check server is set (registry value VersionCheckServer)";
        handler(result, userParam);
        return 0;
    }
    // The fixed text and an i32 of at most 11 characters need 57 of the 128 bytes. The version
    // text has no fixed length and is appended as a string instead, escaped because it contains
    // spaces.
    char query[128];
    std::snprintf(query, sizeof(query), "/motd/vercheck.asp?productid=%d&versionuniqueid=", productId);
    char distribution[32];
    std::snprintf(distribution, sizeof(distribution), "&distid=%d", distributionId);
    platform::http::HttpRequest request;
    request.url = server + query + platform::http::escapeQueryValue(versionText) + distribution;
    request.maxBytes = MaxAnswerBytes;
    const platform::http::HttpResponse response = platform::http::httpGet(request);
    std::string error;
    if (!response.ok)
        KV_LOG_AT(LogLog) << "Patch check: " << response.error;
    else if (!parseVersionCheckAnswer(response.body, result, error))
    {
        KV_LOG_AT(LogLog) << "Patch check: the answer was refused: " << error;
        // A refused answer may have filled some fields before the parser stopped, so the result is
        // reset and the handler sees no half-read version.
        result = VersionCheckResult();
    }
    handler(result, userParam);
    return 0;
}

void launchPatch(const VersionCheckResult& result, void* userParam)
{
    // A static_cast from void* adjusts nothing, so the pointer passed in must have been an
    // IMenuService* itself, not a pointer to some derived class.
    IMenuService* menu = static_cast<IMenuService*>(userParam);
    // Failed requests and refused answers come this way too, so the menu is told that no patch was
    // found in those cases as well.
    if (!result.newVersionAvailable)
    {
        KV_LOG_AT(LogLog) << "Patch check: no newer version";
        if (menu) menu->noPatchFound();
        return;
    }
    KV_LOG_AT(LogLog) << "Patch check: version " << result.newVersionName << " is available at "
                      << result.downloadUrl;
    const std::string name = patchFileName(result.downloadUrl);
    // Looks for the extension anywhere in the address, while patchFileName wants it at the end of
    // the path. "/get?f=x.exe" therefore counts as a patch file with an empty name and is
    // reported, neither fetched nor opened as a page.
    const bool isPatchFile = result.downloadUrl.find(".exe") != std::string::npos ||
                             result.downloadUrl.find(".zip") != std::string::npos;
    bool started = false;
    if (isPatchFile && name.empty())
        KV_LOG_ERROR << "Patch: " << result.downloadUrl
                     << " names no plain .exe or .zip file; nothing is fetched";
    else if (isPatchFile)
        started = startPatchProgram(result, name);
    else
        started = openDownloadPage(result);
    // The program ends for the patch; without a menu host the run sequence ends it.
    if (started && menu) menu->Exit();
}

void storePatchAvailable(const VersionCheckResult& result, void*)
{
    pw::Registry& registry = patchRegistry();
    pw::RegistryKey key;
    // Creates the key if needed, since this may be the first value stored under it.
    pw::RegistryResult r = registry.createKey(pw::RegistryKey::currentUser(), PatchRegistryKey, key);
    // The flag is written for "no newer version" too, so a 1 left by an earlier check is reset to
    // 0.
    if (r == pw::RegistryResult::Success)
        r = registry.setDword(key, "PatchAvailable", result.newVersionAvailable ? 1 : 0);
    if (r != pw::RegistryResult::Success)
        KV_LOG_ERROR << "Patch check: PatchAvailable was not stored: " << pw::registryResultText(r);
}

void Setup::checkForPatch()
{
    // The temporary version string lives until the end of this statement, which is long enough
    // because the check finishes before it returns.
    checkForPatchOnline(PatchProductId, patchVersionText().c_str(), PatchDistributionId, &launchPatch, 1,
                        menu);
}

void Setup::checkForAvailablePatch()
{
    checkForPatchOnline(PatchProductId, patchVersionText().c_str(), PatchDistributionId, &storePatchAvailable,
                        1, nullptr);
}
} // namespace kv
