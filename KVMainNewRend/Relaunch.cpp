#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"

#include "foundation/Log.h"
#include "foundation/SharedHelpers.h"
#include "io/FileHandle.h"
#include "platform/win32/DisplayModes.h"
#include "platform/win32/ProcessStart.h"
#include "platform/win32/Registry.h"

#include <sstream>
#include <unistd.h>

namespace kv
{
using namespace vesk::tyr3;
namespace pw = platform::win32;

namespace
{
// The extra options as separate arguments: split at blanks, quoted parts kept whole.
std::vector<std::string> splitOptions(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : text)
    {
        if (c == '"')
        {
            quoted = !quoted;
            inWord = true;
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t'))
        {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        word += c;
        inWord = true;
    }
    if (inWord) words.push_back(word);
    return words;
}

void startSibling(const std::string& name, const std::vector<std::string>& arguments)
{
    const std::string folder = pw::executableDirectory();
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
    if (::access(path.c_str(), X_OK) != 0)
    {
        KV_LOG_AT(LogLog) << name << " was not found beside the program (" << path << "); nothing started";
        return;
    }
    const pw::ProcessStart started = pw::startProcess(path, arguments);
    if (started.ok())
        pw::detachProcess(started.pid);
    else
        KV_LOG_AT(LogLog) << name << " could not be started: " << started.error;
}
} // namespace

bool Setup::relaunchesDedicated()
{
    // A host leaving his game from the menus comes back with them; only a host who asked for a
    // dedicated server gets one.
    return dedicated || (menu && menu->isHosting() && serverSettings.dedicated);
}

void Setup::restart(std::string extra)
{
    restartWith(splitOptions(extra));
}

void Setup::restartWith(std::vector<std::string> extra)
{
    stopGame();
    const bool dedicatedRelaunch = relaunchesDedicated();
    {
        auto line = KV_LOG_AT(LogLog);
        line << "The program starts again" << (dedicatedRelaunch ? " as a dedicated server" : "");
        if (!extra.empty()) line << " with";
        for (const std::string& option : extra)
            line << ' ' << option;
    }
    const bool blackScreen = graphics && graphics->isFullscreen() && !dedicatedRelaunch;

    std::unique_ptr<AppWindow> black;
    if (blackScreen)
    {
        pw::DisplayMode desktop, current;
        if (pw::getDesktopDisplayMode(desktop))
        {
            io::FileHandle file;
            if (file.open("cache/orgDisplayMode.dat", io::CreateAlways, io::Write, 0))
            {
                const auto record = pw::encodeDisplayMode(desktop);
                file.write(record.data(), u32(record.size()));
            }
        }
        black = std::make_unique<AppWindow>();
        pw::getCurrentDisplayMode(current);
        if (!black->open("kvblack", int(current.width), int(current.height), true, true)) black.reset();
    }

    shutdown(false);
    if (exitAtRestart) endProcess(ExitHandedOver);

    if (blackScreen && graphics && graphics->isFullscreen())
    {
        pw::Registry& registry = pw::Registry::user();
        pw::RegistryKey key;
        if (registry.openKey(pw::RegistryKey::currentUser(), "SOFTWARE\\Korvath 2031", key) ==
            pw::RegistryResult::Success)
            registry.deleteKey(key, "Initiated");
        std::vector<std::string> arguments = {std::to_string(pw::currentProcessId()), "+restart", "1"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        startSibling("dimcover", arguments);
    }
    else
    {
        sleepMilliseconds(2000);
        std::vector<std::string> arguments = {"+restart", "1"};
        if (dedicatedRelaunch)
        {
            arguments.push_back("+dedicated");
            arguments.push_back("1");
        }
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const std::string self = pw::executablePath();
        const pw::ProcessStart started = pw::startProcess(self, arguments);
        if (started.ok())
            pw::detachProcess(started.pid);
        else
            KV_LOG_AT(LogLog) << "The program could not be started again: " << started.error;
    }
    sleepMilliseconds(1000);
    if (black) black->destroy();
    endProcess(ExitHandedOver);
}
} // namespace kv
