/*
 * Registers a test game class and a console method once, then gives a test its own game instance
 * and an empty mark list. The fixture's constructor starts the module, saves the con file cache
 * switch and creates the game; its destructor releases the instance before putting the switch
 * back. The marks live in one function-local list that the console method fills and the fixture
 * clears at both ends.
 */
#include "GameTestSupport.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "foundation/ClassRegistry.h"
#include "game/GameModule.h"

using namespace vesk::tyr3;

namespace gametest
{
namespace
{
constexpr u32 TestGameClassId = 99121;

KV_MODULE_CLASS_LIST(testGameClasses)
KV_CONSOLE_METHOD_LIST(testGameMethods)

IBase* createTestGame(u32 iid, IBase* outer)
{
    if (outer) return nullptr;
    auto* g = new TestGame;
    IBase* answer = g->queryInterface(iid);
    // The new object starts with a count of 1 and queryInterface adds none, so that count passes
    // to the caller. A refused id drops it to 0, which deletes the object.
    if (!answer) g->release();
    return answer;
}
const ClassLink testGameLink(testGameClasses(), TestGameClassId, "test.kv.Game", &createTestGame);

KV_CONSOLE_OBJECT(markObject, testGameMethods, "GameTest", io::ConsoleAccess::Full);
KV_CONSOLE_METHOD(markObject, "mark",
                  [](io::ConsoleArgCount given, const std::string& a, const std::string& b)
                  { marks().push_back(given.count >= 2 ? a + " " + b : a); },
                  {.minArguments = 1});

void startGame()
{
    // The initializer runs on the first call only, so later fixtures do not register the classes
    // and methods again.
    static const bool started = []
    {
        classRegistry().registerModule(kv::game::gameModule());
        classRegistry().registerModule(new StandardClassModule(testGameClasses()));
        kv::game::gameModule()->init();
        io::consoleRegistry().registerMethods(testGameMethods());
        return true;
    }();
    (void)started;
}
} // namespace

u32 TestGame::release()
{
    const u32 count = --refCount;
    if (count == 0) delete this;
    return count;
}

IBase* TestGame::queryInterface(u32 iid)
{
    // server is read at query time, so a test can set it after the game exists.
    const bool answers =
        iid == IBase::IID || iid == kv::game::IGame::IID || (server && iid == kv::game::GameServerIID);
    return answers ? static_cast<kv::game::IGame*>(this) : nullptr;
}

std::vector<std::string>& marks()
{
    static std::vector<std::string> list;
    return list;
}

GameFixture::GameFixture()
{
    startGame();
    savedCache = kv::game::getEnableConFileCache();
    replaceGame();
    marks().clear();
}

void GameFixture::replaceGame()
{
    game = static_cast<TestGame*>(kv::game::createGameInstance(TestGameClassId));
    if (!game) ADD_FAILURE() << "no game";
}

GameFixture::~GameFixture()
{
    kv::game::releaseGameInstance();
    kv::game::setEnableConFileCache(savedCache);
    marks().clear();
}
} // namespace gametest
