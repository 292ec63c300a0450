// Firearms bundles: firing their firearm children in turn or all at once, the pauses of
// their rate of fire and reload, the weapon queries answered for the children, and the
// template's console members and script text.
#include "WeaponTestSupport.h"

#include "game/weapons/KVFireArmsBundle.h"
#include "support/LogCapture.h"
#include "world/ObjectTemplateManager.h"

using namespace weapontest;
using kv::game::IFireListener;
using kv::game::KVFireArmsBundle;
using kv::game::KVFireArmsBundleTemplate;
using kv::game::FireArmsMessage::Fire;
using kv::game::FireArmsMessage::NoPlayer;
using kv::game::FireArmsMessage::Reload;

namespace
{
// Records which gun fired, in order.
class ShotLog final : public IFireListener
{
public:
    // The log keeps a reference to the vector, not a copy, so several guns can share one list and
    // their shots stay in firing order. The vector has to outlive every log.
    ShotLog(std::vector<int>& shots, int gun) : shots(shots), gun(gun) {}
    void onFire() override { shots.push_back(gun); }
    std::vector<int>& shots;
    int gun;
};

// Each test builds its bundles through bundle(), hooks the guns to the shared shot list with
// listen(), and then compares that list with the order it expects.
class FireArmsBundleTest : public WeaponFixture
{
protected:
    // A bundle of the child templates with the extra lines.
    KVFireArmsBundle* bundle(const std::vector<std::string>& children,
                             const std::vector<std::string>& extra = {})
    {
        // The child templates are made once per test, and "shell" answers for the whole set. The
        // bgun has a rate of 0, so its own round cycle does not hold back a shot the bundle passes
        // on; what the tests time is the bundle's pause.
        if (!findTemplate("shell"))
            lines({"ObjectTemplate.create Projectile shell", "ObjectTemplate.timeToLive CRD_NONE/10/0/0",
                   "ObjectTemplate.create FireArms bgun", "ObjectTemplate.projectileTemplate shell",
                   "ObjectTemplate.roundOfFire 0", "ObjectTemplate.create FireArms bottomless",
                   "ObjectTemplate.projectileTemplate shell", "ObjectTemplate.numOfMag -1",
                   "ObjectTemplate.create HandFireArms bhand", "ObjectTemplate.projectileTemplate shell"});
        // The running number gives each bundle a template name of its own, so a test can build
        // several and still find the right one.
        const std::string name = "bundle" + std::to_string(++bundles);
        lines({"ObjectTemplate.create FireArmsBundle " + name});
        // The same name may be given more than once; each line adds one more child.
        for (const std::string& c : children)
            lines({"ObjectTemplate.addTemplate " + c});
        // These lines still address the bundle, since no other template has been created since its
        // own create line.
        lines(extra);
        world::IObject* o = makeObject(findTemplate(name));
        if (!o) return nullptr;
        o->init();
        return KVFireArmsBundle::from(o);
    }
    // Every child, listened to: the shot log names the child's place.
    void listen(KVFireArmsBundle* b)
    {
        // The counter runs over all children, whether or not they are firearms, so a log entry is
        // a place in the child list and not a place in the firing turn. With {bhand, bgun, bgun}
        // the plain guns log 1 and 2.
        int i = 0;
        for (world::IObject* c = b->getFirstChild(); c; c = c->getNextSibling(), ++i)
            if (KVFireArms* gun = KVFireArms::from(c))
            {
                // The fixture owns the log and the gun gets a plain pointer. The log sits on the
                // heap, so that pointer stays good when the vector grows.
                listeners.push_back(std::make_unique<ShotLog>(shots, i));
                gun->addFireListener(listeners.back().get());
                gun->handleMessage(kv::game::FireArmsMessage::Ready, NoPlayer);
            }
    }
    static KVFireArms* child(KVFireArmsBundle* b, int index)
    {
        world::IObject* c = b->getFirstChild();
        // The index starts at 0 and counts every sibling. The walk stops early if the children run
        // out, leaving c null.
        for (int i = 0; c && i < index; ++i)
            c = c->getNextSibling();
        return KVFireArms::from(c);
    }

    int bundles = 0;
    std::vector<int> shots;
    // Declared after shots and therefore destroyed before it, so no log is left with a dangling
    // reference.
    std::vector<std::unique_ptr<ShotLog>> listeners;
};

TEST_F(FireArmsBundleTest, FiresItsFirearmsInTurnAtItsRateOfFire)
{
    KVFireArmsBundle* b = bundle({"bgun", "bgun", "bgun"});
    ASSERT_NE(b, nullptr);
    // The bundle counts its pauses down in update(), so it needs the per-frame flag.
    EXPECT_TRUE(b->flags & world::ObjectFlags::HasUpdate);
    listen(b);
    // No roundOfFire line is given, so 0.1 s is the default pause, and 0.11 s is just enough to
    // end it. Had the second message of a round been accepted, ten shots would be logged instead
    // of five.
    for (int i = 0; i < 5; ++i)
    {
        b->handleMessage(Fire, NoPlayer);
        EXPECT_FLOAT_EQ(b->getFireTimer(), 0.1f);
        b->handleMessage(Fire, NoPlayer); // within the pause: dropped
        b->update(0.11f, 0);
    }
    EXPECT_EQ(shots, (std::vector<int>{0, 1, 2, 0, 1}));

    shots.clear();
    // The fifth shot came from gun 1, so an index of 0 after this cannot be left over from the
    // shooting.
    b->handleMessage(Reload, NoPlayer);
    EXPECT_EQ(b->getCurrentIndex(), 0u) << "a reload starts the turn again";
    EXPECT_FLOAT_EQ(b->getReloadTimer(), 1.0f);
    b->handleMessage(Fire, NoPlayer);
    // Half of the default 1 s reload is gone, and the bundle must still refuse to fire.
    b->update(0.5f, 0);
    b->handleMessage(Fire, NoPlayer);
    EXPECT_TRUE(shots.empty()) << "no shot during the reload";
    b->update(0.4f, 4);
    b->handleMessage(Fire, NoPlayer);
    EXPECT_TRUE(shots.empty()) << "an update with bit 4 runs no timer";
    // The update with bit 4 took nothing off, so 0.5 s were left and 0.6 s end them.
    b->update(0.6f, 0);
    // The reload message went on to the children as well. Each counts it down in its own update(),
    // so the test has to run them by hand before a shot can pass.
    for (int i = 0; i < 3; ++i)
        child(b, i)->update(1.1f, 0); // the children's own reloads end
    b->handleMessage(Fire, NoPlayer);
    EXPECT_EQ(shots, (std::vector<int>{0}));
}

TEST_F(FireArmsBundleTest, FiresEveryFirearmAtOnceWhenAsked)
{
    // The extra lines set the bundle's rate, not that of the guns: 4 rounds a second make a pause
    // of 1 / 4 = 0.25 s.
    KVFireArmsBundle* b =
        bundle({"bgun", "bgun"}, {"ObjectTemplate.fireAllAtOnce 1", "ObjectTemplate.roundOfFire 4"});
    ASSERT_NE(b, nullptr);
    listen(b);
    b->handleMessage(Fire, NoPlayer);
    EXPECT_FLOAT_EQ(b->getFireTimer(), 0.25f);
    // 0.3 s outlasts the pause, so the second message fires both guns again, in child order.
    b->update(0.3f, 0);
    b->handleMessage(Fire, NoPlayer);
    EXPECT_EQ(shots, (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(FireArmsBundleTest, HandFirearmChildrenAreNeitherCountedNorFiredButReload)
{
    KVFireArmsBundle* b = bundle({"bhand", "bgun", "bgun"});
    ASSERT_NE(b, nullptr);
    listen(b);
    // Each 0.2 s update ends the 0.1 s pause. If the hand firearm at place 0 had a share in the
    // turn, one of the three messages would fall to it and the log would not read 1, 2, 1.
    for (int i = 0; i < 3; ++i)
    {
        b->handleMessage(Fire, NoPlayer);
        b->update(0.2f, 0);
    }
    EXPECT_EQ(shots, (std::vector<int>{1, 2, 1})) << "the turn runs over the two plain firearms";
    ASSERT_NE(child(b, 0), nullptr);
    ASSERT_NE(child(b, 1), nullptr);
    b->handleMessage(Reload, NoPlayer);
    EXPECT_GT(child(b, 1)->getReloadTimer(), 0.0f) << "the reload reaches every child";
}

TEST_F(FireArmsBundleTest, AnswersTheWeaponQueriesForItsFirearms)
{
    KVFireArmsBundle* pair = bundle({"bgun", "bgun"});
    ASSERT_NE(pair, nullptr);
    // The bgun sets neither magSize nor numOfMag, so the defaults apply: 2 guns x 3 magazines x 30
    // rounds = 180, listed as six magazines of 30.
    EXPECT_EQ(pair->getTotalAmmo(), 180);
    EXPECT_EQ(pair->getMagazines(), (std::vector<i32>(6, 30))) << "the children's magazines";
    EXPECT_EQ(pair->getProjectileTemplate(), findTemplate("shell"));

    KVFireArmsBundle* mixed = bundle({"bgun", "bottomless"});
    ASSERT_NE(mixed, nullptr);
    // One bottomless child makes the whole total -1; it is not added to the other gun's 90 rounds.
    EXPECT_EQ(mixed->getTotalAmmo(), -1);

    // The only child is a hand firearm, which does not count, so the queries must cope with an
    // empty set of firearms.
    KVFireArmsBundle* empty = bundle({"bhand"});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTotalAmmo(), 0);
    EXPECT_TRUE(empty->getMagazines().empty());
    EXPECT_EQ(empty->getProjectileTemplate(), nullptr);
    empty->handleMessage(Fire, NoPlayer);
    EXPECT_FLOAT_EQ(empty->getFireTimer(), 0.1f) << "a bundle without firearms still pauses";
    // With no firearms there is no turn to advance, so the index stays put.
    EXPECT_EQ(empty->getCurrentIndex(), 0u);

    // Setters on the bundle pass down to its firearms. The child has no minimum deviation of its
    // own, so its total is exactly the 0.3 handed down.
    pair->setExtraDeviation(0.3f);
    EXPECT_FLOAT_EQ(child(pair, 1)->getDeviation(), 0.3f);
    pair->setStateFlag(true);
    EXPECT_TRUE(child(pair, 0)->getStateFlag());
}

TEST_F(FireArmsBundleTest, ConsoleMembersReachTheBundleAndTheScriptReadsBack)
{
    // Inputs may be given by number or by name: 10 is stored as it stands, and c_PIFire becomes 8.
    // The script text further down writes both as names.
    lines({"ObjectTemplate.create FireArmsBundle twin", "ObjectTemplate.numOfMag 2",
           "ObjectTemplate.inputFire 10", "ObjectTemplate.inputReload c_PIFire",
           "ObjectTemplate.reloadTime 2.5", "ObjectTemplate.roundOfFire 4",
           "ObjectTemplate.fireAllAtOnce 1"});
    auto* t = static_cast<KVFireArmsBundleTemplate*>(
        findTemplate("twin")->castTo(KVFireArmsBundleTemplate::ClassId));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(line("ObjectTemplate.numOfMag"), "2");
    EXPECT_FLOAT_EQ(t->numOfMag, 2.0f);
    EXPECT_EQ(t->inputFire, 10);
    EXPECT_EQ(t->inputReload, 8);
    EXPECT_TRUE(t->fireAllAtOnce);
    // Every expected line ends in its newline, so a value cannot match as the mere start of a
    // longer one, as 2 would in 2.5.
    const std::string text = scriptOf(t);
    for (const char* l : {"ObjectTemplate.numOfMag 2\n", "ObjectTemplate.inputFire c_PIUse\n",
                          "ObjectTemplate.inputReload c_PIFire\n", "ObjectTemplate.reloadTime 2.5\n",
                          "ObjectTemplate.roundOfFire 4\n", "ObjectTemplate.fireAllAtOnce 1\n"})
        EXPECT_NE(text.find(l), std::string::npos) << l;
    // The template must go before its own script runs, or the lookup below could find the old one
    // and the round trip would prove nothing.
    world::objectTemplateManager()->removeTemplateByName("twin");
    runText(text);
    ASSERT_NE(findTemplate("twin"), nullptr);
    EXPECT_EQ(scriptOf(findTemplate("twin")), text);

    lines({"ObjectTemplate.create FireArmsBundle plain"});
    // A value never set is left out of the script text.
    EXPECT_EQ(scriptOf(findTemplate("plain")).find("ObjectTemplate.numOfMag"), std::string::npos);

    // The inputFire line works on whichever template was created last, so the same words must
    // reach a different class's field here.
    lines({"ObjectTemplate.create HandFireArms sidearm", "ObjectTemplate.inputFire 10"});
    EXPECT_EQ(static_cast<kv::game::KVFireArmsTemplate*>(
                  findTemplate("sidearm")->castTo(kv::game::ClassIds::FireArms))
                  ->inputFire,
              10)
        << "the same line sets the firearm's field on a hand firearm template";
}
} // namespace
