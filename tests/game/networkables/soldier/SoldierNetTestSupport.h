// The soldier networkable tests' fixture: the soldier fixture (sample soldier states and
// template, flat ground) with armoured soldiers, networkables bound to soldiers (a ghost is
// one whose authority is off), a state carried from one networkable to another through a
// bit stream, infos of a prediction mode, and the networkable infos of the world started
// once per program.
#pragma once

#include "SoldierTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "net/BitStream.h"
#include "game/networkables/SoldierNetworkable.h"
#include "world/IArmor.h"
#include "world/NetworkableInfo.h"
#include "world/NetworkableInfoManager.h"
#include "world/ObjectTemplateManager.h"

#include <functional>
#include <vector>

namespace soldiernettest
{
using namespace soldiertest;
using geomtest::expectNear;
using vesk::tyr3::net::BitStream;
using vesk::tyr3::net::GhostBaseline;
using vesk::tyr3::net::KVSoldierNetworkable;
using vesk::tyr3::net::SoldierStateRecord;
namespace net = vesk::tyr3::net;

class SoldierNetFixture : public KVSoldierTest
{
protected:
    void SetUp() override
    {
        KVSoldierTest::SetUp();
        world::objectTemplateManager()->setActiveTemplate(findTemplate("kv_soldier"));
        lines(
            {"ObjectTemplate.hasArmor 1", "ObjectTemplate.maxHitPoints 100", "ObjectTemplate.hitPoints 100"});
    }
    void TearDown() override
    {
        for (KVSoldierNetworkable* n : made)
            n->release();
        made.clear();
        KVSoldierTest::TearDown();
    }

    KVSoldierNetworkable* bound(KVSoldier* s)
    {
        auto* n = new KVSoldierNetworkable;
        n->bind(s);
        made.push_back(n);
        return n;
    }
    // A client's copy of a soldier the server owns.
    KVSoldierNetworkable* ghostOf(KVSoldier* s)
    {
        KVSoldierNetworkable* n = bound(s);
        n->setAuthority(false);
        return n;
    }
    // The newest state of from, written with the mask and read into to.
    static bool transfer(KVSoldierNetworkable* from, KVSoldierNetworkable* to, u32 mask, u32 stamp, u32 reset)
    {
        BitStream out(512);
        if (!from->write(&out, nullptr, mask, 3)) return false;
        BitStream in(512);
        in.load(out.getBuffer(), out.getByteSize());
        to->read(&in, stamp, reset, nullptr);
        return !in.hasFailed();
    }
    static world::IArmor* armorOf(KVSoldier* s)
    {
        return interfaceCast<world::IArmor>(s->getComponent(world::ComponentId::Armor, world::IArmor::IID));
    }
    // An info of that prediction mode, kept until the test ends.
    world::NetworkableInfo* infoOfMode(world::PredictionMode mode)
    {
        infos.emplace_back(new world::NetworkableInfo);
        infos.back()->setPredictionMode(mode);
        return infos.back().get();
    }
    // The world's networkable classes and the info manager, as the program has them.
    static bool startNetworkableInfos()
    {
        static const bool started = []
        {
            classRegistry().registerModule(world::networkableModule());
            return world::networkableModule()->init();
        }();
        classRegistry().setSingletonClass("NetworkableInfoManager", world::NetworkableInfoManager::ClassId);
        return started && world::networkableInfoManager();
    }

    std::vector<KVSoldierNetworkable*> made;
    std::vector<RefPtr<world::NetworkableInfo>> infos;
};
} // namespace soldiernettest
