/*
 * Registers the tests' game with the class registry and makes it the current game while a
 * ScopedTickGame lives, releasing it again when the scope ends.
 */
#include "TickGame.h"

#include "foundation/ClassRegistry.h"

namespace soldiertest
{
namespace
{
KV_MODULE_CLASS_LIST(tickGameClasses)
IBase* createTickGame(u32 iid, IBase* outer)
{
    if (outer) return nullptr;
    auto* g = new TickGame;
    // queryInterface adds no reference here, so the answer carries the one from new.
    IBase* answer = g->queryInterface(iid);
    if (!answer) g->release();
    return answer;
}
const ClassLink tickGameLink(tickGameClasses(), TickGame::ClassId, "test.kv.TickGame", &createTickGame);
} // namespace

ScopedTickGame::ScopedTickGame()
{
    static const bool registered =
        (classRegistry().registerModule(new StandardClassModule(tickGameClasses())), true);
    (void)registered;
    game = static_cast<TickGame*>(kv::game::createGameInstance(TickGame::ClassId));
}

ScopedTickGame::~ScopedTickGame()
{
    kv::game::releaseGameInstance();
}
} // namespace soldiertest
