// A networkable info: a named set of replication settings that object templates name
// ("ObjectTemplate.setNetworkableInfo Tank"): how the state of their objects is predicted
// between network updates, their base priority, and two switches the network layer reads
// when it gives objects their descriptors and ids. Scripts make them through the console
// object "NetworkableInfo"; the manager (NetworkableInfoManager.h) keeps them by name,
// compared exactly, with case. A record is never freed while the program runs: the
// networkables bound to it keep plain pointers.
#pragma once

#include "foundation/IBase.h"

#include <string>

namespace vesk::tyr3::world
{
// How replicated state is predicted between updates.
enum class PredictionMode : i32
{
    PMNone = 0,
    PMLinear = 1,
    PMCubic = 2,
    PMUsePhysics = 3,
};

class NetworkableInfo final : public RefCounted<IBase>
{
public:
    static constexpr u32 IID = 0xbb1fd9fc;
    // The largest base priority stored.
    static constexpr float MaxBasePriority = 255.0f;

    NetworkableInfo() = default;

    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }

    void setName(const std::string& n) { name = n; }
    const std::string& getName() const { return name; }
    // The manager's creation number (0, 1, 2 ...).
    u32 getIndex() const { return index; }
    void setIndex(u32 i) { index = i; }
    void setPredictionMode(PredictionMode mode) { predictionMode = mode; }
    PredictionMode getPredictionMode() const { return predictionMode; }
    // Values above 255 are stored as 255.
    void setBasePriority(float priority)
    {
        basePriority = priority > MaxBasePriority ? MaxBasePriority : priority;
    }
    float getBasePriority() const { return basePriority; }
    void setIsUnique(bool on) { unique = on; }
    bool isUnique() const { return unique; }
    // Set: an object that is neither a player control object nor a root gets a descriptor
    // as a root does.
    void setForceNetworkableId(bool on) { forceNetworkableId = on; }
    bool getForceNetworkableId() const { return forceNetworkableId; }
    // Further values carried for the network layer; nothing here reads them.
    i32 getExtraValue() const { return extraValue; }
    void setExtraValue(i32 v) { extraValue = v; }
    u8 getExtraFlag1() const { return extraFlags[0]; }
    void setExtraFlag1(u8 v) { extraFlags[0] = v; }
    u8 getExtraFlag2() const { return extraFlags[1]; }
    u8 getExtraFlag3() const { return extraFlags[2]; }
    u8 getExtraFlag4() const { return extraFlags[3]; }
    void setExtraFlag2(u8 v) { extraFlags[1] = v; }
    void setExtraFlag3(u8 v) { extraFlags[2] = v; }
    void setExtraFlag4(u8 v) { extraFlags[3] = v; }

    // Set whenever the manager hands the record out by id or by name.
    bool isUsed() const { return used; }
    void setUsed(bool on) { used = on; }

private:
    ~NetworkableInfo() override = default;

    bool used = false;
    i32 extraValue = -1;
    u8 extraFlags[4] = {};
    bool unique = false;
    float basePriority = 1.0f;
    bool forceNetworkableId = false;
    u32 index = 0;
    PredictionMode predictionMode = PredictionMode::PMNone;
    std::string name;
};
} // namespace vesk::tyr3::world
