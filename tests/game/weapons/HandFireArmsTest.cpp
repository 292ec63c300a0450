// Hand firearms on their own: selection and readiness, holstered regain, the template's
// console members and its script text.
#include "LoopbackSound.h"
#include "WeaponTestSupport.h"

#include "game/items/KVItem.h"
#include "game/weapons/KVHandFireArms.h"
#include "sound/ObjectSoundPlayer.h"
#include "sound/SoundPatchGroup.h"
#include "support/LogCapture.h"
#include "world/ObjectTemplateManager.h"
#include "world/PlayerManager.h"

using namespace weapontest;
using kv::game::KVHandFireArms;
using kv::game::KVHandFireArmsTemplate;
using kv::game::FireArmsMessage::Fire;
using kv::game::FireArmsMessage::NoPlayer;
using kv::game::FireArmsMessage::Ready;

namespace
{
// The time in seconds that fakeClock returns. It stands still unless a test assigns it, so
// holstered time can be set exactly. It is shared by the whole file, which is why the fixture's
// constructor sets it back to 0 before each test.
double fakeNow = 0.0;
double fakeClock()
{
    return fakeNow;
}

// Runs hand firearms on fakeClock in place of the real clock. KVHandFireArms has one clock for the
// class, not one for each weapon, so the destructor must put the saved one back or later tests
// would keep running on frozen time.
class HandFireArmsTest : public WeaponFixture
{
protected:
    // setClock returns the clock it replaces, so one call both installs the fake and saves what
    // the destructor restores.
    HandFireArmsTest() : savedClock(KVHandFireArms::setClock(&fakeClock)) { fakeNow = 0.0; }
    ~HandFireArmsTest() override { KVHandFireArms::setClock(savedClock); }

    // Makes a hand firearm from a template of its own, with the extra lines applied to it. Console
    // lines act on the template created last, so the shell has to be created before the weapon and
    // the extra lines must follow the weapon's create line.
    KVHandFireArms* gun(const std::vector<std::string>& extra)
    {
        // The shell is shared by all guns of a test and is created on the first call only.
        if (!findTemplate("shell"))
            lines({"ObjectTemplate.create Projectile shell", "ObjectTemplate.timeToLive CRD_NONE/10/0/0"});
        const std::string name = "hand" + std::to_string(++guns);
        lines({"ObjectTemplate.create HandFireArms " + name, "ObjectTemplate.projectileTemplate shell"});
        lines(extra);
        return KVHandFireArms::from(makeFireArms(name));
    }
    // Gives null for an unknown name. The cast goes through the class id, so a template of another
    // class is not taken for a hand firearm.
    KVHandFireArmsTemplate* handTemplate(const std::string& name)
    {
        world::IObjectTemplate* t = findTemplate(name);
        return t ? static_cast<KVHandFireArmsTemplate*>(t->castTo(KVHandFireArmsTemplate::ClassId)) : nullptr;
    }
    // The template's text, then the same text after the template is made again from it.
    std::pair<std::string, std::string> rerun(const std::string& name)
    {
        // The text is taken before the removal, since afterwards the name finds nothing. If
        // running the text does not bring the template back, the second string is empty and the
        // comparison of the two fails without reading a null template.
        const std::string text = scriptOf(findTemplate(name));
        world::objectTemplateManager()->removeTemplateByName(name);
        runText(text);
        return {text, findTemplate(name) ? scriptOf(findTemplate(name)) : std::string()};
    }

    // Numbers the templates hand1, hand2 and so on, so one gun's lines never change another gun's
    // template.
    int guns = 0;
    KVHandFireArms::Clock savedClock;
};

TEST_F(HandFireArmsTest, SelectionShowsTheWeaponAndReadiesItAfterTheDelay)
{
    KVHandFireArms* g = gun({});
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->isNotReady()) << "a new hand firearm waits for its selection";
    EXPECT_FALSE(g->canFire());
    EXPECT_EQ(g->getOwnerId(), -1);

    g->setFlags(world::ObjectFlags::IsDisabled, 0);
    ASSERT_TRUE(g->select());
    EXPECT_FALSE(g->flags & world::ObjectFlags::IsDisabled);
    EXPECT_FALSE(g->select()) << "selecting twice";
    EXPECT_TRUE(g->isNotReady()) << "ready only when the delayed message arrives";
    // Readiness comes from a message delivered during the passes, not from select() itself, so the
    // state is read again only after them.
    for (int i = 0; i < 4; ++i)
        pass();
    EXPECT_FALSE(g->isNotReady());
    EXPECT_TRUE(g->canFire());
    EXPECT_TRUE(kv::game::itemOf(g)->isReady());

    g->deselect();
    EXPECT_FALSE(g->isSelected());
    EXPECT_TRUE(g->flags & world::ObjectFlags::IsDisabled);
    EXPECT_TRUE(g->isNotReady());
    // A second deselect changes nothing and must not block the next select.
    g->deselect();
    EXPECT_FALSE(g->isSelected());
    EXPECT_TRUE(g->select()) << "selectable again once put away";
}

TEST_F(HandFireArmsTest, PuttingTheWeaponAwayWhileItFiresStopsItsLoopingShot)
{
    // The output, the sound pool and the data come before the gun, because its template lines name
    // a sound script to load.
    gameobjecttest::LoopbackSound out;
    ASSERT_TRUE(out.open());
    ASSERT_TRUE(sound::createSoundMemoryPool());
    useShippedData();
    KVHandFireArms* g = gun({"ObjectTemplate.magSize 30", "ObjectTemplate.roundOfFire 10",
                             "ObjectTemplate.loadSoundScript Objects/Kits/Sound/Rifle.ssc"});
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->getSoundPart(), nullptr);
    sound::SoundPlayerGroup* patch = g->getSoundPart()->member(0);
    ASSERT_NE(patch, nullptr);
    sound::ObjectSoundPlayer* loop = patch->player(5);
    ASSERT_NE(loop, nullptr);
    // A layer with a nonzero instanceId holds a voice. One such layer is enough to count as
    // looping.
    auto looping = [&]
    {
        for (u32 layer = 0; layer < loop->getLayerCount(); ++layer)
            if (loop->layerHandle(layer)->instanceId != 0) return true;
        return false;
    };
    ASSERT_TRUE(g->select());
    // Ready is sent by hand in place of waiting for the delayed message. Without it the gun could
    // not fire and no loop would start.
    g->handleMessage(Ready, NoPlayer);
    g->handleMessage(Fire, NoPlayer);
    g->update(1.0f / 30.0f, 0);
    loop->update(1.0f / 30.0f); // the sound update takes the loop's voice
    ASSERT_TRUE(looping()) << "the shot's loop (event 5) plays";
    g->deselect();
    // No sound update runs between deselect and this check, so deselect itself has to release the
    // voice.
    EXPECT_FALSE(looping()) << "put away, the loop stops";
    // The sound output is a local and is destroyed before the fixture is, so the gun is removed
    // while the output still exists.
    g->remove();
}

TEST_F(HandFireArmsTest, AnEmptyWeaponRefusesSelectionOnlyWhenItsTemplateSaysSo)
{
    // Refusal needs both an empty weapon and the flag. The other two rows each drop one of these
    // conditions and must select.
    const struct
    {
        const char* name;
        std::vector<std::string> lines;
        bool selects;
    } cases[] = {
        {"empty, refusing", {"ObjectTemplate.numOfMag 0", "ObjectTemplate.cantSelectWhenNoAmmo 1"}, false},
        {"empty, allowed", {"ObjectTemplate.numOfMag 0"}, true},
        {"loaded, refusing", {"ObjectTemplate.cantSelectWhenNoAmmo 1"}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KVHandFireArms* g = gun(c.lines);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->select(), c.selects);
        // A refused select must also leave the weapon unselected, not just return false.
        EXPECT_EQ(g->isSelected(), c.selects);
    }
}

TEST_F(HandFireArmsTest, ASelfFillingWeaponRegainsRoundsForTheTimeItWasHolstered)
{
    KVHandFireArms* g =
        gun({"ObjectTemplate.magType 1", "ObjectTemplate.reloadtime 2", "ObjectTemplate.magSize 200",
             "ObjectTemplate.numOfMag 1", "ObjectTemplate.roundOfFire 150"});
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->select());
    g->handleMessage(Ready, NoPlayer);
    g->handleMessage(Fire, NoPlayer);
    // One shot of this weapon costs roundOfFire rounds: 200 - 150 = 50.
    ASSERT_EQ(g->currentRounds(), 50);
    fakeNow = 10.0;
    // Holstered time starts here, at 10.0, and ends at the select at 11.5. That gives 30 x 2 x 1.5
    // = 90 rounds, and 50 + 90 = 140. Counting from the first select at 0 would fill the magazine
    // to 200 and fail the check.
    g->deselect();
    fakeNow = 11.5;
    ASSERT_TRUE(g->select());
    EXPECT_EQ(g->currentRounds(), 140) << "30 x reloadtime 2 x 1.5 s";
    g->deselect();
    // Holstered for 88.5 s, the weapon would gain 5310 rounds, so the cap decides the result.
    fakeNow = 100.0;
    ASSERT_TRUE(g->select());
    EXPECT_EQ(g->currentRounds(), 200) << "never beyond magSize";
}

TEST_F(HandFireArmsTest, AFreshTemplateWritesTheDeviationLinesAndReadsBackTheSame)
{
    lines({"ObjectTemplate.create HandFireArms fresh"});
    KVHandFireArmsTemplate* t = handTemplate("fresh");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->delayToUse, 0.5f);
    EXPECT_TRUE(t->getFlags() & world::TemplateFlags::CreateNotInGrid);
    const std::string text = scriptOf(t);
    // The deviation lines are written even when their values are zero or one, while the item
    // members below are left out until they are set.
    for (const char* l : {"ObjectTemplate.delayToUse 0.5\n", "ObjectTemplate.setTurnDev 0 0 0 0\n",
                          "ObjectTemplate.setSpeedDev 0 0 0 0\n", "ObjectTemplate.setMiscDev 0 0 0\n",
                          "ObjectTemplate.setDevMod 1 1 1\n"})
        EXPECT_NE(text.find(l), std::string::npos) << l;
    for (const char* absent : {"itemType", "itemIndex", "cantSelectWhenNoAmmo"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;

    // The itemIndex of 0 is set on purpose: it must be written back, so 0 is not the same as
    // unset. The last setTurnDev has too few values and must leave the earlier four in place.
    lines({"ObjectTemplate.create HandFireArms rifle", "ObjectTemplate.itemIndex 0",
           "ObjectTemplate.itemType 3", "ObjectTemplate.cantSelectWhenNoAmmo 1",
           "ObjectTemplate.setTurnDev 2 0.1 0.2 0.05", "ObjectTemplate.setSpeedDev 3 0.5 0.25 0.1",
           "ObjectTemplate.setMiscDev 1 0.3 0.02", "ObjectTemplate.setDevMod 1 0.75 0.5",
           "ObjectTemplate.setTurnDev 9 9 9", "ObjectTemplate.magSize 12"});
    KVHandFireArmsTemplate* r = handTemplate("rifle");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(line("ObjectTemplate.itemIndex"), "0");
    EXPECT_EQ(line("ObjectTemplate.itemType"), "3");
    EXPECT_FLOAT_EQ(r->turnDev.max, 2.0f) << "three values for four change nothing";
    EXPECT_FLOAT_EQ(r->turnDev.pitchFactor, 0.1f);
    EXPECT_FLOAT_EQ(r->turnDev.yawFactor, 0.2f);
    EXPECT_FLOAT_EQ(r->turnDev.decrease, 0.05f);
    EXPECT_FLOAT_EQ(r->speedDev.throttleFactor, 0.5f);
    EXPECT_FLOAT_EQ(r->devMod.lying, 0.5f);
    const auto [before, after] = rerun("rifle");
    for (const char* l :
         {"ObjectTemplate.itemType 3\n", "ObjectTemplate.itemIndex 0\n",
          "ObjectTemplate.cantSelectWhenNoAmmo 1\n", "ObjectTemplate.setTurnDev 2 0.1 0.2 0.05\n",
          "ObjectTemplate.setSpeedDev 3 0.5 0.25 0.1\n", "ObjectTemplate.setMiscDev 1 0.3 0.02\n",
          "ObjectTemplate.setDevMod 1 0.75 0.5\n", "ObjectTemplate.magSize 12\n"})
        EXPECT_NE(before.find(l), std::string::npos) << l;
    // Comparing the whole texts also catches a line that the list above does not name being lost,
    // changed or moved.
    EXPECT_EQ(after, before);
    // The template is looked up again because rerun removed the one that r points to.
    ASSERT_NE(handTemplate("rifle"), nullptr);
    EXPECT_TRUE(handTemplate("rifle")->cantSelectWhenNoAmmo);
}

TEST_F(HandFireArmsTest, TheItemTemplatePartCarriesIndexAndType)
{
    lines({"ObjectTemplate.create HandFireArms pistol", "ObjectTemplate.itemIndex 1"});
    auto* part = queryInterfaceAs<world::IItemTemplate>(findTemplate("pistol"));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getItemIndex(), 1);
    // Set through the interface and read through the class: both must reach the same field.
    part->setItemType(7);
    EXPECT_EQ(handTemplate("pistol")->itemType, 7);
    EXPECT_NE(findTemplate("pistol")->castTo(kv::game::ClassIds::FireArms), nullptr);
    EXPECT_NE(findTemplate("pistol")->castTo(kv::game::ClassIds::AnimatedBundle), nullptr);
}
TEST_F(HandFireArmsTest, AGrowingAmmunitionIsReportedForItsOwnerOnTheServer)
{
    world::IPlayerManager* players = world::playerManager();
    ASSERT_NE(players, nullptr);
    auto* owner = new world::Player;
    owner->setName("owner");
    owner->setPlayerId(77);
    players->addPlayer(owner);
    // With roundOfFire 0 the gun can fire again without an update in between, which shootOne
    // relies on.
    KVHandFireArms* g = gun({"ObjectTemplate.numOfMag 1", "ObjectTemplate.roundOfFire 0"});
    ASSERT_NE(g, nullptr);
    kv::game::itemOf(g)->setHolderPlayerId(77);
    ASSERT_TRUE(g->select());
    g->handleMessage(Ready, NoPlayer);
    // Makes room for one round, so that a following refill really grows the ammunition. A failed
    // assertion leaves only this lambda, not the whole test.
    auto shootOne = [&]
    {
        const i32 before = g->currentRounds();
        g->handleMessage(Fire, NoPlayer);
        ASSERT_EQ(g->currentRounds(), before - 1);
    };

    shootOne();
    game.server = true;
    g->refillAmmo(1);
    EXPECT_EQ(game.notifications, (std::vector<i32>{0}));
    // The refill before this one filled the magazine again, so these five rounds add nothing and
    // no second notice is sent.
    g->refillAmmo(5);
    EXPECT_EQ(game.notifications.size(), 1u) << "a full magazine did not grow";
    game.server = false;
    shootOne();
    g->refillAmmo(1);
    EXPECT_EQ(game.notifications.size(), 1u) << "only the server reports";
    game.server = true;
    kv::game::itemOf(g)->setHolderPlayerId(-1);
    // A round is fired first so that the refill does grow the ammunition. Only the missing holder
    // can then be what keeps the notice back.
    shootOne();
    g->refillAmmo(1);
    EXPECT_EQ(game.notifications.size(), 1u) << "no owner to tell";

    // The manager lets go of the player before the test gives up its own reference.
    players->removePlayer(owner);
    owner->release();
}
} // namespace
