// The AI registry: the keeper of the AI's named configuration (personalities, plan
// interpreter entries, strategies) and the owner of the AI main object. One exists from the
// AI's start-up until "AI.kill"; "AI.reset" replaces it. The console objects "AI" and
// "aiSettings" reach the AI through it:
//
//   AIRegistry::getInstance()->createAIMain(0);        // AI.init
//   BAPInterpreterEntry* e = registry->getEntry("Trigger");
//
// The 38 entry names are fixed; an entry whose class has not registered its factory
// (InterpreterEntryFactories.h) is held as null, like a failed allocation.
#pragma once

#include "AIInterfaces/IAISettings.h"
#include "AIInterfaces/IBot.h"
#include "foundation/Types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class AIMain;
class BAPInterpreterEntry;
class MoralAdmin;

class AIRegistry
{
public:
    // The entry names in registration order.
    static const std::vector<std::string>& entryNames();

    AIRegistry();
    virtual ~AIRegistry();
    AIRegistry(const AIRegistry&) = delete;
    AIRegistry& operator=(const AIRegistry&) = delete;

    // The registry, null while there is none.
    static AIRegistry* getInstance();
    // The registry while the current game is an AI level on a game server; else null.
    static AIRegistry* getIfAIActive();

    // Frees the personalities and strategies and resets the AI main object.
    virtual bool clear();

    // "AI.init": makes and initiates the AI main object unless one exists.
    void createAIMain(i32 argument);
    AIMain* getAIMainObject() const { return aiMain.get(); }

    // ---- entries and personalities
    // The entry of the name; null for an unknown name or a class not built.
    BAPInterpreterEntry* getEntry(const std::string& name) const;
    bool hasEntryName(const std::string& name) const { return entries.count(name) != 0; }
    const BehaviourModifierSet* findPersonality(const std::string& name) const;

    // ---- bot commands ("AI")
    i32 addBot(const std::string& player, i32 team, const std::string& moralAdmin,
               const std::string& personality, const std::string& equipment);
    i32 addUnspawnedBot(const std::string& player, i32 team, const std::string& moralAdmin,
                        const std::string& personality);
    void updateBot(i32 index);
    std::string killBotName(const std::string& name);
    std::string killBotId(i32 index);
    void killAllBots();
    // "aiCheats.code": runs the debug action of the access code and answers its message;
    // every use costs the local player's team tickets (AIAccessCodes.cpp).
    std::string executeCheatCode(const std::string& code);

    // ---- bot orders ("AI"): bots by their bot manager index. Each does nothing while the
    // behaviour count is not set, without a bot manager or without a bot at the index.
    // A waypoint order (radius at least 5) to the target; an aircraft gets a fly-to order
    // whose radius, vertical tolerance and parameter are all the radius.
    void botMoveTo(f32 radius, const Vec3& target, i32 bot);
    // Only an aircraft takes it; any other bot keeps its order.
    void botFlyTo(i32 bot, f32 radius, f32 verticalTolerance, f32 parameter, const Vec3& target);
    // A patrol over the first n of the three points (n + 1 stored as its point count); an n
    // below 1 does nothing.
    void botSetWaypointsPatrol(i32 bot, f32 radius, i32 n, const Vec3& p1, const Vec3& p2, const Vec3& p3);
    void botSetWaypointsPatrol3d(i32 bot, f32 radius, i32 n, const Vec3& p1, const Vec3& p2, const Vec3& p3);
    // Installs the modifier set for the behaviour; an unknown behaviour or set does nothing.
    void botGiveOrder(i32 bot, const std::string& behaviour, const std::string& modifierSet);
    // Hands the strategy manager's strategy of the name to the side's strategic AI.
    void addSAIStrategy(i32 side, const std::string& strategy);

    // ---- behaviour modifier sets and moral admins ("aiSettings"); silent while the
    // behaviour count is not set
    // A set of the behaviour count's length, all 0.0, made active; an existing name changes
    // nothing.
    void createBehaviourModifiers(const std::string& name);
    // The empty name when none is active.
    std::string getActiveBehaviourModifiers() const;
    void setActiveBehaviourModifiers(const std::string& name);
    // The active set's entry of the behaviour; an id at or beyond the set's length is
    // refused with a log line.
    void setBehaviourModifier(const std::string& behaviour, f32 value);
    f32 getBehaviourModifier(const std::string& behaviour) const;
    // "<name> = <value>\n" per behaviour id.
    std::string listBehaviourModifiers() const;
    bool setStandardPersonality(const std::string& set, i32 side);
    bool setStandardMoralAdmin(const std::string& name, i32 side);
    // A new admin of the name (only "default" is known); the caller owns it.
    MoralAdmin* getMoralAdmin(const std::string& name) const;
    void setBasicBotWeights(const std::string& name);

    // ---- settings back-ends ("aiSettings")
    // Builds the behaviour of the type name (factory) for the vehicle type and files it under
    // the behaviour name's id, replacing the one there. Needs a bot limit, a known vehicle
    // name and the modifier set; the behaviour name "NULL" builds nothing. An evaluation
    // group outside 0 to 255 is refused with a log line.
    void setVehicleBehaviour(const std::string& vehicle, const std::string& behaviour,
                             const std::string& factory, const std::string& variant, i32 group, i32 mask,
                             const std::string& curve, const std::string& modifiers);
    // Needs a bot limit, a known vehicle name and a bound behaviour name; else nothing happens.
    void setVehicleDefaultBehaviour(const std::string& vehicle, const std::string& behaviour);
    void addInterpreterEntry(const std::string& vehicle, const std::string& entry);
    void addInterpreterEntryAtLevel(const std::string& vehicle, const std::string& entry, i32 level);
    void removeInterpreterEntry(const std::string& vehicle, const std::string& entry, i32 level);
    void activateDefaultInterpreter(const std::string& vehicle, BAPStatementType type, i32 level);

    // ---- strategy back-end ("aiStrategy")
    // The speed from which a mobile ground unit counts as a fast attacker, given to the
    // strategic maps of sides 1 and 2 when both sides have one (side 1 first); else nothing.
    void setThresholdSpeed(f32 speed);
    // Side 1's map's; -1.0 without an AI main object or a strategic map of side 1.
    f32 getThresholdSpeed() const;

private:
    // The steps addBot and addUnspawnedBot share; false when the bot cannot be added.
    // The player, moral admin and personality of a bot request; false (and no admin) when
    // the bot cannot be added. The caller owns *admin.
    bool checkBotRequest(const std::string& player, i32 team, const std::string& moralAdmin,
                         const std::string& personality, IPlayer** playerOut, MoralAdmin** admin,
                         const BehaviourModifierSet** weights);
    // The report of a kill request for the bot.
    std::string killBot(IBot* bot, const std::string& name, const std::string& id);
    // Whether the AI is set up (the behaviour count is given).
    static bool isSetUp();

    std::map<std::string, BehaviourModifierSet> personalities;
    // The active set; empty for none.
    std::string activePersonality;
    std::map<std::string, std::unique_ptr<BAPInterpreterEntry>> entries;
    std::unique_ptr<AIMain> aiMain;
};
} // namespace vesk::tyr3::ai
