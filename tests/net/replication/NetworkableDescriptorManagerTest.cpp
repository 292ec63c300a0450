// The descriptor registry: network ids, the scope lists and what the game server hears,
// duplicates, removal and the state operations on a descriptor.
#include "ReplicationFakes.h"

#include "support/LogCapture.h"

using namespace reptest;

namespace
{
// Drives the descriptor registry through its registration calls, then reads back ids, descriptors
// and the global, ranged and object maps. Free-standing networkables, root objects, players and
// hand-built descriptors enter by different calls but end in the same tables. A recording server,
// started before registration in the tests that need it, keeps the calls the registry makes, so
// their order can be compared as text. The second fixture builds on the first with one descriptor
// of three entries and sends it through the write, read, baseline and changed mask operations.
// There the first member of an entry, its lead, does the writing for the whole entry.
class DescriptorRegistryTest : public RegistryFixture
{
protected:
    // Runs before the base fixture is torn down, so the game instance goes while the registry
    // still exists. Tests that started no server pass through here as well.
    ~DescriptorRegistryTest() override { kv::game::releaseGameInstance(); }

    // A requested id of 0 asks for the next automatic one. The default priority of -1 puts the
    // networkable in the global scope list.
    u16 registerFree(u16 requested = 0, float priority = -1.0f)
    {
        return registry->registerNetworkable(freeStanding(priority), requested);
    }
    // A root object of its own template, with a networkable of the given priority.
    FakeObject* rootObject(float priority = 1.0f)
    {
        // The -1 says the object has no player control value; both flags of the info stay off, so
        // only the priority differs between callers.
        return make(makeTemplate(2000, "crate"), nullptr, -1, makeInfo(false, false, priority));
    }
};

TEST_F(DescriptorRegistryTest, AutomaticIdsStartAt513AgainAfterEveryReset)
{
    EXPECT_EQ(registerFree(), 513);
    EXPECT_EQ(registerFree(), 514);
    EXPECT_EQ(registerFree(), 515);
    // A reset empties the maps and also puts the counter back, so the fourth registration gets 513
    // and not 516.
    registry->reset();
    EXPECT_TRUE(registry->getDescriptorMap().empty());
    EXPECT_TRUE(registry->getGlobalDescriptorMap().empty());
    EXPECT_EQ(registerFree(), 513);
}

TEST_F(DescriptorRegistryTest, RequestedIdsMoveTheCounterOnlyUpward)
{
    EXPECT_EQ(registerFree(600), 600);
    EXPECT_EQ(registry->getNextId(), 601);
    // 100 lies below the counter, which stays at 601. Were it moved to 101, automatic ids would
    // later run into the 600 already taken.
    EXPECT_EQ(registerFree(100), 100);
    EXPECT_EQ(registry->getNextId(), 601);
    EXPECT_EQ(registerFree(), 601);
}

TEST_F(DescriptorRegistryTest, RequestingAnIdInUseGivesZeroWithOneLogLine)
{
    registerFree(600);
    // Created after the first registration, so the comparison with a one-element list covers the
    // refused request alone.
    testsupport::LogCapture log;
    EXPECT_EQ(registry->assignId(600), 0);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Duplicate descriptor detected error 600"});
}

TEST_F(DescriptorRegistryTest, ResyncMovesPastTheLargestIdWithAFloorOf512)
{
    // With no descriptor there is no largest id, which is reported as -1, and the counter takes
    // the floor value.
    EXPECT_EQ(registry->resyncNextId(), -1);
    EXPECT_EQ(registry->getNextId(), 512);
    registerFree(3);
    registerFree(5);
    // The largest id is 5, and 5 + 1 = 6 is below the floor, so the counter stays at 512. With 700
    // registered the sum 701 is above it and is used.
    EXPECT_EQ(registry->resyncNextId(), 5);
    EXPECT_EQ(registry->getNextId(), 512);
    registerFree(700);
    EXPECT_EQ(registry->resyncNextId(), 700);
    EXPECT_EQ(registry->getNextId(), 701);
}

TEST_F(DescriptorRegistryTest, APlayerIsRegisteredUnderTwiceItsIdPlusOne)
{
    FakeNetworkable* n = freeStanding(-1.0f);
    FakeNetPlayer player(7, n);
    // 7 * 2 + 1 = 15. The id is also stored in the player's networkable, and the descriptor counts
    // as a root.
    EXPECT_EQ(registry->registerPlayer(&player), 15);
    EXPECT_EQ(n->id, 15);
    ASSERT_NE(registry->getDescriptor(15), nullptr);
    EXPECT_TRUE(registry->getDescriptor(15)->isRoot);

    FakeNetPlayer silent(8, nullptr);
    EXPECT_EQ(registry->registerPlayer(&silent), 0) << "a player without a networkable";
}

TEST_F(DescriptorRegistryTest, ScopeListsAndWhatTheServerHears)
{
    // The server has to exist before the registrations, because it is told about a descriptor at
    // the moment it is registered.
    RecordingServerGame* server = startRecordingServer();
    ASSERT_NE(server, nullptr);
    const u16 global = registerFree(0, -1.0f);
    const u16 listed = registry->registerObject(rootObject(0.0f));
    const u16 scoped = registry->registerObject(rootObject(2.0f));
    const u16 negative = registry->registerObject(rootObject(-1.0f));

    EXPECT_EQ(registry->getGlobalDescriptorMap().count(global), 1u);
    EXPECT_EQ(registry->getRangedDescriptorMap().count(listed), 1u);
    EXPECT_EQ(registry->getRangedDescriptorMap().count(scoped), 1u);
    EXPECT_EQ(registry->getGlobalDescriptorMap().count(negative), 1u) << "negative priority: seen by all";
    // Id 514 is missing: its priority of 0 puts it in the ranged map without a call to the server.
    // 513 and 516 have negative priorities and go out as global, 515 has priority 2 and goes out
    // as ranged.
    const std::vector<std::string> expected = {"global 513", "ranged 515", "global 516"};
    EXPECT_EQ(server->calls, expected) << "priority 0 is only listed";
    EXPECT_NE(registry->getObject(listed), nullptr);
    EXPECT_EQ(registry->getObject(global), nullptr) << "a free-standing networkable has no object";
}

TEST_F(DescriptorRegistryTest, WithoutAServerOnlyTheListsAreFilled)
{
    // Priority 2 would be announced to a server; with none running the registration still has to
    // succeed and fill the ranged map.
    const u16 id = registry->registerObject(rootObject(2.0f));
    EXPECT_EQ(registry->getRangedDescriptorMap().count(id), 1u);
}

TEST_F(DescriptorRegistryTest, ADuplicateReplacesTheOlderDescriptorEverywhere)
{
    RecordingServerGame* server = startRecordingServer();
    // The two objects get different scopes on purpose: the first is global, the second ranged. An
    // entry left behind by the first would then show up in a map where the second never belongs.
    FakeObject* first = rootObject(-1.0f);
    FakeObject* second = rootObject(2.0f);
    ASSERT_EQ(registry->registerObject(first, 700), 700);
    // Kept only as an address. It must not be dereferenced once the id has been assigned again.
    NetworkableDescriptor* older = registry->getDescriptor(700);

    // Built by hand and passed to assignDescriptor, which replaces the holder of an id, whereas
    // assignId refuses an id in use and returns 0. The registry takes the descriptor over, so the
    // test does not delete it.
    auto* newer = new NetworkableDescriptor;
    newer->entries.push_back({net(second)});
    {
        testsupport::LogCapture log;
        registry->assignDescriptor(newer, 700);
        EXPECT_TRUE(log.contains("Duplicate descriptor 700 detected error"));
    }
    EXPECT_EQ(registry->getDescriptor(700), newer);
    EXPECT_EQ(registry->getGlobalDescriptorMap().count(700), 0u) << "no stale scope entry of the older one";
    EXPECT_EQ(registry->getRangedDescriptorMap().at(700), newer);
    EXPECT_EQ(registry->getObject(700), second);
    // The removal comes between the two announcements, so the server drops the old 700 before it
    // hears of the new one.
    const std::vector<std::string> expected = {"global 700", "remove 700", "ranged 700"};
    EXPECT_EQ(server->calls, expected);
    (void)older; // deleted by the registry; the sanitizers see a use or a leak

    // Unregistering the first object must not take the newer descriptor with it.
    registry->unregister(700);
    EXPECT_EQ(registry->getDescriptor(700), nullptr);
}

TEST_F(DescriptorRegistryTest, UnregisterRemovesFromEveryTableAndTellsTheServer)
{
    RecordingServerGame* server = startRecordingServer();
    const u16 free = registerFree();
    const u16 object = registry->registerObject(rootObject(2.0f));
    // Forgets the announcements made by the two registrations, so that only removals are compared
    // below.
    server->calls.clear();

    registry->unregister(9999); // unknown: nothing happens
    EXPECT_TRUE(server->calls.empty());

    registry->unregister(free);
    registry->unregister(object);
    EXPECT_TRUE(registry->getDescriptorMap().empty());
    EXPECT_TRUE(registry->getGlobalDescriptorMap().empty());
    EXPECT_TRUE(registry->getRangedDescriptorMap().empty());
    EXPECT_TRUE(registry->getObjectMap().empty());
    // Global and ranged descriptors are withdrawn with the same call, in the order they were
    // unregistered.
    const std::vector<std::string> expected = {"remove 513", "remove 514"};
    EXPECT_EQ(server->calls, expected);
}

TEST_F(DescriptorRegistryTest, AnObjectBelowARootThatIsNoPlayerControlObjectIsReported)
{
    FakeTemplate* box = makeTemplate(2000, "box");
    // The root has neither a networkable nor a player control value, so the part below it is
    // neither a root nor a control object. That is the combination the registry reports.
    FakeObject* root = make(makeTemplate(2001, "truck"), nullptr, -1, nullptr, false);
    FakeObject* part = make(box, root);
    auto* d = new NetworkableDescriptor;
    d->entries.push_back({net(part)});
    testsupport::LogCapture log;
    registry->assignDescriptor(d, 900);
    EXPECT_TRUE(log.contains("Descriptors can only be assigned to PCO:s or RootObjects. RootObject = truck "
                             "Object = box"));
    EXPECT_EQ(registry->getDescriptor(900), d) << "registered anyway";
    // -1 is the value for no player control object.
    EXPECT_EQ(d->pcoValue, -1);
}

TEST_F(DescriptorRegistryTest, TemplateIdsAreRememberedAcrossResets)
{
    FakeObject* o = rootObject();
    registry->registerObject(o);
    registry->reset();
    // The reset drops descriptors but keeps the template ids and the layouts cut for them. The
    // object itself also outlives the reset, as the registry does not own it.
    EXPECT_EQ(registry->getRegisteredTemplateIds().count(i32(o->getTemplate()->getId())), 1u);
    EXPECT_NE(registry->findLayout(i32(o->getTemplate()->getId())), nullptr);
}

// ---- state operations

class DescriptorStateTest : public DescriptorRegistryTest
{
protected:
    // One descriptor of three entries: a lead alone, three equal members, a lead alone.
    void SetUp() override
    {
        FakeObject* root = make(makeTemplate(3000, "tank"));
        FakeTemplate* wheel = makeTemplate(3001, "wheel");
        // The wheels share one template, which is what puts them in one entry; the turret has its
        // own template and so its own entry.
        for (int i = 0; i < 3; ++i)
            make(wheel, root);
        make(makeTemplate(3002, "turret"), root);
        id = registry->registerObject(root);
        d = registry->getDescriptor(id);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->entries.size(), 3u);
        // Values run on through the entries: 10 for the root, 11 to 13 for the wheels, 14 for the
        // turret. The leads therefore hold 10, 11 and 14, which the later tests look for.
        u16 value = 10;
        for (auto& entry : d->entries)
            for (INetworkable* n : entry)
                static_cast<FakeNetworkable*>(n)->value = value++;
    }
    // The cast holds because this fixture's objects carry only fake networkables.
    FakeNetworkable* lead(size_t entry) { return static_cast<FakeNetworkable*>(d->entries[entry][0]); }

    u16 id = 0;
    NetworkableDescriptor* d = nullptr;
};

TEST_F(DescriptorStateTest, MaskBitsAreTheSumOfTheLeads)
{
    // At 16 bits a lead, three leads give 48. Counting all five networkables would give 80.
    EXPECT_EQ(d->maskBits, 48u);
}

TEST_F(DescriptorStateTest, MasksAndKindsHandedToTheLeads)
{
    struct Case
    {
        bool withMasks;
        bool useDefaults;
        u32 expectedMask;
        u32 expectedKind;
    };
    // One mask per entry, with room for the twelve entries a descriptor may have. Only the first
    // is looked at here.
    const u32 masks[12] = {0x0F0F0F0Fu, 0, 0};
    lead(0)->defaultBits = 0x000000FFu;
    // With defaults the mask is cut down by the lead's default bits: 0x0F0F0F0F & 0xFF = 0x0F. A
    // missing mask array counts as all ones, giving 0xFF with defaults and 0xFFFFFFFF without. The
    // kind 7 passes through only with defaults; otherwise the lead is given 3.
    for (const Case& c : {Case{true, true, 0x0000000Fu, 7}, Case{true, false, 0x0F0F0F0Fu, 3},
                          Case{false, true, 0x000000FFu, 7}, Case{false, false, 0xFFFFFFFFu, 3}})
    {
        BitStream s(64);
        ASSERT_TRUE(registry->writeDescriptorById(&s, id, c.withMasks ? masks : nullptr, 7, c.useDefaults));
        EXPECT_EQ(lead(0)->writtenMask, c.expectedMask) << c.withMasks << c.useDefaults;
        EXPECT_EQ(lead(0)->writtenKind, c.expectedKind) << c.withMasks << c.useDefaults;
    }
}

TEST_F(DescriptorStateTest, OnlyLeadsWriteAndAStreamWithoutRoomIsLeftUntouched)
{
    BitStream s(64);
    ASSERT_TRUE(registry->writeDescriptor(&s, d, nullptr, 0, true));
    EXPECT_EQ(s.getWritePosition(), 48u);
    EXPECT_EQ(static_cast<FakeNetworkable*>(d->entries[1][1])->writes, 0u);

    BitStream tight(64);
    // The limit is in bytes: 5 bytes are 40 bits, and the next line uses one of them.
    tight.setWriteLimit(5);
    tight.writeUInt(0, 1); // 39 bits left for 48
    const u32 writesBefore = lead(0)->writes;
    EXPECT_FALSE(registry->writeDescriptor(&tight, d, nullptr, 0, true));
    EXPECT_EQ(tight.getWritePosition(), 1u);
    // The first lead's 16 bits would have fitted into the 39. That it did not write shows the
    // whole size is checked before any lead is called.
    EXPECT_EQ(lead(0)->writes, writesBefore);
}

TEST_F(DescriptorStateTest, AFailingLeadStopsTheWrite)
{
    // A failure in the middle entry ends the loop, so the third lead is not asked to write and the
    // caller gets false.
    lead(1)->failWrite = true;
    BitStream s(64);
    EXPECT_FALSE(registry->writeDescriptor(&s, d, nullptr, 0, true));
    EXPECT_EQ(lead(2)->writes, 0u);
}

TEST_F(DescriptorStateTest, EveryMemberOfAnEntryReadsWhatItsLeadWrote)
{
    BitStream s(64);
    ASSERT_TRUE(registry->writeDescriptor(&s, d, nullptr, 0, true));
    BitStream in(64);
    in.load(s.getBuffer(), s.getByteSize());
    // Clears the local values, so that what is received below can come only from the stream.
    for (auto& entry : d->entries)
        for (INetworkable* n : entry)
            static_cast<FakeNetworkable*>(n)->value = 0;
    ASSERT_TRUE(registry->readDescriptorById(&in, id, 0, 0));
    for (INetworkable* n : d->entries[1])
    {
        auto* member = static_cast<FakeNetworkable*>(n);
        // All three wheels start at bit 16, right after the first lead's data. The stream is set
        // back to the start of the entry for each member, since the entry was written only once.
        EXPECT_EQ(member->readStarts, std::vector<u32>{16});
        EXPECT_EQ(member->received, 11) << "the lead's value";
    }
    EXPECT_EQ(lead(2)->received, 14);
    EXPECT_EQ(in.getReadPosition(), 48u) << "the stream ends where the last member's read ended";
}

TEST_F(DescriptorStateTest, BaselinesAreFilledByTheLeadsFromAnEmptyRecord)
{
    GhostBaseline baseline;
    // A leftover count that the fill has to discard; the result is 3, one word for each lead.
    baseline.count = 77;
    ASSERT_TRUE(registry->fillBaselineById(&baseline, id));
    EXPECT_EQ(baseline.count, 3);
    EXPECT_EQ(baseline.words[0], 10);
    EXPECT_EQ(baseline.words[1], 11);
    EXPECT_EQ(baseline.words[2], 14);

    // Two words are already used when the third lead asks for the full capacity, so the fill has
    // to fail.
    lead(2)->baselineWords = GhostBaseline::CapacityWords;
    EXPECT_FALSE(registry->fillBaseline(&baseline, d)) << "the third lead does not fit";

    baseline.count = 40;
    BitStream s(64);
    ASSERT_TRUE(registry->writeDescriptorWithBaselineById(&s, id, &baseline, nullptr, 0, true));
    // The leftover 40 must not reach the leads: the first one sees 1 while writing and 0 while
    // reading, both counted from an empty record.
    EXPECT_EQ(lead(0)->baselineCountSeen, 1) << "the count starts at 0";
    BitStream in(64);
    in.load(s.getBuffer(), s.getByteSize());
    baseline.count = 40;
    ASSERT_TRUE(registry->readDescriptorWithBaselineById(&in, id, &baseline, 0, 0));
    EXPECT_EQ(lead(0)->baselineCountSeen, 0);
}

TEST_F(DescriptorStateTest, ChangedMasksComeFromTheLeadsInEntryOrder)
{
    // Each lead gets a different bit, so a swapped or merged slot would show in the output.
    lead(0)->changed = 1;
    lead(1)->changed = 2;
    lead(2)->changed = 4;
    u32 out[12] = {};
    ASSERT_TRUE(registry->collectChangedMasks(d, out));
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 2u);
    EXPECT_EQ(out[2], 4u);
    EXPECT_FALSE(registry->collectChangedMasks(nullptr, out));
    EXPECT_FALSE(registry->collectChangedMasks(d, nullptr));
}

TEST_F(DescriptorStateTest, UnknownIdsDoNothing)
{
    BitStream s(64);
    GhostBaseline baseline;
    EXPECT_FALSE(registry->writeDescriptorById(&s, 4242, nullptr, 0, true));
    EXPECT_FALSE(registry->readDescriptorById(&s, 4242, 0, 0));
    EXPECT_FALSE(registry->fillBaselineById(&baseline, 4242));
    EXPECT_FALSE(registry->writeDescriptorWithBaselineById(&s, 4242, &baseline, nullptr, 0, true));
    EXPECT_FALSE(registry->readDescriptorWithBaselineById(&s, 4242, &baseline, 0, 0));
    // The id is looked up before the stream is used, so a failed call leaves no bits behind.
    EXPECT_EQ(s.getWritePosition(), 0u);
}
} // namespace
