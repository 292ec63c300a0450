/*
 * Carries out one-call commands on the bot, applies a plan operation, and overrides another
 * statement's finished answer. Each execute reports through ok and finished, while its own return
 * value is true in every case. The commands and the evaluation share one helper for that report;
 * the wrapper leaves ok to the statement it runs.
 */
#include "AIBotActionPlan/BAPCommands.h"

#include "AIBotActionPlan/BAPVariable.h"
#include "AIInterfaces/IBot.h"

namespace vesk::tyr3::ai
{
namespace
{
bool done(bool* ok, bool* finished)
{
    *ok = true;
    *finished = true;
    return true;
}
} // namespace

bool BAPAUpdateVehicle::execute(IBot* bot, bool* ok, bool* finished)
{
    tracePlanPoint("AIBotActionPlan\\BAPAUpdateVehicle", 55);
    bot->onIdle();
    bot->requestVehicleCheck();
    return done(ok, finished);
}

bool BAPICChangeVehicle::execute(IBot* bot, bool* ok, bool* finished)
{
    bot->requestVehicleChange(vehicle);
    return done(ok, finished);
}

bool BAPICTurnLock::execute(IBot* bot, bool* ok, bool* finished)
{
    bot->setPlanFlag(lock);
    return done(ok, finished);
}

bool BAPICScout::execute(IBot* bot, bool* ok, bool* finished)
{
    bot->markScouted();
    // The scout behaviour lets go once the bot has been at its scout point a while.
    bot->setScoutPointReached(true);
    return done(ok, finished);
}

BAPAEvaluate::~BAPAEvaluate()
{
    // Defined here because delete needs the complete operation type, which the header only
    // forward-declares.
    delete operation;
}

bool BAPAEvaluate::execute(IBot*, bool* ok, bool* finished)
{
    if (operation) operation->apply();
    return done(ok, finished);
}

BAPFinishedWrapper::BAPFinishedWrapper(BAPStatement* wrapped, bool finishedValue)
    : wrapped(wrapped), finishedValue(finishedValue)
{
    if (wrapped) wrapped->setParent(this);
}

BAPFinishedWrapper::~BAPFinishedWrapper()
{
    deleteStatement(wrapped);
}

bool BAPFinishedWrapper::execute(IBot* bot, bool* ok, bool* finished)
{
    // Runs before finishedValue is stored, since the wrapped statement's answer goes to the same
    // pointer and would otherwise win.
    if (wrapped) executeThroughInterpreter(wrapped, bot, ok, finished);
    *finished = finishedValue;
    return true;
}
} // namespace vesk::tyr3::ai
