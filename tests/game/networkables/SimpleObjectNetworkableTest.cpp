// The simple object networkable: a moved object's state written on the server reads back
// into a client's copy, the mask and part layout on the wire, the history ring, the state
// buffer's limits, its interfaces, and reads that must not touch the ghost.
#include "WorldTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "game/networkables/SimpleObjectNetworkable.h"
#include "net/BitStream.h"
#include "support/LogCapture.h"
#include "world/CompositeObject.h"
#include "world/NetworkableInfoManager.h"
#include "world/ObjectTemplate.h"

#include <cmath>
#include <limits>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
// Objects come from the world fixture, networkables from bound(), which keeps them until the test
// ends. Most tests pair a server side and a client side and pass the written bytes from one to the
// other.
class SimpleObjectNetworkableTest : public worldtest::WorldFixture
{
protected:
    // This destructor runs before that of WorldFixture, so the networkables let go of their
    // objects while the base fixture is still whole.
    ~SimpleObjectNetworkableTest() override
    {
        for (SimpleObjectNetworkable* n : made)
            n->release();
    }
    // The new networkable starts with one reference, which the list holds and the destructor gives
    // up. A test must therefore balance any reference it adds itself.
    SimpleObjectNetworkable* bound(world::IObject* o)
    {
        auto* n = new SimpleObjectNetworkable;
        n->bind(o);
        made.push_back(n);
        return n;
    }
    static void place(world::IObject* o, const Vec3& position, float yawDegrees)
    {
        Mat4 m = Mat4::identity();
        m.setRotationY(yawDegrees);
        // The fourth row of the matrix holds the position, with 1 as its last component.
        m.rows[3] = Vec4(position.x, position.y, position.z, 1.0f);
        o->setAbsoluteMatrix(m);
    }
    // The written bits, loaded for reading.
    static void toReader(const BitStream& out, BitStream& in) { in.load(out.getBuffer(), out.getByteSize()); }

    std::vector<SimpleObjectNetworkable*> made;
};

TEST_F(SimpleObjectNetworkableTest, AMovedObjectReadsBackIntoTheClientsCopy)
{
    world::IObject* serverObject = makeObject("tank");
    world::IObject* ghost = makeObject("ghost");
    SimpleObjectNetworkable* server = bound(serverObject);
    SimpleObjectNetworkable* client = bound(ghost);
    client->setAuthority(false);

    place(serverObject, Vec3(12.5f, 3.0f, -40.25f), 30.0f);
    u32 mask = 0;
    server->collectChangedMask(&mask);
    // The mask is compared exactly: moving and turning an object must mark these two parts and no
    // other.
    EXPECT_EQ(mask, u32(SimpleObjectNetworkable::Position | SimpleObjectNetworkable::Rotation));

    BitStream out(1024);
    ASSERT_TRUE(server->write(&out, nullptr, mask, 3));
    BitStream in(1024);
    toReader(out, in);
    client->read(&in, 1234, 0, nullptr);
    EXPECT_FALSE(in.hasFailed());

    const Mat4& a = *serverObject->getAbsoluteMatrix();
    const Mat4& b = *ghost->getAbsoluteMatrix();
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_NEAR(b.rows[r].x, a.rows[r].x, 1e-5f) << r;
        EXPECT_NEAR(b.rows[r].y, a.rows[r].y, 1e-5f) << r;
        EXPECT_NEAR(b.rows[r].z, a.rows[r].z, 1e-5f) << r;
    }
    // The second argument of read() becomes the stamp of the record that the read adds to the
    // history.
    EXPECT_EQ(client->newestRecord().stamp, 1234u);

    // Nothing moved: nothing marked.
    mask = 0;
    // The first collection took the moved state as the new point of comparison. The mask is set to
    // 0 beforehand, so any bit in it would come from this second call.
    server->collectChangedMask(&mask);
    EXPECT_EQ(mask, 0u);
}

TEST_F(SimpleObjectNetworkableTest, TheTeamIsSampledAndSetByEveryReadThatCarriesIt)
{
    world::IObject* serverObject = makeObject();
    world::IObject* ghost = makeObject();
    SimpleObjectNetworkable* server = bound(serverObject);
    SimpleObjectNetworkable* client = bound(ghost);
    client->setAuthority(false);
    // Two different teams in a row make each pass a real change, so the team bit is marked both
    // times and is the only one.
    for (u8 team : {u8(2), u8(1)})
    {
        serverObject->heldByTeam = team;
        u32 mask = 0;
        server->collectChangedMask(&mask);
        EXPECT_EQ(mask, u32(SimpleObjectNetworkable::Team)) << int(team);
        BitStream out(256);
        ASSERT_TRUE(server->write(&out, nullptr, mask, 3));
        BitStream in(256);
        toReader(out, in);
        // The second read is no reset: the team is set all the same.
        client->read(&in, team, 0, nullptr);
        EXPECT_EQ(ghost->heldByTeam, team);
    }
}

TEST_F(SimpleObjectNetworkableTest, ADisabledObjectIsNotSampled)
{
    world::IObject* o = makeObject();
    SimpleObjectNetworkable* n = bound(o);
    // The first argument names the flags to set and the second those to clear, so the call further
    // down with the two swapped enables the object again.
    o->setFlags(world::ObjectFlags::IsDisabled, 0);
    place(o, Vec3(5.0f, 0.0f, 5.0f), 45.0f);
    const Vec3 before = n->newestRecord().position;
    u32 mask = 0;
    n->collectChangedMask(&mask);
    EXPECT_EQ(mask, 0u);
    // The newest record still holds the old position. The move made while the object was disabled
    // is therefore not lost: the first collection after enabling it reports the position as
    // changed.
    EXPECT_EQ(n->newestRecord().position, before);
    o->setFlags(0, world::ObjectFlags::IsDisabled);
    n->collectChangedMask(&mask);
    EXPECT_NE(mask & SimpleObjectNetworkable::Position, 0u);
}

TEST_F(SimpleObjectNetworkableTest, RelativePositionsKeepTheirPrecision)
{
    world::IObject* serverObject = makeObject();
    world::IObject* ghost = makeObject();
    SimpleObjectNetworkable* server = bound(serverObject);
    SimpleObjectNetworkable* client = bound(ghost);
    place(serverObject, Vec3(100.3f, 20.0f, 7.77f), 0.0f);
    u32 mask = 0;
    server->collectChangedMask(&mask);

    BitStream out(1024);
    // With a base the stream carries the offset from it, here about 0.3 in x and -0.23 in z. The
    // base does not travel with the bytes, so the reader must be given the same one or the
    // position would come out shifted.
    out.setRelativeBase(Vec3(100.0f, 20.0f, 8.0f));
    ASSERT_TRUE(server->write(&out, nullptr, mask, 3));
    BitStream in(1024);
    toReader(out, in);
    in.setRelativeBase(Vec3(100.0f, 20.0f, 8.0f));
    client->read(&in, 1, 0, nullptr);
    const Vec3 back = *ghost->getAbsolutePosition();
    EXPECT_NEAR(back.x, 100.3f, 0.0005f);
    EXPECT_NEAR(back.z, 7.77f, 0.0005f);
}

TEST_F(SimpleObjectNetworkableTest, WireLayoutOfTheMaskAndThePosition)
{
    SimpleObjectNetworkable* n = bound(makeObject());
    BitStream empty(64);
    ASSERT_TRUE(n->write(&empty, nullptr, 0, 3));
    // The mask field of 11 bits is the whole of an update that carries nothing.
    EXPECT_EQ(empty.getWritePosition(), 11u);
    EXPECT_EQ(empty.getBuffer()[0], 0);

    // Without a relative base: size class 0 and three raw floats.
    BitStream position(64);
    ASSERT_TRUE(n->write(&position, nullptr, SimpleObjectNetworkable::Position, 3));
    // The sum is the mask field, 2 bits for the size class and three floats of 32 bits: 109 bits
    // in all.
    EXPECT_EQ(position.getWritePosition(), 11u + 2u + 96u);

    // Parts of a node or armour the object lacks are skipped on both sides.
    BitStream skipped(64);
    ASSERT_TRUE(n->write(&skipped, nullptr,
                         SimpleObjectNetworkable::Velocity | SimpleObjectNetworkable::HitPoints |
                             SimpleObjectNetworkable::AtRest,
                         3));
    // The parts were asked for, yet nothing follows the mask field. Reader and writer must decide
    // alike which parts to skip, or the reader would take the bits of one part for another.
    EXPECT_EQ(skipped.getWritePosition(), 11u);
    EXPECT_EQ(n->defaultMask(), 0x493u);
    EXPECT_EQ(n->maskBitCount(), 10u);
}

TEST_F(SimpleObjectNetworkableTest, AStreamWithoutRoomFailsTheWriteAndIsCleared)
{
    SimpleObjectNetworkable* n = bound(makeObject());
    // Four bytes are 32 bits: enough for the mask field of 11, but not for the 98 bits of the
    // position after it.
    BitStream tight(4);
    EXPECT_FALSE(
        n->write(&tight, nullptr, SimpleObjectNetworkable::Position | SimpleObjectNetworkable::Rotation, 3));
    // The failed write also takes back the stream's error state, so the caller learns of the
    // failure from the return value alone.
    EXPECT_FALSE(tight.hasFailed());
}

TEST_F(SimpleObjectNetworkableTest, TheRingKeepsSixteenRecords)
{
    SimpleObjectNetworkable* n = bound(makeObject());
    // The stamps run from 0 to 16. The read with stamp 15 fills the ring, and the one with stamp
    // 16 takes the place of an older record, so the count stays at 16.
    for (u32 i = 0; i < 17; ++i)
    {
        BitStream out(64);
        // An empty mask is the shortest valid update, and even a read that carries no part adds a
        // record.
        out.writeUInt(0, 11);
        BitStream in(64);
        toReader(out, in);
        n->read(&in, i, 0, nullptr);
        EXPECT_EQ(n->getRecordCount(), std::min(i + 1, 16u)) << i;
    }
    EXPECT_EQ(n->newestRecord().stamp, 16u);
}

TEST_F(SimpleObjectNetworkableTest, OnlyAResetReadMovesTheGhost)
{
    world::IObject* ghost = makeObject();
    SimpleObjectNetworkable* client = bound(ghost);
    SimpleObjectNetworkable* source = bound(makeObject());
    // Each send asks for the position whatever the mask says, so the reset argument is the only
    // thing that varies between the reads.
    auto send = [&](u32 reset)
    {
        BitStream out(256);
        EXPECT_TRUE(source->write(&out, nullptr, SimpleObjectNetworkable::Position, 3));
        BitStream in(256);
        toReader(out, in);
        client->read(&in, 0, reset, nullptr);
    };
    place(source->getOwnerObject(), Vec3(1.0f, 0.0f, 0.0f), 0.0f);
    u32 mask = 0;
    source->collectChangedMask(&mask);
    send(0); // the first read always resets
    EXPECT_EQ(*ghost->getAbsolutePosition(), Vec3(1.0f, 0.0f, 0.0f));

    place(source->getOwnerObject(), Vec3(2.0f, 0.0f, 0.0f), 0.0f);
    source->collectChangedMask(&mask);
    send(0);
    // Without a reset the new position goes into the history only: the newest record says 2 while
    // the ghost stays at 1. The same state sent with a reset then moves it.
    EXPECT_EQ(*ghost->getAbsolutePosition(), Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(client->newestRecord().position, Vec3(2.0f, 0.0f, 0.0f));
    send(1);
    EXPECT_EQ(*ghost->getAbsolutePosition(), Vec3(2.0f, 0.0f, 0.0f));
}

TEST_F(SimpleObjectNetworkableTest, BadReadsLeaveTheGhostAlone)
{
    world::IObject* ghost = makeObject();
    place(ghost, Vec3(5.0f, 5.0f, 5.0f), 0.0f);
    SimpleObjectNetworkable* client = bound(ghost);
    testsupport::LogCapture log;

    // Cut short: the mask promises a position that is not there.
    BitStream shortOut(64);
    shortOut.writeUInt(SimpleObjectNetworkable::Position, 11);
    BitStream shortIn(64);
    toReader(shortOut, shortIn);
    // The reset is asked for on purpose: a good read would now move the ghost, so an unchanged
    // position shows that the read was thrown away.
    client->read(&shortIn, 0, 1, nullptr);
    // The stream ran out of bits, but the read clears the error state before it returns.
    EXPECT_FALSE(shortIn.hasFailed());
    EXPECT_EQ(*ghost->getAbsolutePosition(), Vec3(5.0f, 5.0f, 5.0f));

    // A position that is not a number.
    BitStream nanOut(64);
    nanOut.writeUInt(SimpleObjectNetworkable::Position, 11);
    // The message is built by hand in the layout of a position without a relative base: size class
    // 0 in 2 bits, then the raw floats. It is complete, so it is the NaN that gets it refused and
    // not its length.
    nanOut.writeUInt(0, 2);
    nanOut.writeVec3(Vec3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f));
    BitStream nanIn(64);
    toReader(nanOut, nanIn);
    client->read(&nanIn, 0, 1, nullptr);
    EXPECT_EQ(*ghost->getAbsolutePosition(), Vec3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(log.texts().size(), 2u);
}

TEST_F(SimpleObjectNetworkableTest, StateBufferLimits)
{
    SimpleObjectNetworkable* n = bound(makeObject());
    GhostBaseline buffer;
    // One saved state takes 100 of the 512 places. From 412 it just fits, while from 413 it would
    // end at 513, so the call is refused and the count stays as it was.
    buffer.count = 412;
    EXPECT_TRUE(n->appendBaseline(&buffer));
    EXPECT_EQ(buffer.count, 512);
    buffer.count = 413;
    EXPECT_FALSE(n->appendBaseline(&buffer));
    EXPECT_EQ(buffer.count, 413);
}

TEST_F(SimpleObjectNetworkableTest, DeltasAgainstTheSavedStateReadBack)
{
    world::IObject* serverObject = makeObject();
    world::IObject* ghost = makeObject();
    SimpleObjectNetworkable* server = bound(serverObject);
    SimpleObjectNetworkable* client = bound(ghost);
    place(serverObject, Vec3(3.0f, 4.0f, 5.0f), 0.0f);
    u32 mask = 0;
    server->collectChangedMask(&mask);
    GhostBaseline serverSaved;
    ASSERT_TRUE(server->appendBaseline(&serverSaved));

    place(serverObject, Vec3(3.5f, 4.0f, 5.0f), 0.0f);
    server->collectChangedMask(&mask);
    // The count also serves as the reading position in the saved states. It goes back to 0 so that
    // the write finds the state saved at (3, 4, 5), and the write then moves it on by 100.
    serverSaved.count = 0;
    BitStream out(256);
    ASSERT_TRUE(server->write(&out, &serverSaved, SimpleObjectNetworkable::Position, 3));
    EXPECT_EQ(serverSaved.count, 100);

    // A difference can be undone only against the same saved state it was made from, so the client
    // gets a copy of the server's buffer with its own position back at 0.
    GhostBaseline clientSaved = serverSaved;
    clientSaved.count = 0;
    BitStream in(256);
    toReader(out, in);
    client->read(&in, 0, 1, &clientSaved);
    EXPECT_EQ(clientSaved.count, 100);
    EXPECT_NEAR(ghost->getAbsolutePosition()->x, 3.5f, 0.0005f);
}

TEST_F(SimpleObjectNetworkableTest, InterfacesShareOneCount)
{
    SimpleObjectNetworkable* n = bound(makeObject());
    // An interface id that the class does not know gives null.
    EXPECT_EQ(n->queryInterface(12345), nullptr);
    auto* binding = queryInterfaceAs<INetworkablePrediction>(static_cast<INetworkable*>(n));
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->getOwningPlayerId(), -1);
    // The count was 1 and the query did not raise it, so this gives 2. Releasing through the other
    // interface brings it back to 1, the reference that the fixture gives up later.
    EXPECT_EQ(binding->addRef(), 2u);
    EXPECT_EQ(static_cast<INetworkable*>(n)->release(), 1u);
}

TEST_F(SimpleObjectNetworkableTest, ObjectsOfATemplateNamingAnInfoGetOne)
{
    // The static variable makes the module's registration and init run once per process, even if
    // the test is repeated. The result is kept, so a failed start is reported on each run.
    static const bool started = []
    {
        worldtest::startWorldIo();
        classRegistry().registerModule(world::networkableModule());
        return world::networkableModule()->init();
    }();
    ASSERT_TRUE(started);
    classRegistry().setSingletonClass("NetworkableInfoManager", world::NetworkableInfoManager::ClassId);
    world::NetworkableInfoManager* infos = world::networkableInfoManager();
    ASSERT_TRUE(infos);
    ASSERT_TRUE(infos->createNewInfo("CrateInfo"));
    auto* crate =
        static_cast<world::ObjectTemplate*>(templates().createTemplateByTypeName("SimpleObject", "Crate"));
    ASSERT_TRUE(crate);
    // The info named here has been made above, and the name is set before the object is created.
    // The networkable is looked up only after the object's init().
    crate->setNetworkableInfo("CrateInfo");
    world::IObject* o = crate->createObject();
    ASSERT_TRUE(o);
    o->init();
    INetworkable* n = networkableOf(o);
    ASSERT_TRUE(n);
    EXPECT_TRUE(dynamic_cast<SimpleObjectNetworkable*>(n));
    // The link runs both ways: the object leads to its networkable, and the networkable back to
    // the same object.
    EXPECT_EQ(ownerObjectOf(n), o);

    // No info name: no networkable, and the object is still made.
    world::IObject* plain = templates().createTemplateByTypeName("SimpleObject", "Plain")->createObject();
    ASSERT_TRUE(plain);
    plain->init();
    EXPECT_EQ(networkableOf(plain), nullptr);
}
} // namespace
