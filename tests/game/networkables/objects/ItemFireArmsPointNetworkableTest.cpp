// The item and kit networkables (a kit on the ground on a client, the kit's owner and team
// fields, received owners and teams no player or side has), the firearm's (magazines on a
// client, capped counts, templates without a count) and the control point's (a captured
// point on a client, the team's field, truncated updates).
#include "ObjectNetworkableSupport.h"

#include "game/items/KVKit.h"
#include "game/rules/ControlPoint.h"
#include "game/networkables/ControlPointNetworkable.h"
#include "game/networkables/FireArmsNetworkable.h"
#include "game/networkables/ItemNetworkable.h"
#include "game/networkables/KitNetworkable.h"
#include "support/LogCapture.h"

using namespace objectnetworkabletest;
using kv::game::KVItem;
using kv::game::KVKit;
using net::ControlPointNetworkable;
using net::FireArmsNetworkable;
using net::ItemNetworkable;
using net::KitNetworkable;

namespace
{
// Carries the state of items, kits, firearms and control points from a server object to a client
// object and checks the bits spent on it. In the matching tests both objects come from one named
// template, the server object is changed, update() records it, and send() writes the parts in the
// mask, which the client applies when it reads. Other tests call write() directly to see a value
// refused or cut, or hand read() a stream built bit by bit. Limits such as the magazine size come
// from the template, so both ends must use the same one to agree on field widths.
class CarriedItemNetworkableTest : public ObjectNetworkableFixture
{
protected:
    template <class T> T* made(const std::string& type, const std::string& name)
    {
        // The template is created on first use and found by name afterwards, so two calls with one
        // name give two objects of one template. T has to fit the type string, as the static_cast
        // at the end checks nothing at run time.
        if (!findTemplate(name)) lines({"ObjectTemplate.create " + type + " " + name});
        world::IObject* o = makeObject(findTemplate(name));
        o->init();
        return static_cast<T*>(o);
    }
    // The flag sits on the template, so setting it through one item changes it for the other items
    // made from the same template.
    static void teamChange(KVItem* item) { item->getItemTemplate()->teamChange = true; }
};

TEST_F(CarriedItemNetworkableTest, AKitOnTheGroundMatchesTheServer)
{
    KVKit* serverKit = made<KVKit>("Kit", "assault");
    KVKit* clientKit = made<KVKit>("Kit", "assault");
    teamChange(serverKit); // the template both kits share
    auto* server = attach<KitNetworkable>(serverKit);
    auto* client = attach<KitNetworkable>(clientKit, true);
    const struct
    {
        Vec3 at;
        i32 owner;
        bool active;
        i32 team;
    } cases[] = {
        {Vec3(10.0f, 0.5f, -3.25f), -1, true, 1},
        {Vec3(-200.125f, 12.0f, 77.0f), 255, false, 2},
        {Vec3(0.0f, 0.0f, 0.0f), 0, true, -1},
        {Vec3(1.0f, 2.0f, 3.0f), 17, false, 7},
    };
    u32 stamp = 0;
    for (const auto& c : cases)
    {
        serverKit->setAbsoluteMatrix(placed(c.at, 30.0f));
        serverKit->holderPlayerId = c.owner;
        if (c.active)
            serverKit->enable();
        else
            serverKit->disable();
        serverKit->setTeam(c.team);
        // The OR adds all four parts to the changed ones, so a row that repeats an earlier value
        // is sent in full too. Positions are compared for equality below because they travel as
        // raw floats.
        ASSERT_NE(send(server, client, update(server) | 0xF, ++stamp), 0u);
        EXPECT_EQ(*clientKit->getAbsolutePosition(), c.at);
        EXPECT_EQ(clientKit->holderPlayerId, c.owner);
        EXPECT_EQ(clientKit->isEnabled(), c.active);
        EXPECT_EQ(clientKit->getTeam(), c.team);
    }
}

TEST_F(CarriedItemNetworkableTest, TheKitsOwnerAndTeamFieldsHaveTheirLimits)
{
    KVKit* kit = made<KVKit>("Kit", "medic");
    teamChange(kit);
    auto* n = attach<KitNetworkable>(kit);
    // Owner and team are both sent plus one, so that -1 becomes 0: owner 255 and team 7 give 256 |
    // 8 << 9. Owner 256 and team 8 would still fit their 9 and 4 bits as 257 and 9, so it is a
    // range check and not the width that refuses them. One bad value fails the whole write.
    const struct
    {
        i32 owner;
        i32 team;
        bool written;
        u32 field; // the owner's 9 bits then the team's 4
    } cases[] = {
        {-1, -1, true, 0},  {255, 7, true, 256u | 8u << 9},
        {256, 1, false, 0}, {3, 8, false, 0},
        {3, -2, false, 0},  {-2, 1, false, 0},
    };
    for (const auto& c : cases)
    {
        kit->holderPlayerId = c.owner;
        kit->setTeam(c.team);
        update(n);
        net::BitStream out(64);
        EXPECT_EQ(n->write(&out, nullptr, KitNetworkable::OwnerId | KitNetworkable::Team, 3), c.written)
            << c.owner << " " << c.team;
        EXPECT_FALSE(out.hasFailed());
        if (!c.written) continue;
        EXPECT_EQ(out.getWritePosition(), 4u + 9u + 4u);
        net::BitStream in(64);
        in.load(out.getBuffer(), out.getByteSize());
        in.readUInt(4);
        EXPECT_EQ(in.readUInt(13), c.field);
    }
}

TEST_F(CarriedItemNetworkableTest, ItemsSendTheirTypeAndRawFields)
{
    KVItem* serverItem = made<KVItem>("Item", "medkit");
    KVItem* clientItem = made<KVItem>("Item", "medkit");
    auto* server = attach<ItemNetworkable>(serverItem);
    auto* client = attach<ItemNetworkable>(clientItem, true);
    serverItem->itemType = 12;
    serverItem->holderPlayerId = -1;
    serverItem->setAbsoluteMatrix(placed(Vec3(4.0f, 1.0f, 2.0f), 0.0f));
    // Position, owner, type, active, team: 5 + 96 + 32 + 32 + 1 + 32.
    EXPECT_EQ(send(server, client, update(server) | 0x1F, 1), 198u);
    EXPECT_EQ(clientItem->itemType, 12);
    EXPECT_EQ(*clientItem->getAbsolutePosition(), Vec3(4.0f, 1.0f, 2.0f));
    // A template without team changes keeps its team; the record has the one received.
    EXPECT_EQ(clientItem->getTeam(), -1);
    teamChange(serverItem);
    serverItem->getItemTemplate()->teamChange = false;
    EXPECT_EQ(client->newestRecord().team, serverItem->getTeam());
    // An empty mask changes nothing.
    clientItem->itemType = 5;
    // The server's type is still 12, so a 5 that survives shows that nothing was applied. The 5
    // bits counted are the mask itself.
    EXPECT_EQ(send(server, client, 0, 2), 5u);
    EXPECT_EQ(clientItem->itemType, 5);
}

TEST_F(CarriedItemNetworkableTest, OwnersAndTeamsNoPlayerOrSideHasAreRefused)
{
    KVItem* item = made<KVItem>("Item", "flag");
    teamChange(item);
    item->setTeam(1);
    auto* client = attach<ItemNetworkable>(item, true);
    testsupport::LogCapture log;
    // The raw 32 bit fields can say anything, so read() has to check them. A bad value in either
    // field drops both: with owner 5 and team 8 the owner keeps its 77 as well. 0x80000000 is the
    // lowest i32 and is refused like 256, while all ones is -1 and stands for none.
    const struct
    {
        u32 owner;
        u32 team;
        bool applied;
    } cases[] = {
        {5, 2, true},    {0xFFFFFFFFu, 0xFFFFFFFFu, true}, // -1 and -1
        {256, 2, false}, {0x80000000u, 2, false},          {5, 8, false}, {5, 0xFFFFFFFEu, false},
    };
    u32 stamp = 0;
    for (const auto& c : cases)
    {
        item->holderPlayerId = 77;
        item->setTeam(1);
        net::BitStream in(32);
        loadBits(in, {{ItemNetworkable::OwnerId | ItemNetworkable::Team, 5}, {c.owner, 32}, {c.team, 32}});
        client->read(&in, ++stamp, 0, nullptr);
        EXPECT_EQ(item->holderPlayerId, c.applied ? i32(c.owner) : 77) << c.owner;
        EXPECT_EQ(item->getTeam(), c.applied ? i32(c.team) : 1) << c.team;
    }
    EXPECT_TRUE(log.contains("error reading data"));
}

class FireArmsNetworkableTest : public ObjectNetworkableFixture
{
protected:
    kv::game::KVFireArms* gun(const std::string& name, i32 magSize, i32 numOfMag)
    {
        // The shell has to exist before the gun's template names it as its projectile.
        if (!findTemplate("shell"))
            lines({"ObjectTemplate.create Projectile shell", "ObjectTemplate.timeToLive CRD_NONE/10/0/0"});
        // The sizes count only when the name is new. A second call with the same name gets the
        // existing template, whatever numbers it passes.
        if (!findTemplate(name))
            lines({"ObjectTemplate.create FireArms " + name, "ObjectTemplate.projectileTemplate shell",
                   "ObjectTemplate.magSize " + std::to_string(magSize),
                   "ObjectTemplate.numOfMag " + std::to_string(numOfMag)});
        return makeFireArms(name);
    }
};

TEST_F(FireArmsNetworkableTest, AFirearmsMagazinesMatchTheServer)
{
    kv::game::KVFireArms* serverGun = gun("rifle", 30, 4);
    kv::game::KVFireArms* clientGun = gun("rifle", 30, 4);
    auto* server = attach<FireArmsNetworkable>(serverGun);
    auto* client = attach<FireArmsNetworkable>(clientGun, true);
    // Only the rounds in the first magazine and the number of magazines travel, so the rest of a
    // list is rebuilt by the client. In the third row it has {5, 30} and is told 0 rounds and 4
    // magazines: the first becomes 0 and two magazines of 30 are added. A partly used magazine
    // further back on the server would not be seen, which is why those in the table are full.
    const struct
    {
        std::vector<i32> server;
        std::vector<i32> client;
        std::vector<i32> expected;
    } cases[] = {
        {{30, 30, 30}, {}, {30, 30, 30}},
        {{12, 30, 30}, {30, 30, 30}, {12, 30, 30}},
        {{0, 30, 30, 30}, {5, 30}, {0, 30, 30, 30}}, // two full magazines appended
        {{7}, {30, 30}, {7}},                        // the last removed
        {{}, {9}, {}},                               // none left: ammo goes out as 0
    };
    u32 stamp = 0;
    for (const auto& c : cases)
    {
        serverGun->getMagazineList() = c.server;
        clientGun->getMagazineList() = c.client;
        const u32 mask = update(server) | FireArmsNetworkable::Ammo | FireArmsNetworkable::Magazines;
        // 2 + bitsRequired(32) + bitsRequired(6)
        EXPECT_EQ(send(server, client, mask, ++stamp), 2u + 6u + 3u);
        EXPECT_EQ(clientGun->getMagazineList(), c.expected);
    }
    // Ammo equal to the magazine's size is sent; one more is not.
    serverGun->getMagazineList() = {30};
    update(server);
    net::BitStream full(16);
    EXPECT_TRUE(server->write(&full, nullptr, FireArmsNetworkable::Ammo, 3));
    // 31 would go out as 32, which the 6 bits could hold, so the refusal comes from the comparison
    // with the magazine size.
    serverGun->getMagazineList() = {31};
    update(server);
    net::BitStream over(16);
    EXPECT_FALSE(server->write(&over, nullptr, FireArmsNetworkable::Ammo, 3));
}

TEST_F(FireArmsNetworkableTest, AReceivedMagazineCountIsCappedByTheTemplate)
{
    kv::game::KVFireArms* clientGun = gun("carbine", 20, 4);
    auto* client = attach<FireArmsNetworkable>(clientGun, true);
    clientGun->getMagazineList() = {20};
    net::BitStream in(16);
    // bitsRequired(6) = 3 bits hold up to 7: 6 magazines said.
    loadBits(in, {{FireArmsNetworkable::Magazines | FireArmsNetworkable::Ammo, 2}, {21, 5}, {7, 3}});
    // Both fields carry their value plus one: 21 means 20 rounds and 7 means 6 magazines. The
    // template allows 4, so three are added to the one present, each filled to the size of 20.
    // Without the cap a received number could lengthen the list beyond what the template gives.
    client->read(&in, 1, 0, nullptr);
    EXPECT_EQ(clientGun->getMagazineList(), (std::vector<i32>{20, 20, 20, 20}));
}

TEST_F(FireArmsNetworkableTest, WithoutAMagazineCountTheListKeepsItsLength)
{
    kv::game::KVFireArms* serverGun = gun("launcher", 1, -1);
    kv::game::KVFireArms* clientGun = gun("launcher", 1, -1);
    auto* server = attach<FireArmsNetworkable>(serverGun);
    auto* client = attach<FireArmsNetworkable>(clientGun, true);
    serverGun->getMagazineList() = {1, 1, 1};
    clientGun->getMagazineList() = {0};
    update(server);
    // The record holds the template's -1 and not the 3 magazines in the list. Sent plus one it is
    // 0, in a field of bitsRequired(1) = 1 bit, and the client takes it as no count and leaves its
    // list alone.
    EXPECT_EQ(server->newestRecord().magazines, -1);
    // The count is one 0 bit.
    EXPECT_EQ(send(server, client, FireArmsNetworkable::Magazines, 1), 3u);
    EXPECT_EQ(clientGun->getMagazineList().size(), 1u);
}

class ControlPointNetworkableTest : public ObjectNetworkableFixture
{
protected:
    kv::game::KVControlPoint* point()
    {
        if (!findTemplate("yard")) lines({"ObjectTemplate.create ControlPoint yard"});
        world::IObject* o = makeObject(findTemplate("yard"));
        o->init();
        return kv::game::KVControlPoint::from(o);
    }
};

TEST_F(ControlPointNetworkableTest, ACapturedPointMatchesTheServer)
{
    kv::game::KVControlPoint* serverPoint = point();
    kv::game::KVControlPoint* clientPoint = point();
    auto* server = attach<ControlPointNetworkable>(serverPoint);
    auto* client = attach<ControlPointNetworkable>(clientPoint, true);
    const struct
    {
        i32 team;
        bool controlled;
    } cases[] = {{1, true}, {2, true}, {0, false}, {-1, false}, {7, true}};
    u32 stamp = 0;
    for (const auto& c : cases)
    {
        serverPoint->setTeam(c.team);
        serverPoint->setActiveFlag(c.controlled);
        ASSERT_NE(send(server, client, update(server) | 0x3, ++stamp), 0u);
        EXPECT_EQ(clientPoint->getTeam(), c.team);
        EXPECT_EQ(clientPoint->isActive(), c.controlled);
    }
    // Only the controlled flag: the team stays.
    clientPoint->setTeam(2);
    // The server's team is still 7 from the last row, so the client's 2 would be lost if the team
    // were applied without its mask bit.
    serverPoint->setActiveFlag(false);
    send(server, client, ControlPointNetworkable::Controlled, ++stamp);
    EXPECT_EQ(clientPoint->getTeam(), 2);
}

TEST_F(ControlPointNetworkableTest, TeamsTravelAsSignAndThreeBits)
{
    kv::game::KVControlPoint* serverPoint = point();
    kv::game::KVControlPoint* clientPoint = point();
    auto* server = attach<ControlPointNetworkable>(serverPoint);
    auto* client = attach<ControlPointNetworkable>(clientPoint, true);
    // The sign is the lowest bit and three bits of magnitude follow, so -7 gives 1 | 7 << 1 = 0xF.
    // A larger magnitude is cut and not refused: 9 keeps its low three bits, 1, goes out as 0x2
    // and arrives as team 1. This differs from the kit's team, where a value out of range fails
    // the write.
    const struct
    {
        i32 team;
        u32 bits; // sign first
        i32 received;
    } cases[] = {{-1, 0x3, -1}, {0, 0x0, 0}, {9, 0x2, 1}, {-7, 0xF, -7}};
    for (const auto& c : cases)
    {
        serverPoint->setTeam(c.team);
        update(server);
        net::BitStream out(8);
        ASSERT_TRUE(server->write(&out, nullptr, ControlPointNetworkable::Team, 3));
        EXPECT_EQ(out.getWritePosition(), 6u);
        EXPECT_EQ(u32(out.getBuffer()[0]) >> 2 & 0xF, c.bits) << c.team;
        net::BitStream in(8);
        in.load(out.getBuffer(), out.getByteSize());
        client->read(&in, 0, 0, nullptr);
        EXPECT_EQ(clientPoint->getTeam(), c.received);
    }
}

TEST_F(ControlPointNetworkableTest, ATruncatedUpdateAppliesNothing)
{
    kv::game::KVControlPoint* clientPoint = point();
    auto* client = attach<ControlPointNetworkable>(clientPoint, true);
    clientPoint->setTeam(2);
    clientPoint->setActiveFlag(true);
    testsupport::LogCapture log;
    // Both parts announced, the stream ends after the sign bit: the written bits are read
    // back as they stand.
    net::BitStream in(8);
    // The mask and one sign bit make 3 bits, while both parts would need 2 + 4 + 1 = 7. The client
    // must find the shortage before it applies anything, so both the team and the flag keep their
    // values.
    in.writeUInt(0x3, 2);
    in.writeUInt(0, 1);
    in.setMode(net::BitStream::ReadMode);
    client->read(&in, 0, 0, nullptr);
    EXPECT_FALSE(in.hasFailed());
    EXPECT_EQ(clientPoint->getTeam(), 2);
    EXPECT_TRUE(clientPoint->isActive());
    // The stream is not marked as failed, so the log is where the dropped update shows.
    EXPECT_TRUE(log.contains("read error"));
}
} // namespace
