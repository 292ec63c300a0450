// The console object "Player": creates players by class, selects the active player of the
// player manager, sets its AI and network flags and its vehicle, lists players and player
// classes and writes every player into a script file in the per-user folder.
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "foundation/PathRules.h"
#include "world/PlayerManager.h"
#include "world/WorldConsoleMethod.h"
#include "world/WorldConsoleModule.h"
#include "world/WorldConsoleTypes.h"

namespace vesk::tyr3::world
{
// Only the first word of the text is looked up, so a player name holding a space cannot be found
// from the console. The result is true even for an unknown name or without a player manager. The
// caller then gets null, and "Player.active" hands that null on to setActivePlayer.
bool readConsolePlayer(const std::string& text, IPlayer*& value)
{
    std::string word;
    io::readConsoleWord(text, word);
    IPlayerManager* m = playerManager();
    value = m && !word.empty() ? m->findPlayer(word) : nullptr;
    return true; // a word that names nobody is no player
}

// Null becomes the word "NoPlayer", which readConsolePlayer turns back into null as long as no
// player carries that name.
void writeConsolePlayer(IPlayer* const& value, std::string& text)
{
    text = value ? value->getName() : std::string("NoPlayer");
}

void registerPlayerConsoleType()
{
    // The static initialiser runs once however often this is called, so a repeated call registers
    // nothing twice.
    static const bool done = []
    {
        // Both spellings get the same reader and writer, so a member may declare its type with or
        // without the namespace.
        for (const char* name : {"IPlayer*", "world::IPlayer*"})
            io::registerConsoleType<IPlayer*, &readConsolePlayer, &writeConsolePlayer>(name);
        return true;
    }();
    (void)done;
}

// An empty result means the name was refused, and callers must test for it before they open
// anything. A name that normalises to level/players.con gives user:/level/players.con.
std::string perUserScriptPath(const std::string& fileName)
{
    // The name is checked as it was typed, before it is normalised and joined to the folder, so a
    // refused name never becomes a path.
    if (const PathFault fault = findRelativePathFault(fileName); fault != PathFault::None)
    {
        KV_LOG_ERROR << "Player.saveAll: refused \"" << fileName << "\": " << pathFaultText(fault);
        return {};
    }
    return "user:/" + normaliseRelativePath(fileName);
}

namespace
{
using Kind = io::ConsoleMethodKind;

// The arguments are variadic because the brace lists and lambda bodies contain commas that the
// preprocessor would split. __COUNTER__ gives each variable its own name. The objects are built
// during static initialisation, so the handlers ask for the player manager when they are called
// instead of keeping it.
#define KV_PLAYER_MEMBER(...)                                                                                \
    WorldMethod* const KV_CONSOLE_LINK_NAME(kvPlayerMember_, __COUNTER__) = new WorldMethod(__VA_ARGS__)

constexpr const char* DefaultPlayersFile = "level/players.con";

IPlayer* activePlayer()
{
    IPlayerManager* m = playerManager();
    return m ? m->getActivePlayer() : nullptr;
}

bool hasActivePlayer()
{
    return activePlayer() != nullptr;
}

// Cuts an argument down to its first word. Console arguments count from 1, so index 1 is the first
// one.
std::string firstWord(WorldCall& c, i32 index)
{
    std::string word;
    io::readConsoleWord(c.text(index), word);
    return word;
}

// One handler serves every flag property, with the flag pair fixed at compile time. Without an
// argument it reports whether the pair holds; with one it applies the pair, or its cleared form
// for false. An argument that does not convert leaves the flags alone.
template <const PlayerFlagPair& Pair> void flagProperty(WorldCall& c)
{
    IPlayer* p = activePlayer();
    if (!p) return;
    if (c.count() == 0) return c.result(p->testFlags(Pair));
    bool on = false;
    if (c.arg(1, on)) p->setFlags(on ? Pair : PlayerFlags::clear(Pair));
}

KV_CONSOLE_OBJECT(playerFront, worldConsoleMethods, "Player", io::ConsoleAccess::Full);

// The id -1 asks for the lowest free id. With PlayerManager the new player also becomes the active
// one, so the isAi and isNetwork lines that follow in a script apply to it.
KV_PLAYER_MEMBER(playerFront, "create", Kind::Method, "IPlayer*", {"std::string", "std::string"}, nullptr,
                 [](WorldCall& c)
                 {
                     IPlayerManager* m = playerManager();
                     IPlayer* p =
                         m ? m->createPlayerByClassName(firstWord(c, 1), firstWord(c, 2), -1) : nullptr;
                     c.result(p);
                 });
KV_PLAYER_MEMBER(playerFront, "active", Kind::Property, "IPlayer*", {"IPlayer*"}, nullptr,
                 [](WorldCall& c)
                 {
                     IPlayerManager* m = playerManager();
                     if (!m) return;
                     if (c.count() == 0) return c.result(m->getActivePlayer());
                     IPlayer* p = nullptr;
                     if (c.arg(1, p)) m->setActivePlayer(p);
                 });
KV_PLAYER_MEMBER(playerFront, "listPlayerClasses", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall& c)
                 {
                     std::vector<std::pair<i32, std::string>> classes;
                     if (IPlayerManager* m = playerManager()) m->getClassNames(classes);
                     std::string text;
                     for (const auto& entry : classes)
                         text += entry.second + "\n";
                     c.result(text);
                 });
KV_PLAYER_MEMBER(playerFront, "list", Kind::Method, "std::string", {}, nullptr,
                 [](WorldCall& c)
                 {
                     std::string text;
                     if (IPlayerManager* m = playerManager())
                         for (IPlayer* p : m->getPlayers())
                             text += p->getName() + "\n";
                     c.result(text);
                 });
// The file name is optional: with no name, or an empty one, DefaultPlayersFile is used. A refused
// name gives an empty path, and the result is then false without a file being opened.
KV_PLAYER_MEMBER(
    playerFront, "saveAll", Kind::Method, "bool", {"std::string"}, nullptr,
    [](WorldCall& c)
    {
        IPlayerManager* m = playerManager();
        const std::string name = c.count() >= 1 ? firstWord(c, 1) : std::string();
        const std::string path = perUserScriptPath(name.empty() ? DefaultPlayersFile : name);
        c.result(m && !path.empty() && m->saveScript(path));
    },
    0);
KV_PLAYER_MEMBER(playerFront, "isAi", Kind::Property, "bool", {"bool"}, &hasActivePlayer,
                 &flagProperty<PlayerFlags::isAi>);
KV_PLAYER_MEMBER(playerFront, "isNetwork", Kind::Property, "bool", {"bool"}, &hasActivePlayer,
                 &flagProperty<PlayerFlags::isNetwork>);
KV_PLAYER_MEMBER(playerFront, "name", Kind::ReadOnlyProperty, "std::string", {}, &hasActivePlayer,
                 [](WorldCall& c)
                 {
                     if (IPlayer* p = activePlayer()) c.result(p->getName());
                 });
// Setting the vehicle this way passes -1 as the input id; setVehicleWithInputId is the way to
// choose one.
KV_PLAYER_MEMBER(playerFront, "vehicle", Kind::Property, "IObject*", {"IObject*"}, &hasActivePlayer,
                 [](WorldCall& c)
                 {
                     IPlayer* p = activePlayer();
                     if (!p) return;
                     if (c.count() == 0) return c.result(p->getVehicle());
                     IObject* o = nullptr;
                     if (c.arg(1, o)) p->setVehicle(o, -1);
                 });
KV_PLAYER_MEMBER(playerFront, "setVehicleWithInputId", Kind::Method, "bool", {"IObject*", "int"},
                 &hasActivePlayer,
                 [](WorldCall& c)
                 {
                     IPlayer* p = activePlayer();
                     IObject* o = nullptr;
                     i32 inputId = 0;
                     // Both arguments must convert before anything changes, so a bad input id does
                     // not move the player.
                     if (!p || !c.arg(1, o) || !c.arg(2, inputId)) return;
                     c.result(p->setVehicle(o, inputId));
                 });
} // namespace
} // namespace vesk::tyr3::world
