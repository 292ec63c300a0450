// A hosted game of the shipped sample level as an AI level: its AI scripts run with its
// objects, and the AI is reset after the test so that the next game starts without it.
#pragma once

#include "HostedGame.h"

#include "ai/AILifecycle.h"
#include "ai/LODManager.h"

#include <string>

namespace apptest
{
class AiLevelHostedGame : public HostedGame
{
protected:
    void hostAiLevel()
    {
        folder.copyShippedData();
        // The level declares itself an AI level before its object scripts are read.
        const std::string init = "Kv2031/Levels/Sample/Init.con";
        folder.write(init, "game.isAiLevel 1\n" + folder.read(init));
        host("Sample");
    }
    void TearDown() override
    {
        vesk::tyr3::ai::resetAI();
        vesk::tyr3::ai::destroyLODManager();
        HostedGame::TearDown();
    }
};
} // namespace apptest
