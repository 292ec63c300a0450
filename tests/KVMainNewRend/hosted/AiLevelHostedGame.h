// A hosted game of the shipped sample level as an AI level: its AI scripts run with its
// objects, and the AI is reset after the test so that the next game starts without it.
#pragma once

#include "HostedGame.h"

#include "ai/AILifecycle.h"
#include "ai/AIMain.h"
#include "ai/LODManager.h"

namespace apptest
{
class AiLevelHostedGame : public HostedGame
{
protected:
    void hostAiLevel()
    {
        folder.copyShippedData();
        // The shipped level declares itself an AI level; keep its mark.
        aiLevel = true;
        host("Sample");
    }
    // The hosted AI level playing, without automatic bots, both teams with tickets to spare;
    // the sides' strategic AI off, whose orders to the yard would override the tests' own.
    void hostPlayingAiLevel()
    {
        hostAiLevel();
        if (::testing::Test::HasFatalFailure()) return;
        menu.loadingMode = false; // the game runs its ticks
        ASSERT_NE(vesk::tyr3::ai::getAIMain(), nullptr) << "the level's AI scripts ran";
        vesk::tyr3::ai::getAIMain()->setSAIEnabled(false);
        server->setAutomaticBots(false);
        server->setGameState(kv::game::GameState::Playing);
        for (int team = 1; team <= 2; ++team)
            kv::game::scoreManager()->getTeamScore(team).setTickets(100);
    }
    // A console line run as a level's or the server's script runs it; its answer without the
    // line ends.
    static std::string scriptLine(const std::string& text)
    {
        std::string out;
        vesk::tyr3::io::IConsole* console = vesk::tyr3::io::mainConsole;
        const auto access = console->getAccessLevel();
        console->setAccessLevel(3);
        console->execute(text + "\n", out, false, false, false, false, false);
        console->setAccessLevel(access);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    void TearDown() override
    {
        vesk::tyr3::ai::resetAI();
        vesk::tyr3::ai::destroyLODManager();
        HostedGame::TearDown();
    }
};
} // namespace apptest
