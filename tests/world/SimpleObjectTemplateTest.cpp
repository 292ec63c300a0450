/*
 * Checks how console lines change an object template's settings and how objects built from that
 * template then behave. The base fixture runs script lines against the active template through its
 * own console; a derived fixture adds a recording game so that death, collisions and hit point
 * changes can be observed. The fakes record calls or give fixed answers, and the expectations read
 * the effect back from them, from object flags or from the settings. Objects take up settings,
 * geometry and sound while they are created, so tests prepare the template first. Fakes and
 * switches are installed process-wide and have to be taken out again between tests.
 */
#include "FakeObjectSound.h"
#include "GridTestSupport.h"
#include "WorldTestSupport.h"

#include "console/Console.h"
#include "console/ConsoleMethod.h"
#include "console/IConsole.h"
#include "support/LogCapture.h"
#include "world/ObjectGeometry.h"
#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"
#include "world/WorldEnvironment.h"

#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// Makes a private console the current one for the length of a test, so that the current script
// file and other console state of one test do not reach the next.
class SimpleObjectTemplateTest : public worldtest::WorldFixture
{
protected:
    SimpleObjectTemplateTest()
    {
        // The old pointer has to be read before it is overwritten, or the destructor would put the
        // test's own console back, which dies with the fixture.
        savedConsole = io::currentConsole;
        io::currentConsole = &console;
    }
    // The sound switches and the reader pointer are process-wide. Resetting them here rather than
    // at the end of a test also covers a test that stops early at a failed ASSERT, and keeps a
    // reader living in a test body from staying installed for the next test.
    ~SimpleObjectTemplateTest() override
    {
        io::currentConsole = savedConsole;
        setDisableSoundScript(false);
        setReloadSoundScript(false);
        setSoundScriptReader(nullptr);
    }
    // Runs one script line with full access and returns the text it produced: empty after a
    // setting was written, the value after one was read, or the error message. Tests therefore
    // compare the text and ignore the return value of executeLine.
    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }
    // Creates a template and returns it as its concrete class through castTo, which checks the
    // class id. The new template also becomes the active one, so the lines that follow act on it.
    // The type must be a registered one, because the result is dereferenced at once.
    SimpleObjectTemplate* make(const std::string& type, const std::string& name)
    {
        return static_cast<SimpleObjectTemplate*>(
            templates().createTemplateByTypeName(type, name)->castTo(SimpleObjectTemplate::ClassId));
    }
    SimpleObjectTemplate* active()
    {
        return static_cast<SimpleObjectTemplate*>(templates().getActiveTemplate());
    }

    io::Console console;
    io::IConsole* savedConsole = nullptr;
};

// Pins the values a template has before any script line touches it. Scripts that leave a property
// out depend on these numbers, so a changed default changes every such object.
TEST_F(SimpleObjectTemplateTest, FreshTemplateHoldsTheDefaults)
{
    SimpleObjectTemplate* t = make("SimpleObject", "crate");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getClassId(), 38014u);
    // castTo answers for the class itself and for the ids it derives from; an id outside that
    // chain gives null instead of a wrongly typed pointer.
    EXPECT_EQ(t->castTo(37999), t);
    EXPECT_EQ(t->castTo(38001), nullptr);
    const SimpleObjectSettings& s = t->getSettings();
    // Compared as a whole value, so a further bit that is on by default fails here too.
    EXPECT_EQ(s.physicsFlags, PhysicsFlags::IsBundable);
    EXPECT_EQ(s.grip, 1);
    EXPECT_EQ(s.hitPoints, 10u);
    EXPECT_EQ(s.maxHitPoints, 10u);
    EXPECT_EQ(s.material, -1);
    EXPECT_EQ(s.explosionRadius, 15.0f);
    EXPECT_EQ(s.explosionDamage, 10.0f);
    EXPECT_EQ(s.explosionMaterial, 204);
    EXPECT_EQ(s.explosionForce, 150.0f);
    EXPECT_EQ(s.explosionForceMod, 1.0f);
    EXPECT_EQ(s.explosionForceMax, 300.0f);
    EXPECT_EQ(s.inertiaModifier, Vec3(1, 1, 1));
}

// A property line is looked up by the class of the active template. Having no active template and
// having one of another class end in the same error text, while a property of the common base
// works for both kinds.
TEST_F(SimpleObjectTemplateTest, PropertiesNeedASimpleObjectTemplate)
{
    EXPECT_EQ(line("ObjectTemplate.mass 5"), "Unknown object or method!");
    // This makes the box the active template, so the next line fails because of its class and no
    // longer because nothing is active.
    templates().createTemplateByTypeName("TestBox", "box");
    EXPECT_EQ(line("ObjectTemplate.mass 5"), "Unknown object or method!") << "not a SimpleObject template";
    EXPECT_EQ(line("ObjectTemplate.cullRadiusScale 2"), "") << "every template has it";
    EXPECT_EQ(line("ObjectTemplate.cullRadiusScale"), "2");
}

// Writes each property by script and reads it back by script, which covers parsing, storing and
// formatting in one go. Rows run in order on one template, so a later row sees what the earlier
// ones left behind.
TEST_F(SimpleObjectTemplateTest, PropertiesReadBackWhatTheyWrite)
{
    make("SimpleObject", "crate");
    // Some rows expect another value than they write. A grip of 300 reads back as 44, which is 300
    // - 256, since it is kept in eight bits. Hit points of 99.2 are rounded up to 100 and -3 is
    // held at 0. The mesh line stores its name in the geometry property with a prefix, and the
    // geometry line after it replaces that. Names with and without get or set reach the same
    // property.
    struct Case
    {
        const char* set;
        const char* get;
        const char* expected;
    } cases[] = {
        {"ObjectTemplate.mass 1200", "ObjectTemplate.getMass", "1200"},
        {"ObjectTemplate.setDrag 0.5", "ObjectTemplate.drag", "0.5"},
        {"ObjectTemplate.dragOffset 1/2/3", "ObjectTemplate.dragOffset", "1/2/3"},
        {"ObjectTemplate.physicsFrequency 30", "ObjectTemplate.physicsFrequency", "30"},
        {"ObjectTemplate.grip 300", "ObjectTemplate.grip", "44"},
        {"ObjectTemplate.mesh tank", "ObjectTemplate.geometry", "MRMMesh:tank"},
        {"ObjectTemplate.geometry crate_m", "ObjectTemplate.geometry", "crate_m"},
        {"ObjectTemplate.hitPoints 99.2", "ObjectTemplate.hitPoints", "100"},
        {"ObjectTemplate.maxHitPoints 250", "ObjectTemplate.maxHitPoints", "250"},
        {"ObjectTemplate.hitPoints -3", "ObjectTemplate.hitPoints", "0"},
        {"ObjectTemplate.material 12", "ObjectTemplate.material", "12"},
        {"ObjectTemplate.networkableInfo crateInfo", "ObjectTemplate.networkableInfo", "crateInfo"},
        {"ObjectTemplate.portalPassingPosition 0/1.5/0", "ObjectTemplate.portalPassingPosition", "0/1.5/0"},
    };
    for (const Case& c : cases)
    {
        // A successful write prints nothing, so any text here is an error message. The written
        // line is added to both checks because the failing row could not be told from the values
        // alone.
        EXPECT_EQ(line(c.set), "") << c.set;
        EXPECT_EQ(line(c.get), c.expected) << c.set;
    }
    EXPECT_EQ(line("ObjectTemplate.aiTemplate"), "") << "never set";
}

// Several properties share one flag word, so each write has to keep the bits of the others.
TEST_F(SimpleObjectTemplateTest, BitPropertiesChangeOnlyTheirBit)
{
    SimpleObjectTemplate* t = make("SimpleObject", "crate");
    // Starts with one bit that must survive and one that is about to be cleared; with the default
    // value, switching mobile physics off would change nothing and prove nothing.
    t->getSettings().physicsFlags = PhysicsFlags::IsBundable | PhysicsFlags::HasMobilePhysics;
    line("ObjectTemplate.hasDynamicShadow 1");
    line("ObjectTemplate.hasMobilePhysics 0");
    EXPECT_EQ(t->getSettings().physicsFlags, PhysicsFlags::IsBundable | PhysicsFlags::HasDynamicShadow);
    EXPECT_EQ(line("ObjectTemplate.hasDynamicShadow"), "1");
    // The argument is a mask that is or-ed in, not a bit number and not a sum. 4, 4 and 1 give 5,
    // where adding would give 9, and repeating a group has no effect.
    line("ObjectTemplate.addToCollisionGroup 4");
    line("ObjectTemplate.addToCollisionGroup 4");
    line("ObjectTemplate.addToCollisionGroup 1");
    EXPECT_EQ(t->getSettings().collisionGroups, 5u);
}

// Some death settings change others as they are written, so the order of lines in a script
// matters. Each pair below writes the dependent setting first and then the one that overrides it.
TEST_F(SimpleObjectTemplateTest, CoupledDeathSettings)
{
    SimpleObjectTemplate* t = make("SimpleObject", "crate");
    // A reference to the live settings, so every later line shows up in it without fetching them
    // again.
    const SimpleObjectSettings& s = t->getSettings();
    // Switched off first, so that the flag can only be on afterwards because the fade time turned
    // it on.
    line("ObjectTemplate.fadeAtTimeToLiveAfterDeath 0");
    line("ObjectTemplate.timeToStartFadeAfterDeath 5");
    EXPECT_TRUE(s.fadeAtTimeToLiveAfterDeath);
    line("ObjectTemplate.canBeRepairedAndDestroyed 0");
    line("ObjectTemplate.resetWhenRemoved 1");
    EXPECT_TRUE(s.canBeRepairedAndDestroyed);
    // The coupling works one way: switching the reset on forces repairing on, but switching it off
    // does not take that back.
    line("ObjectTemplate.resetWhenRemoved 0");
    EXPECT_TRUE(s.canBeRepairedAndDestroyed);
    line("ObjectTemplate.timeToLiveAfterDeath 20");
    // The sink speed overrides the time to live written just before: 20 becomes 10, and the fade
    // start moves from 5 to 8. Were the two lines swapped, the 20 would be written last.
    line("ObjectTemplate.sinkInToLandAfterDeathSpeed 5");
    EXPECT_EQ(s.timeToLiveAfterDeath, 10.0f);
    EXPECT_EQ(s.timeToStartFadeAfterDeath, 8.0f);
    EXPECT_TRUE(s.fadeAtTimeToLiveAfterDeath);
}

// Effects are first kept as the raw keys, names and offsets of the script, and names are looked up
// only when the armour is created. That lets a script name an effect template that does not exist
// yet.
TEST_F(SimpleObjectTemplateTest, ArmorEffectsAreStoredAsGivenAndMappedOnce)
{
    SimpleObjectTemplate* t = make("SimpleObject", "tank");
    templates().createTemplateByTypeName("SimpleObject", "smoke");
    templates().createTemplateByTypeName("SimpleObject", "fire");
    IObjectTemplate* smoke = templates().findTemplate("smoke");
    IObjectTemplate* fire = templates().findTemplate("fire");
    // Creating smoke and fire made each of them active in turn; without this line the effects
    // would be added to the fire template.
    templates().setActiveTemplate(t);
    line("ObjectTemplate.addArmorEffect 50 none 0/0/0");
    line("ObjectTemplate.addArmorEffect 30 smoke 0/1/0");
    line("ObjectTemplate.addArmorEffect 30 fire 0/2/0");
    line("ObjectTemplate.addArmorEffect 10 nosuchEffect 0/3/0");
    line("ObjectTemplate.addArmorEffect 10 smoke"); // refused: three arguments
    // Four of the five lines are stored. The unknown effect name counts as well, because names are
    // not looked up at this stage.
    EXPECT_EQ(t->getSettings().armorEffectKeys.size(), 4u);

    testsupport::LogCapture log;
    IObject* o = t->createObject(); // no armour class registered: still built
    ASSERT_NE(o, nullptr);
    t->createArmor(o);
    // A reference to the template's own map, so the last check would see an entry added by the
    // second createArmor.
    const ArmorEffectMap& effects = t->getArmorEffects();
    // Keys 50 and 30 remain. The name none gives 50 an entry without effects, while the unknown
    // name gives 10 no entry at all.
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects.at(50), nullptr);
    ASSERT_NE(effects.at(30), nullptr);
    // Both lines for 30 end up in one entry, in the order they were written. Templates and offsets
    // are parallel lists: the effect at index i uses the offset at index i.
    EXPECT_EQ(effects.at(30)->templates, (std::vector<IObjectTemplate*>{smoke, fire}));
    EXPECT_EQ(effects.at(30)->offsets, (std::vector<Vec3>{{0, 1, 0}, {0, 2, 0}}));
    t->addArmorEffect(70, "fire", Vec3());
    t->createArmor(o);
    EXPECT_EQ(effects.count(70), 0u) << "the map is built once";
    o->destroy();
}

// A reader that makes an empty script of any name but "missing.ssc".
class FakeSoundReader final : public ISoundScriptReader
{
public:
    // Stores the name before deciding the outcome, so failed reads are counted too. The name is
    // searched rather than compared, since it arrives with the folder of the script in front.
    std::unique_ptr<SoundScriptContainer> readSoundScript(const std::string& fileName) override
    {
        names.push_back(fileName);
        if (fileName.find("missing") != std::string::npos) return nullptr;
        return std::make_unique<SoundScriptContainer>();
    }
    void setVariable(const std::string&, const std::string&) override {}
    std::vector<std::string> names;
};

// Follows a sound script name from the console line to the reader and back into script text. The
// template keeps the resolved path for loading but writes the short name, so the text can be run
// again from the same folder.
TEST_F(SimpleObjectTemplateTest, SoundScriptsLoadRelativeToTheScriptAndWriteBack)
{
    FakeSoundReader reader;
    setSoundScriptReader(&reader);
    // Set before the loads, since a name is resolved against the folder of the current script:
    // objects/tank/tank.con turns engine.ssc into objects/tank/engine.ssc.
    console.setCurrentScriptFile("objects/tank/tank.con");
    SimpleObjectTemplate* t = make("SimpleObject", "tank");
    line("ObjectTemplate.loadSoundScript engine.ssc");
    line("ObjectTemplate.loadSoundScript engine.ssc");
    line("ObjectTemplate.loadSoundScript missing.ssc");
    const TemplateSoundScript& sound = t->getSoundScript();
    EXPECT_EQ(sound.getScriptFileNames(),
              (std::vector<std::string>{"objects/tank/engine.ssc", "objects/tank/engine.ssc",
                                        "objects/tank/missing.ssc"}));
    // The failed read leaves a null at its index instead of being skipped, which keeps this list
    // in step with the file names. Users of the list must expect null entries.
    ASSERT_EQ(sound.getLoadedScripts().size(), 3u);
    EXPECT_NE(sound.getLoadedScripts()[1], nullptr);
    EXPECT_EQ(sound.getLoadedScripts()[2], nullptr);
    line("ObjectTemplate.attachToListener 1");
    // The listener flag comes first in the text although it was set last. Repeated and failed
    // scripts are written as well, so nothing the script author listed is lost.
    EXPECT_EQ(sound.soundLinesText("tank"), "ObjectTemplate.setAttachToListener 1\n"
                                            "ObjectTemplate.loadSoundScript engine.ssc\n"
                                            "ObjectTemplate.loadSoundScript engine.ssc\n"
                                            "ObjectTemplate.loadSoundScript missing.ssc\n");

    testsupport::LogCapture log;
    line("ObjectTemplate.loadSoundScript ../../secret.ssc");
    // The refused name is not stored, and the one log entry is the only trace of it.
    EXPECT_EQ(sound.getScriptFileNames().size(), 3u) << "a name leaving the folder is refused";
    EXPECT_EQ(log.texts().size(), 1u);

    // With the switch on, a load line neither stores the name nor asks the reader. Three reads in
    // all also show that the repeated name was read twice and that the refused one did not get as
    // far as the reader.
    line("Sound.disableSoundScript 1");
    line("ObjectTemplate.loadSoundScript other.ssc");
    EXPECT_EQ(sound.getScriptFileNames().size(), 3u);
    EXPECT_EQ(reader.names.size(), 3u);
}

// The flag has meaning only together with a script, so the whole sound block stays empty until
// there is one.
TEST_F(SimpleObjectTemplateTest, ListenerFlagAloneWritesNoSoundLine)
{
    SimpleObjectTemplate* t = make("SimpleObject", "tank");
    line("ObjectTemplate.attachToListener 1");
    EXPECT_EQ(t->getSoundScript().soundLinesText("tank"), "");
}

// Each switch is read by the line without an argument and written by the line with one.
TEST_F(SimpleObjectTemplateTest, SwitchesReadAndWrite)
{
    EXPECT_EQ(line("Game.EnableFreeCamera"), "0");
    line("Game.EnableFreeCamera 1");
    EXPECT_TRUE(getEnableFreeCamera());
    // Switched back by hand because the fixture's destructor resets the sound switches but not
    // this one.
    line("Game.EnableFreeCamera 0");
    line("Sound.reloadSoundScript 1");
    EXPECT_TRUE(getReloadSoundScript());
    // Still 0 after the reload switch was turned on, so the two sound switches do not share their
    // storage.
    EXPECT_EQ(line("Sound.disableSoundScript"), "0");
}

// ---- SimpleObject ----

// An armour that records what the object asks of it.
class FakeArmor final : public RefCounted<IArmor>
{
public:
    // Answers for the base interface and the armour interface and gives null for others. It hands
    // out the pointer without adding a reference.
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == IArmor::IID ? this : nullptr;
    }
    void setEffects(const ArmorEffectMap*) override {}
    void attach(IObject*) override {}
    void applySettings(const ArmorSettings&) override {}
    bool update(float) override { return true; }
    // Stands for the armour being in the middle of a hit point change. The object obeys armour
    // messages only while this is true, so tests switch it by hand around handleMessage.
    bool isUpdatingHitPoints() override { return updating; }
    // The full value an object gives back to its armour on a reset; the reset test looks for this
    // 100 in hitPoints.
    float getMaxHitPoints() override { return 100.0f; }
    void setHitPoints(float hp) override { hitPoints = hp; }
    void repair(float amount) override { repaired += amount; }
    // Counts calls besides summing the amounts, because damage of 0 leaves the sum as it was and
    // would otherwise go unnoticed.
    void damage(float amount) override
    {
        damaged += amount;
        ++damageCalls;
    }
    bool hasBeenDestroyed() override { return destroyed; }
    void setHitMaterial(i32 m) override { hitMaterial = m; }
    void markHit() override { ++hits; }
    void setLastHeight(float) override {}
    // Remembers one object at a time, so a different collider replaces the former one. This is
    // what makes the second hit by the same object a recent one.
    void rememberCollider(IObject* o) override { recent = o; }
    bool isRecentCollider(IObject* o) override { return o == recent; }

    // Not asked of it by the object.
    void setMaxHitPoints(float) override {}
    float getHitPoints() override { return hitPoints; }
    void setCriticalDamage(float) override {}
    float getCriticalDamage() override { return 0.0f; }
    void setUserValue(i32) override {}
    i32 getUserValue() override { return 0; }
    void setDamageMod(float) override {}
    float getDamageMod() override { return 0.0f; }
    void setAngleMod(float) override {}
    float getAngleMod() override { return 0.0f; }
    void setSpeedMod(float) override {}
    float getSpeedMod() override { return 0.0f; }
    void setDamageFromWater(bool) override {}
    bool getDamageFromWater() override { return false; }
    void setWaterDamageDelay(float) override {}
    float getWaterDamageTimer() override { return 0.0f; }
    i32 getHitMaterial() override { return hitMaterial; }
    i32 getLowHitMaterial() override { return hitMaterial; }
    void setStoredVector(float, float, float) override {}
    const Vec3* getStoredVector() override { return nullptr; }
    void setAttacker(i32) override {}
    i32 getAttacker() override { return -1; }
    void setStoredWord(u32) override {}
    u32 getStoredWord() override { return 0; }
    IObject* getOwner() override { return nullptr; }
    void setExplosionRadius(float) override {}
    float getExplosionRadius() override { return 0.0f; }
    void setExplosionMaterial(i32) override {}
    i32 getExplosionMaterial() override { return 0; }
    void setExplosionForce(float) override {}
    float getExplosionForce() override { return 0.0f; }
    void setExplosionForceMod(float) override {}
    float getExplosionForceMod() override { return 0.0f; }
    void setExplosionForceMax(float) override {}
    float getExplosionForceMax() override { return 0.0f; }
    void setSecondSpareValue(float) override {}
    float getSecondSpareValue() override { return 0.0f; }
    bool isCritical() override { return false; }
    void setHpLostWhileCriticalDamage(float) override {}
    float getHpLostWhileCriticalDamage() override { return 0.0f; }
    void setHpLostWhileUpSideDown(float) override {}
    float getHpLostWhileUpSideDown() override { return 0.0f; }
    void setHpLostWhileDamageFromWater(float) override {}
    float getHpLostWhileDamageFromWater() override { return 0.0f; }
    void setCanBeRepairedAndDestroyed(bool) override {}
    bool getCanBeRepairedAndDestroyed() override { return false; }
    bool isInWater() override { return false; }
    float getLastHeight() override { return 0.0f; }
    void setDeepWaterLevel(float) override {}
    float getDeepWaterLevel() override { return 0.0f; }
    void setHpLostWhileDamageFromDeepWater(float) override {}
    float getHpLostWhileDamageFromDeepWater() override { return 0.0f; }
    void setDamageFromDeepWater(bool) override {}
    bool getDamageFromDeepWater() override { return false; }
    void setDeepWaterDamageDelay(float) override {}
    float getDeepWaterDamageTimer() override { return 0.0f; }
    void recordRecentHit(u32) override {}
    const RecentHitRing* getRecentHits() override { return nullptr; }
    void clearRecentHits() override {}
    bool wasRecentlyHit(u32) override { return false; }
    void setFirstSpareValue(float) override {}
    float getFirstSpareValue() override { return 0.0f; }
    void setExplosionDamage(float) override {}
    float getExplosionDamage() override { return 0.0f; }

    bool updating = false;
    bool destroyed = false;
    float hitPoints = 0.0f, repaired = 0.0f, damaged = 0.0f;
    int damageCalls = 0, hits = 0;
    i32 hitMaterial = 0;
    // Borrowed for comparison; the fake neither owns the object nor looks into it.
    IObject* recent = nullptr;
};

// Plays the game the objects report to. It acts as the server by default, since the material event
// is a server matter, and counts or stores what it is told.
class RecordingGame final : public ISimpleObjectGame
{
public:
    bool isServer() override { return server; }
    void notifyMaterialEvent(IObject*) override { ++events; }
    void onObjectCollision(IObject*, IObject*, const Vec3*, const Vec3*, const Vec3*, i32, i32) override
    {
        ++collisions;
    }
    // Only notes the request and leaves the object alive, so tests can still inspect the object
    // and have to destroy it themselves.
    void removeDestroyedObject(IObject* o) override { removed.push_back(o); }
    bool server = true;
    int events = 0, collisions = 0;
    std::vector<IObject*> removed;
};

// Adds the recording game to the console fixture. Its destructor body runs before its members are
// destroyed, so the pointer is withdrawn while the game still exists.
class SimpleObjectTest : public SimpleObjectTemplateTest
{
protected:
    SimpleObjectTest() { setSimpleObjectGame(&game); }
    ~SimpleObjectTest() override { setSimpleObjectGame(nullptr); }

    // An object of template t with a recording armour.
    SimpleObject* armoured(SimpleObjectTemplate* t, FakeArmor*& armor)
    {
        auto* o = static_cast<SimpleObject*>(t->createObject());
        armor = new FakeArmor;
        o->setComponent(ComponentId::Armor, armor);
        // The object holds its own reference through the component, so the one from new is given
        // up here. The pointer handed to the test stays valid as long as the object keeps this
        // armour.
        armor->release();
        return o;
    }

    RecordingGame game;
};

// Physics bits of the template turn into flags of the object while it is created; later changes to
// the template are not looked at here.
TEST_F(SimpleObjectTest, TemplateSettingsBecomeFlags)
{
    SimpleObjectTemplate* t = make("SimpleObject", "crate");
    SimpleObjectSettings& s = t->getSettings();
    s.physicsFlags |= PhysicsFlags::HasCollisionPhysics | PhysicsFlags::HasDynamicShadow;
    // A template may start its objects as wrecks. These need updates for the death countdown, and
    // being destroyed counts as being damaged too.
    s.destroyed = true;
    s.physicsFrequency = 3;
    auto* o = static_cast<SimpleObject*>(t->createObject());
    EXPECT_TRUE(o->flags & ObjectFlags::HasCollision);
    EXPECT_TRUE(o->flags & ObjectFlags::HasDynamicShadow);
    EXPECT_TRUE(o->flags & ObjectFlags::HasUpdate) << "made destroyed";
    EXPECT_TRUE(o->getIsDestroyed());
    EXPECT_TRUE(o->getIsDamaged());
    EXPECT_EQ(o->getPhysicsFrequency(), 3);
    o->destroy();
}

// Traces the countdown with a life of 1 second: the first update sets the timer to 1.0 without
// using its own 0.5, the second leaves 0.5, and the third takes 0.6, which passes zero and asks
// the game for the removal.
TEST_F(SimpleObjectTest, DeathTimerStartsOnTheSecondUpdateAndEndsWithTheGame)
{
    SimpleObjectTemplate* t = make("SimpleObject", "crate");
    t->getSettings().destroyed = true;
    t->getSettings().timeToLiveAfterDeath = 1.0f;
    auto* o = static_cast<SimpleObject*>(t->createObject());
    o->update(0.5f, 3);
    EXPECT_TRUE(o->isDeathTimerRunning());
    EXPECT_EQ(o->getDeathTimer(), 1.0f) << "the first update only starts it";
    o->update(0.5f, 3);
    EXPECT_EQ(o->getDeathTimer(), 0.5f);
    o->update(0.6f, 3);
    // The list holds the object once, so the updates before the end did not ask for a removal.
    EXPECT_EQ(game.removed, (std::vector<IObject*>{o}));
    o->destroy();
}

// Covers the two ways in which a destroyed object is not removed: one stays a wreck without any
// countdown, the other is restored when its countdown ends.
TEST_F(SimpleObjectTest, StayAsDestroyedNeverStartsTheTimerAndResetBringsBack)
{
    SimpleObjectTemplate* stay = make("SimpleObject", "wreck");
    stay->getSettings().destroyed = true;
    stay->getSettings().stayAsDestroyed = true;
    auto* wreck = static_cast<SimpleObject*>(stay->createObject());
    wreck->update(1.0f, 3);
    // Two updates, because the first one is where a timer would start and the second where it
    // would already be running.
    wreck->update(1.0f, 3);
    EXPECT_FALSE(wreck->isDeathTimerRunning());

    SimpleObjectTemplate* back = make("SimpleObject", "respawning");
    back->getSettings().destroyed = true;
    back->getSettings().resetWhenRemoved = true;
    back->getSettings().timeToLiveAfterDeath = 1.0f;
    FakeArmor* armor = nullptr;
    SimpleObject* o = armoured(back, armor);
    o->update(0.1f, 3);
    // The first update started the timer at 1.0, so 2.0 seconds run it out. With resetWhenRemoved
    // the object is then made whole, its armour gets its full hit points and the timer returns to
    // 1.0, ready for the next death.
    o->update(2.0f, 3);
    EXPECT_FALSE(o->getIsDestroyed());
    EXPECT_FALSE(o->getIsDamaged());
    EXPECT_EQ(armor->hitPoints, 100.0f);
    EXPECT_EQ(o->getDeathTimer(), 1.0f);
    EXPECT_TRUE(game.removed.empty());
    wreck->destroy();
    o->destroy();
}

// The same message is ignored or obeyed depending on the armour's state, so a stray sender cannot
// destroy the object.
TEST_F(SimpleObjectTest, ArmourMessagesActOnlyWhileTheArmourChangesHitPoints)
{
    SimpleObjectTemplate* t = make("SimpleObject", "tank");
    t->getSettings().noCollisionAsDestroyed = true;
    FakeArmor* armor = nullptr;
    SimpleObject* o = armoured(t, armor);
    // The template asks for no collision physics, so the flag is set by hand; otherwise its
    // absence after the destruction would say nothing.
    o->setFlags(ObjectFlags::HasCollision, 0);
    o->handleMessage(ArmorMessage::Destroyed, 0);
    EXPECT_FALSE(o->getIsDestroyed()) << "not sent by the armour";
    armor->updating = true;
    o->handleMessage(ArmorMessage::Damaged, 0);
    EXPECT_TRUE(o->getIsDamaged());
    o->handleMessage(ArmorMessage::Destroyed, 0);
    EXPECT_TRUE(o->getIsDestroyed());
    EXPECT_FALSE(o->flags & ObjectFlags::HasCollision);
    // One repair message takes back both the damaged and the destroyed state.
    o->handleMessage(ArmorMessage::Repaired, 0);
    EXPECT_FALSE(o->getIsDestroyed());
    EXPECT_FALSE(o->getIsDamaged());
    o->destroy();
}

// Every accepted hit is marked on the armour, but the game hears of a collider only when it is not
// the recent one. That keeps two touching objects from flooding the game with reports.
TEST_F(SimpleObjectTest, CollisionsReachTheGameOncePerRecentCollider)
{
    SimpleObjectTemplate* t = make("SimpleObject", "tank");
    FakeArmor* armor = nullptr;
    SimpleObject* o = armoured(t, armor);
    IObject* rock = make("SimpleObject", "rock")->createObject();
    const Vec3 speed(1, 0, 0);
    EXPECT_TRUE(o->handleCollision(rock, &speed, nullptr, &speed, 1, 2));
    EXPECT_TRUE(o->handleCollision(rock, &speed, nullptr, &speed, 1, 2));
    EXPECT_EQ(game.collisions, 1);
    EXPECT_EQ(armor->hits, 2);
    // The armour is given the last argument, 2, and not the 1 before it.
    EXPECT_EQ(armor->hitMaterial, 2);

    o->handleCollision(rock, &speed, nullptr, &speed, CollisionMaterial::Ignored, 2);
    o->handleCollision(rock, &speed, nullptr, &speed, 1, CollisionMaterial::Ignored);
    EXPECT_EQ(armor->hits, 2) << "material 37 on either side is ignored";
    o->handleCollision(rock, &speed, nullptr, &speed, 1, CollisionMaterial::ServerEvent);
    EXPECT_EQ(game.events, 1);
    EXPECT_EQ(armor->hits, 2) << "material 99 only sends the server event";

    testsupport::LogCapture log;
    // One component that is not a number is enough to make the whole speed unusable.
    const Vec3 broken(std::nanf(""), 0, 0);
    // A missing other object is allowed in a collision, so the speed alone is the reason for
    // dropping this one. The drop is logged once and happens before the armour is marked.
    o->handleCollision(nullptr, &broken, nullptr, &speed, 1, 2);
    EXPECT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(armor->hits, 2) << "a collision without a speed is dropped";
    o->destroy();
    rock->destroy();
}

// The turret has no armour of its own, so a change made on it has to climb to its parent. The sign
// picks the call: 5 is repaired, while 0 and -3 go to damage as the amounts 0 and 3.
TEST_F(SimpleObjectTest, ChangeHitPointsFindsTheArmourUpTheTree)
{
    SimpleObjectTemplate* t = make("SimpleObject", "tank");
    FakeArmor* armor = nullptr;
    SimpleObject* hull = armoured(t, armor);
    auto* turret = static_cast<SimpleObject*>(t->createObject());
    hull->addChild(turret);
    turret->changeHitPoints(5.0f);
    turret->changeHitPoints(0.0f);
    turret->changeHitPoints(-3.0f);
    EXPECT_EQ(armor->repaired, 5.0f);
    EXPECT_EQ(armor->damageCalls, 2) << "0 goes to damage";
    EXPECT_EQ(armor->damaged, 3.0f);
    // Destroys the turret along with its parent, so it must not be destroyed separately.
    hull->destroy();
}
} // namespace

namespace
{
class RecordingGeometrySource final : public IGeometrySource
{
public:
    // Reports success without giving the object any geometry; the tests need just the object and
    // the name it was asked for.
    bool attachGeometry(IObject* o, const std::string& name) override
    {
        attached.push_back({o, name});
        return true;
    }
    std::vector<std::pair<IObject*, std::string>> attached;
};

class RecordingListener final : public ICollisionListener
{
public:
    void onCollision(IObject* object, IObject* other) override { calls.push_back({object, other}); }
    std::vector<std::pair<IObject*, IObject*>> calls;
};

TEST_F(SimpleObjectTest, GeometryIsAttachedByNameThroughTheInstalledSource)
{
    SimpleObjectTemplate* t = make("SimpleObject", "crate");
    // Created before the template has a geometry name. Since the name is used at creation, this
    // object does not show up in the source's list later.
    IObject* bare = t->createObject();
    EXPECT_FALSE(setObjectGeometry(bare, "crate_m")) << "no source installed";
    line("ObjectTemplate.geometry crate_m");
    RecordingGeometrySource source;
    setObjectGeometrySource(&source);
    IObject* o = t->createObject();
    // Withdrawn right after the creation, because the source is a local and the checks work on its
    // recorded list.
    setObjectGeometrySource(nullptr);
    ASSERT_EQ(source.attached.size(), 1u);
    EXPECT_EQ(source.attached[0].first, o);
    EXPECT_EQ(source.attached[0].second, "crate_m");
    bare->destroy();
    o->destroy();
}

// The listener hears of collisions that pass the filters, including those with no other object,
// such as a hit on the ground. One dropped for its material does not reach it, which is why three
// calls give two entries.
TEST_F(SimpleObjectTest, HandledCollisionsReachTheListener)
{
    RecordingListener listener;
    setCollisionListener(&listener);
    SimpleObjectTemplate* t = make("SimpleObject", "crate");
    IObject* a = t->createObject();
    IObject* b = t->createObject();
    const Vec3 speed(0, -1, 0);
    a->handleCollision(b, &speed, nullptr, &speed, 1, 2);
    a->handleCollision(nullptr, &speed, nullptr, &speed, 1, 2);
    a->handleCollision(b, &speed, nullptr, &speed, 1, CollisionMaterial::Ignored);
    setCollisionListener(nullptr);
    EXPECT_EQ(listener.calls, (std::vector<std::pair<IObject*, IObject*>>{{a, b}, {a, nullptr}}));
    a->destroy();
    b->destroy();
}
// Sounds are set up as the object is made: the template's scripts make the object's sound
// part, started at once; without scripts, or with the scripts switched off, there is none.
TEST_F(SimpleObjectTest, TheSoundIsSetUpAtConstruction)
{
    worldtest::FakeObjectSoundLayer sounds;
    SimpleObjectTemplate* horn = make("SimpleObject", "horn");
    horn->getSoundScript().loadSoundScript("horn.ssc");
    auto* loud = static_cast<SimpleObject*>(horn->createObject());
    EXPECT_EQ(sounds.made, 1);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"play"});
    EXPECT_NE(loud->getSound(), nullptr);

    auto* quiet = static_cast<SimpleObject*>(make("SimpleObject", "quiet")->createObject());
    EXPECT_EQ(quiet->getSound(), nullptr);
    // Switched off after the horn's script was stored, so the template still has its script and it
    // is the object's creation that obeys the switch.
    setDisableSoundScript(true);
    auto* off = static_cast<SimpleObject*>(horn->createObject());
    EXPECT_EQ(off->getSound(), nullptr);
    EXPECT_EQ(sounds.made, 1);
    setDisableSoundScript(false);
    for (SimpleObject* o : {loud, quiet, off})
        o->destroy();
}

// A soldier template's object names its army's speech language for the scripts read from
// then on, before the reload switch rereads them; no other template does, nor does anything
// without a menu host.
namespace
{
// As the game's soldier template: the soldier sounds its scripts himself.
class SoldierLikeTemplate final : public SimpleObjectTemplate
{
public:
    // The object recognises a soldier by this class id, so the override alone is enough to take
    // the soldier's path.
    u32 getClassId() override { return SimpleObject::SoldierTemplateClassId; }
    bool soundStartsWithObject() const override { return false; }
};

// Gives every name the same language and notes which names were asked, so a test can tell both
// that the question was put and for whom.
class VoiceEnvironment final : public IWorldEnvironment
{
public:
    Vec3 getSunLightDirection() override { return {}; }
    bool isGamePaused() override { return false; }
    bool getVoiceLanguage(const std::string& name, std::string& language) override
    {
        asked.push_back(name);
        language = "German";
        return true;
    }
    std::vector<std::string> asked;
};
} // namespace

TEST_F(SimpleObjectTest, ASoldierNamesHisArmysSpeechLanguageBeforeItsScriptsAreRead)
{
    worldtest::FakeObjectSoundLayer sounds;
    // Made directly instead of through the template manager, so it gets its name by hand; that
    // name is what the environment is asked about.
    RefPtr<SoldierLikeTemplate> soldier(new SoldierLikeTemplate);
    soldier->setName("NorthDesertSoldier");
    soldier->getSoundScript().loadSoundScript("speech.ssc");
    IObject* alone = soldier->createObject();
    EXPECT_TRUE(sounds.variables.empty()) << "no menu host";

    VoiceEnvironment voices;
    ScopedWorldEnvironment installed(&voices);
    // Makes the next creation read the stored scripts again, which gives the language something to
    // act on. Without it the script read at load time would simply be used.
    setReloadSoundScript(true);
    // Drops the language noted at the first load, so the list holds the reread alone.
    sounds.readLanguages.clear();
    IObject* speaking = soldier->createObject();
    EXPECT_EQ(voices.asked, std::vector<std::string>{"NorthDesertSoldier"});
    EXPECT_EQ(sounds.variables["Language"], "German");
    EXPECT_EQ(sounds.readLanguages, std::vector<std::string>{"German"}) << "set before the reread";

    // Cleared while the environment is still installed, so a variable found later could only come
    // from the horn.
    sounds.variables.clear();
    SimpleObjectTemplate* horn = make("SimpleObject", "horn");
    horn->getSoundScript().loadSoundScript("horn.ssc");
    IObject* other = horn->createObject();
    EXPECT_TRUE(sounds.variables.empty()) << "only soldiers";
    setReloadSoundScript(false);
    for (IObject* o : {alone, speaking, other})
        o->destroy();
}

// The death fade hands its transparency to the geometry shown: a root's own, or the shown
// level of its level-of-detail object; only a geometry that takes a transparency gets it.
namespace
{
// Exists for its class id, which marks an object as a level-of-detail node. The test builds that
// object itself, so createObject is not needed.
class FadeLodTemplate final : public ObjectTemplate
{
public:
    u32 getClassId() override { return TemplateClassId::LodObject; }
    IObject* createObject() override { return nullptr; }
};
} // namespace

TEST_F(SimpleObjectTest, TheDeathFadeReachesTheShownGeometry)
{
    SimpleObjectTemplate* t = make("SimpleObject", "wreck");
    SimpleObjectSettings& s = t->getSettings();
    s.destroyed = true;
    s.timeToLiveAfterDeath = 2.0f;
    s.timeToStartFadeAfterDeath = 1.0f;
    s.fadeAtTimeToLiveAfterDeath = true;
    auto fadeOf = [&](SimpleObject* o)
    {
        o->update(0.1f, 3); // starts the timer
        o->update(1.5f, 3); // 0.5 left of a fade of 1 second
    };
    auto* plain = static_cast<SimpleObject*>(t->createObject());
    RefPtr<worldtest::TestGeometry> mesh(new worldtest::TestGeometry);
    // The marker is the interface id by which the geometry is known to take a transparency; the
    // second geometry is left without it.
    mesh->markers = {geom::IID_StandardMeshGeometry};
    plain->setComponent(ComponentId::Geometry, mesh.get());
    fadeOf(plain);
    // Half of the fade is left, and half of 255 is 127.5, cut to 127.
    EXPECT_EQ(mesh->alpha, 127);

    auto* opaque = static_cast<SimpleObject*>(t->createObject());
    RefPtr<worldtest::TestGeometry> other(new worldtest::TestGeometry);
    opaque->setComponent(ComponentId::Geometry, other.get());
    fadeOf(opaque);
    EXPECT_EQ(other->alphaCalls, 0) << "no transparency to take";

    auto* vehicle = static_cast<SimpleObject*>(t->createObject());
    RefPtr<worldtest::TestGeometry> hull(new worldtest::TestGeometry);
    hull->markers = {geom::IID_StandardMeshGeometry};
    vehicle->setComponent(ComponentId::Geometry, hull.get());
    RefPtr<FadeLodTemplate> lodTemplate(new FadeLodTemplate);
    auto* lod = new (std::nothrow) PlayerObject(lodTemplate.get());
    PlayerObject* shown = makeObject("shown");
    RefPtr<worldtest::TestGeometry> level(new worldtest::TestGeometry);
    level->markers = {geom::IID_StandardMeshGeometry};
    shown->setComponent(ComponentId::Geometry, level.get());
    // The tree becomes vehicle, level-of-detail object, shown level. Both the hull and the level
    // could take the transparency, so the checks tell which of them was chosen.
    vehicle->addChild(lod);
    lod->addChild(shown);
    fadeOf(vehicle);
    EXPECT_EQ(level->alpha, 127);
    EXPECT_EQ(hull->alphaCalls, 0) << "the level shown stands for the vehicle";
    // The draw counter is back at zero, so finding the shown level leaves no draw marked as
    // running.
    EXPECT_EQ(worldDrawInProgress, 0u);
    for (IObject* o :
         {static_cast<IObject*>(plain), static_cast<IObject*>(opaque), static_cast<IObject*>(vehicle)})
        o->destroy();
}
} // namespace
