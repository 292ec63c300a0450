/*
 * Keeps the AI's singletons behind a table of steps, each able to say whether its object exists
 * and to make it, so that start-up and reset run the same loop over different lists. Once the AI
 * main object exists, initAI puts a hook object into the server; its calls look up the main
 * object, its bot manager or another AI object at the time of the call and pass the event on.
 * Shutdown takes things apart in a fixed order, from bots and object parts to the registry, and
 * gives the server its former hooks back. A reset is that shutdown followed by the loop, so initAI
 * must run again before the hooks return.
 */
#include "ai/AILifecycle.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIEventSink.h"
#include "KVMainNewRend/services/AISettingsService.h"
#include "ai/AIMain.h"
#include "ai/BotSpawner.h"
#include "ai/AIRadio.h"
#include "ai/AIRegistry.h"
#include "ai/AISettings.h"
#include "ai/AITemplateManagers.h"
#include "ai/AiBot.h"
#include "ai/AiObjectParts.h"
#include "ai/AiUnit.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BotManager.h"
#include "ai/BotQueries.h"
#include "ai/LODManager.h"
#include "ai/strategic/LandingZone.h"
#include "ai/strategic/StrategicAreaManager.h"
#include "ai/strategic/StrategyManager.h"
#include "foundation/Log.h"
#include "session/server/ServerRuleHooks.h"
#include "world/IPlayer.h"
#include "world/PlayerControl.h"

#include <algorithm>

#include <memory>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// Owner pointers of the singletons.
AISettings*& settingsOwner()
{
    // Handed out by reference, so the same function serves to read, set and clear the owner. Null
    // means that no settings exist, which is what the settings step tests.
    static AISettings* owner = nullptr;
    return owner;
}

BehaviourRegistry*& behaviourRegistryOwner()
{
    static BehaviourRegistry* owner = nullptr;
    return owner;
}

// The LOD manager lives from its creation to the end of the run.
std::unique_ptr<LODManager>& lodManagerOwner()
{
    // The holder is itself on the heap and never deleted, so no static destructor deletes the LOD
    // manager when the process exits.
    static auto* owner = new std::unique_ptr<LODManager>;
    return *owner;
}

// Returns null after logging when memory runs out. An owner set from that result stays null, so
// its step still counts as missing and the next pass over the steps tries again.
template <class T> T* makeSingleton()
{
    T* object = new (std::nothrow) T;
    if (!object) KV_LOG_ERROR << "AI::Allocation failed";
    return object;
}

BotQueries*& botQueriesOwner()
{
    static BotQueries* owner = nullptr;
    return owner;
}

// One AI singleton: whether it exists, and how it is made.
struct SingletonStep
{
    const char* name;
    // Asked each time the steps run, never remembered, so an object deleted by a shutdown counts
    // as missing again.
    bool (*exists)();
    void (*make)();
};

const SingletonStep HandleTableStep{"AiHandleTable", [] { return aiHandleTable() != nullptr; },
                                    [] { createAiHandleTable(); }};
// The pointer that makeSingleton returns is dropped here: the registry has no owner in this file
// and is found, and later deleted, through AIRegistry::getInstance.
const SingletonStep RegistryStep{"AIRegistry", [] { return AIRegistry::getInstance() != nullptr; },
                                 [] { makeSingleton<AIRegistry>(); }};
const SingletonStep TemplateStep{"AITemplateManager", [] { return getAITemplateManager() != nullptr; },
                                 [] { checkAiAllocation(new (std::nothrow) AITemplateManager); }};
const SingletonStep PlugInStep{"AITemplatePlugInManager",
                               [] { return getAITemplatePlugInManager() != nullptr; },
                               [] { checkAiAllocation(new (std::nothrow) AITemplatePlugInManager); }};
const SingletonStep WeaponStep{
    "WeaponTemplateManager", [] { return getWeaponTemplateManager() != nullptr; },
    [] { checkAiAllocation(new (std::nothrow) WeaponTemplateManager(CSTNumberOfTypes)); }};
const SingletonStep KitStep{"KitTemplateManager", [] { return getKitTemplateManager() != nullptr; },
                            [] { checkAiAllocation(new (std::nothrow) KitTemplateManager); }};
const SingletonStep BehaviourStep{"BehaviourRegistry", [] { return behaviourRegistryOwner() != nullptr; },
                                  [] { behaviourRegistryOwner() = makeSingleton<BehaviourRegistry>(); }};
const SingletonStep SettingsStep{"AISettings", [] { return settingsOwner() != nullptr; },
                                 [] { settingsOwner() = makeSingleton<AISettings>(); }};
const SingletonStep BotQueriesStep{"BotQueries", [] { return botQueriesOwner() != nullptr; },
                                   [] { botQueriesOwner() = makeSingleton<BotQueries>(); }};

// The start-up makes the registry second; a reset makes it last and keeps the bot queries.
const std::vector<const SingletonStep*>& singletonSteps(bool reset)
{
    // Both lists are built once and returned by reference. The first has nine steps, the second
    // eight: shutdownAI leaves the bot queries alone, so a reset has none to make.
    static const std::vector<const SingletonStep*> start{&HandleTableStep, &RegistryStep, &TemplateStep,
                                                         &PlugInStep,      &WeaponStep,   &KitStep,
                                                         &BehaviourStep,   &SettingsStep, &BotQueriesStep};
    static const std::vector<const SingletonStep*> again{&HandleTableStep, &TemplateStep, &PlugInStep,
                                                         &WeaponStep,      &KitStep,      &BehaviourStep,
                                                         &SettingsStep,    &RegistryStep};
    return reset ? again : start;
}

// Running this twice makes nothing twice, since a step whose object exists is skipped.
void makeMissingSingletons(bool reset)
{
    for (const SingletonStep* step : singletonSteps(reset))
        if (!step->exists()) step->make();
}

// The server asks these while the AI main object exists.
class AiServerHooks final : public kv::session::ServerRuleHooks
{
public:
    // The main object alone is not enough: AIMain::init sets the initiated flag and AIMain::reset
    // clears it, so the answer can be false while the other hooks still reach the AI.
    bool aiActive() override
    {
        AIMain* ai = getAIMain();
        return ai && ai->isInitiated();
    }
    void updateAI(f32 frameTime) override { ai::updateAI(frameTime); }
    void playerLeaving(IPlayer* player) override
    {
        // The LOD manager survives shutdownAI, so it is told on its own and not through the main
        // object.
        if (LODManager* lod = LODManager::getInstance()) lod->removePlayer(player);
        if (BotManager* bots = botManagerObject()) bots->onPlayerLeaving(player);
    }
    void botSpawned(i32 playerId) override
    {
        if (BotManager* bots = botManagerObject()) bots->onBotSpawned(u32(playerId));
    }
    void botEntered(i32 playerId) override
    {
        world::IPlayerManager* players = world::playerManager();
        IPlayer* player = players ? players->getPlayer(playerId) : nullptr;
        // A player id that finds no player is ignored, because the vehicle to report comes from
        // the player.
        if (BotManager* bots = botManagerObject(); bots && player)
            bots->onPlayerEnteredObject(u32(playerId), player->getVehicle());
    }
    void botLeftVehicle(i32 playerId, world::IObject*) override
    {
        if (BotManager* bots = botManagerObject()) bots->onBotLeftObject(u32(playerId));
    }
    void vehicleLeft(world::IObject* vehicle) override
    {
        AIMain* ai = getAIMain();
        if (ai && vehicle) ai->stampAITime(AiUnit::of(vehicle));
    }
    // A new round: the strategic areas and every side's strategic AI start again.
    void roundRestarted() override
    {
        if (AIMain* ai = getAIMain()) ai->resetStrategicAI();
    }
    // The level's game ends in this process (the menus start another): its AI goes with it,
    // bots and all, while their players and objects still exist; the next level's scripts set
    // the AI up again.
    void gameEnded() override { resetAI(); }
    void botDied(i32 playerId) override
    {
        if (BotManager* bots = botManagerObject()) bots->onBotKilled(u32(playerId));
    }
    void removeBot(i32 playerId) override
    {
        if (AIMain* ai = getAIMain()) ai->deactivateBot(u32(playerId));
    }
    // The vehicle of the bot's pending change: the object of the place its plan asked for.
    world::IObject* vehicleForBot(IPlayer* player) override
    {
        BotManager* bots = botManagerObject();
        AiBot* bot = bots && player ? bots->getBotByPlayerId(u32(player->getPlayerId())) : nullptr;
        // Any missing link (no bot manager, no such bot, a handle that finds no entry) ends in a
        // null vehicle.
        AiUnitEntry* place = bot ? lookupAiHandle(bot->getRequestedVehicle()) : nullptr;
        return place ? place->getWorldObject() : nullptr;
    }
    void giveSeatToHuman(IPlayer* human, IPlayer* bot) override
    {
        // The order turns round here: the hook gets the human first, the bot manager takes the bot
        // first.
        if (BotManager* bots = botManagerObject()) bots->notifyBotOfTeammate(bot, human);
    }
    bool botInput(i32 playerId, io::PlayerInputSnapshot& out) override
    {
        BotManager* bots = botManagerObject();
        return bots && bots->takeBotInput(u32(playerId), out);
    }
    i32 wantedBotCount() override
    {
        IAISettings* settings = getAISettings();
        // A negative limit counts as none: -3 gives 0, and so does the lack of settings.
        return settings ? std::max(settings->getMaxNBots(), 0) : 0;
    }
    i32 runningBotCount() override
    {
        BotManager* bots = botManagerObject();
        return bots ? i32(bots->getBotCount()) : 0;
    }
    void addBot(IPlayer* bot, i32 team, const std::string& name) override
    {
        // activateBot first tries to bring back a bot it already has for this player and adds a
        // new one only if that fails. Its result is dropped, so the server does not learn of a
        // refusal.
        if (AIMain* ai = getAIMain()) ai->activateBot(bot, team, &name);
    }
    bool spawnBot(i32 team) override { return botSpawner().spawnBot(team); }
    void projectileHit(world::IObject* projectile, world::IObject* struck) override
    {
        if (IAIEventSink* sink = aiEventSink()) sink->onProjectileHit(projectile, struck);
    }
    void playerKilled(world::IObject* victim, i32 killerId, i32 weaponTemplateId) override
    {
        // The cast wraps a negative killer id: -1 reaches the sink as 4294967295.
        if (IAIEventSink* sink = aiEventSink()) sink->onKill(victim, 0, u32(killerId), weaponTemplateId, Vec3());
    }
    void radioMessageSent(i32 playerId, i32 team, u16 message, const Vec3& origin, bool toWholeTeam) override
    {
        if (AIRadio* radio = aiRadio())
            radio->broadcastRadioMessage(message, u32(team), u32(playerId), origin, 70.0f, toWholeTeam);
    }

private:
    // Looked up on each call and not kept, because AIMain::reset replaces the bot manager and a
    // shutdown deletes it with the main object.
    static BotManager* botManagerObject()
    {
        AIMain* ai = getAIMain();
        return ai ? ai->getBotManager() : nullptr;
    }
};

AiServerHooks& serverHooks()
{
    // Never deleted, so the object outlives its own removal from the server: gameEnded runs
    // resetAI, which takes these hooks out while the call is still inside them.
    static AiServerHooks* hooks = new AiServerHooks;
    return *hooks;
}

struct HookState
{
    bool installed = false;
    // Means something only while installed is true; it is what removeServerHooks puts back.
    kv::session::ServerRuleHooks* previous = nullptr;
};

HookState& hookState()
{
    static HookState state;
    return state;
}

void installServerHooks()
{
    HookState& state = hookState();
    // Without this test a second initAI would record our own hooks as the previous ones, and
    // removal would then put them back in place of the server's.
    if (state.installed) return;
    state.previous = kv::session::setServerRuleHooks(&serverHooks());
    state.installed = true;
}

void removeServerHooks()
{
    HookState& state = hookState();
    if (!state.installed) return;
    kv::session::setServerRuleHooks(state.previous);
    // Clears the flag too, so that the next initAI can install the hooks again.
    state = {};
}

// The shell's view of the AI settings: whichever settings exist now.
class SettingsService final : public kv::IAISettingsService
{
public:
    void setViewDistance(f32 distance) override
    {
        // With no settings in being the distance is dropped, not kept for settings made later.
        if (IAISettingsSetup* setup = getAISettingsSetup()) setup->setViewDistance(distance);
    }
};

void installSettingsService()
{
    static SettingsService* service = new SettingsService;
    // The static's initialiser runs once, so repeated calls to startAI install the service a
    // single time. The comma makes the value true whatever install returns.
    static const bool installed = (kv::AISettingsSlot::install(service), true);
    (void)installed;
}
} // namespace

BotQueries* botQueries()
{
    return botQueriesOwner();
}

void startAI()
{
    makeMissingSingletons(false);
    StrategicAreaManager::create();
    LandingZoneManager::create();
    StrategyManager::create();
    TemperatureTreeModifiers::getDefault();
    installSettingsService();
}

std::vector<std::string> aiSingletonOrder(bool reset)
{
    std::vector<std::string> names;
    for (const SingletonStep* step : singletonSteps(reset))
        names.push_back(step->name);
    return names;
}

void initAI(i32 argument)
{
    AIRegistry* registry = AIRegistry::getInstance();
    // Needs startAI or resetAI to have run: without a registry nothing is made and no hook is
    // installed.
    if (!registry) return;
    registry->createAIMain(argument);
    if (getAIMain())
    {
        installServerHooks();
        installObjectAiHook();
    }
}

std::string shutdownAI()
{
    // The bots' players leave the game while the AI stands whole, as a leaving player does.
    if (AIMain* ai = getAIMain())
        if (BotManager* bots = ai->getBotManager()) bots->removeBotsFromGame();
    // AI parts leave the objects while the handle table and the AI world still exist.
    detachAllObjectAiParts();
    removeObjectAiHook();
    // Emptied but kept, so createLODManager still answers that one exists after a shutdown.
    if (LODManager* lod = LODManager::getInstance()) lod->reset();
    if (AISettings* settings = settingsOwner()) settings->reset();
    if (BehaviourRegistry* behaviours = behaviourRegistryOwner()) behaviours->clear();
    // Areas go before the zones they list.
    if (StrategicAreaManager* areas = StrategicAreaManager::getInstance()) areas->clear();
    if (LandingZoneManager* zones = LandingZoneManager::getInstance()) zones->clearZones();
    if (StrategyManager* strategies = StrategyManager::getInstance()) strategies->reset();
    TemperatureTreeModifiers::getDefault().reset();
    destroyAITemplateManagers();
    delete behaviourRegistryOwner();
    // The owner must go back to null: its step would otherwise take the deleted object for a
    // living one, and a reset would not make a new one.
    behaviourRegistryOwner() = nullptr;
    delete settingsOwner();
    settingsOwner() = nullptr;
    // Goes before the main object, whose destructor calls detachAllObjectAiParts once more; the
    // call near the top has by then taken the parts off while the table was there.
    destroyAiHandleTable();
    // The registry's destructor deletes the AI main object.
    delete AIRegistry::getInstance();
    // Comes last, so server calls made during the teardown still reach the AI hooks, which test
    // for the objects they use.
    removeServerHooks();
    return "AI shut down.";
}

std::string resetAI()
{
    shutdownAI();
    makeMissingSingletons(true);
    return "AI reseted.";
}

std::string createLODManager(f32 lodDistance, f32 speedFactor)
{
    // A second call changes nothing: its distance and factor are ignored while a manager exists.
    if (LODManager::getInstance()) return "LODManager already created.";
    lodManagerOwner().reset(new (std::nothrow) LODManager(lodDistance, speedFactor));
    return "LODManager created.";
}

void destroyLODManager()
{
    lodManagerOwner().reset();
}

AISettings* aiSettingsObject()
{
    return settingsOwner();
}

void updateAI(f32 frameTime)
{
    AIMain* ai = getAIMain();
    if (!ai) return;
    // The clock moves first because the bots' full decisions are timed against it.
    ai->advanceClock(frameTime);
    ai->updateBots(frameTime);
    ai->updateStrategicAIs(frameTime);
    // The impacts' budget is in seconds: a quotient of 0.2 and a frame of 0.05 s give 0.01 s.
    // processImpacts checks the time after each impact, so at least one waiting impact is handled
    // however small the budget.
    ai->processImpacts(ai->getAISystemQuotient() * f64(frameTime));
}
} // namespace vesk::tyr3::ai
