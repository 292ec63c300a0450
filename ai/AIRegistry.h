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
#include "foundation/Types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class AIMain;
class BAPInterpreterEntry;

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

    // ---- settings back-ends ("aiSettings")
    // Needs a bot limit, a known vehicle name and a bound behaviour name; else nothing happens.
    void setVehicleDefaultBehaviour(const std::string& vehicle, const std::string& behaviour);
    void addInterpreterEntry(const std::string& vehicle, const std::string& entry);
    void addInterpreterEntryAtLevel(const std::string& vehicle, const std::string& entry, i32 level);
    void removeInterpreterEntry(const std::string& vehicle, const std::string& entry, i32 level);
    void activateDefaultInterpreter(const std::string& vehicle, BAPStatementType type, i32 level);

private:
    // The steps addBot and addUnspawnedBot share; false when the bot cannot be added.
    bool checkBotRequest(const std::string& player, i32 team, const std::string& moralAdmin,
                         const std::string& personality);

    std::map<std::string, BehaviourModifierSet> personalities;
    std::map<std::string, std::unique_ptr<BAPInterpreterEntry>> entries;
    std::unique_ptr<AIMain> aiMain;
};
} // namespace vesk::tyr3::ai
