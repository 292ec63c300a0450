// A fixture for the player manager, the players and the game: the world started, a console
// of its own as the main and current console, and a file manager over a fresh folder
// ("data/" as the install root, "user/" as the per-user folder) with the script runner of
// the io library. Every player left in the manager is released afterwards.
#pragma once

#include "WorldTestSupport.h"
#include "console/Console.h"
#include "support/TempDir.h"
#include "world/PlayerManager.h"

#include <string>

namespace vesk::tyr3::io
{
class FileManager;
}

namespace worldtest
{
class PlayerFixture : public WorldFixture
{
protected:
    PlayerFixture();
    ~PlayerFixture() override;

    // One line with full access: its result, or the console's message on failure.
    std::string line(const std::string& text);
    // Runs several lines.
    void lines(const std::string& text);
    vesk::tyr3::world::PlayerManager& players() { return *vesk::tyr3::world::standardPlayerManager(); }
    // Writes a file below the install root or the per-user folder.
    void writeData(const std::string& relative, const std::string& text) const
    {
        tmp.write("data/" + relative, text);
    }
    std::string readUser(const std::string& relative) const { return tmp.read("user/" + relative); }

    testsupport::TempDir tmp{"kvplayers"};
    vesk::tyr3::io::Console console;

private:
    vesk::tyr3::io::IConsole* savedMain = nullptr;
    vesk::tyr3::io::IConsole* savedCurrent = nullptr;
    vesk::tyr3::io::ScriptFileRunner savedRunner = nullptr;
    vesk::tyr3::io::FileManager* savedFiles = nullptr;
};
} // namespace worldtest
