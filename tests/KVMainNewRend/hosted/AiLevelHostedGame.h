// A hosted game of the shipped sample level as an AI level: its AI scripts run with its
// objects, and the AI is reset after the test so that the next game starts without it.
#pragma once

#include "HostedGame.h"

#include "ai/AILifecycle.h"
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
    void TearDown() override
    {
        vesk::tyr3::ai::resetAI();
        vesk::tyr3::ai::destroyLODManager();
        HostedGame::TearDown();
    }
};
} // namespace apptest
