// The object networkable classes as the registry makes them: each by its class id, and a
// networkable bound to an object of another kind (its init failed) does nothing at all.
#include "ObjectNetworkableSupport.h"

#include "WorldTestSupport.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MemoryPool.h"
#include "game/networkables/SimpleObjectNetworkable.h"
#include "support/LogCapture.h"
#include "world/NetworkableInfoManager.h"

#include <utility>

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
// Every class answers its prediction part, which shares the networkable's count. The
// creators make each in the world's networkable pool, with its history ring in the ring
// pool, and the last release gives both back; the element is handed out again. Counted where
// the pools keep their elements (under the sanitizers each is a heap block).
TEST_F(ObjectNetworkableClassesTest, EachClassAnswersItsPredictionPartAndGivesItsElementAndRingBack)
{
    ASSERT_TRUE(startModule());
    lines({"ObjectTemplate.create Bundle prop"});
    ASSERT_NE(world::networkableStatePool(), nullptr);
    ASSERT_NE(world::networkablePool(), nullptr);
    auto* rings = dynamic_cast<StandardMemoryPool*>(world::networkableStatePool());
    auto* chunks = dynamic_cast<StandardMemoryPool*>(world::networkablePool());
    const auto used = [&] { return rings ? rings->getUsed() : 0u; };
    const auto usedElements = [&] { return chunks ? chunks->getUsed() : 0u; };
    for (u32 id = world::NetworkableClassId::SimpleObject; id <= world::NetworkableClassId::Engine; ++id)
    {
        SCOPED_TRACE(id);
        const u32 before = used();
        const u32 elementsBefore = usedElements();
        auto* n =
            interfaceCast<net::INetworkable>(classRegistry().createInstance(id, net::INetworkable::IID));
        ASSERT_NE(n, nullptr);
        auto* base = dynamic_cast<net::NetworkableBase*>(n);
        ASSERT_NE(base, nullptr);
        EXPECT_TRUE(base->isPooled());
        void* element = dynamic_cast<void*>(base);
        if (chunks)
        {
            EXPECT_TRUE(chunks->ownsAddress(element));
            EXPECT_EQ(usedElements(), elementsBefore + 1);
        }
        auto* prediction = queryInterfaceAs<net::INetworkablePrediction>(n);
        ASSERT_NE(prediction, nullptr);
        EXPECT_EQ(queryInterfaceAs<net::INetworkable>(prediction), n) << "one object behind both parts";
        world::IObject* prop = makeObject(findTemplate("prop"));
        prop->init();
        base->bind(prop);
        EXPECT_EQ(prediction->getOwnerObject(), prop);
        prediction->setFar(true);
        prediction->predict(1000);
        if (rings && id == world::NetworkableClassId::SimpleObject)
        {
            EXPECT_EQ(used(), before + 1) << "the simple object's sixteen records fill one element";
        }
        // The prediction part's reference keeps the whole networkable.
        prediction->addRef();
        EXPECT_EQ(n->release(), 1u);
        EXPECT_EQ(prediction->release(), 0u);
        EXPECT_EQ(used(), before) << "the ring went back with the networkable";
        EXPECT_EQ(usedElements(), elementsBefore) << "so did its element";
        auto* again =
            interfaceCast<net::INetworkable>(classRegistry().createInstance(id, net::INetworkable::IID));
        ASSERT_NE(again, nullptr);
        if (chunks)
        {
            EXPECT_EQ(dynamic_cast<void*>(dynamic_cast<net::NetworkableBase*>(again)), element);
        }
        again->release();
    }
}

// What is too large for an element of the networkable pool, or made with new outside the
// creators, lives on the heap and goes back there.
TEST_F(ObjectNetworkableClassesTest, OnlySizesBelowTheLimitComeFromTheNetworkablePool)
{
    ASSERT_TRUE(startModule());
    auto* chunks = dynamic_cast<StandardMemoryPool*>(world::networkablePool());
    for (const auto& [bytes, pooled] :
         {std::pair{std::size_t(1), true}, std::pair{std::size_t(world::NetworkableBlockSize - 1), true},
          std::pair{std::size_t(world::NetworkableBlockSize), false}})
    {
        bool fromPool = !pooled;
        void* storage = net::takeNetworkableStorage(bytes, fromPool);
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(fromPool, pooled) << bytes;
        if (chunks)
        {
            EXPECT_EQ(chunks->ownsAddress(storage), pooled) << bytes;
        }
        net::giveNetworkableStorage(storage, fromPool);
    }
    auto* plain = new net::SimpleObjectNetworkable;
    EXPECT_FALSE(plain->isPooled());
    if (chunks)
    {
        EXPECT_FALSE(chunks->ownsAddress(plain));
    }
    plain->release();
}
} // namespace
