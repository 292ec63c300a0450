// The AI tests' fixtures: the game, session and AI modules started once, and a fresh set of
// AI singletons (no AI main object) for each test, put back fresh afterwards.
#pragma once

#include "ServerTestSupport.h"

namespace aitest
{
// Registers and starts the AI module (after the game and session modules) once.
void startAiModule();

// Fresh AI singletons around each test: what the program has after its start-up.
struct FreshAI
{
    FreshAI();
    ~FreshAI();
};

class AiFixture : public worldtest::PlayerFixture
{
protected:
    AiFixture();

private:
    FreshAI fresh;
};

class AiServerFixture : public servertest::ServerFixture
{
protected:
    AiServerFixture();

private:
    FreshAI fresh;
};
} // namespace aitest
