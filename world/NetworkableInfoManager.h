// The networkable info manager (singleton "NetworkableInfoManager", class 0xcccce9fb,
// "vesk.tyr3.world.NetworkableInfoManager.Standard"): keeps the networkable infos by name
// (exact, with case) and by creation number, the current info that the console's
// NetworkableInfo.set... lines change, and the script file each info came from. It also
// gives world objects their networkable: createObjectNetworkable makes the networkable
// class of the object's kind and binds it to the info its template names.
//
//   NetworkableInfo.createNewInfo Tank        rem now the current info
//   NetworkableInfo.setPredictionMode PMCubic
//   NetworkableInfo.setBasePriority 5
//
// The networkable classes themselves belong to the network layer, which hands their
// creators over with setNetworkableCreator; until then no object gets a networkable.
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"
#include "world/NetworkableInfo.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace vesk::tyr3
{
class MemoryPool;
}

namespace vesk::tyr3::world
{
class IObject;

// Networkable class ids of the object kinds.
namespace NetworkableClassId
{
constexpr u32 SimpleObject = 39000;
constexpr u32 RotationalBundle = 39001;
constexpr u32 FreeCamera = 39002;
constexpr u32 KVSoldier = 39003;
constexpr u32 Spring = 39004;
constexpr u32 Item = 39005;
constexpr u32 Kit = 39006;
constexpr u32 PlayerControlObject = 39007;
constexpr u32 Projectile = 39008;
constexpr u32 FireArms = 39009;
constexpr u32 ControlPoint = 39010;
constexpr u32 Engine = 39011;
} // namespace NetworkableClassId

// The replication part of a world object (component 0x58165ffe), as the world binds it.
class INetworkable : public IBase
{
public:
    static constexpr u32 IID = 0x58165ffe;

    // Binds the networkable to its world object.
    virtual void bind(IObject* object) = 0;
    // The info it predicts by (a plain pointer) and its copy of the base priority.
    virtual void setNetworkableInfo(NetworkableInfo* info) = 0;
    virtual void setBasePriority(float priority) = 0;

protected:
    ~INetworkable() override = default;
};

class NetworkableInfoManager final : public RefCounted<IBase>
{
public:
    static constexpr u32 IID = 0x8e29a2fd;
    static constexpr u32 ClassId = 0xcccce9fb;

    NetworkableInfoManager() = default;
    NetworkableInfoManager(const NetworkableInfoManager&) = delete;
    NetworkableInfoManager& operator=(const NetworkableInfoManager&) = delete;

    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }

    // The record, marked used, or null.
    NetworkableInfo* getInfoById(i32 id);
    NetworkableInfo* getInfoByName(const std::string& name);
    // The record leaves both tables but stays valid; the current info is kept.
    void deleteInfo(NetworkableInfo* info);
    void deleteInfo(i32 id) { deleteInfo(getInfoById(id)); }
    void deleteInfo(const std::string& name) { deleteInfo(getInfoByName(name)); }
    // Every record leaves both tables (each stays valid) and none is current: the next game's
    // scripts make their infos again under the same names.
    void deleteAllInfos();
    NetworkableInfo* getCurrentInfo() const { return currentInfo; }
    void setCurrentInfo(NetworkableInfo* info) { currentInfo = info; }
    // A new current record; null (and no current record) when the name is taken.
    NetworkableInfo* createNewInfo(const std::string& name);
    // The script that created the named record; empty when none.
    const std::string& getInfoFileName(const std::string& name);
    // The records marked used, in ascending id; the vector is the manager's, refilled
    // on each call.
    const std::vector<NetworkableInfo*>& getUsedInfos();

private:
    ~NetworkableInfoManager() override;

    std::map<i32, NetworkableInfo*> infosById;
    u32 nextId = 0;
    std::unordered_map<std::string, NetworkableInfo*> infosByName;
    NetworkableInfo* currentInfo = nullptr;
    std::map<i32, std::string> fileNamesById;
    std::vector<NetworkableInfo*> usedInfos;
    // Every record made: freed with the manager, never before.
    std::vector<NetworkableInfo*> allInfos;
};

// The process-wide manager (null until the class registry made it).
NetworkableInfoManager* networkableInfoManager();

// Gives o the networkable of classId bound to the info its template names. True when the
// template names no info (o needs none) or the networkable was attached; false without a
// manager, without the class, or for an unknown info.
bool createObjectNetworkable(IObject* o, u32 classId);

// The network layer's creator of a networkable class (null: the class makes nothing).
void setNetworkableCreator(u32 classId, ClassCreator creator);

// What the console property Game.globalPredictionMode reads and writes: the network
// layer's descriptor registry, installed while it exists.
class IGlobalPredictionMode
{
public:
    virtual ~IGlobalPredictionMode() = default;
    virtual PredictionMode getGlobalPredictionMode() = 0;
    virtual void setGlobalPredictionMode(PredictionMode mode) = 0;
};
void setGlobalPredictionModeHolder(IGlobalPredictionMode* holder);
IGlobalPredictionMode* globalPredictionModeHolder();

// The program-wide switch the networkables read when they apply received state.
bool getEnableSpringFix();
void setEnableSpringFix(bool on);

// The networkable module: the manager and the networkable classes; its start-up
// registers the console records and makes the two networkable pools.
ModuleClassList& networkableClasses();
ClassModule* networkableModule();
io::ConsoleMethodList& networkableConsoleMethods();
// The console type "PredictionMode" (the module's start-up registers it).
void registerNetworkableConsoleTypes();
// The networkable pool and the ring pool (null outside the module's life): the creators
// make every networkable class smaller than NetworkableBlockSize, the size limit, in the
// first, and the networkables' history rings come from the second.
MemoryPool* networkablePool();
MemoryPool* networkableStatePool();
constexpr u32 NetworkableBlockSize = 200; // 100 bytes of the 32-bit layout, doubled for pointers
constexpr u32 NetworkableBlockCount = 2048;
constexpr u32 NetworkableStateBlockSize = 1856;
constexpr u32 NetworkableStateBlockCount = 512;
} // namespace vesk::tyr3::world
