/*
 * Keeps networkable infos by name and by id, owns the two memory pools of the networkable module,
 * and gives world objects their networkables. The module's init registers the console vocabulary
 * and makes the pools; its shutdown releases the pools. Networkable classes are listed here under
 * fixed ids, while the functions that create them arrive through setNetworkableCreator and are
 * looked up at the moment of creation. createObjectNetworkable joins these parts: it takes the
 * info name from the object's template, makes a networkable through the class registry, and hands
 * it the info and then the object.
 */
#include "world/NetworkableInfoManager.h"

#include "console/ConsoleRegistry.h"
#include "console/IConsole.h"
#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "io/IoStartup.h"
#include "world/CompositeObject.h"
#include "world/IObject.h"
#include "world/ObjectTemplate.h"

namespace vesk::tyr3::world
{
namespace
{
KV_MODULE_CLASS_LIST(networkableClassList)

KV_REGISTER_CLASS(networkableClassList, NetworkableInfoManager, NetworkableInfoManager::ClassId,
                  "vesk.tyr3.world.NetworkableInfoManager.Standard");

// The creators the network layer hands over, by networkable class id.
std::map<u32, ClassCreator>& networkableCreators()
{
    // Made on first use, so it works during static initialisation too, and never destroyed, so
    // late callers at exit still find it.
    static std::map<u32, ClassCreator>* creators = new std::map<u32, ClassCreator>;
    return *creators;
}

// A creator function receives no class id, so each id gets its own instance of this template with
// the id built in. The result is null until a creator for that id has been set.
template <u32 Id> IBase* createNetworkableOf(u32 iid, IBase* outer)
{
    auto it = networkableCreators().find(Id);
    return it != networkableCreators().end() && it->second ? it->second(iid, outer) : nullptr;
}

// __COUNTER__ gives each link object a distinct name, so the macro can be used many times in one
// file.
#define KV_NETWORKABLE_CLASS(id, name)                                                                       \
    const ClassLink KV_CONSOLE_LINK_NAME(kvNetworkableClass_, __COUNTER__)(                                  \
        networkableClassList(), (id), (name), &createNetworkableOf<(id)>)

// In registration order.
KV_NETWORKABLE_CLASS(NetworkableClassId::SimpleObject, "vesk.tyr3.world.Networkable.SimpleObject");
KV_NETWORKABLE_CLASS(NetworkableClassId::RotationalBundle, "vesk.tyr3.world.Networkable.RotationalBundle");
KV_NETWORKABLE_CLASS(NetworkableClassId::FreeCamera, "vesk.tyr3.world.Networkable.FreeCamera");
KV_NETWORKABLE_CLASS(NetworkableClassId::Spring, "vesk.tyr3.world.Networkable.Spring");
KV_NETWORKABLE_CLASS(NetworkableClassId::Item, "vesk.tyr3.world.Networkable.Item");
KV_NETWORKABLE_CLASS(NetworkableClassId::KVSoldier, "vesk.tyr3.world.Networkable.KVSoldier");
KV_NETWORKABLE_CLASS(NetworkableClassId::PlayerControlObject,
                     "vesk.tyr3.world.Networkable.PlayerControlObject");
KV_NETWORKABLE_CLASS(NetworkableClassId::Kit, "vesk.tyr3.world.Networkable.Kit");
KV_NETWORKABLE_CLASS(NetworkableClassId::Projectile, "vesk.tyr3.world.Networkable.Projectile");
KV_NETWORKABLE_CLASS(NetworkableClassId::FireArms, "vesk.tyr3.world.Networkable.FireArms");
KV_NETWORKABLE_CLASS(NetworkableClassId::ControlPoint, "vesk.tyr3.world.Networkable.ControlPoint");
KV_NETWORKABLE_CLASS(NetworkableClassId::Engine, "vesk.tyr3.world.Networkable.Engine");

MemoryPool* gNetworkablePool = nullptr;
MemoryPool* gNetworkableStatePool = nullptr;
IGlobalPredictionMode* gGlobalPredictionMode = nullptr;
bool gEnableSpringFix = true;

bool networkableModuleInit()
{
    // Console registration happens once per process, while the pools below are made again if the
    // module is started after a shutdown.
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        registerNetworkableConsoleTypes();
        io::consoleRegistry().registerMethods(networkableConsoleMethods());
    }
    const u32 poolClass = worldRecordPoolClassId();
    // Each pool is tested separately, so a repeated init keeps a pool that already exists and
    // makes just the missing one.
    if (!gNetworkablePool)
        gNetworkablePool = createMemoryPool(NetworkableBlockSize,
                                            NetworkableBlockSize * NetworkableBlockCount, false, poolClass);
    if (!gNetworkableStatePool)
        gNetworkableStatePool =
            createMemoryPool(NetworkableStateBlockSize,
                             NetworkableStateBlockSize * NetworkableStateBlockCount, false, poolClass);
    if (!gNetworkablePool || !gNetworkableStatePool) KV_LOG_ERROR << "mem err";
    // False if either pool is missing. A pool that was made is kept, and shutdown releases it.
    return gNetworkablePool && gNetworkableStatePool;
}

bool networkableModuleShutdown()
{
    if (gNetworkablePool) gNetworkablePool->release();
    if (gNetworkableStatePool) gNetworkableStatePool->release();
    // The pointers must be cleared, or the next init would take the released pools for live ones.
    gNetworkablePool = nullptr;
    gNetworkableStatePool = nullptr;
    return true;
}
} // namespace

KV_CONSOLE_METHOD_LIST(networkableConsoleMethods)

ModuleClassList& networkableClasses()
{
    return networkableClassList();
}

ClassModule* networkableModule()
{
    static ClassModule* module =
        new StandardClassModule(networkableClassList(), &networkableModuleInit, &networkableModuleShutdown);
    return module;
}

// Null before the module's init and after its shutdown.
MemoryPool* networkablePool()
{
    return gNetworkablePool;
}
MemoryPool* networkableStatePool()
{
    return gNetworkableStatePool;
}

// A later call for the same id replaces the earlier creator. A null creator makes creation give
// null.
void setNetworkableCreator(u32 classId, ClassCreator creator)
{
    networkableCreators()[classId] = creator;
}

// Takes no reference, so the holder must stay alive until null or another holder is set. Null also
// turns off the console property globalPredictionMode.
void setGlobalPredictionModeHolder(IGlobalPredictionMode* holder)
{
    gGlobalPredictionMode = holder;
}
IGlobalPredictionMode* globalPredictionModeHolder()
{
    return gGlobalPredictionMode;
}
bool getEnableSpringFix()
{
    return gEnableSpringFix;
}
void setEnableSpringFix(bool on)
{
    gEnableSpringFix = on;
}

NetworkableInfoManager::~NetworkableInfoManager()
{
    // Walks allInfos, not the lookup tables, so infos that were deleted earlier are released as
    // well.
    for (NetworkableInfo* info : allInfos)
        info->release();
}

// Not a plain lookup: a hit marks the info as used, which puts it in the result of getUsedInfos.
NetworkableInfo* NetworkableInfoManager::getInfoById(i32 id)
{
    auto it = infosById.find(id);
    if (it == infosById.end()) return nullptr;
    it->second->setUsed(true);
    return it->second;
}

NetworkableInfo* NetworkableInfoManager::getInfoByName(const std::string& name)
{
    auto it = infosByName.find(name);
    if (it == infosByName.end()) return nullptr;
    it->second->setUsed(true);
    return it->second;
}

// Takes the info out of the lookups without freeing it; allInfos keeps it until the manager is
// destroyed.
void NetworkableInfoManager::deleteInfo(NetworkableInfo* info)
{
    if (!info) return;
    auto byName = infosByName.find(info->getName());
    // The name may belong to a newer info by now. If "Tank" was deleted and created again,
    // deleting the old record a second time must leave the new entry in place. Ids are not reused,
    // so they need no such test.
    if (byName != infosByName.end() && byName->second == info) infosByName.erase(byName);
    const i32 id = i32(info->getIndex());
    infosById.erase(id);
    fileNamesById.erase(id);
}

// Neither allInfos nor nextId is reset: the records stay alive, and after ids 0, 1 and 2 the next
// info gets 3.
void NetworkableInfoManager::deleteAllInfos()
{
    infosByName.clear();
    infosById.clear();
    fileNamesById.clear();
    currentInfo = nullptr;
}

NetworkableInfo* NetworkableInfoManager::createNewInfo(const std::string& name)
{
    if (infosByName.count(name))
    {
        // Clearing the current info keeps the setters that follow in a script from changing the
        // wrong record.
        currentInfo = nullptr;
        return nullptr;
    }
    auto* info = new NetworkableInfo;
    allInfos.push_back(info);
    info->setName(name);
    infosByName[name] = info;
    info->setIndex(nextId++);
    info->setUsed(false);
    const i32 id = i32(info->getIndex());
    infosById[id] = info;
    currentInfo = info;
    // Remembers which script created the info, for getInfoFileName. Nothing is stored without a
    // console or outside a script file.
    if (io::currentConsole)
    {
        const std::string& file = io::currentConsole->getCurrentScriptFile();
        if (!file.empty()) fileNamesById[id] = file;
    }
    return info;
}

const std::string& NetworkableInfoManager::getInfoFileName(const std::string& name)
{
    static const std::string none;
    // This lookup marks the info as used, as any fetch by name does.
    NetworkableInfo* info = getInfoByName(name);
    if (!info) return none;
    auto it = fileNamesById.find(i32(info->getIndex()));
    return it == fileNamesById.end() ? none : it->second;
}

// Refills one member vector, so the returned reference shows new contents after the next call.
const std::vector<NetworkableInfo*>& NetworkableInfoManager::getUsedInfos()
{
    usedInfos.clear();
    for (const auto& [id, info] : infosById)
        if (info->isUsed()) usedInfos.push_back(info);
    return usedInfos;
}

NetworkableInfoManager* networkableInfoManager()
{
    return queryInterfaceAs<NetworkableInfoManager>(io::networkableInfoManagerInstance());
}

// Returns true when there is nothing to attach, that is, without an object, a suitable template or
// an info name. False means that a networkable was wanted but could not be made, given its info or
// attached.
bool createObjectNetworkable(IObject* o, u32 classId)
{
    IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    auto* base = t ? static_cast<ObjectTemplate*>(t->castTo(ObjectTemplate::ClassId)) : nullptr;
    if (!base || base->getNetworkableInfo().empty()) return true;
    NetworkableInfoManager* manager = networkableInfoManager();
    if (!manager) return false;
    auto* networkable =
        interfaceCast<INetworkable>(classRegistry().createInstance(classId, INetworkable::IID));
    if (!networkable) return false;
    networkable->bind(o);
    NetworkableInfo* info = manager->getInfoByName(base->getNetworkableInfo());
    if (!info)
    {
        networkable->setNetworkableInfo(nullptr);
        // Gives up the reference from creation, since the object has not been given the
        // networkable.
        networkable->release();
        return false;
    }
    networkable->setNetworkableInfo(info);
    networkable->setBasePriority(info->getBasePriority());
    // The object holds the networkable from here on.
    const bool attached = o->setComponent(ComponentId::Networkable, networkable);
    // Drops this function's own reference whether or not the object accepted the component.
    networkable->release();
    return attached;
}
} // namespace vesk::tyr3::world
