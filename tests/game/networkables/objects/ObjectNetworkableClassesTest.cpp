// The object networkable classes as the registry makes them: each by its class id, and a
// networkable bound to an object of another kind (its init failed) does nothing at all.
#include "ObjectNetworkableSupport.h"

#include "WorldTestSupport.h"
#include "foundation/ClassRegistry.h"
#include "support/LogCapture.h"
#include "world/NetworkableInfoManager.h"

using namespace objectnetworkabletest;

namespace
{
class ObjectNetworkableClassesTest : public ObjectNetworkableFixture
{
protected:
    static bool startModule()
    {
        static const bool started = []
        {
            worldtest::startWorldIo();
            classRegistry().registerModule(world::networkableModule());
            return world::networkableModule()->init();
        }();
        return started;
    }
};

TEST_F(ObjectNetworkableClassesTest, AClassOfAnotherKindsObjectStaysIdle)
{
    ASSERT_TRUE(startModule());
    const u32 ids[] = {39001, 39002, 39004, 39005, 39006, 39008, 39009, 39010, 39011};
    lines({"ObjectTemplate.create Bundle crate"});
    for (u32 id : ids)
    {
        auto* n =
            interfaceCast<net::INetworkable>(classRegistry().createInstance(id, net::INetworkable::IID));
        ASSERT_NE(n, nullptr) << id;
        auto* base = dynamic_cast<net::NetworkableBase*>(n);
        ASSERT_NE(base, nullptr) << id;
        world::IObject* crate = makeObject(findTemplate("crate"));
        crate->init();
        base->bind(crate);

        u32 mask = 0;
        n->collectChangedMask(&mask);
        net::BitStream out(64);
        const bool written = n->write(&out, nullptr, 0xFFFFFFFFu, 3);
        // The spring samples any object; the others refuse what is not theirs.
        if (id != 39004)
        {
            EXPECT_EQ(mask, 0u) << id;
            EXPECT_FALSE(written) << id;
            EXPECT_EQ(out.getWritePosition(), 0u) << id;
        }
        net::BitStream in(64);
        loadBits(in, {{0xFFFFFFFFu, 32}, {0xFFFFFFFFu, 32}});
        n->read(&in, 1, 1, nullptr);
        base->predict(1000);
        EXPECT_FALSE(in.hasFailed()) << id;
        n->release();
    }
}
// A seat or turret on a vehicle: its networkable names it on the network and carries nothing.
TEST_F(ObjectNetworkableClassesTest, APlayerControlObjectsNetworkableWritesAndReadsNothing)
{
    ASSERT_TRUE(startModule());
    std::string name;
    ASSERT_TRUE(classRegistry().getClassName(world::NetworkableClassId::PlayerControlObject, name));
    EXPECT_EQ(name, "vesk.tyr3.world.Networkable.PlayerControlObject");
    auto* n = interfaceCast<net::INetworkable>(classRegistry().createInstance(
        world::NetworkableClassId::PlayerControlObject, net::INetworkable::IID));
    ASSERT_NE(n, nullptr) << "a creator is installed";
    auto* base = dynamic_cast<net::NetworkableBase*>(n);
    ASSERT_NE(base, nullptr);
    lines({"ObjectTemplate.create Bundle turret"});
    world::IObject* turret = makeObject(findTemplate("turret"));
    turret->init();
    base->bind(turret);
    EXPECT_EQ(base->getOwnerObject(), turret);
    EXPECT_EQ(n->maskBitCount(), 0u);
    u32 mask = 7;
    n->collectChangedMask(&mask);
    EXPECT_EQ(mask, 0u);
    net::BitStream out(64);
    EXPECT_TRUE(n->write(&out, nullptr, 0xFFFFFFFFu, 3));
    EXPECT_EQ(out.getWritePosition(), 0u);
    net::BitStream in(64);
    loadBits(in, {{0xFFFFFFFFu, 32}});
    n->read(&in, 1, 1, nullptr);
    base->predict(1000);
    EXPECT_EQ(in.getReadPosition(), 0u) << "nothing read";
    n->release();
}
} // namespace
