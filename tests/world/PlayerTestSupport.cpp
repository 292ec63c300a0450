/*
 * Swaps the process-wide consoles, script runner and file manager for the test's own while the
 * fixture lives, and puts the old ones back in reverse order when it goes.
 */
#include "PlayerTestSupport.h"

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"
#include "io/FileManager.h"
#include "io/ScriptFiles.h"

#include <filesystem>

using namespace vesk::tyr3;

namespace worldtest
{
PlayerFixture::PlayerFixture()
{
    savedMain = io::mainConsole;
    savedCurrent = io::currentConsole;
    io::mainConsole = &console;
    io::currentConsole = &console;
    savedRunner = io::getScriptFileRunner();
    io::installScriptFileRunner();
    savedFiles = io::fileManager();
    // The fixture's own reference keeps the old manager alive while another takes its place; the
    // destructor gives it back after reinstalling that manager.
    if (savedFiles) savedFiles->addRef();
    std::filesystem::create_directories(tmp / "data");
    std::filesystem::create_directories(tmp / "user");
    installTestFiles(tmp / "data", tmp / "user");
}

PlayerFixture::~PlayerFixture()
{
    world::PlayerManager& m = players();
    // The players are collected before clear(), which empties the lists they are found through.
    std::vector<IPlayer*> all(m.getPlayers().begin(), m.getPlayers().end());
    for (const auto& [id, p] : m.getSuspendedPlayers())
        all.push_back(p);
    m.clear();
    for (IPlayer* p : all)
        p->release();
    io::setFileManager(savedFiles);
    if (savedFiles) savedFiles->release();
    io::setScriptFileRunner(savedRunner);
    io::currentConsole = savedCurrent;
    io::mainConsole = savedMain;
}

std::string PlayerFixture::line(const std::string& text)
{
    std::string result;
    console.executeLine(text, result, io::ConsoleAccess::Total);
    return result;
}

void PlayerFixture::lines(const std::string& text)
{
    std::string scratch;
    console.execute(text + "\n", scratch, false, false, false, false, true);
}
} // namespace worldtest
