/*
 * Keeps the players in several indexes at once: a list in registration order, a map by id and hash
 * buckets by name. Creating a player checks id and name, builds the object through the class
 * registry and files it in all three, which also makes it active. Suspending takes a player out of
 * the list and the id map but leaves the name entry. The plain player below tells its vehicle of
 * every change of control through paired messages, and writes itself as console lines that create
 * it again. Names must change through renamePlayer, because the buckets are found by the current
 * name.
 */
#include "world/PlayerManager.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Random.h"
#include "foundation/StringHelpers.h"
#include "io/FileHandle.h"
#include "world/ICamera.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleModule.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::world
{
PlayerManager::PlayerManager() : playersByName(NameBuckets) {}

IBase* PlayerManager::queryInterface(u32 iid)
{
    return iid == IBase::IID || iid == IPlayerManager::IID ? this : nullptr;
}

std::vector<PlayerManager::NameEntry>& PlayerManager::bucketOf(const std::string& name)
{
    // The hash ignores case just as the comparison does, so "Bob" and "BOB" fall into the same
    // bucket. The modulus relies on playersByName keeping the NameBuckets entries made in the
    // constructor.
    return playersByName[hashStringNoCase(name) % NameBuckets];
}

bool PlayerManager::removeNameEntry(const std::string& name)
{
    auto& bucket = bucketOf(name);
    for (auto it = bucket.begin(); it != bucket.end(); ++it)
        if (equalsNoCase(it->name, name))
        {
            bucket.erase(it);
            return true;
        }
    return false;
}

// A player whose name or id is already taken still joins the list and becomes active, but lookups
// by that name or id keep giving the earlier player.
void PlayerManager::addPlayer(IPlayer* player)
{
    if (!player) return;
    players.push_back(player);
    playersById.emplace(player->getPlayerId(), player); // an earlier entry stays
    if (!findPlayer(player->getName()))
    {
        auto& bucket = bucketOf(player->getName());
        bucket.insert(bucket.begin(), NameEntry{player->getName(), player});
    }
    activePlayer = player;
}

void PlayerManager::removePlayer(IPlayer* player)
{
    if (!player) return;
    auto& bucket = bucketOf(player->getName());
    // The match is by pointer, not by name: a player whose name was taken has no entry, and the
    // earlier holder of the name must keep its own.
    for (auto it = bucket.begin(); it != bucket.end(); ++it)
        if (it->player == player)
        {
            bucket.erase(it);
            break;
        }
    std::erase(players, player);
    std::erase(rankedPlayers, player);
    auto id = playersById.find(player->getPlayerId());
    // The id may belong to another player who was filed first, so the entry goes only when it
    // points to this one.
    if (id != playersById.end() && id->second == player) playersById.erase(id);
    // The active player is cleared whichever player is removed, so a caller that still needs one
    // must select it again. The player object itself is not deleted here.
    activePlayer = nullptr;
    if (localPlayer == player || players.empty()) localPlayer = nullptr;
}

IPlayer* PlayerManager::findPlayer(const std::string& name)
{
    for (const NameEntry& e : bucketOf(name))
        if (equalsNoCase(e.name, name)) return e.player;
    return nullptr;
}

IPlayer* PlayerManager::getPlayer(i32 id)
{
    auto it = playersById.find(id);
    return it == playersById.end() ? nullptr : it->second;
}

IPlayer* PlayerManager::getNextPlayer(i32 id)
{
    auto it = playersById.find(id);
    if (it == playersById.end()) return nullptr;
    ++it;
    // With ids 0, 2 and 5, the player after 0 is 2 and the player after 5 is 0. A lone player is
    // its own successor.
    return it == playersById.end() ? playersById.begin()->second : it->second;
}

// Picks the best remaining player in each round. Higher first and second values win, then a lower
// third, then a higher fourth: (10, 2, 3) ranks ahead of (10, 2, 5). Full ties keep registration
// order, because a candidate must beat the best strictly. The returned list is a member that the
// next call rebuilds, so copy it to keep it.
const std::vector<IPlayer*>& PlayerManager::getRankedPlayers()
{
    rankedPlayers.clear();
    std::vector<bool> ranked(players.size(), false);
    while (rankedPlayers.size() < players.size())
    {
        // The virtual player a candidate has to beat.
        PlayerRanking best{-999999, -999999, 999999, 999999.0};
        std::size_t bestIndex = players.size();
        for (std::size_t i = 0; i < players.size(); ++i)
        {
            if (ranked[i]) continue;
            const PlayerRanking r = players[i]->getRanking();
            const bool beats =
                r.first > best.first ||
                (r.first == best.first &&
                 (r.second > best.second ||
                  (r.second == best.second &&
                   (r.third < best.third || (r.third == best.third && r.fourth > best.fourth)))));
            if (!beats) continue;
            best = r;
            bestIndex = i;
        }
        if (bestIndex == players.size()) break; // the rest rank below the virtual player
        ranked[bestIndex] = true;
        rankedPlayers.push_back(players[bestIndex]);
    }
    return rankedPlayers;
}

void PlayerManager::forwardToGroup(i32 a, i32 group, i32 b)
{
    // The loop walks the live list, so notify must not add or remove players.
    for (IPlayer* p : players)
        if (i32(p->getUserValue()) == group) p->notify(a, b);
}

void PlayerManager::getClassNames(std::vector<std::pair<i32, std::string>>& out)
{
    for (const auto& [id, name] : classNames)
        out.emplace_back(id, name);
}

std::string PlayerManager::getClassName(i32 classId)
{
    auto it = classNames.find(classId);
    return it == classNames.end() ? std::string("UnknownPlayerClass") : it->second;
}

IPlayer* PlayerManager::createPlayerByClassName(const std::string& className, const std::string& name, i32 id)
{
    // The given name needs to match only the start of a class name, without regard to case, and
    // the first match in the order of classNames wins. An empty name therefore matches the first
    // class.
    for (const auto& [classId, typeName] : classNames)
        if (typeName.size() >= className.size() && equalsNoCaseN(typeName, className, u32(className.size())))
            return createPlayer(classId, name, id);
    return nullptr;
}

IPlayer* PlayerManager::createPlayer(i32 classId, const std::string& name, i32 id)
{
    // A requested id that is taken fails here and leaves the active player as it was, unlike the
    // two failures below. With ids 0, 1 and 3 in use, a negative id gives 2.
    if (id >= 0)
    {
        if (getPlayer(id)) return nullptr;
    }
    else
    {
        id = 0;
        while (getPlayer(id))
            ++id;
    }
    if (findPlayer(name))
    {
        // Without an active player, the script lines after a failed create cannot change the flags
        // of the player selected before.
        activePlayer = nullptr;
        return nullptr;
    }
    IPlayer* player = interfaceCast<IPlayer>(classRegistry().createInstance(u32(classId), IPlayer::IID));
    if (!player)
    {
        activePlayer = nullptr;
        return nullptr;
    }
    // Name and id must be set before addPlayer, which files the player under both.
    player->setName(name);
    player->setPlayerId(id);
    addPlayer(player);
    return player;
}

// Players that do not answer IConScriptWriter are skipped, and suspended ones are not in the list.
// The first failed write ends the save, and the lines written before it are not taken back.
bool PlayerManager::saveScript(const std::string& fileName)
{
    io::FileHandle file;
    if (!file.open(fileName, io::CreateAlways, io::Write, 0)) return false;
    for (IPlayer* p : players)
    {
        auto* writer = queryInterfaceAs<IConScriptWriter>(p);
        if (writer && !writer->printScript(file.getStream())) return false;
    }
    return true;
}

i32 PlayerManager::getNumberOfPlayersOnTeam(i32 team)
{
    return i32(
        std::count_if(players.begin(), players.end(), [team](IPlayer* p) { return p->getTeam() == team; }));
}

// Compares each team's share of the players with its share of the weights. With equal weights and
// teams of 2 and 1, team 1 is 0.167 over its share and team 2 as much under, so the answer is 2.
i32 PlayerManager::chooseTeam(f32 weight1, f32 weight2)
{
    const f32 t1 = f32(getNumberOfPlayersOnTeam(1));
    const f32 t2 = f32(getNumberOfPlayersOnTeam(2));
    const f32 n = t1 + t2;
    const f32 f1 = weight1 / (weight1 + weight2);
    const f32 f2 = weight2 / (weight1 + weight2);
    if (n > 0.0f)
    {
        const f32 d1 = t1 / n - f1;
        const f32 d2 = t2 / n - f2;
        if (d1 > d2) return 2;
        if (d1 < d2) return 1;
    }
    // With no players, or with shares that match exactly, a and b measure the imbalance after the
    // newcomer joins team 1 or team 2. For weights 3 and 1 and no players, a is 0.5 and b is 1.5,
    // so team 1 is chosen. Equal results are settled at random.
    const f32 a = std::fabs(((t1 + 1.0f) / (n + 1.0f) - f1) - (t2 / (n + 1.0f) - f2));
    const f32 b = std::fabs((t1 / (n + 1.0f) - f1) - ((t2 + 1.0f) / (n + 1.0f) - f2));
    if (a > b) return 2;
    if (a < b) return 1;
    return (crtRand() & 1) + 1;
}

// The name entry stays, so findPlayer still finds a suspended player and createPlayer refuses the
// name meanwhile.
bool PlayerManager::suspendPlayer(i32 id)
{
    IPlayer* player = getPlayer(id);
    if (!player || std::find(players.begin(), players.end(), player) == players.end()) return false;
    std::erase(players, player);
    std::erase(rankedPlayers, player);
    playersById.erase(id);
    if (localPlayer == player) localPlayer = nullptr;
    if (activePlayer == player) activePlayer = nullptr;
    suspendedPlayers[id] = player;
    return true;
}

bool PlayerManager::resumePlayer(i32 id)
{
    auto it = suspendedPlayers.find(id);
    if (it == suspendedPlayers.end()) return false;
    IPlayer* player = it->second;
    suspendedPlayers.erase(it);
    // The player returns at the end of the list, not at its old place, and becomes neither active
    // nor local. The name needs no filing because suspending kept it.
    players.push_back(player);
    playersById.emplace(player->getPlayerId(), player);
    return true;
}

bool PlayerManager::renamePlayer(IPlayer* player, const std::string& newName)
{
    // The new name must be free without regard to case, so a rename that changes only the case of
    // a name fails too.
    if (!player || findPlayer(newName)) return false;
    // The old entry must go before setName, since its bucket is found through the old name.
    if (!removeNameEntry(player->getName())) return false;
    player->setName(newName);
    auto& bucket = bucketOf(newName);
    bucket.insert(bucket.begin(), NameEntry{newName, player});
    return true;
}

void PlayerManager::clear()
{
    players.clear();
    rankedPlayers.clear();
    // Only the contents of the buckets are cleared; the outer vector must keep its size for
    // bucketOf.
    for (auto& bucket : playersByName)
        bucket.clear();
    playersById.clear();
    suspendedPlayers.clear();
    activePlayer = nullptr;
    localPlayer = nullptr;
}

// ---- the plain player

IBase* Player::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == IPlayer::IID) return static_cast<IPlayer*>(this);
    if (iid == IConScriptWriter::IID) return &writer;
    return nullptr;
}

bool Player::testFlags(const PlayerFlagPair& pair)
{
    // Every bit of set must be on and every bit of clear off. With set 1 and clear 2, flags 5 pass
    // and flags 7 fail.
    return (flags & pair.set) == pair.set && (flags & pair.clear) == 0;
}

void Player::handleInput(const io::PlayerInputSnapshot& inputs, f32 dt)
{
    if (controlledObject) controlledObject->handleInput(this, &inputs, dt);
}

bool Player::setVehicle(IObject* object, i32 inputId)
{
    // Setting the same object and input id again sends no messages; a change of the input id alone
    // sends all four.
    if (object == controlledObject && inputId == objectId) return true;
    const u32 self = u32(playerId);
    if (controlledObject)
    {
        // The old object gets its messages while the fields still name it; the new one gets its
        // own after they are updated. A null object only leaves.
        controlledObject->handleMessage(PlayerVehicleMessage::Leave, self);
        controlledObject->handleMessage(PlayerVehicleMessage::Left, self);
    }
    controlledObject = object;
    objectId = inputId;
    if (controlledObject)
    {
        controlledObject->handleMessage(PlayerVehicleMessage::Take, self);
        controlledObject->handleMessage(PlayerVehicleMessage::Taken, self);
    }
    return true;
}

bool Player::createObject(const std::string& templateName, i32 arg)
{
    ObjectTemplateManager* templates = objectTemplateManager();
    IObjectTemplate* t = templates ? templates->findTemplate(templateName) : nullptr;
    // Everything from here to the entry check happens before the old vehicle is touched, so a
    // missing template or an object without an entry leaves the player where it was.
    IObject* made = t ? t->createObject() : nullptr;
    if (!made) return false;
    made->init();
    auto* next = queryInterfaceAs<IEnterable>(templates->findObjectWithInterface(made, IEnterable::IID, arg));
    if (!next)
    {
        made->remove();
        return false;
    }
    if (entry && entry->getOccupant() && !entry->exit(this)) return false;
    const u32 self = u32(playerId);
    if (controlledObject)
    {
        controlledObject->handleMessage(PlayerVehicleMessage::Leave, self);
        controlledObject->handleMessage(PlayerVehicleMessage::Left, self);
    }
    if (!next->enter(this, &objectId))
    {
        made->remove();
        return false;
    }
    entry = next;
    IObject* entered = queryInterfaceAs<IObject>(next);
    // The player drives the root of the tree, not the entry point itself, which may sit on a child
    // part.
    controlledObject = entered ? entered->getRootParent() : nullptr;
    // objectId was filled in by enter just above, so this search must come after it.
    camera = queryInterfaceAs<ICamera>(
        templates->findObjectWithInterface(controlledObject, ICamera::IID, objectId));
    if (controlledObject)
    {
        controlledObject->handleMessage(PlayerVehicleMessage::Take, self);
        controlledObject->handleMessage(PlayerVehicleMessage::Taken, self);
    }
    return true;
}

bool Player::printScript(io::Stream* out)
{
    return writePlayerScript(out, *this, "Player");
}

// The cast is unchecked: the installed manager must be a PlayerManager. Null stays null.
PlayerManager* standardPlayerManager()
{
    return static_cast<PlayerManager*>(playerManager());
}

std::string scriptPlayerName(const std::string& name)
{
    std::string out;
    for (char c : name)
    {
        // As a signed char, a byte above 127 would be negative and be dropped by the test below.
        const auto u = static_cast<unsigned char>(c);
        // Spaces go too, because the create command reads the name as one word: "Red Fox" is
        // written as "RedFox".
        if (u <= 32 || u == 127) continue;
        out += c;
    }
    return out;
}

bool writePlayerScript(io::Stream* out, IPlayer& player, const char* objectName)
{
    if (!out) return false;
    std::string className = "UnknownPlayerClass";
    if (IPlayerManager* m = playerManager()) className = m->getClassName(i32(player.getClassId()));
    const std::string object = objectName;
    // The create line must come first, since the flag lines act on the player it makes active. A
    // flag that does not hold gets no line.
    std::string text = object + ".create " + className + " " + scriptPlayerName(player.getName()) + "\n";
    if (player.testFlags(PlayerFlags::isAi)) text += object + ".isAi 1\n";
    if (player.testFlags(PlayerFlags::isNetwork)) text += object + ".isNetwork 1\n";
    return out->write(text.data(), u32(text.size())) == u32(text.size());
}
} // namespace vesk::tyr3::world

namespace vesk::tyr3
{
void sendObjectAction(world::IObject* object, u32 action, IPlayer* player)
{
    // Player ids start at 0, so a missing player needs the separate value NoPlayerArgument.
    if (object) object->handleMessage(action, player ? u32(player->getPlayerId()) : NoPlayerArgument);
}
} // namespace vesk::tyr3
