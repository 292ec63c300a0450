// The debugging members of the `game` console object that act on the local players'
// soldiers (the whole body in place of the first-person one, a weapon added) and on the
// vehicle name tags, and the `Debug` members of the game: the speech test of the local
// player's soldier and the game object's free-camera switch.
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"
#include "console/ConsoleBinding.h"
#include "game/Game.h"
#include "game/GameModule.h"
#include "game/classes/GameClassIds.h"
#include "game/items/ItemInterfaces.h"
#include "game/soldier/KVSoldier.h"
#include "world/IPlayer.h"
#include "world/ObjectTemplateManager.h"
#include "world/ObjectTreeSearch.h"

#include <functional>

namespace kv::game
{
namespace
{
namespace ConsoleAccess = vesk::tyr3::io::ConsoleAccess;
namespace world = vesk::tyr3::world;

// The soldier the player controls: the control object itself, or (in a vehicle, which
// carries its occupants below it) the first soldier in its tree.
KVSoldier* soldierUnder(IObject* control)
{
    if (!control) return nullptr;
    IObject* found = control;
    if (world::objectClassId(control) != ClassIds::KVSoldier)
        found = world::findObjectOfClass(control->getFirstChild(), ClassIds::KVSoldier, 0);
    return found && world::objectClassId(found) == ClassIds::KVSoldier ? dynamic_cast<KVSoldier*>(found)
                                                                       : nullptr;
}

void forEachLocalSoldier(const std::function<void(KVSoldier&)>& act)
{
    IGame* game = currentGameObject();
    if (!game || !kv::theSetup) return;
    for (u32 id : std::vector<u32>(kv::theSetup->localPlayers))
    {
        vesk::tyr3::IPlayer* player = game->getPlayer(i32(id));
        if (KVSoldier* soldier = soldierUnder(player ? player->getVehicle() : nullptr)) act(*soldier);
    }
}

// Makes an item of the template and hands it to the soldier under its own slot, raised.
void addWeaponByName(KVSoldier& soldier, const std::string& templateName)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    IObjectTemplate* t = templates ? templates->findTemplate(templateName) : nullptr;
    IObject* item = t ? t->createObject() : nullptr;
    if (!item) return;
    item->init();
    auto* part = vesk::tyr3::queryInterfaceAs<world::IItem>(item);
    soldier.getItemContainer()->addItem(item, -1);
    if (part && part->getItemIndex() >= 1) soldier.enableItem(vesk::tyr3::i8(part->getItemIndex()));
}

KV_CONSOLE_OBJECT(debugGameObject, gameConsoleMethods, "Game", ConsoleAccess::Full);
KV_CONSOLE_METHOD(debugGameObject, "debugShowFullSoldier",
                  [](bool show) { forEachLocalSoldier([show](KVSoldier& s) { s.setFirstPerson(!show); }); });
KV_CONSOLE_METHOD(debugGameObject, "debugAddWeaponToSoldier",
                  [](const std::string& templateName)
                  { forEachLocalSoldier([&](KVSoldier& s) { addWeaponByName(s, templateName); }); });
KV_CONSOLE_METHOD(debugGameObject, "debugShowAllVehicleNameTags",
                  [](bool on)
                  {
                      if (kv::theSetup && kv::theSetup->nameTags)
                          kv::theSetup->nameTags->setShowAllVehicleNameTags(on);
                  });

// The local player is the game's player 255.
constexpr i32 SpeakingPlayerId = 255;

void speak(i32 handSign, const std::string& text, const std::string& tone)
{
    IGame* game = currentGameObject();
    if (!game || !kv::theSetup || kv::theSetup->localPlayers.empty()) return;
    vesk::tyr3::IPlayer* player = game->getPlayer(SpeakingPlayerId);
    if (KVSoldier* soldier = soldierUnder(player ? player->getVehicle() : nullptr)) soldier->speak(handSign, text, tone);
}

Game* currentGameAnsweringGame()
{
    IGame* game = currentGameObject();
    return game && game->queryInterface(GameIID) ? dynamic_cast<Game*>(game) : nullptr;
}

bool hasGameObject()
{
    return currentGameAnsweringGame() != nullptr;
}

KV_CONSOLE_OBJECT(debugFront, gameConsoleMethods, "Debug", ConsoleAccess::Full);
KV_CONSOLE_METHOD(debugFront, "speak", &speak);
KV_CONSOLE_METHOD(debugFront, "setDebugFreeCameraEnter",
                  [](bool on)
                  {
                      if (Game* game = currentGameAnsweringGame()) game->setDebugFreeCameraEnter(on);
                  },
                  {.active = &hasGameObject});
} // namespace
} // namespace kv::game
