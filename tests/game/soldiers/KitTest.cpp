// Kits and kit parts: their template settings and script text, hidden contents and the
// item index list, expiry on the server, pick-up, kit part bones and team geometry, and
// the sample kit handed to the sample soldier.
#include "SoldierTestSupport.h"
#include "net/replication/ReplicationFakes.h"

#include "game/classes/GameObjectHelpers.h"
#include "game/classes/GameTemplates.h"
#include "game/items/KVKit.h"
#include "game/weapons/KVFireArms.h"
#include "game/weapons/WeaponGame.h"
#include "geom/animation/BoneNames.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "world/IObjectManager.h"
#include "world/ObjectGeometry.h"
#include "world/ObjectTemplateManager.h"

namespace
{
using namespace soldiertest;
using kv::game::KVItemTemplate;
using kv::game::KVKit;
using kv::game::KVKitPart;
using kv::game::KVKitPartTemplate;
using kv::game::KVKitTemplate;
using world::IObject;

// Remembers which geometry each object was given.
class KitGeometryRecorder final : public world::IGeometrySource
{
public:
    // Installing happens in the constructor and the destructor puts the earlier source back, so a
    // recorder covers just its own scope. Nested recorders have to end in reverse order of
    // creation, which local variables do by themselves.
    KitGeometryRecorder() : previous(world::objectGeometrySource()) { world::setObjectGeometrySource(this); }
    ~KitGeometryRecorder() override { world::setObjectGeometrySource(previous); }
    bool attachGeometry(IObject* o, const std::string& name) override
    {
        // A later name overwrites an earlier one, so a test reads the last geometry an object was
        // given, not the history.
        given[o] = name;
        return true;
    }
    std::map<IObject*, std::string> given;

private:
    // Borrowed, not owned: the earlier source has to outlive this recorder, because the destructor
    // installs it again.
    world::IGeometrySource* previous;
};

// The helpers work on templates by name. The casts in them are unchecked, so a name has to belong
// to a template of the kind the helper returns, created earlier in the same test.
class KitTest : public KVSoldierTest
{
protected:
    // An item template whose objects ask for that slot.
    void itemWithIndex(const std::string& name, i32 index)
    {
        line("ObjectTemplate.create Item " + name);
        queryInterfaceAs<world::IItemTemplate>(findTemplate(name))->setItemIndex(index);
    }
    KVKit* kit(const std::string& name) { return static_cast<KVKit*>(makeObject(findTemplate(name))); }
    KVKitTemplate* kitTemplate(const std::string& name)
    {
        // The template is dereferenced at once, so an unknown name crashes here instead of failing
        // an expectation.
        return static_cast<KVKitTemplate*>(findTemplate(name)->castTo(KVKitTemplate::ClassId));
    }
};

TEST_F(KitTest, TemplateSettingsAreReadAndWrittenBack)
{
    lines({"ObjectTemplate.create Kit fresh"});
    // A template with nothing set writes none of these three fields. The trailing space in the
    // search text keeps a longer setting name with the same beginning from matching.
    std::string text = scriptOf(findTemplate("fresh"));
    for (const char* field : {"timeToLiveAftherDeath", "type", "kitTeam"})
        EXPECT_EQ(text.find(std::string("ObjectTemplate.") + field + " "), std::string::npos) << field;
    EXPECT_EQ(kitTemplate("fresh")->type, kv::KTNone);

    lines({"ObjectTemplate.create Kit medic", "ObjectTemplate.timeToLiveAftherDeath 12.5",
           "ObjectTemplate.type Medic", "ObjectTemplate.kitTeam 2"});
    // The value goes in as "Medic" and reads back with its enumerator's prefix.
    EXPECT_EQ(line("ObjectTemplate.type"), "KTMedic");
    text = scriptOf(findTemplate("medic"));
    // The template is written out, renamed and run again, so the checks below on the copy cover
    // both writing and reading. The 9 is the length of "Kit medic" and has to change with that
    // name; if the text is not found, replace throws.
    text.replace(text.find("Kit medic"), 9, "Kit copy");
    runText(text);
    KVKitTemplate* copy = kitTemplate("copy");
    EXPECT_FLOAT_EQ(copy->timeToLiveAftherDeath, 12.5f);
    EXPECT_EQ(copy->type, kv::KTMedic);
    EXPECT_EQ(copy->kitTeam, 2);
    // No line set this field, and the copy still holds zero after the round trip.
    EXPECT_FLOAT_EQ(copy->yawSpeed, 0.0f);

    // Team 1 is named twice and team 2 gets no geometry name, to pin down which call wins and what
    // an incomplete call leaves behind.
    lines({"ObjectTemplate.create KitPart pouch", "ObjectTemplate.boneName Bip01_Spine",
           "ObjectTemplate.copyLinksCount 2", "ObjectTemplate.setTeamGeometry 1 red",
           "ObjectTemplate.setTeamGeometry 1 blue", "ObjectTemplate.setTeamGeometry 2"});
    text = scriptOf(findTemplate("pouch"));
    text.replace(text.find("KitPart pouch"), 13, "KitPart pouch2");
    runText(text);
    auto* part = static_cast<KVKitPartTemplate*>(findTemplate("pouch2"));
    EXPECT_EQ(part->getCopyLinksCount(), 2);
    // The script wrote "Bip01_Spine", yet the id equals that of "bip01 spine": an underscore
    // stands for the space, and case does not count.
    EXPECT_EQ(part->getBoneId(), geom::BoneNames::instance().find("bip01 spine"));
    ASSERT_NE(part->findTeamGeometry(1), nullptr);
    EXPECT_EQ(*part->findTeamGeometry(1), "red") << "the first name of a team stays";
    EXPECT_EQ(part->findTeamGeometry(2), nullptr) << "a call with one argument does nothing";
}

TEST_F(KitTest, BoneNamesAreFoundWithoutRegardToCase)
{
    const u16 head = geom::BoneNames::instance().find("bip01 head");
    // Without this guard a missing bone would give NoBone on both sides and the comparison of ids
    // below would pass without proving anything.
    ASSERT_NE(head, geom::NoBone);
    const std::string stored = geom::BoneNames::instance().getName(head);
    lines({"ObjectTemplate.create KitPart helmet", "ObjectTemplate.boneName BIP01_HEAD"});
    auto* t = static_cast<KVKitPartTemplate*>(findTemplate("helmet"));
    EXPECT_EQ(t->getBoneId(), head);
    std::string expected = stored;
    // Reading the setting back gives the spelling stored in the bone table, not the one the script
    // used, with underscores for spaces so that the name stays one word.
    std::replace(expected.begin(), expected.end(), ' ', '_');
    EXPECT_EQ(line("ObjectTemplate.boneName"), expected);
}

TEST_F(KitTest, ContentsAreHiddenAndTheirIndexesListedOnce)
{
    // Two of the three items ask for slot 2, which sets up the conflict expected below.
    itemWithIndex("a", 1);
    itemWithIndex("b", 2);
    itemWithIndex("c", 2);
    lines({"ObjectTemplate.create Kit k", "ObjectTemplate.addTemplate a", "ObjectTemplate.addTemplate b",
           "ObjectTemplate.addTemplate c"});
    // Capturing starts after the templates are set up, so the exact comparison below sees what
    // making the kit logs.
    testsupport::LogCapture log;
    KVKit* first = kit("k");
    ASSERT_NE(first, nullptr);
    // Both items of the clashing pair are reported, b as well as c, while a with its own index 1
    // is not.
    EXPECT_EQ(
        log.texts(),
        (std::vector<std::string>{
            "k Kit error, index conflic. Two or more weapons use the same item index:2 checked KitPart:b",
            "k Kit error, index conflic. Two or more weapons use the same item index:2 checked KitPart:c"}));
    // The list belongs to the template and has one entry per content, duplicates included: items
    // with 1, 2 and 2 give three entries.
    EXPECT_EQ(kitTemplate("k")->contentItemIndexes, (std::vector<i32>{1, 2, 2}));
    // Contents stay children of the kit but carry the disabled flag while they are inside it.
    for (IObject* c = first->getFirstChild(); c; c = c->getNextSibling())
        EXPECT_NE(c->flags & world::ObjectFlags::IsDisabled, 0u);
    // The list was filled by the first kit of this template. Appending again would make it six
    // entries long.
    kit("k");
    EXPECT_EQ(kitTemplate("k")->contentItemIndexes.size(), 3u) << "the second kit does not append";

    lines({"ObjectTemplate.create Kit empty"});
    testsupport::LogCapture empty;
    // A kit without contents is still made; the message is a notice and not a failure.
    EXPECT_NE(kit("empty"), nullptr);
    EXPECT_EQ(empty.texts(), std::vector<std::string>{"No objects in Kit!"});
}

TEST_F(KitTest, DroppedKitsExpireOnTheServerUnlessPickedUp)
{
    itemWithIndex("rifle", 2);
    lines({"ObjectTemplate.create Kit k", "ObjectTemplate.timeToLiveAftherDeath 30",
           "ObjectTemplate.addTemplate rifle"});
    ServerGameHooks server;
    world::IObjectManager* m = world::objectManager();

    server.server = false;
    KVKit* onClient = kit("k");
    // A new kit starts enabled, and enable() returns true just when it changes the state.
    // Disabling first gives it something to change, which is also what starts the expiry on a
    // server.
    onClient->disable();
    EXPECT_TRUE(onClient->enable());
    EXPECT_FALSE(m->hasPendingMessage(onClient, kv::game::KitExpiryMessage));

    server.server = true;
    KVKit* dropped = kit("k");
    EXPECT_FALSE(dropped->enable()) << "already enabled";
    dropped->disable();
    EXPECT_TRUE(dropped->enable());
    EXPECT_TRUE(m->hasPendingMessage(dropped, kv::game::KitExpiryMessage));

    // Only message 21 releases it, and only with contents: it comes after 30 seconds.
    dropped->handleMessage(6, 0);
    // 29 seconds is short of the 30 set in the template, so nothing is released yet; the next step
    // brings the total to 30.5 and passes it.
    m->update(29.0f, 0, 0);
    EXPECT_TRUE(server.released.empty());
    m->update(1.5f, 0, 0);
    EXPECT_EQ(server.released, std::vector<IObject*>{dropped});
    // The record is cleared so that the next check sees new releases alone, and the kit is
    // disabled and enabled again to have an expiry pending for the pick-up to cancel.
    server.released.clear();
    dropped->disable();
    dropped->enable();
    KVKit* emptied = kit("k");
    IObject* content = emptied->getFirstChild();
    emptied->removeChild(content);
    // The message is delivered by hand, so the missing content is the one reason left for not
    // releasing the kit.
    emptied->handleMessage(kv::game::KitExpiryMessage, 0);
    EXPECT_TRUE(server.released.empty()) << "an empty kit stays";

    // A soldier picking it up cancels the expiry and takes the contents.
    KVSoldier* soldier = spawn();
    kv::game::itemOf(dropped)->onPickedUp(nullptr, soldier);
    // The step is far shorter than the 30 seconds, so a message that is gone was cancelled and not
    // delivered.
    m->update(0.01f, 0, 0);
    EXPECT_FALSE(m->hasPendingMessage(dropped, kv::game::KitExpiryMessage));
    // The soldier remembers the kit by object id; the kit itself lives on, without children.
    EXPECT_EQ(soldier->getKitId(), i32(dropped->getObjectId()));
    EXPECT_EQ(dropped->getFirstChild(), nullptr);

    // Anything but a soldier takes nothing.
    KVKit* other = kit("k");
    other->disable();
    other->enable();
    // The emptied kit serves as a taker that is an object but no soldier, so the expiry has to
    // stay pending.
    kv::game::itemOf(other)->onPickedUp(nullptr, emptied);
    EXPECT_TRUE(m->hasPendingMessage(other, kv::game::KitExpiryMessage));
}

// A firearm's networkable as the kit hands it to the server.
class KitContentNetworkable final : public RefCounted<world::INetworkable>
{
public:
    // Answers for two interface ids and gives null for others. It hands out the pointer without
    // adding a reference.
    IBase* queryInterface(u32 iid) override
    {
        return iid == world::INetworkable::IID || iid == IBase::IID ? this : nullptr;
    }
    // The tests compare this object's address in the hooks' lists, so the setters have nothing to
    // keep.
    void bind(IObject*) override {}
    void setNetworkableInfo(world::NetworkableInfo*) override {}
    void setBasePriority(float) override {}
};

TEST_F(KitTest, TheFirearmsOfAKitJoinAndLeaveTheReplication)
{
    itemWithIndex("bandage", 3);
    lines({"ObjectTemplate.create FireArms gun", "ObjectTemplate.create Kit k",
           "ObjectTemplate.addTemplate gun", "ObjectTemplate.addTemplate bandage"});
    ServerGameHooks server;
    KVKit* k = kit("k");
    // Contents become children in the order of their addTemplate lines, so the gun comes first and
    // the bandage second.
    IObject* gun = k->getFirstChild();
    auto* networkable = new KitContentNetworkable;
    gun->setComponent(world::ComponentId::Networkable, networkable);
    // The component slot keeps its own reference, so the one from new is given up and the gun is
    // left as owner. The raw pointer serves for comparing from here on.
    networkable->release();
    ASSERT_EQ(gun->getComponent(world::ComponentId::Networkable, world::INetworkable::IID), networkable);
    k->registerContentNetworkables();
    EXPECT_EQ(server.registered, std::vector<world::INetworkable*>{networkable}) << "the bandage has none";
    // Removing the kit takes back what registerContentNetworkables() handed over, again without an
    // entry for the bandage.
    k->remove();
    EXPECT_EQ(server.unregistered, std::vector<world::INetworkable*>{networkable});
}

TEST_F(KitTest, TheReplicationTakesInTheFirearmsTheKitsDescriptorLeavesOut)
{
    lines({"ObjectTemplate.create FireArms own_gun", "ObjectTemplate.create FireArms riding_gun",
           "ObjectTemplate.create Kit two_guns", "ObjectTemplate.addTemplate own_gun",
           "ObjectTemplate.addTemplate riding_gun"});
    net::NetworkableDescriptorManager* descriptors = net::createNetworkableDescriptorManager();
    // A failed ASSERT returns from the test at once. The destructor of this local still destroys
    // the global manager then, so it does not leak into the next test.
    struct Gone
    {
        ~Gone() { net::destroyNetworkableDescriptorManager(); }
    } gone;
    KVKit* k = kit("two_guns");
    ASSERT_NE(k, nullptr);
    IObject* own = k->getFirstChild();
    // Tolerates a missing first child, so that the assertion below reports it instead of the test
    // crashing.
    IObject* riding = own ? own->getNextSibling() : nullptr;
    ASSERT_NE(riding, nullptr);
    // The first firearm's info asks for an id of its own; the other rides in the kit's descriptor.
    RefPtr<world::NetworkableInfo> forced(new world::NetworkableInfo);
    // This flag keeps the first firearm out of the kit's descriptor: three objects get
    // networkables, but the descriptor made below has two entries.
    forced->setForceNetworkableId(true);
    // Gives an object a fake networkable and drops the creating reference, so the returned pointer
    // is borrowed and lives as long as the object holds the component.
    auto give = [](IObject* o, world::NetworkableInfo* info)
    {
        auto* n = new reptest::FakeNetworkable(o, info);
        o->setComponent(world::ComponentId::Networkable, static_cast<net::INetworkable*>(n));
        n->release();
        return n;
    };
    reptest::FakeNetworkable* ownNetworkable = give(own, forced.get());
    reptest::FakeNetworkable* ridingNetworkable = give(riding, nullptr);
    reptest::FakeNetworkable* kitNetworkable = give(k, nullptr);
    // Registering has to follow the three give() calls, since the descriptor is built from the
    // networkables present, and precede registerContentNetworkables(), which takes in what this
    // descriptor left out.
    const u16 kitId = descriptors->registerObject(k);
    ASSERT_NE(kitId, 0);
    ASSERT_EQ(descriptors->getDescriptor(kitId)->entries.size(), 2u) << "the kit and the riding firearm";
    const std::size_t before = descriptors->getDescriptorMap().size();

    testsupport::LogCapture log;
    k->registerContentNetworkables();
    const u16 ownId = ownNetworkable->getNetworkId();
    ASSERT_NE(ownId, 0);
    EXPECT_EQ(descriptors->getDescriptor(ownId)->lead(), ownNetworkable);
    // One descriptor more than before means that just the first firearm got its own.
    EXPECT_EQ(descriptors->getDescriptorMap().size(), before + 1) << "the riding firearm is not taken twice";
    EXPECT_EQ(kitNetworkable->getNetworkId(), kitId);
    // A networkable that rides in another's descriptor has no id of its own and stays at 0.
    EXPECT_EQ(ridingNetworkable->getNetworkId(), 0);
    // The message after the check is evaluated on failure alone, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.texts().empty()) << log.texts().front();

    k->remove();
    // The kit's removal undoes what registerContentNetworkables() added. The kit's own descriptor
    // came from registerObject() and stays.
    EXPECT_EQ(descriptors->getDescriptor(ownId), nullptr) << "the kit's removal lets its firearm go";
    EXPECT_NE(descriptors->getDescriptor(kitId), nullptr);
}

TEST_F(KitTest, KitPartsShowTheirTeamsGeometry)
{
    lines({"ObjectTemplate.create KitPart both", "ObjectTemplate.setTeamGeometry 0 grey",
           "ObjectTemplate.setTeamGeometry 2 green", "ObjectTemplate.create KitPart plain"});
    KitGeometryRecorder geometry;
    auto* both = static_cast<KVKitPart*>(makeObject(findTemplate("both")));
    auto* plain = static_cast<KVKitPart*>(makeObject(findTemplate("plain")));
    // Making the parts may already have recorded geometry; clearing leaves just what setTeam()
    // causes.
    geometry.given.clear();
    struct Case
    {
        i32 team;
        const char* shown;
    } cases[] = {{2, "green"}, {1, "grey"}, {0, "grey"}};
    // Team 2 has an entry and shows green. Team 1 has none and falls back to the entry of team 0,
    // grey. Starting with team 2 makes that fallback a visible change.
    for (const Case& c : cases)
    {
        both->setTeam(c.team);
        EXPECT_EQ(both->getTeam(), c.team);
        EXPECT_EQ(geometry.given[both], c.shown) << c.team;
    }
    plain->setTeam(1);
    EXPECT_EQ(plain->getTeam(), 1);
    // Uses count() because indexing the map would insert an entry for the part.
    EXPECT_EQ(geometry.given.count(plain), 0u) << "no map: the geometry stays";
}

TEST_F(KitTest, KitPartsTakenBySoldiersWearTheirPlayersTeam)
{
    itemWithIndex("knife", 2);
    lines({"ObjectTemplate.create KitPart cap", "ObjectTemplate.boneName Bip01_Head",
           "ObjectTemplate.setTeamGeometry 1 cap_one", "ObjectTemplate.setTeamGeometry 2 cap_two",
           "ObjectTemplate.create Kit k", "ObjectTemplate.addTemplate knife",
           "ObjectTemplate.addTemplate cap"});
    KVSoldier* soldier = spawn();
    TestPlayer* p = player(false);
    // The team has to be known before addKit(), because the part takes its team from the soldier's
    // player at that moment.
    p->team = 2;
    soldier->setPlayer(p);
    KitGeometryRecorder geometry;
    KVKit* k = kit("k");
    // The knife was added first and the cap second, so the cap is the second child. It is fetched
    // now because addKit() moves it to the soldier.
    IObject* cap = k->getFirstChild()->getNextSibling();
    ASSERT_TRUE(soldier->addKit(k));
    EXPECT_EQ(cap->getParent(), soldier);
    EXPECT_EQ(static_cast<KVKitPart*>(cap)->getTeam(), 2);
    EXPECT_EQ(geometry.given[cap], "cap_two");
    // The kit's contents are split up: the cap hangs on the soldier, while the knife goes into the
    // slot its index 2 asks for.
    EXPECT_EQ(soldier->getItemContainer()->getItem(2)->getTemplate()->getName(), "knife");
}

TEST_F(KitTest, SampleKitFillsTheSlotsAndDropsWithItsTeamsHelmet)
{
    testsupport::LogCapture log;
    ASSERT_TRUE(runShipped("Objects/Kits/Weapons.con"));
    ASSERT_TRUE(runShipped("Objects/Kits/Kits.con"));
    auto* rifle = findTemplate("kv_rifle");
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(queryInterfaceAs<world::IItemTemplate>(rifle), nullptr) << "hand firearms are items";
    EXPECT_TRUE(log.texts().empty()) << log.texts().front();

    KVSoldier* soldier = spawn(3.0f, 4.0f);
    TestPlayer* p = player(false);
    p->team = 2;
    soldier->setPlayer(p);
    KitGeometryRecorder geometry;
    // Object lines in a script act on the active object, so the soldier has to be made active
    // before the kit is added by name.
    world::objectManager()->setActiveObject(soldier);
    line("Object.addKitByName kv_assault_kit");
    // A kit id of -1 means that the soldier has no kit.
    ASSERT_NE(soldier->getKitId(), -1);
    auto* slots = soldier->getItemContainer();
    // The assault kit's machine gun, its main weapon, in hand.
    IObject* held = slots->getItem(3);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->getTemplate()->getName(), "kv_machine_gun");
    EXPECT_EQ(soldier->getActiveItemIndex(), 3);
    EXPECT_EQ(held->getParent(), soldier) << "raised";
    // The helmet and the vest hang on the soldier after his body parts, each in team 2's colours.
    ASSERT_GE(soldier->getPartBindings().size(), 2u);
    const auto& bindings = soldier->getPartBindings();
    // The kit's parts are appended to the bindings, helmet before vest, so they are the last two.
    // The size check above keeps this index from wrapping below zero.
    IObject* helmet = bindings[bindings.size() - 2].part;
    IObject* vest = bindings.back().part;
    EXPECT_EQ(helmet->getTemplate()->getName(), "kv_helmet");
    EXPECT_EQ(geometry.given[helmet], "kv_helmet_team2_m");
    EXPECT_EQ(vest->getTemplate()->getName(), "kv_vest");
    EXPECT_EQ(geometry.given[vest], "kv_vest_team2_m");

    // Looked up before the drop, while the soldier still carries the kit's id.
    IObject* kitObject = world::objectManager()->getObjectById(u32(soldier->getKitId()));
    // Dropping gathers the worn parts and the weapon in hand back under the kit, places it where
    // the soldier stands, here x 3 and z 4, and enables it.
    ASSERT_TRUE(soldier->dropKit());
    EXPECT_EQ(helmet->getParent(), kitObject);
    EXPECT_EQ(vest->getParent(), kitObject);
    EXPECT_EQ(held->getParent(), kitObject);
    EXPECT_NEAR(kitObject->getAbsolutePosition()->x, 3.0f, 1e-4f);
    EXPECT_NEAR(kitObject->getAbsolutePosition()->z, 4.0f, 1e-4f);
    EXPECT_TRUE(static_cast<KVKit*>(kitObject)->isEnabled());

    // Taken again: the firearm launches projectiles again.
    auto* firearm = kv::game::KVFireArms::from(held);
    ASSERT_NE(firearm, nullptr);
    // Set by hand first; otherwise the check below could pass on a flag that was false all along.
    firearm->setStateFlag(true);
    ASSERT_TRUE(soldier->addKit(kitObject));
    EXPECT_FALSE(firearm->getStateFlag());
}

TEST_F(KitTest, ReplacingTheItemsRemovesThemAndTheKitAndHoldsOneNewItem)
{
    // Slots 2 and 3 are filled from the kit and slot 5 by a single item, so the replacement has to
    // clear both kinds.
    itemWithIndex("rifle", 2);
    itemWithIndex("bandage", 3);
    itemWithIndex("knife", 5);
    lines({"ObjectTemplate.create Kit k", "ObjectTemplate.addTemplate rifle",
           "ObjectTemplate.addTemplate bandage"});
    ServerGameHooks server;
    KVSoldier* s = spawn();
    ASSERT_NE(s, nullptr);
    s->addKitByName("k");
    s->addItem("knife", 5);
    world::IItemContainer* slots = s->getItemContainer();
    // The old objects are remembered before the call, since the slots will no longer lead to them.
    std::vector<IObject*> old = {slots->getItem(2), slots->getItem(3), slots->getItem(5)};
    for (IObject* o : old)
        ASSERT_NE(o, nullptr);
    auto* networkable = new KitContentNetworkable;
    // Just the rifle gets a networkable, so exactly one unregistration is expected after the
    // replacement.
    old[0]->setComponent(world::ComponentId::Networkable, networkable);
    networkable->release();

    s->replaceItems("knife");
    EXPECT_EQ(s->getKitId(), -1);
    EXPECT_EQ(s->getActiveItemIndex(), 5);
    IObject* knife = slots->getItem(5);
    ASSERT_NE(knife, nullptr);
    EXPECT_EQ(s->getWeapons(), std::vector<IObject*>{knife});
    // Slots hold object ids, with -1 for an empty one. Slot 5 has to hold the new knife and the
    // others nothing.
    for (std::size_t i = 0; i < s->getItemSlots().size(); ++i)
        EXPECT_EQ(s->getItemSlots()[i], i == 5 ? i32(knife->getObjectId()) : -1) << i;
    for (IObject* o : old)
    {
        // The old knife came from the same template and sat in the same slot, so comparing
        // pointers is what shows that a new object was made.
        EXPECT_NE(o, knife);
        EXPECT_TRUE(o->isRemoved());
    }
    EXPECT_EQ(server.unregistered, std::vector<world::INetworkable*>{networkable});
    EXPECT_NE(knife->flags & world::ObjectFlags::IsVisible, 0u);
    EXPECT_EQ(knife->flags & world::ObjectFlags::IsDisabled, 0u);

    // An unknown template costs 5 hit points and leaves the items as they are.
    RecordingGame game;
    game.server = true;
    // The lines below change the active template. Armour therefore reaches the soldier spawned
    // after them, not the one made earlier.
    world::objectTemplateManager()->setActiveTemplate(findTemplate("kv_soldier"));
    lines({"ObjectTemplate.hasArmor 1", "ObjectTemplate.maxHitPoints 100", "ObjectTemplate.hitPoints 100"});
    KVSoldier* armoured = spawn(3.0f);
    ASSERT_NE(armoured, nullptr);
    armoured->addItem("knife", 5);
    IObject* kept = armoured->getItemContainer()->getItem(5);
    armoured->replaceItems("nothing");
    // The soldier starts with 100 hit points, so the cost of 5 leaves 95.
    EXPECT_FLOAT_EQ(kv::game::armorOf(armoured)->getHitPoints(), 95.0f);
    // The same pointer has to come back, not just another knife from the same template.
    EXPECT_EQ(armoured->getItemContainer()->getItem(5), kept);
}
} // namespace
