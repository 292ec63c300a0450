/*
 * Supplies the engine with the game's object template classes: a table ties each class id and type
 * name to a creator function. A static initialiser installs the single module object in its slot;
 * getClassList then hands out the table, and init enters the console types, console methods, type
 * names and script constants. The creators share createTemplate, which holds the rules for failure
 * and release. Registration of console types and methods happens once per process, while type
 * names and constants are entered on each init.
 */
#include "game/classes/KVClassModule.h"

#include "KVMainNewRend/ModuleList.h"
#include "console/ConsoleConstants.h"
#include "console/ConsoleRegistry.h"
#include "game/KVSpawnPoint.h"
#include "game/classes/GameEnums.h"
#include "game/classes/GameTemplates.h"
#include "game/effects/EffectDistributions.h"
#include "game/soldier/KVSoldierTemplate.h"
#include "world/ObjectTemplateManager.h"

#include <new>

namespace kv::game
{
// The list that the game's console members enter themselves in as they are constructed; init() and
// shutdown() pass it to the registry as a whole.
KV_CONSOLE_METHOD_LIST(gameClassConsoleMethods)

namespace
{
using vesk::tyr3::ClassCreator;

// Makes a T and returns it as the interface iid. Null comes back for a non-null outer, since these
// objects cannot be made part of another, for failed memory, and for an interface T does not
// answer. In the last case the new object is released first, because the caller gets no pointer to
// release it by.
template <class T> IBase* createTemplate(u32 iid, IBase* outer)
{
    if (outer) return nullptr;
    T* t = new (std::nothrow) T;
    if (!t) return nullptr;
    IBase* answer = t->queryInterface(iid);
    if (!answer) t->release();
    return answer;
}

// One creatable class. TypeNameOrder refers to the rows by index, so a row put in the middle
// shifts the meaning of the indexes after it, and a new row needs its index added there: with 19
// rows they run from 0 to 18.
struct GameClass
{
    u32 classId;
    const char* typeName;
    ClassCreator creator;
};

// In class-list order.
constexpr GameClass GameClasses[] = {
    {ClassIds::Item, "Item", &createItemTemplate},
    {ClassIds::Kit, "Kit", &createKitTemplate},
    {ClassIds::AnimatedBundle, "AnimatedBundle", &createAnimatedBundleTemplate},
    {ClassIds::KVSoldier, "KVSoldier", &createKVSoldierTemplate},
    {ClassIds::FireArms, "FireArms", &createFireArmsTemplate},
    {ClassIds::HandFireArms, "HandFireArms", &createHandFireArmsTemplate},
    {ClassIds::Projectile, "Projectile", &createProjectileTemplate},
    {ClassIds::FireArmsBundle, "FireArmsBundle", &createFireArmsBundleTemplate},
    {ClassIds::Flag, "Flag", &createFlagTemplate},
    {ClassIds::FlagBase, "FlagBase", &createFlagBaseTemplate},
    {ClassIds::ObjectSpawner, "ObjectSpawner", &createObjectSpawnerTemplate},
    {ClassIds::PlayerControlObject, "PlayerControlObject", &createPlayerControlObjectTemplate},
    {ClassIds::SeatObject, "SeatObject", &createSeatObjectTemplate},
    {ClassIds::KitPart, "KitPart", &createKitPartTemplate},
    {ClassIds::SupplyDepot, "SupplyDepot", &createSupplyDepotTemplate},
    {ClassIds::ControlPoint, "ControlPoint", &createControlPointTemplate},
    {ClassIds::SonarObject, "SonarObject", &createSonarObjectTemplate},
    {ClassIds::Obstacle, "Obstacle", &createObstacleTemplate},
    {ClassIds::AreaObject, "AreaObject", &createAreaObjectTemplate},
};

// Type names are registered in this order (the animated bundle first).
constexpr u32 TypeNameOrder[] = {2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// A name that scripts can use in place of a number; init() enters them all.
struct GameConstant
{
    const char* name;
    u32 value;
};

// The order of rows carries no meaning, and values may repeat within a group, as c_AsmLooping and
// c_AsmPlayLooping do. The c_Seat values are separate single bits, so a sum such as 1 + 8 = 9
// keeps both apart.
constexpr GameConstant GameConstants[] = {
    {"c_True", 1},
    {"c_False", 0},
    {"c_KvSoldierStanding", 0},
    {"c_KvSoldierCrouching", 1},
    {"c_KvSoldierLying", 2},
    {"c_SstStand", 1},
    {"c_SstWalk", 2},
    {"c_SstRun", 3},
    {"c_SstJump", 4},
    {"c_SstToCrouch", 6},
    {"c_SstFromCrouch", 7},
    {"c_SstCrouchMove", 8},
    {"c_SstToCrawl", 9},
    {"c_SstStandUp", 10},
    {"c_SstCrawlMove", 11},
    {"c_SstToSwim", 12},
    {"c_SstSwim", 13},
    {"c_SstSwimStand", 14},
    {"c_SstFromSwim", 15},
    {"c_SstHitDamage", 19},
    {"c_SstKilled", 21},
    {"c_SstHealedByMedic", 22},
    {"c_SstClimbLadder", 23},
    {"c_SstOpenParachute", 16},
    {"c_SstFallingHigh", 17},
    {"c_SstParachuteLand", 18},
    {"c_AsmHideWeapon", 2},
    {"c_AsmLockFreeLook", 4},
    {"c_AsmIsSwimming", 8},
    {"c_AsmIsClimbing", 16},
    {"c_AsmIsCrouching", 32},
    {"c_AsmIsLying", 64},
    {"c_AsmLooping", 1},
    {"c_AsmPlayLooping", 1},
    {"c_AsmPlayOnce", 0},
    {"c_AsmFaceState", 0},
    {"c_AsmWeaponState", 1},
    {"c_SeatShowHalfBodySoldier", 1},
    {"c_SeatShowFullBodySoldier", 2},
    {"c_SeatShowHeadOfSoldier", 4},
    {"c_SeatShowStandingSoldier", 16},
    {"c_SeatIsOutside", 8},
    {"c_CGLandscape", 1},
    {"c_CGStaticObjects", 2},
    {"c_CGLadders", 4},
    {"c_CGProjectiles", 8},
};

// Exists for its initialiser, which puts the module in its slot during static initialisation. It
// can run before other statics of the program are ready, which is why the module comes from
// kvClassModule() and not from a global object.
const bool kvClassModuleInstalled = []
{
    kv::installModule(kv::ModuleSlot::GameObjects, kvClassModule());
    return true;
}();
} // namespace

// This creator and those below just fix the class for createTemplate, giving the table plain
// functions of one signature; null results and release are settled there.
IBase* createItemTemplate(u32 iid, IBase* outer)
{
    return createTemplate<KVItemTemplate>(iid, outer);
}
IBase* createKitTemplate(u32 iid, IBase* outer)
{
    return createTemplate<KVKitTemplate>(iid, outer);
}
IBase* createAnimatedBundleTemplate(u32 iid, IBase* outer)
{
    return createTemplate<vesk::tyr3::world::AnimatedBundleTemplate>(iid, outer);
}
IBase* createKVSoldierTemplate(u32 iid, IBase* outer)
{
    return createTemplate<KVSoldierTemplate>(iid, outer);
}
IBase* createFireArmsTemplate(u32 iid, IBase* outer)
{
    return createTemplate<KVFireArmsTemplate>(iid, outer);
}
IBase* createHandFireArmsTemplate(u32 iid, IBase* outer)
{
    return createTemplate<KVHandFireArmsTemplate>(iid, outer);
}
IBase* createProjectileTemplate(u32 iid, IBase* outer)
{
    return createTemplate<KVProjectileTemplate>(iid, outer);
}
IBase* createFireArmsBundleTemplate(u32 iid, IBase* outer)
{
    return createTemplate<KVFireArmsBundleTemplate>(iid, outer);
}
IBase* createFlagTemplate(u32 iid, IBase* outer)
{
    return createTemplate<FlagTemplate>(iid, outer);
}
IBase* createFlagBaseTemplate(u32 iid, IBase* outer)
{
    return createTemplate<FlagBaseTemplate>(iid, outer);
}
IBase* createObjectSpawnerTemplate(u32 iid, IBase* outer)
{
    return createTemplate<ObjectSpawnerTemplate>(iid, outer);
}
IBase* createPlayerControlObjectTemplate(u32 iid, IBase* outer)
{
    return createTemplate<PlayerControlObjectTemplate>(iid, outer);
}
IBase* createSeatObjectTemplate(u32 iid, IBase* outer)
{
    return createTemplate<SeatObjectTemplate>(iid, outer);
}
IBase* createKitPartTemplate(u32 iid, IBase* outer)
{
    return createTemplate<KVKitPartTemplate>(iid, outer);
}
IBase* createSupplyDepotTemplate(u32 iid, IBase* outer)
{
    return createTemplate<SupplyDepotTemplate>(iid, outer);
}
IBase* createControlPointTemplate(u32 iid, IBase* outer)
{
    return createTemplate<ControlPointTemplate>(iid, outer);
}
IBase* createSonarObjectTemplate(u32 iid, IBase* outer)
{
    return createTemplate<SonarObjectTemplate>(iid, outer);
}
IBase* createObstacleTemplate(u32 iid, IBase* outer)
{
    return createTemplate<ObstacleTemplate>(iid, outer);
}
IBase* createAreaObjectTemplate(u32 iid, IBase* outer)
{
    return createTemplate<AreaObjectTemplate>(iid, outer);
}

// Answers three ids with this same object; any other id gives null.
IBase* KVClassModule::queryInterface(u32 iid)
{
    using vesk::tyr3::ClassModule;
    if (iid == IBase::IID || iid == ClassModule::IID_MODULE_BASE || iid == ClassModule::IID) return this;
    return nullptr;
}

// Appends to the list without clearing it, so entries already there stay. The type name gets a
// fixed prefix: "Kit" becomes "vesk.tyr3.world.ObjectTemplate.Kit".
void KVClassModule::getClassList(std::vector<vesk::tyr3::ClassListEntry>& list)
{
    for (const GameClass& c : GameClasses)
        list.push_back({c.classId, std::string("vesk.tyr3.world.ObjectTemplate.") + c.typeName, c.creator});
}

bool KVClassModule::init()
{
    using namespace vesk::tyr3;
    // The registry keeps descriptors until it goes: entered once per process.
    static const bool registered = []
    {
        // The types go in ahead of the methods, whose arguments are converted by type name.
        registerGameEnumConsoleTypes();
        world::registerDistributionConsoleTypes();
        return io::consoleRegistry().registerMethods(gameClassConsoleMethods());
    }();
    (void)registered;
    // Without a template manager the type names are skipped, and init() still goes on to the
    // constants and succeeds.
    if (world::ObjectTemplateManager* m = world::objectTemplateManager())
    {
        // Goes through TypeNameOrder, not the table's own order: index 2 comes first, so
        // AnimatedBundle is registered before Item and Kit.
        for (u32 i : TypeNameOrder)
            m->registerTypeName(GameClasses[i].classId, GameClasses[i].typeName);
        // Taken over from the world's own spawn point, whose templates entered it earlier.
        m->registerTypeName(KVSpawnPoint::ClassId, "SpawnPoint");
    }
    for (const GameConstant& c : GameConstants)
        io::defineConsoleConstant(c.name, c.value);
    // The result of registerMethods does not reach the caller; init() reports success whatever it
    // was.
    return true;
}

bool KVClassModule::shutdown()
{
    // The static in init() does not run a second time, so methods taken out here would stay
    // missing if the module were started again in the same process.
    vesk::tyr3::io::consoleRegistry().unregisterMethods(gameClassConsoleMethods()); // removes nothing
    return true;
}

// Creates the module on first use, so it is there for whichever static initialiser asks first. It
// is never deleted, which keeps the pointer valid even while other statics are being destroyed at
// exit.
KVClassModule* kvClassModule()
{
    static KVClassModule* module = new KVClassModule;
    return module;
}
} // namespace kv::game
