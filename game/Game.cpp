/*
 * Carries the part of a match that client and server share: loading a level by running its scripts
 * in a fixed order, placing objects, tracking projectiles and keeping per-team and administration
 * settings. One current game exists at a time; createGameInstance and releaseGameInstance own it
 * and keep the network layer's and the shell's pointers in step with it. Players, templates and
 * objects belong to the world's managers, which are asked for at each use and may be absent, so
 * most methods begin with a null test. Operations that need a running client or server just log an
 * error here and leave the work to those versions.
 */
#include "game/Game.h"

#include "game/KVPlayer.h"
#include "game/LevelEdits.h"
#include "game/ScoreManager.h"
#include "game/ShellGameLink.h"
#include "game/effects/EffectBundle.h"
#include "game/weapons/KVProjectile.h"

#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/MenuService.h"
#include "KVMainNewRend/services/MeshRenderingService.h"
#include "console/IConsole.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/PasswordText.h"
#include "foundation/PathRules.h"
#include "foundation/Profiler.h"
#include "foundation/StringHelpers.h"
#include "foundation/Timer.h"
#include "input/PlayerInputSnapshot.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"
#include "io/ScriptFiles.h"
#include "net/replication/NetGame.h"
#include "world/ICamera.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectRotation.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerControl.h"
#include "world/physics/PhysicsPass.h"

#include <cfloat>
#include <cmath>

namespace kv::game
{
using namespace vesk::tyr3;
namespace world = vesk::tyr3::world;

namespace
{
// Holds the reference gained in createGameInstance and given back in releaseGameInstance. The
// network layer and the shell hold the same pointer, so a change here must reach them too.
IGame* gCurrentGame = nullptr;
// While off, loadLevel passes over the level's Cache.con and runs the object scripts one by one.
bool gEnableConFileCache = true;

// The camera kind of a camera that follows a projectile.
constexpr i32 ProjectileViewKind = 17;

// False without a console or when the console reports failure; the script's result text is
// dropped. loadLevel ignores this answer for most scripts, so a level may lack them and still
// load.
bool runLevelScript(const std::string& path, const io::ScriptArguments& arguments = {})
{
    std::string result;
    return io::mainConsole && io::mainConsole->run(path, arguments, result);
}

// Whether a level path may be run: relative, and staying below the data root.
bool acceptLevelFolder(const std::string& levelPath)
{
    // loadLevel puts both the level folder and the game type script through this test, since both
    // become part of script paths.
    if (const PathFault fault = findRelativePathFault(levelPath); fault != PathFault::None)
    {
        KV_LOG_ERROR << "Level path refused: \"" << levelPath << "\" " << pathFaultText(fault);
        return false;
    }
    return true;
}

// The object scripts of the level's "objects/" folder in case-insensitive path order; AI
// folders only on an AI level.
std::vector<std::string> objectScripts(const std::string& levelPath, bool aiLevel)
{
    // The map gives an order that does not depend on how the file system lists the folder, and
    // drops doubles: two paths that differ just in case count as one, and the first stays. The
    // bool carries nothing.
    std::map<std::string, bool, NoCaseLess> ordered;
    io::FileManager* files = io::fileManager();
    if (!files) return {};
    const std::string folder = levelPath + "objects/";
    std::list<io::FileInfo> entries;
    files->list(folder, true, entries);
    for (const io::FileInfo& entry : entries)
    {
        if (entry.isDirectory || entry.name.find(".con") == std::string::npos) continue;
        const std::string path = folder + entry.name;
        // Either separator may stand in the path; "/ai/" is checked on one form.
        const std::string lower = toLower(convertPathSeparators(path.c_str(), '/').c_str());
        // The lowered copy serves this test alone; the path is kept as listed. For example
        // "objects\AI\Plan.con" is tested as "objects/ai/plan.con" and skipped on a level without
        // AI.
        if (!aiLevel && lower.find("/ai/") != std::string::npos) continue;
        ordered.emplace(path, true);
    }
    std::vector<std::string> out;
    for (const auto& [path, unused] : ordered)
        out.push_back(path);
    return out;
}

// An object with a parent is placed by its local matrix, one without by its absolute matrix. The
// reference points at the object's own matrix, so callers copy it before they change it.
const Mat4& currentTransform(IObject* o)
{
    return o->getParent() ? *o->getLocalMatrix() : *o->getAbsoluteMatrix();
}

// The counterpart of currentTransform: both must test the parent in the same way, or a local
// matrix would be written back as an absolute one.
void setTransform(IObject* o, const Mat4& m)
{
    if (o->getParent())
        o->setLocalMatrix(m);
    else
        o->setAbsoluteMatrix(m);
}

// A zero vector is left as it is and answered with false, which avoids a division by zero and lets
// the caller keep its previous axis.
bool normalise(Vec3& v)
{
    const f32 length = v.length();
    if (length == 0.0f) return false;
    v = v * (1.0f / length);
    return true;
}

bool isDedicatedServer()
{
    return kv::theSetup && kv::theSetup->dedicated;
}

// Creates an object at the point with its up axis along up, initialises and starts it.
IObject* orientObject(const Pos3& position, IObjectTemplate* objectTemplate, const Vec3& up)
{
    // A dedicated server makes none of these objects, so callers must expect null even for a valid
    // template.
    if (isDedicatedServer() || !objectTemplate) return nullptr;
    IObject* o = objectTemplate->createObject();
    if (!o) return nullptr;
    // Set before the matrix is read: below, rows 0 to 2 get new axes while row 3 is written back
    // as it was read.
    o->setAbsolutePosition(position);
    Mat4 m = currentTransform(o);
    Vec3 right = m.rows[0].xyz();
    Vec3 upRow = up;
    Vec3 forward = m.rows[2].xyz();
    bool reorient = true;
    const f32 squared = up.lengthSquared();
    // Works on the squared length, so an up that is already a unit vector needs no root. Up (0, 2,
    // 0) has the square 4 and is scaled by 1/2 to (0, 1, 0); one of nearly zero length names no
    // direction, and the axes are not rebuilt.
    if (std::fabs(squared - 1.0f) > FLT_EPSILON)
    {
        if (std::fabs(squared) <= FLT_EPSILON)
        {
            upRow = Vec3(0.0f, 0.0f, 0.0f);
            reorient = false;
        }
        else
            upRow = up * (1.0f / std::sqrt(squared));
    }
    if (reorient && normalise(forward))
    {
        Vec3 newRight;
        // Right is perpendicular to both up and the old forward. If up lies along forward the
        // product is zero, normalise answers false, and right and forward are not rebuilt.
        newRight.cross(upRow, forward);
        if (normalise(newRight))
        {
            right = newRight;
            // Up is the fixed axis, so forward is the one that gives way: it is recomputed from
            // right and up to make all three perpendicular. With forward (0, 0, 1) and up (1, 0,
            // 0), right becomes (0, -1, 0), forward stays (0, 0, 1) and up comes out as (1, 0, 0)
            // again.
            forward.cross(right, upRow);
            normalise(forward);
            upRow.cross(forward, right);
            normalise(upRow);
        }
    }
    m.rows[0] = vesk::tyr3::Vec4(right, m.rows[0].w);
    m.rows[1] = vesk::tyr3::Vec4(upRow, m.rows[1].w);
    m.rows[2] = vesk::tyr3::Vec4(forward, m.rows[2].w);
    setTransform(o, m);
    // Runs after the transform is written, so the object initialises at its final place and angle.
    o->init();
    return o;
}
} // namespace

// ---- the level editor's saved files

namespace
{
// Stands in while no editor is installed: there are no saved templates to load, and an object
// script is run just as it is, with the level folder ignored.
class LevelScriptsOnly final : public ILevelEdits
{
public:
    void loadSavedTemplates(const std::string&) override {}
    bool runObjectScript(const std::string&, const std::string& script) override
    {
        return runLevelScript(script);
    }
};

// Answers a reference to the one slot, so that installing and looking up share it. As a local
// static it is ready even if used while other statics are still being set up.
ILevelEdits*& installedLevelEdits()
{
    static ILevelEdits* edits = nullptr;
    return edits;
}
} // namespace

// Never null, so callers need no test. Ask again at each use instead of keeping the reference,
// since the installed object can change.
ILevelEdits& levelEdits()
{
    static LevelScriptsOnly plain;
    ILevelEdits* edits = installedLevelEdits();
    return edits ? *edits : plain;
}

// Answers the previous object so that the caller can put it back later; null returns to the plain
// behaviour. Ownership stays with the caller: nothing here deletes the object, which must outlive
// its installation.
ILevelEdits* installLevelEdits(ILevelEdits* edits)
{
    ILevelEdits* previous = installedLevelEdits();
    installedLevelEdits() = edits;
    return previous;
}

// ---- the current game

IGame* currentGameObject()
{
    // Null between games. No reference is added, so the pointer must not be kept beyond
    // releaseGameInstance.
    return gCurrentGame;
}

IGame* createGameInstance(u32 classId)
{
    // The old game goes first, so two games never exist side by side and the old one's destructor
    // cannot disturb the state of the new one.
    releaseGameInstance();
    // A new game counts from nothing: no round won or score of an earlier game is kept.
    if (ScoreManager* scores = scoreManager()) scores->resetGame();
    gCurrentGame = interfaceCast<IGame>(classRegistry().createInstance(classId, IGame::IID));
    vesk::tyr3::net::setCurrentGameObject(gCurrentGame);
    linkShellGame(gCurrentGame);
    return gCurrentGame;
}

void releaseGameInstance()
{
    // The pointer is cleared in all three places before the release, so code that runs during the
    // destructor finds no current game and not a half-destroyed one. Calling this without a game
    // is harmless.
    IGame* previous = gCurrentGame;
    gCurrentGame = nullptr;
    vesk::tyr3::net::setCurrentGameObject(nullptr);
    linkShellGame(nullptr);
    if (previous) previous->release();
}

bool getEnableConFileCache()
{
    return gEnableConFileCache;
}

void setEnableConFileCache(bool on)
{
    gEnableConFileCache = on;
}

IPlayer* getLocalPlayer()
{
    world::IPlayerManager* m = world::playerManager();
    // Null both without a player manager and without a local player.
    return m ? m->getLocalPlayer() : nullptr;
}

void updateWorldPhysics(f32 tickTime)
{
    world::physics::runPhysicsPass(tickTime);
}

// ---- construction

Game::Game() = default;

Game::~Game()
{
    // The flag is set near the end of loadLevel, so a game that never loaded a level leaves the
    // mesh rendering's directory alone.
    if (namedLevelDirectory) kv::meshRendering().setLevelDirectory("", false, false);
    // Covers a game destroyed by another way than releaseGameInstance, which has already cleared
    // the pointer.
    if (gCurrentGame == this) gCurrentGame = nullptr;
}

// ---- level loading

bool Game::loadLevel(const std::string& levelPath, const std::string& gameTypeScript, const std::string& role)
{
    // Both checks come before any state changes, so a refused level leaves the profiler and the
    // console as they were. File names are appended directly, so levelPath must end with a
    // separator: "levels/a/" gives "levels/a/Init.con".
    if (!acceptLevelFolder(levelPath)) return false;
    if (!gameTypeScript.empty() && !acceptLevelFolder(gameTypeScript)) return false;
    Profiler& profiler = mainProfiler();
    // The profiler is on for the load whatever its setting; the earlier state is put back below.
    // There is no return in between, and one added there would have to restore it too.
    const bool profiling = profiler.isEnabled();
    profiler.enable(true);
    lastUpdateTime = getTime();

    // The level's scripts log their faulty lines, whatever an earlier load of them logged.
    if (io::mainConsole) io::mainConsole->forgetLoggedFaults();
    const std::string init = levelPath + "Init.con";
    io::FileManager* files = io::fileManager();
    const bool hasInit = files && files->exists(init);
    if (!hasInit) KV_LOG_ERROR << "Level init.con file not found:" << init;
    // A damaged Init.con is not run: the level cannot be loaded (the rest is, as without one).
    const std::string damage = hasInit ? io::findScriptTextFault(init) : std::string();
    if (!damage.empty()) KV_LOG_ERROR << "The level " << levelPath << " cannot be loaded: " << damage;
    // A missing Init.con has no damage text, so the run is still tried, but hasInit makes the
    // final answer false all the same.
    const bool initRan = damage.empty() && runLevelScript(init);

    // Cache.con stands in for the object scripts: if it runs, the objects folder is not even
    // listed. If the cache is switched off or its run fails, each script is run in the order
    // objectScripts gives.
    if (!gEnableConFileCache || !runLevelScript(levelPath + "Cache.con"))
        for (const std::string& script : objectScripts(levelPath, aiLevel))
            runLevelScript(script);
    // Templates made in the editor and saved with the level, less those the scripts made.
    levelEdits().loadSavedTemplates(levelPath);

    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    // Placed after the object scripts and the saved templates, so that the templates they define
    // are there to be precached.
    if (templates) templates->precacheObjects();
    // The per-user copy that writePrecache writes, else the level's own.
    runLevelScript(io::perUserReadPath(levelPath + "PreCache.con"));
    world::IObjectManager* objects = world::objectManager();
    // Pending removals are carried out before the networkables are reset and the game type script
    // runs, so that script starts from a settled world.
    if (objects) objects->processRemovals();
    levelNetworkables().reset();

    io::ScriptArguments arguments;
    // The role is handed to the game type script alone, as its argument 0; the level's other
    // scripts run without arguments.
    arguments[0] = role;
    runLevelScript(levelPath + gameTypeScript, arguments);
    // Goes through levelEdits() so that an installed editor can treat the saved objects in its own
    // way; without one the script is simply run.
    levelEdits().runObjectScript(levelPath, levelPath + "StaticObjects.con");
    // These two are shared by all levels, hence the fixed path in place of levelPath. They run
    // last, so what they set stands over the same settings made by the level's scripts.
    runLevelScript("Kv2031/Game/MaterialManagerSettings.con");
    runLevelScript("Kv2031/Game/ScoreManagerSettings.con");

    profiler.enable(profiling);
    if (objects)
        if (const auto* all = objects->getObjects())
            for (const auto& [id, o] : *all)
                o->updateGeometryTransform();
    // The meshes are placed: the level's light-map palette loads while the application's
    // switch is on, and its object light maps while the menu's light maps are on as well.
    kv::IMenuService* menu = theSetup ? theSetup->getMenu() : nullptr;
    // With objectLightmaps on and the menu's light maps off, the call below gets true and false:
    // the palette without the object light maps. Without a setup both are false.
    const bool palette = theSetup && theSetup->objectLightmaps;
    kv::meshRendering().setLevelDirectory(levelPath, palette, palette && menu && menu->areLightmapsOn());
    namedLevelDirectory = true;
    // The rest of the level was loaded in either case; false tells the caller that Init.con was
    // missing, damaged or failed.
    return hasInit && initRan;
}

// ---- players and input

bool Game::init()
{
    KV_LOG_ERROR << "Is not in use any more!";
    return false;
}

bool Game::detachAllPlayers()
{
    // Walks a copy of the list, so a change to the manager's own list during these calls cannot
    // invalidate the loop.
    if (world::IPlayerManager* m = world::playerManager())
        for (IPlayer* p : std::vector<IPlayer*>(m->getPlayers()))
        {
            p->setVehicle(nullptr, -1);
            // The world goes next: no player keeps a camera or body of it.
            if (KVPlayer* k = KVPlayer::from(p))
            {
                k->setEntryPointObject(nullptr);
                k->setSecondaryObject(nullptr);
            }
        }
    return true;
}

void Game::releaseFromPlayers(IObject* object)
{
    world::IPlayerManager* m = world::playerManager();
    if (!m || !object) return;
    for (IPlayer* p : std::vector<IPlayer*>(m->getPlayers()))
    {
        KVPlayer* k = KVPlayer::from(p);
        if (!k) continue;
        // The replacement is the player's entry point object, or null when that is the very object
        // being released, so the player is never handed the released object again.
        IObject* camera = k->getEntryPointObject() != object ? k->getEntryPointObject() : nullptr;
        if (k->getSecondaryObject() == object) k->setSecondaryObject(camera);
        if (k->getVehicle() == object) k->setVehicle(camera, -1);
    }
}

i32 Game::createPlayer(const std::string&, i32, rend::IRenderView*, const Vec3&, bool)
{
    KV_LOG_ERROR << "createPlayer in Game are not in use any more, use client or Server version!";
    return -1;
}

IPlayer* Game::getPlayer(i32 id)
{
    world::IPlayerManager* m = world::playerManager();
    return m ? m->getPlayer(id) : nullptr;
}

void Game::update(i32, f32)
{
    KV_LOG_ERROR << "Game::update should NOT be called!";
}

void Game::addPlayerInput(i32 playerId, const io::PlayerInputSnapshot& snapshot)
{
    // Input is queued just for a player with a queue of his own and otherwise dropped; the map may
    // also hold an empty entry. Snapshots are appended, so the oldest stands first.
    auto it = playerInputQueues.find(playerId);
    if (it != playerInputQueues.end() && it->second) it->second->push_back(snapshot);
}

void Game::handleCollision(IObject*, IObject*, const Vec3&, i32, i32, i32, i32)
{
    KV_LOG_ERROR << "old handleCollision";
}

void Game::handleObjectCollision(IObject*, IObject*, const Vec3&, i32, i32, i32, i32)
{
    KV_LOG_ERROR << "old handleCollision";
}

void Game::pickUpItem(IObject*, IPlayer*, IObject*, bool)
{
    // Items arrive with the kit classes; without an item nothing happens.
}

void Game::dropItem(IObject*, IPlayer*, IObject*, bool) {}

bool Game::destroyObjects(IObject*)
{
    KV_LOG_ERROR << "game::destroyObjects Should never get here ";
    return false;
}

void Game::setPlayerSpawnGroup(IPlayer* player, i32 group)
{
    // A player of another class has no spawn group, and the call does nothing.
    if (auto* p = dynamic_cast<KVPlayer*>(player)) p->setSpawnGroup(group);
}

void Game::setSpawnSelection(IPlayer* player, i32 group, i32 kit)
{
    auto* p = dynamic_cast<KVPlayer*>(player);
    if (!p) return;
    // The chosen group is what spawning takes; no group leaves the kit as it was.
    p->setSpawnGroup(group);
    // Group 0 means nothing chosen and is stored as the spawn point -1. Group 3 with kit 1 sets
    // group 3, spawn point 3 and kit 1.
    if (group == 0)
    {
        p->setSelectedSpawnPoint(-1);
        return;
    }
    p->setSelectedSpawnPoint(group);
    p->setKit(kit);
}

const std::string& Game::getTeamSkin(i32 team)
{
    // The result is a reference, so the answer for a team without a skin must outlive the call.
    static const std::string none;
    auto it = teamSkins.find(team);
    return it == teamSkins.end() ? none : it->second;
}

// ---- objects

IObject* Game::createObjectAt(IObjectTemplate* objectTemplate, const Pos3& position, const Vec3& rotation)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    if (!templates) return nullptr;
    // The template is made the active one and then read back; it remains active after the call,
    // which later users of the active template will see.
    templates->setActiveTemplate(objectTemplate);
    IObjectTemplate* t = templates->getActiveTemplate();
    if (!t) return nullptr;
    IObject* o = t->createObject();
    if (!o) return nullptr;
    o->setAbsolutePosition(position);
    Mat4 m = currentTransform(o);
    world::setObjectRotation(m, rotation);
    setTransform(o, m);
    // The absolute matrix is built anew from identity, so it holds just the rotation and, in row
    // 3, the position, whatever the new object's matrix contained before.
    Mat4 placed = Mat4::identity();
    world::setObjectRotation(placed, rotation);
    placed.rows[3] = vesk::tyr3::Vec4(position.x, position.y, position.z, 1.0f);
    o->setAbsoluteMatrix(placed);
    // What the game makes while it runs (soldiers, their kits, flags, spawned vehicles) is not
    // the level's: the editor's saveable mark stays off, so a save never writes it.
    o->init();
    return o;
}

bool Game::spawnObjectAt(const std::string& templateName, const Pos3& position, const Vec3& rotation)
{
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    IObjectTemplate* t = templates ? templates->findTemplate(templateName) : nullptr;
    // An unknown template name answers false. The object made is not handed out; whoever needs it
    // calls createObjectAt instead.
    return t && createObjectAt(t, position, rotation);
}

IObject* Game::createOrientedObject(const Pos3& position, IObjectTemplate* objectTemplate, const Vec3& up)
{
    IObject* o = orientObject(position, objectTemplate, up);
    // Sent last, when the object is placed and initialised; orientObject leaves this step to its
    // callers so that they can set values first.
    if (o) o->handleMessage(0, 0);
    return o;
}

IObject* orientPlayerObject(const Pos3& position, IObjectTemplate* objectTemplate, const Vec3& up, f32 value1,
                            f32 value2)
{
    // Does the same as createOrientedObject but leaves a gap between initialising and starting, in
    // which the two values are set; after the message they would come too late for the start.
    // Objects that are not effect bundles ignore them.
    IObject* o = orientObject(position, objectTemplate, up);
    // An effect bundle hands the two values to its sound when it starts.
    if (auto* bundle = dynamic_cast<world::EffectBundle*>(o)) bundle->setSoundValues(value1, value2);
    if (o) o->handleMessage(0, 0);
    return o;
}

// ---- projectiles

void Game::addProjectile(IObject* projectile)
{
    // Removing first keeps each projectile in the list once; adding it again moves it to the end.
    projectiles.remove(projectile);
    projectiles.push_back(projectile);
    // The local player's own artillery call is announced on his machine.
    IPlayer* local = getLocalPlayer();
    KVProjectile* p = KVProjectile::from(projectile);
    if (!local || !p || p->ownerPlayerId != local->getPlayerId()) return;
    if (kv::IMenuService* menu = theSetup ? theSetup->getMenu() : nullptr) menu->showArtilleryCallMessage();
}

void Game::removeProjectile(IObject* projectile)
{
    auto it = std::find(projectiles.begin(), projectiles.end(), projectile);
    // An unknown or already removed projectile ends here, so the camera step below is not repeated
    // for it.
    if (it == projectiles.end()) return;
    projectiles.erase(it);
    IPlayer* local = getLocalPlayer();
    if (!local || !projectile) return;
    // The view is given up only if the local player controls something, his camera is in the
    // projectile view and it follows this very projectile; -1 then stands for none. The end of any
    // other projectile leaves his view alone.
    world::IPlayerControlObject* control = world::findPlayerControlObject(local->getVehicle());
    world::ICamera* camera = local->getCamera();
    if (control && camera && camera->getViewMode() == ProjectileViewKind &&
        i32(projectile->getObjectId()) == followedProjectileId)
        followProjectile(-1);
}

void Game::followProjectile(i32)
{
    KV_LOG_ERROR << "Not in use any more!";
}

std::string Game::listPlayers()
{
    std::string text;
    if (world::IPlayerManager* m = world::playerManager())
        for (IPlayer* p : m->getPlayers())
        {
            // A line reads for example "id:3 Scout is remote  is ai ": each remark brings its own
            // blanks, so two meet between them.
            text += formatString("id:%d ", p->getPlayerId()) + p->getName();
            text += p->isRemote() ? " is remote " : " is local ";
            if (p->isBot()) text += " is ai ";
            text += "\n";
        }
    return text;
}

bool Game::killPlayerById(i32 playerId)
{
    IPlayer* p = getPlayer(playerId);
    if (!p) return false;
    auto* fields = dynamic_cast<KVPlayer*>(p);
    // The damage goes to the player's secondary object, his body, and to null for a player of
    // another class. True from this method means that the id was found, not that the player died.
    giveDamage(fields ? fields->getSecondaryObject() : nullptr, 999999.0f, -1);
    return true;
}

void Game::setActiveCombatArea(f32 a, f32 b, f32 c, f32 d)
{
    activeCombatArea[0] = a;
    activeCombatArea[1] = b;
    activeCombatArea[2] = c;
    activeCombatArea[3] = d;
    // The four numbers alone cannot tell an area that was set from the initial values, so the flag
    // records it.
    useActiveCombatArea = true;
}

void Game::getActiveCombatArea(f32& a, f32& b, f32& c, f32& d)
{
    // Gives the values in the order setActiveCombatArea took them, without looking at
    // useActiveCombatArea.
    a = activeCombatArea[0];
    b = activeCombatArea[1];
    c = activeCombatArea[2];
    d = activeCombatArea[3];
}

// ---- remote administration

bool Game::enableRemoteAdmin(const std::string& password)
{
    // Eight characters are accepted, nine refused. A refusal changes nothing: an earlier password
    // and the switch stay as they were.
    if (password.size() > 8)
    {
        // The password itself is a secret: never written to the log.
        KV_LOG_ERROR << "Remote admin not switched on: its password is longer than 8 characters";
        return false;
    }
    remoteAdminPassword = password;
    remoteAdminEnabled = true;
    return true;
}

void Game::disableRemoteAdmin()
{
    remoteAdminEnabled = false;
    // The password does not outlive the switch.
    std::fill(remoteAdminPassword.begin(), remoteAdminPassword.end(), '\0');
    // Clearing a string resets its length but need not touch its characters, hence the zeros
    // written over them first.
    remoteAdminPassword.clear();
}

bool Game::checkRemoteAdminPassword(const std::string& text) const
{
    // Every byte of the longer text is compared, whatever differs first; a blank and '_' are
    // one character (a quoted blank reaches the console's members as '_').
    return remoteAdminEnabled && samePasswordText(text, remoteAdminPassword);
}

void Game::requestKit(i32, i32)
{
    KV_LOG_ERROR << "Not in use!";
}

// ---- names, tickets

void Game::addFirstNameOnTeam(i32 team, const std::string& name)
{
    // Teams count from 1 and the arrays from 0, so team 2 uses entry 1. Names for any other team
    // are dropped.
    if (team == 1 || team == 2) firstNames[team - 1].push_back(name);
}

void Game::addSecondNameOnTeam(i32 team, const std::string& name)
{
    if (team == 1 || team == 2) secondNames[team - 1].push_back(name);
}

const std::vector<std::string>& Game::getFirstNames(i32 team) const
{
    // Lets other teams get an empty list by reference instead of an index outside the array.
    static const std::vector<std::string> none;
    return team == 1 || team == 2 ? firstNames[team - 1] : none;
}

const std::vector<std::string>& Game::getSecondNames(i32 team) const
{
    static const std::vector<std::string> none;
    return team == 1 || team == 2 ? secondNames[team - 1] : none;
}

i32 Game::getTeamStartTickets(i32 team)
{
    // A team other than 1 or 2 has no entry and answers 0.
    return team == 1 || team == 2 ? teamStartTickets[team - 1] : 0;
}

// ---- the game's own operations

void Game::handleExplosion(const Vec3&, f32, i32, f32, i32, world::IArmor*, i32, i32, f32, IObject*, f32,
                           bool)
{
    KV_LOG_ERROR << "old handleExplosion";
}

void Game::createAIPlayer(const std::string&, i32, i32, const Pos3&)
{
    KV_LOG_ERROR << "This function is outdated, look in GameServer instead.";
}

void Game::createUnspawnedAIPlayer(const std::string&, i32)
{
    KV_LOG_ERROR << "This function is outdated, look in GameServer instead.";
}

bool Game::simulateFrame(f32)
{
    KV_LOG_ERROR << "simulateFram in Game are not in use any more, use client or Server version!";
    return true;
}

void Game::killPlayer(IPlayer*)
{
    KV_LOG_ERROR << "killPlayer in Game are not in use any more, use client or Server version!";
}

bool Game::spawnPlayer(IPlayer*)
{
    KV_LOG_ERROR << "spawnPlayer in Game are not in use any more, use client or Server version!";
    return false;
}

bool Game::spawnPlayerById(i32 playerId)
{
    IPlayer* p = getPlayer(playerId);
    if (!p) return false;
    // The answer of spawnPlayer is dropped: true from this method says that a player with this id
    // exists, not that he spawned.
    spawnPlayer(p);
    return true;
}

bool Game::setSpawnTemplateName(i32 playerId, const std::string& templateName)
{
    // Null for an unknown id as well as for a player of another class, so one test covers both.
    auto* fields = dynamic_cast<KVPlayer*>(getPlayer(playerId));
    if (!fields) return false;
    fields->setSoldierTemplateName(templateName);
    return true;
}

void Game::setKit(i32 team, i32 kit, const std::string& templateName)
{
    // Team and kit are folded into one key: team 2 with kit 3 gives 2 * 256 + 3 = 515. Keys stay
    // distinct while kit is within 0..255.
    kitTemplates.emplace(team * 256 + kit, templateName);
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    // Kits can be named by scripts that run after loadLevel's precache pass, so a template marked
    // for precaching is precached here at once. An unknown name is still stored but has nothing to
    // precache.
    if (IObjectTemplate* t = templates ? templates->findTemplate(templateName) : nullptr)
        if ((t->getFlags() & world::TemplateFlags::PreCacheObject) != 0) t->precacheObject();
}

void Game::giveDamage(IObject*, f32, i32)
{
    KV_LOG_ERROR << "old giveDamage";
}
} // namespace kv::game
