#include "ai/BotQueries.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IBehaviour.h"
#include "AIInterfaces/IBotManager.h"
#include "ai/AiBot.h"
#include "ai/AiObjectHandle.h"
#include "ai/AiUnit.h"
#include "ai/BehaviourRegistry.h"
#include "game/KVPlayer.h"
#include "world/ICamera.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/IPlayer.h"
#include "world/PlayerControl.h"

#include <sstream>

namespace vesk::tyr3::ai
{
namespace
{
AiBot* botAt(u32 index)
{
    IBotManager* bots = botManager();
    return bots ? dynamic_cast<AiBot*>(bots->getBot(index)) : nullptr;
}

// The world object the bot controls, through its vehicle handle; null when a step fails.
world::IObject* controlledObject(AiBot* bot)
{
    const AiUnitEntry* view = lookupAiHandle(bot->getVehicleHandle());
    const AiUnit* unit = view ? view->getUnit() : nullptr;
    return unit ? unit->getWorldObject() : nullptr;
}

// What the first player of the player manager controls; null when a step fails.
world::IObject* viewPointObject()
{
    world::IPlayerManager* players = world::playerManager();
    if (!players || players->getPlayers().empty()) return nullptr;
    IPlayer* first = players->getPlayers().front();
    return first ? first->getVehicle() : nullptr;
}
} // namespace

std::string BotQueries::getAllBots()
{
    IBotManager* bots = botManager();
    std::string text;
    for (u32 i = 0; bots && i < bots->getBotCount(); ++i)
        if (IBot* bot = bots->getBot(i))
            text += std::to_string(bot->getIndex()) + " " + bot->playerOperationB() + "\n";
    return text;
}

Vec3 BotQueries::getBotPosition(u32 index)
{
    AiBot* bot = botAt(index);
    world::IObject* object = bot ? controlledObject(bot) : nullptr;
    const Vec3* position = object ? object->getAbsolutePosition() : nullptr;
    return position ? *position : Vec3();
}

Vec3 BotQueries::getBotGoalPosition(u32 index)
{
    AiBot* bot = botAt(index);
    BotOrder* order = bot ? bot->getOrder() : nullptr;
    Vec3 target;
    return order && order->getTarget(&target) ? target : Vec3();
}

i32 BotQueries::getBotSide(u32 index)
{
    AiBot* bot = botAt(index);
    return bot ? i32(bot->getSide()) : 0;
}

bool BotQueries::getBotVitals(u32 index)
{
    AiBot* bot = botAt(index);
    if (!bot) return false;
    // The bot's own mark: its body alive as the bot reads it (a game player's alive flag, or
    // another player's spawn). Else its player's: not marked dead. Whether the bot is switched
    // off is no part of its vitals.
    if (bot->isBodyAlive()) return true;
    IPlayer* player = bot->getBody() ? bot->getBody()->getPlayer() : nullptr;
    if (!player) return false;
    const kv::game::KVPlayer* gamePlayer = kv::game::KVPlayer::from(player);
    return !gamePlayer || gamePlayer->isAlive();
}

std::string BotQueries::getBotVehicle(u32 index)
{
    AiBot* bot = botAt(index);
    if (!bot) return "NoBot";
    AiObjectHandle* body = bot->getBody();
    IBase* operated = body ? body->getOperatedAiUnit() : nullptr;
    auto* unit = interfaceCast<AiUnit>(operated);
    if (!unit || operated == body->getAiUnit()) return "NoVehicle";
    world::IObject* object = unit->getWorldObject();
    if (!object) return "NoVehicle";
    // A placed object is often unnamed: its template's name stands for it then.
    if (!object->getName().empty()) return object->getName();
    world::IObjectTemplate* objectTemplate = object->getTemplate();
    return objectTemplate ? objectTemplate->getName() : std::string();
}

i32 BotQueries::getBotKit(u32 index)
{
    AiBot* bot = botAt(index);
    return bot ? i32(bot->getKit()) : 0;
}

std::string BotQueries::getBotBehaviourList(i32 index)
{
    if (index < 0 || !botAt(u32(index))) return "NoBot";
    BehaviourRegistry* names = BehaviourRegistry::getInstance();
    std::string text;
    for (u32 i = 0; i < AiBot::getBehaviourCount(); ++i)
        text += std::to_string(i) + " " + (names ? names->getBehaviourName(i) : std::string()) + "\n";
    return text;
}

std::string BotQueries::getBehaviourInfo(u32 index, u32 behaviour)
{
    AiBot* bot = botAt(index);
    if (!bot || behaviour >= bot->getEffectiveWeightCount()) return "NoBot";
    std::ostringstream out;
    IBehaviour** selectorBehaviours = bot->getSelectorBehaviours();
    IBehaviour* b = selectorBehaviours && behaviour < AiBot::getBehaviourCount()
                        ? selectorBehaviours[behaviour]
                        : nullptr;
    if (b)
        out << b->getUtility(bot);
    else
        out << "0";
    out << ' ' << bot->getEffectiveWeights()[behaviour] << '\n';
    return out.str();
}

i32 BotQueries::getActiveBehaviour(u32 index)
{
    // The behaviour number of the bot's behaviour order (what "AI.botGiveOrder" gave it).
    AiBot* bot = botAt(index);
    return bot ? i32(bot->getModifierBehaviour()) : 0;
}

Vec3 BotQueries::getRendCameraPosition()
{
    world::IObject* object = viewPointObject();
    const Vec3* position = object ? object->getAbsolutePosition() : nullptr;
    return position ? *position : Vec3();
}

Vec3 BotQueries::getRendCameraRotation()
{
    world::IObject* object = viewPointObject();
    if (!object) return Vec3();
    // A player control object is seen through its current view.
    auto* control = queryInterfaceAs<world::IPlayerControlObject>(object);
    world::ICamera* camera = control ? control->getCurrentCamera() : nullptr;
    auto* view = camera ? queryInterfaceAs<world::IObject>(camera) : nullptr;
    const Mat4* m = view ? view->getAbsoluteMatrix() : nullptr;
    if (!m) m = object->getParent() ? object->getLocalMatrix() : object->getAbsoluteMatrix();
    return m ? matrixToYawPitchRoll(*m) : Vec3();
}
} // namespace vesk::tyr3::ai
