// Items and the soldier's inventory: item templates and their script text, free items
// turning, teams and enabling; a soldier's slots, selection, raising, the player's weapon
// messages, kits taken and dropped, and the "Object" members that hand out items and kits.
#include "GameObjectTestSupport.h"

#include "game/classes/GameTemplates.h"
#include "game/items/KVItem.h"
#include "game/soldier/KVSoldier.h"
#include "geom/animation/AnimationStateMachine.h"
#include "support/LogCapture.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerManager.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace gameobjecttest;
using kv::game::KVItem;
using kv::game::KVItemTemplate;
using kv::game::KVSoldier;
using world::IObject;

namespace
{
// Gives null both for a missing template and for one whose castTo refuses the item class, so a
// test can use a null result to mean "not an item template".
KVItemTemplate* itemTemplate(world::IObjectTemplate* t)
{
    return t ? static_cast<KVItemTemplate*>(t->castTo(KVItemTemplate::ClassId)) : nullptr;
}

// An item that keeps the messages it receives.
class RecordingItem final : public KVItem
{
public:
    explicit RecordingItem(KVItemTemplate* t) : KVItem(t) {}
    void handleMessage(u32 message, u32 argument) override
    {
        // Kept before the base class acts on it, so the list holds the messages in order of
        // arrival whatever the base does with them.
        messages.push_back(message);
        KVItem::handleMessage(message, argument);
    }
    // Replaces the base answer with a plain flag, so a test decides whether the soldier finds the
    // item ready.
    bool isReady() override { return ready; }

    std::vector<u32> messages;
    bool ready = true;
};

// Makes RecordingItem objects where the base template would make its own kind. The destructor is
// protected, so an instance has to live on the heap and go by release().
class RecordingTemplate final : public KVItemTemplate
{
public:
    world::IObject* createObject() override { return new (std::nothrow) RecordingItem(this); }

protected:
    ~RecordingTemplate() override = default;
};

// An item template with every item setting given.
const std::vector<std::string> MedkitLines = {"ObjectTemplate.create Item medkit",
                                              "ObjectTemplate.itemType 3", "ObjectTemplate.yawSpeed 90",
                                              "ObjectTemplate.team 2", "ObjectTemplate.teamChange 1"};
// The values must match MedkitLines. A null template ends only this helper, since ASSERT_NE
// returns from the function it stands in and the calling test runs on.
void expectMedkitSettings(KVItemTemplate* t)
{
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->itemType, 3);
    EXPECT_FLOAT_EQ(t->yawSpeed, 90.0f);
    EXPECT_EQ(t->getTeam(), 2);
    EXPECT_TRUE(t->getTeamChange());
}

class ItemTest : public GameObjectFixture
{
protected:
    // The cast is unchecked: the name must belong to a template that makes KVItem objects. Each
    // call makes a new object.
    KVItem* item(const std::string& templateName)
    {
        return static_cast<KVItem*>(makeObject(findTemplate(templateName)));
    }
    // Measures the angle between the first rows of both matrices, in degrees from 0 to 180 and
    // without direction. It equals the turn about up only while the up row stays put, which the
    // caller checks separately. A dot product of 0 gives 90 degrees.
    static float turnAboutUp(const Mat4& before, const Mat4& after)
    {
        const float c = before.rows[0].xyz().dot(after.rows[0].xyz());
        // Rounding can carry the dot product of two unit vectors slightly past 1, where acos gives
        // NaN; the clamp prevents that.
        return std::acos(std::clamp(c, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
    }
};

TEST_F(ItemTest, ConsoleMembersReachItemKitAndFlagTemplatesOnly)
{
    lines(MedkitLines);
    expectMedkitSettings(itemTemplate(findTemplate("medkit")));
    // Without an argument the member reads the value back as text.
    EXPECT_EQ(line("ObjectTemplate.team"), "2");

    lines({"ObjectTemplate.create Kit kit", "ObjectTemplate.team 1"});
    ASSERT_NE(itemTemplate(findTemplate("kit")), nullptr);
    EXPECT_EQ(itemTemplate(findTemplate("kit"))->getTeam(), 1);
    EXPECT_FLOAT_EQ(itemTemplate(findTemplate("kit"))->yawSpeed, 0.0f);
    lines({"ObjectTemplate.create Flag flag", "ObjectTemplate.itemType 7"});
    EXPECT_EQ(itemTemplate(findTemplate("flag"))->itemType, 7);

    testsupport::LogCapture quiet;
    lines({"ObjectTemplate.create KVSoldier s", "ObjectTemplate.yawSpeed 5"});
    EXPECT_EQ(itemTemplate(findTemplate("s")), nullptr);
    // The soldier template is not an item template, so the setting finds no target and reading it
    // does not return the 5 just given.
    EXPECT_NE(line("ObjectTemplate.yawSpeed"), "5");
}

// Settings left at their defaults must stay out of the script text, while those given must survive
// being written out and run again.
TEST_F(ItemTest, ScriptTextKeepsEverySettingGiven)
{
    lines({"ObjectTemplate.create Item fresh", "ObjectTemplate.create Kit freshkit"});
    for (const char* name : {"fresh", "freshkit"})
    {
        const std::string text = scriptOf(findTemplate(name));
        // The trailing space is part of the search: without it "team" would also match a
        // "teamChange" line.
        for (const char* field : {"itemType", "yawSpeed", "team", "teamChange"})
            EXPECT_EQ(text.find(std::string("ObjectTemplate.") + field + " "), std::string::npos) << name;
    }

    lines(MedkitLines);
    std::string text = scriptOf(findTemplate("medkit"));
    // 11 is the length of "Item medkit". The new name makes the replayed script create a second
    // template, so the settings checked afterwards come from the text and not from the first
    // template.
    text.replace(text.find("Item medkit"), 11, "Item copy");
    runText(text);
    expectMedkitSettings(itemTemplate(findTemplate("copy")));
}

TEST_F(ItemTest, FreeItemTurnsAboutItsUpAxisPerSecond)
{
    lines({"ObjectTemplate.create Item still", "ObjectTemplate.yawSpeed 0",
           "ObjectTemplate.create Item spinner", "ObjectTemplate.yawSpeed 90"});
    KVItem* still = item("still");
    // An item with no yaw speed does not ask for updates; calling update directly must leave it
    // unturned as well.
    EXPECT_EQ(still->flags & world::ObjectFlags::HasUpdate, 0u);
    // Copied by value, because getAbsoluteMatrix returns a pointer and the comparison needs the
    // matrix as it was before the update.
    const Mat4 stillBefore = *still->getAbsoluteMatrix();
    still->update(1.0f, 0);
    EXPECT_EQ(*still->getAbsoluteMatrix(), stillBefore);

    struct Case
    {
        const char* what;
        Mat4 start;
        float dt;
        float degrees;
    };
    Mat4 onSide; // up along z: the reference axis becomes y
    // The three axes are perpendicular unit vectors, and right cross up gives the third, as in the
    // identity matrix, so only the orientation differs from the upright cases.
    onSide.setAxesAndPosition(Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, -1, 0), Vec3(5, 1, 2));
    Mat4 upright = Mat4::identity();
    upright.rows[3] = Vec4(1, 2, 3, 1);
    const Case cases[] = {
        {"one second upright", upright, 1.0f, 90.0f},
        {"half a second upright", upright, 0.5f, 45.0f},
        {"a tenth of a second on its side", onSide, 0.1f, 9.0f},
    };
    // The expected turn is yawSpeed times dt: 90 degrees a second for 0.1 s gives 9 degrees. Each
    // case has its own spinner, so no turn carries over.
    for (const Case& c : cases)
    {
        KVItem* spinner = item("spinner");
        EXPECT_NE(spinner->flags & world::ObjectFlags::HasUpdate, 0u);
        spinner->setAbsoluteMatrix(c.start);
        spinner->update(c.dt, 0);
        const Mat4 after = *spinner->getAbsoluteMatrix();
        EXPECT_NEAR(turnAboutUp(c.start, after), c.degrees, 0.05f) << c.what;
        // A dot product of 1 between the old and new up rows shows that the axis itself did not
        // tilt; the row holding the position must stay exactly equal.
        EXPECT_NEAR(after.rows[1].xyz().dot(c.start.rows[1].xyz()), 1.0f, 1e-4f) << c.what;
        EXPECT_EQ(after.rows[3], c.start.rows[3]) << c.what;
    }

    // Held (a parent) or told not to move (update flag 0x10): no turn.
    KVItem* held = item("spinner");
    item("still")->addChild(held);
    // Taken after addChild, so that whatever attaching does to the matrix is not mistaken for a
    // turn.
    const Mat4 heldBefore = *held->getAbsoluteMatrix();
    held->update(1.0f, 0);
    EXPECT_EQ(*held->getAbsoluteMatrix(), heldBefore);
    KVItem* frozen = item("spinner");
    const Mat4 frozenBefore = *frozen->getAbsoluteMatrix();
    frozen->update(1.0f, 0x10);
    EXPECT_EQ(*frozen->getAbsoluteMatrix(), frozenBefore);
}

TEST_F(ItemTest, TeamsFollowTheTemplateAndEnablingReportsChanges)
{
    lines({"ObjectTemplate.create Item locked", "ObjectTemplate.team 1", "ObjectTemplate.create Item free",
           "ObjectTemplate.team 1", "ObjectTemplate.teamChange 1"});
    KVItem* locked = item("locked");
    KVItem* free = item("free");
    // Both templates start on team 1. Only the one with teamChange set accepts the new team; the
    // other ignores the call and stays on 1.
    locked->setTeam(2);
    free->setTeam(2);
    EXPECT_EQ(locked->getTeam(), 1);
    EXPECT_EQ(free->getTeam(), 2);

    world::IItem* part = kv::game::itemOf(free);
    ASSERT_NE(part, nullptr);
    part->disable();
    EXPECT_NE(free->flags & world::ObjectFlags::IsDisabled, 0u);
    // Disabling twice is allowed and leaves the item disabled.
    part->disable();
    EXPECT_FALSE(free->isEnabled());
    free->state = world::IObject::ObjectStateDeactivated;
    // enable() returns true only when it changes something, so the second call below gives false.
    // It also sets the state back to 0, which is why the item is marked deactivated first.
    EXPECT_TRUE(part->enable());
    EXPECT_EQ(free->state, 0u);
    EXPECT_EQ(free->flags & world::ObjectFlags::IsDisabled, 0u);
    EXPECT_FALSE(part->enable());
}

// Gives each test a soldier with empty slots at a known place, plus item templates with and
// without a slot index of their own. The loose, ExpPack and Detonator templates are given no
// index.
class InventoryTest : public ItemTest
{
protected:
    void SetUp() override
    {
        const std::vector<std::string> errors = loadSampleSoldier();
        ASSERT_TRUE(errors.empty()) << errors.front();
        // Raise states are found by a fixed prefix followed by the item's template name. Only the
        // rifle gets them here, which leaves the pistol as the case without a state.
        lines({"AnimationStateMachine.createState Ub_StandRaiseWeaponrifle",
               "AnimationStateMachine.createState Ub_CrouchRaiseWeaponrifle",
               "ObjectTemplate.create Item rifle", "ObjectTemplate.create Item pistol",
               "ObjectTemplate.create Item knife", "ObjectTemplate.create Item loose",
               "ObjectTemplate.create Item ExpPack", "ObjectTemplate.create Item Detonator"});
        setIndex("rifle", 2);
        setIndex("pistol", 3);
        setIndex("knife", 5);
        // Made directly with new, so the fixture owns this reference and must release it in
        // TearDown.
        recorder = new RecordingTemplate;
        recorder->setName("recorder");
        recorder->itemIndex = 6;
        soldier = static_cast<KVSoldier*>(makeObject(findTemplate("kv_soldier")));
        ASSERT_NE(soldier, nullptr);
        // The kit test relies on these coordinates: a dropped kit must land at x 3 and z 4, with
        // its height taken from the terrain and not from the 0.9 here.
        soldier->setAbsolutePosition(Vec3(3, 0.9f, 4));
        soldier->init();
        slots = soldier->getItemContainer();
    }
    void TearDown() override
    {
        // Recorded items read their template while they go.
        if (world::IObjectManager* m = world::objectManager())
        {
            // A test may have made the soldier the active object, so that pointer is cleared
            // before the objects are removed.
            m->setActiveObject(nullptr);
            m->removeAllObjects();
        }
        recorder->release();
    }
    void setIndex(const std::string& name, i32 index)
    {
        queryInterfaceAs<world::IItemTemplate>(findTemplate(name))->setItemIndex(index);
    }
    // Asks the recorder for the object directly, as the fixture holds that template by pointer and
    // does not look it up by name.
    RecordingItem* recording() { return static_cast<RecordingItem*>(recorder->createObject()); }
    static i32 stateId(const char* name) { return geom::AnimationStateMachine::get()->getStateId(name); }

    RecordingTemplate* recorder = nullptr;
    KVSoldier* soldier = nullptr;
    world::IItemContainer* slots = nullptr;
};

TEST_F(InventoryTest, SlotsAreChosenByIndexOrTheItemsOwn)
{
    // A given index from 1 to 11 is used as it stands; 0, -1 and 12 fall outside and give way to
    // the template's own index. For the rifle, whose index is 2, a given 12 leads to slot 2 while
    // 7 stays 7.
    struct Case
    {
        i32 given;
        i32 slot; // -1: refused
    } cases[] = {{12, 2}, {0, 2}, {-1, 2}, {7, 7}, {1, 1}, {11, 11}};
    for (const Case& c : cases)
    {
        KVItem* rifle = item("rifle");
        EXPECT_TRUE(slots->isAddItemOk(rifle, c.given)) << c.given;
        slots->addItem(rifle, c.given);
        EXPECT_EQ(slots->getItem(c.slot), rifle) << c.given;
        // The slot is now taken, so the check refuses a second rifle. Removing the first one
        // afterwards frees the slot for the next case.
        EXPECT_FALSE(slots->isAddItemOk(item("rifle"), c.given)) << c.given;
        EXPECT_EQ(slots->removeItem(c.slot), rifle) << c.given;
    }

    // Removed items stay weapons; refused ones never become weapons.
    const std::size_t weapons = soldier->getWeapons().size();
    testsupport::LogCapture log;
    KVItem* loose = item("loose");
    EXPECT_FALSE(slots->isAddItemOk(loose, 12));
    // With 12 out of range and no index of its own, the item has no slot to go to. Adding null is
    // ignored without a log line, so the four calls from the check onwards leave three texts.
    slots->addItem(loose, 12);
    slots->addItem(nullptr, 2);
    world::IObject* plain = makeObject(findTemplate("kv_soldier_head"));
    slots->addItem(plain, 2);
    EXPECT_EQ(soldier->getWeapons().size(), weapons);
    const std::vector<std::string> texts = log.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "isAddItemOk(), wrong index:12 item:loose");
    EXPECT_EQ(texts[1], "addItem(), wrong index:12 item:loose");
    EXPECT_EQ(texts[2], "addItem(), not an item: kv_soldier_head");
}

TEST_F(InventoryTest, AddedItemsArePutAwayAndReplacedOnesLeaveTheWeapons)
{
    KVItem* first = item("rifle");
    KVItem* second = item("rifle");
    slots->addItem(first, 2);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_NE(first->flags & world::ObjectFlags::IsDisabled, 0u);
    // Unlike isAddItemOk, addItem does not refuse a taken slot: the new item takes the place of
    // the old one, which also leaves the weapons list.
    slots->addItem(second, 2);
    EXPECT_EQ(slots->getItem(2), second);
    ASSERT_EQ(soldier->getWeapons().size(), 1u);
    EXPECT_EQ(soldier->getWeapons()[0], second);

    testsupport::LogCapture log;
    // Indices 0 and 12 are outside 1 to 11 and are logged. Index 3 is valid but empty, so it gives
    // null silently.
    EXPECT_EQ(slots->removeItem(0), nullptr);
    EXPECT_EQ(slots->removeItem(12), nullptr);
    EXPECT_EQ(slots->removeItem(3), nullptr);
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{"removeItem() wrong index:0", "removeItem() wrong index:12"}));
    EXPECT_EQ(slots->removeItemObject(second), second);
    EXPECT_EQ(slots->getItem(2), nullptr);
    EXPECT_EQ(slots->removeItemObject(second), nullptr);
}

TEST_F(InventoryTest, SelectingRaisesOneItemAndPutsTheOtherAway)
{
    KVItem* rifle = item("rifle");
    KVItem* pistol = item("pistol");
    // With -1 the items go to the slots of their templates: the rifle to 2 and the pistol to 3.
    slots->addItem(rifle, -1);
    slots->addItem(pistol, -1);

    soldier->enableItem(2);
    EXPECT_EQ(soldier->getActiveItemIndex(), 2);
    // The raised item is a child of the soldier and enabled. Putting it away undoes both, but it
    // keeps its slot and can be selected again.
    EXPECT_EQ(rifle->getParent(), soldier);
    EXPECT_TRUE(rifle->isEnabled());
    EXPECT_EQ(soldier->channel(1).getCurrentState(), stateId("Ub_StandRaiseWeaponrifle"));

    // The pistol has no raise state: raised and shown all the same.
    soldier->enableItem(3);
    EXPECT_EQ(soldier->getActiveItemIndex(), 3);
    EXPECT_EQ(pistol->getParent(), soldier);
    EXPECT_EQ(rifle->getParent(), nullptr);
    EXPECT_FALSE(rifle->isEnabled());
    // Channel 1 still shows the rifle's state, because no state exists for the pistol and the
    // channel is left as it was.
    EXPECT_EQ(soldier->channel(1).getCurrentState(), stateId("Ub_StandRaiseWeaponrifle"));

    soldier->enableItem(3);
    soldier->enableItem(7); // empty: nothing changes
    EXPECT_EQ(soldier->getActiveItemIndex(), 3);
    EXPECT_TRUE(pistol->isEnabled());

    // Selecting 0 puts the held item away without raising another, whereas enabling the empty slot
    // 7 above left the pistol in hand.
    soldier->selectItem(0);
    EXPECT_EQ(soldier->getActiveItemIndex(), 0);
    EXPECT_FALSE(pistol->isEnabled());
    EXPECT_EQ(pistol->getParent(), nullptr);
    soldier->selectItem(2);
    EXPECT_EQ(soldier->getActiveItemIndex(), 2);
    EXPECT_TRUE(rifle->isEnabled());
}

TEST_F(InventoryTest, CrouchingRaisesWithTheCrouchState)
{
    soldier->setAnimationState(0, "Lb_Crouch", true);
    // The crouch raise state is chosen from the soldier's lower body flags, so the test stops here
    // if the animation did not set the bit.
    ASSERT_NE(soldier->getLowerBodyFlags() & 0x20u, 0u);
    slots->addItem(item("rifle"), -1);
    soldier->enableItem(2);
    EXPECT_EQ(soldier->channel(1).getCurrentState(), stateId("Ub_CrouchRaiseWeaponrifle"));
}

TEST_F(InventoryTest, PlayerMessagesSelectFireAndReload)
{
    RecordingItem* gun = recording();
    slots->addItem(gun, -1);
    slots->addItem(item("rifle"), -1);
    // The slot is the message less 8: 14 selects slot 6, and 12 in the tests below asks for slot
    // 4.
    soldier->handleMessage(14, 0); // select slot 6
    EXPECT_EQ(soldier->getActiveItemIndex(), 6);
    soldier->handleMessage(6, 0);
    soldier->handleMessage(8, 0);
    soldier->handleMessage(7, 0);
    // The held item receives the fire and reload messages unchanged and in order. The selecting
    // message is used up by the soldier and does not reach it.
    EXPECT_EQ(gun->messages, (std::vector<u32>{6, 8, 7}));

    // While recoil frames remain, message 10 does not change the item. At 0 it moves from slot 6
    // to slot 2, the only other filled slot.
    soldier->recoilFrames = 2;
    soldier->handleMessage(10, 0);
    EXPECT_EQ(soldier->getActiveItemIndex(), 6);
    soldier->recoilFrames = 0;
    soldier->handleMessage(10, 0);
    EXPECT_EQ(soldier->getActiveItemIndex(), 2);

    // A hidden held item takes no messages; a dead soldier takes none at all.
    soldier->handleMessage(14, 0);
    gun->messages.clear();
    // The first argument of setFlags sets bits and the second clears them. The flag is cleared
    // again before isDead is set, so the second silence can come only from the death.
    gun->setFlags(world::ObjectFlags::IsDisabled, 0);
    soldier->handleMessage(6, 0);
    gun->setFlags(0, world::ObjectFlags::IsDisabled);
    soldier->isDead = true;
    soldier->handleMessage(6, 0);
    soldier->handleMessage(10, 0);
    EXPECT_TRUE(gun->messages.empty());
    EXPECT_EQ(soldier->getActiveItemIndex(), 6);
}

TEST_F(InventoryTest, PickedUpItemsJoinTheSlotsWithTheirHoldersPlayer)
{
    auto* player = new world::Player;
    player->setPlayerId(7);
    soldier->setPlayer(player);
    KVItem* rifle = item("rifle");
    KVItem* pistol = item("pistol");
    // onPickedUp puts the rifle into its slot by itself. The pistol goes through addItem instead,
    // and both ways must give the item the id of the soldier's player.
    rifle->getItemPart()->onPickedUp(player, soldier);
    slots->addItem(pistol, -1);
    EXPECT_EQ(slots->getItem(2), rifle);
    EXPECT_EQ(rifle->getItemPart()->getHolderPlayerId(), 7);
    EXPECT_EQ(pistol->getItemPart()->getHolderPlayerId(), 7);

    rifle->getItemPart()->onDropped(soldier);
    EXPECT_EQ(slots->getItem(2), nullptr);
    EXPECT_EQ(rifle->getItemPart()->getHolderPlayerId(), -1);
    // The soldier lets go of the player before the test gives up its own reference.
    soldier->removePlayer();
    player->release();
}

TEST_F(InventoryTest, AlternativeFireSwitchesBetweenExplosivePackAndDetonator)
{
    // Neither template has an index, so the slots must be given: 4 for the pack and 11 for the
    // detonator.
    slots->addItem(item("ExpPack"), 4);
    slots->addItem(item("Detonator"), 11);
    soldier->handleMessage(12, 0);
    EXPECT_EQ(soldier->getActiveItemIndex(), 4);
    // While the pack or the detonator is held, message 7 switches to the other one, so sending it
    // twice returns to slot 4.
    soldier->handleMessage(7, 0);
    EXPECT_EQ(soldier->getActiveItemIndex(), 11);
    soldier->handleMessage(7, 0);
    EXPECT_EQ(soldier->getActiveItemIndex(), 4);

    // An item that is not ready takes the message itself.
    RecordingItem* gun = recording();
    gun->ready = false;
    slots->addItem(gun, -1);
    soldier->handleMessage(14, 0);
    soldier->handleMessage(7, 0);
    EXPECT_EQ(gun->messages, std::vector<u32>{7});
}

// The item's name matters in slot 4 but not in slot 11: a knife in 4 sends the selection on to 11,
// although only a pistol lies there.
TEST_F(InventoryTest, SlotFourWithoutExplosivePackSelectsTheDetonatorSlot)
{
    slots->addItem(item("knife"), 4);
    slots->addItem(item("pistol"), 11);
    soldier->handleMessage(12, 0);
    EXPECT_EQ(soldier->getActiveItemIndex(), 11);
}

TEST_F(InventoryTest, KitsFillTheSlotsAndDropOnTheGround)
{
    testsupport::LogCapture log;
    // The third part is neither an item nor a kit part. It is reported and passed over, while the
    // two items still reach their slots.
    lines({"ObjectTemplate.create Kit assault", "ObjectTemplate.team 2", "ObjectTemplate.addTemplate rifle",
           "ObjectTemplate.addTemplate pistol", "ObjectTemplate.addTemplate kv_soldier_head"});
    soldier->addKitByName("assault");
    const i32 kitId = soldier->getKitId();
    // -1 means no kit is held. The check must come before the conversion, where -1 would turn into
    // the largest u32 and be looked up as an object id.
    ASSERT_NE(kitId, -1);
    IObject* kit = world::objectManager()->getObjectById(u32(kitId));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Unknown part in kit!"});
    // While the kit is held its items live in the soldier's slots, so the kit object has no
    // children and is itself disabled.
    EXPECT_EQ(kit->getFirstChild(), nullptr);
    EXPECT_NE(slots->getItem(2), nullptr);
    EXPECT_NE(slots->getItem(3), nullptr);
    EXPECT_EQ(soldier->getActiveItemIndex(), 3);
    EXPECT_FALSE(static_cast<KVItem*>(kit)->isEnabled());

    // Dropped: the items back in the kit, the kit on the ground under the soldier.
    ASSERT_TRUE(soldier->dropKit());
    EXPECT_EQ(soldier->getKitId(), -1);
    // Dropping the kit leaves -1 as the active index, unlike selectItem(0), which leaves 0.
    EXPECT_EQ(soldier->getActiveItemIndex(), -1);
    for (i32 slot : soldier->getItemSlots())
        EXPECT_EQ(slot, -1);
    EXPECT_TRUE(soldier->getWeapons().empty());
    int contents = 0;
    for (IObject* c = kit->getFirstChild(); c; c = c->getNextSibling())
        ++contents;
    // Only the rifle and the pistol come back; the unknown part did not rejoin the kit.
    EXPECT_EQ(contents, 2);
    auto* dropped = static_cast<KVItem*>(kit);
    EXPECT_TRUE(dropped->isEnabled());
    EXPECT_EQ(dropped->getTeam(), 2);
    EXPECT_EQ(kv::game::itemOf(kit)->getHolderPlayerId(), -1);
    const Mat4& m = *kit->getAbsoluteMatrix();
    EXPECT_FLOAT_EQ(m.rows[3].x, 3.0f);
    EXPECT_FLOAT_EQ(m.rows[3].y, geom::currentTerrainInterface().getHeight(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(m.rows[3].z, 4.0f);
    // Rows of unit length show that placing the kit on the ground did not scale it.
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(m.rows[r].xyz().length(), 1.0f, 1e-5f) << r;
    EXPECT_FALSE(soldier->dropKit());

    // Taken again by another soldier: the contents return to the slots.
    soldier->addKit(kit);
    EXPECT_EQ(soldier->getKitId(), kitId);
    EXPECT_NE(slots->getItem(2), nullptr);
}

TEST_F(InventoryTest, ANewKitDropsTheOneHeld)
{
    lines({"ObjectTemplate.create Kit first", "ObjectTemplate.addTemplate rifle",
           "ObjectTemplate.create Kit second", "ObjectTemplate.addTemplate pistol"});
    soldier->addKitByName("first");
    // The pointer has to be fetched now, since the soldier's kit id names the second kit after the
    // next call.
    IObject* first = world::objectManager()->getObjectById(u32(soldier->getKitId()));
    soldier->addKitByName("second");
    EXPECT_NE(first->getFirstChild(), nullptr);
    EXPECT_TRUE(static_cast<KVItem*>(first)->isEnabled());
    // The first kit took its rifle along, so the slots hold only what the second kit brought.
    EXPECT_EQ(slots->getItem(2), nullptr);
    EXPECT_NE(slots->getItem(3), nullptr);
}

TEST_F(InventoryTest, KitPartsHangOnTheirBonesAndGoBackHidden)
{
    lines({"ObjectTemplate.create KitPart helmet", "ObjectTemplate.create KitPart badge",
           "ObjectTemplate.create Kit kit", "ObjectTemplate.addTemplate rifle",
           "ObjectTemplate.addTemplate helmet", "ObjectTemplate.addTemplate badge"});
    static_cast<kv::game::KVKitPartTemplate*>(findTemplate("helmet"))->setBoneName("Bip01_Head");
    // The bone name is looked up with its underscore turned into a space, as the log text shows.
    // The skeleton has no such bone, so the badge is left out while the rest of the kit is still
    // added.
    static_cast<kv::game::KVKitPartTemplate*>(findTemplate("badge"))->setBoneName("Bip01_Tail");
    const std::size_t bindings = soldier->getPartBindings().size();
    testsupport::LogCapture log;
    soldier->addKitByName("kit");
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"addKitPart: badge bone not found: \"Bip01 Tail\"",
                                                     "Unable to add kitPart <badge> to Soldier!"}));
    // Counted against the number from before the kit. The check also guards the back() call that
    // follows.
    ASSERT_EQ(soldier->getPartBindings().size(), bindings + 1);
    IObject* helmet = soldier->getPartBindings().back().part;
    EXPECT_EQ(helmet->getTemplate()->getName(), "helmet");
    EXPECT_EQ(helmet->getParent(), soldier);

    // Looked up before the drop, which resets the soldier's kit id to -1.
    IObject* kit = world::objectManager()->getObjectById(u32(soldier->getKitId()));
    ASSERT_TRUE(soldier->dropKit());
    EXPECT_EQ(soldier->getPartBindings().size(), bindings);
    EXPECT_EQ(helmet->getParent(), kit);
    EXPECT_NE(helmet->flags & world::ObjectFlags::IsDisabled, 0u);
}

TEST_F(InventoryTest, ItemsOfADeactivatedSoldierAreDeactivated)
{
    soldier->state = world::IObject::ObjectStateDeactivated;
    KVItem* rifle = item("rifle");
    // The item takes over the state of the soldier it is added to.
    slots->addItem(rifle, -1);
    EXPECT_EQ(rifle->state, world::IObject::ObjectStateDeactivated);

    testsupport::LogCapture log;
    // The argument is a position in the weapons list and not a slot: the rifle sits in slot 2 but
    // is weapon 0. Position 1 is past the end of a list of one, so it is logged and gives null.
    EXPECT_EQ(soldier->getWeapon(1), nullptr);
    EXPECT_EQ(soldier->getWeapon(0), rifle);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"getWeapon out of range, 1 size:1"});
}

TEST_F(InventoryTest, KitPartBonesAreCheckedAgainstTheSkeleton)
{
    const i32 bones = i32(soldier->getSkeleton()->getBoneCount());
    // The bone must lie within the skeleton, links may not be negative, and the two together may
    // not exceed the bone count. With 20 bones, 19 + 1 = 20 is accepted and 18 + 3 = 21 is
    // refused; bone 20 is refused even with no links.
    struct Case
    {
        i32 bone;
        i32 links;
        bool bound;
    } cases[] = {{0, 0, true},      {bones - 1, 1, true}, {bones - 2, 3, false},
                 {bones, 0, false}, {-1, 0, false},       {0, -1, false}};
    testsupport::LogCapture quiet;
    for (const Case& c : cases)
    {
        IObject* part = makeObject(findTemplate("kv_soldier_head"));
        const std::size_t before = soldier->getPartBindings().size();
        EXPECT_EQ(soldier->addKitPart(part, c.bone, c.links), c.bound) << c.bone << " " << c.links;
        EXPECT_EQ(soldier->getPartBindings().size(), before + (c.bound ? 1 : 0));
        if (c.bound)
        {
            // Unbinding puts the list back as it was, so a bound part does not affect the next
            // case.
            EXPECT_TRUE(soldier->unbindKitPart(part));
        }
    }
}

TEST_F(InventoryTest, ObjectConsoleHandsOutItemsAndKits)
{
    // The "Object" members work on the active object, so the soldier must be set before the script
    // lines run.
    world::objectManager()->setActiveObject(soldier);
    lines({"Object.addItem knife 5", "Object.addItem nothing 4"});
    // addItem on the console also selects the item it adds. A name without a template adds nothing
    // and leaves slot 4 empty.
    EXPECT_EQ(soldier->getActiveItemIndex(), 5);
    EXPECT_EQ(slots->getItem(4), nullptr);
    lines({"ObjectTemplate.create Kit kit", "ObjectTemplate.addTemplate rifle", "Object.addKitByName kit",
           "Object.addKitByName nothing"});
    // The unknown kit name comes last and must not cost the soldier the kit already held.
    EXPECT_NE(soldier->getKitId(), -1);
    EXPECT_NE(slots->getItem(2), nullptr);
}
} // namespace
