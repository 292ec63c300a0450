#include "KVMainNewRend/AppGraphics.h"
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"

#include "foundation/Log.h"
#include "foundation/SharedHelpers.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"
#include "platform/win32/DisplayModes.h"
#include "platform/win32/ProcessStart.h"
#include "platform/win32/Registry.h"

#include <iostream>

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

// Starts this program again with the arguments once this process has ended (the job of the
// sibling program the full-screen relaunch hands over to elsewhere). The next run writes its
// own log, so the line goes to the error output too.
void startAgainAfterThisEnds(const std::vector<std::string>& arguments, const std::string& logPath)
{
    const std::string self = pw::executablePath();
    const pw::ProcessStart started = pw::startProcessAfterThisEnds(self, arguments, logPath);
    std::string line;
    if (started.ok())
    {
        line = "The program starts again once this one has ended, as process ";
        line.append(std::to_string(started.pid)).append(": ").append(self);
        for (const std::string& argument : arguments)
            line.append(" ").append(argument);
    }
    else
    {
        line = "The program could not be started again: ";
        line.append(started.error);
    }
    KV_LOG_AT(LogLog) << line;
    std::cerr << "KV2031: " << line << std::endl;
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
    // Where a failed start is written: this run's log, found while the file manager is up.
    const std::string logPath = logFilePath.empty() ? std::string() : machinePath(logFilePath);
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
            if (file.open(io::perUserPath(SavedDisplayModeFile), io::CreateAlways, io::Write, 0))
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
    }
    std::vector<std::string> arguments = {"+restart", "1"};
    if (dedicatedRelaunch)
    {
        arguments.push_back("+dedicated");
        arguments.push_back("1");
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    startAgainAfterThisEnds(arguments, logPath);
    sleepMilliseconds(1000);
    if (black) black->destroy();
    endProcess(ExitHandedOver);
}
} // namespace kv
