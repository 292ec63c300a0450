// The script lines templates write back: exact text for the settings that matter, and
// the round trip (the lines, run again, give the same template and the same lines).
#include "WorldTestSupport.h"

#include "console/Console.h"
#include "console/IConsole.h"
#include "io/IoStartup.h"
#include "io/MemoryStream.h"
#include "io/Stream.h"
#include "support/LogCapture.h"
#include "world/BundleTemplate.h"
#include "world/PlayerInputNames.h"
#include "world/RotationalBundleTemplate.h"

#include <sstream>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// A stream that takes at most `room` bytes in all.
class ShortStream final : public RefCounted<io::Stream>
{
public:
    explicit ShortStream(u32 room) : room(room) {}
    IBase* queryInterface(u32 iid) override
    {
        // Hands out this same object for its three interface ids and null for the rest; no
        // reference is added here.
        return iid == IBase::IID || iid == io::Stream::IID || iid == io::BasicStream::IID ? this : nullptr;
    }
    u32 read(void*, u32) override { return 0; }
    u32 write(const void*, u32 size) override
    {
        // Takes what still fits and reports that count. With room 10, a 25-byte write takes 10 and
        // leaves room 0, so a later write answers 0: the short write that a template's writer has
        // to notice.
        const u32 taken = size < room ? size : room;
        room -= taken;
        written += taken;
        return taken;
    }
    bool skip(u32) override { return false; }
    u32 bytesLeft() override { return 0; }
    io::BasicStream* clone() override { return nullptr; }
    bool canRead() override { return false; }
    bool canWrite() override { return true; }
    bool seek(i32, i32) override { return false; }
    // Nothing can be skipped or sought, so position and size are the same number: the bytes taken
    // so far.
    u32 getPosition() override { return written; }
    u32 getSize() override { return written; }

private:
    // Bytes still accepted. It only shrinks, so one stream serves one print.
    u32 room;
    u32 written = 0;
};

// Runs setting lines through a console, prints the template they leave active and compares the
// text. Tests mostly call run() and then expectLinesAndRoundTrip(), which works on whatever
// template is active and leaves the template manager empty when its checks get to the end.
class TemplateScriptTest : public worldtest::WorldFixture
{
protected:
    TemplateScriptTest()
    {
        savedConsole = io::currentConsole;
        io::currentConsole = &console;
        // The index is set through a free function and not held by the fixture, so it would carry
        // over from one test to the next; the destructor zeroes it again.
        setBundleActiveChildIndex(0);
        // Enters a constant for each input number that has a name; the others give null and are
        // skipped. Value 1 becomes c_PIPitch = "1", so a printed "setInputToPitch c_PIPitch" can
        // be run again and means 1.
        for (u32 value = 0; value <= 52; ++value)
            if (const char* name = io::playerInputConstantName(value))
                console.setConstant(name, std::to_string(value));
        // Grip names need constants for the same reason. 128 gets none, in step with the case
        // below that expects it to be written as a number.
        for (const GripName& grip : GripNames)
            if (grip.value != 128) console.setConstant(grip.name, std::to_string(grip.value));
    }
    ~TemplateScriptTest() override
    {
        io::currentConsole = savedConsole;
        setBundleActiveChildIndex(0);
    }

    // The success flag of the call is dropped, so a refusal shows only in the returned text.
    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }
    // Runs a script line by line on the console itself, without a script file. Only a result that
    // starts with "Unknown" (a match at position 0) fails here; another refusal has to show up
    // later as a missing or different printed line.
    void run(const std::string& script)
    {
        std::istringstream lines(script);
        std::string text;
        while (std::getline(lines, text))
            EXPECT_EQ(line(text).rfind("Unknown", 0), std::string::npos) << text;
    }
    // Prints t into a memory stream and returns the text, even when writing failed. ok, if given,
    // is false both when t offers no script writer and when the writer reports failure.
    static std::string print(IObjectTemplate* t, bool* ok = nullptr)
    {
        io::MemoryStream* out = io::newMemoryStream();
        auto* writer = queryInterfaceAs<IConScriptWriter>(t);
        const bool written = writer && writer->printScript(out);
        if (ok) *ok = written;
        // The text is copied by its length, so no terminating zero is needed, and before the
        // release, since the buffer belongs to the stream.
        std::string text(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
        out->release();
        return text;
    }
    // The active template's lines; the same lines again after running them afresh.
    void expectLinesAndRoundTrip(const std::string& expected, const std::string& why)
    {
        // The template the caller's script made last. A failed ASSERT leaves only this helper, so
        // a calling loop goes on with its next case.
        IObjectTemplate* t = templates().getActiveTemplate();
        ASSERT_NE(t, nullptr) << why;
        bool ok = false;
        const std::string text = print(t, &ok);
        EXPECT_TRUE(ok) << why;
        EXPECT_EQ(text, expected) << why;
        // The old template has to go first: creating a second one with the same name is refused.
        // From here on t must not be used; text is a copy and stays valid.
        templates().removeAllTemplates();
        run(text);
        ASSERT_NE(templates().getActiveTemplate(), nullptr) << why;
        EXPECT_EQ(print(templates().getActiveTemplate()), text) << why << ": run again";
        // Lets the next case create a template with the same name again.
        templates().removeAllTemplates();
    }

    io::Console console;
    io::IConsole* savedConsole = nullptr;
};

TEST_F(TemplateScriptTest, SimpleObjectLinesLeaveDefaultsOut)
{
    // Put in front of both halves of a case, so the tables hold only what follows the create line.
    const std::string create = "ObjectTemplate.create SimpleObject box\n";
    const struct
    {
        const char* lines;
        // Numbers are expected with six significant digits: mass 0.000123456789 is written as
        // 0.000123457. Reading that shorter number back must print the same text, so the second
        // run loses nothing more.
        const char* written;
    } cases[] = {
        {"", ""},
        {"ObjectTemplate.inertiaModifier 1/2/1", "ObjectTemplate.inertiaModifier 1/2/1\n"},
        // No drag: neither drag line, whatever the offset.
        {"ObjectTemplate.drag -1\nObjectTemplate.dragOffset 0/1/0", ""},
        {"ObjectTemplate.drag 0.25\nObjectTemplate.dragOffset 0/1/0",
         "ObjectTemplate.drag 0.25\nObjectTemplate.dragOffset 0/1/0\n"},
        // Armour at its defaults: the critical-damage loss is written all the same.
        {"ObjectTemplate.hasArmor 1",
         "ObjectTemplate.hasArmor 1\nObjectTemplate.hpLostWhileCriticalDamage 1\n"},
        {"ObjectTemplate.hasArmor 1\nObjectTemplate.sinkInToLandAfterDeathSpeed 0.5",
         "ObjectTemplate.hasArmor 1\nObjectTemplate.hpLostWhileCriticalDamage 1\n"
         "ObjectTemplate.sinkInToLandAfterDeathSpeed 0.5\n"},
        {"ObjectTemplate.grip c_PGFNoGrip", "ObjectTemplate.grip c_PGFNoGrip\n"},
        {"ObjectTemplate.grip 36", "ObjectTemplate.grip c_PGFEngineDummyGrip\n"},
        // Grips without a console constant go back as numbers.
        {"ObjectTemplate.grip 10", "ObjectTemplate.grip 10\n"},
        {"ObjectTemplate.grip 128", "ObjectTemplate.grip 128\n"},
        {"ObjectTemplate.explosionMaterial -3\nObjectTemplate.explosionForceMod 0.125",
         "ObjectTemplate.explosionMaterial -3\nObjectTemplate.explosionForceMod 0.125\n"},
        {"ObjectTemplate.explosionDamage 1e+07", "ObjectTemplate.explosionDamage 1e+07\n"},
        {"ObjectTemplate.mass 0.000123456789", "ObjectTemplate.mass 0.000123457\n"},
    };
    for (const auto& c : cases)
    {
        // Every case reuses the name "box", which works because the helper below removes all
        // templates when it is done.
        run(create + c.lines);
        expectLinesAndRoundTrip(create + c.written, c.lines);
    }
}

// Checks the order of the written lines as well as their presence, since some settings change
// others when run. With the fade switch set to 0 and then a start time of 3, fading ends up on and
// only the start line is written. In the reverse order it ends up off, and the 0 must be written
// last, or running the start line again would undo it.
TEST_F(TemplateScriptTest, SettingsOnceDroppedOnSavingAreWritten)
{
    const std::string create = "ObjectTemplate.create SimpleObject box\n";
    const struct
    {
        // Spelling may differ from the written form: "hitPoints" goes in and "hitpoints" comes
        // out, so the console has to accept both for the second run to work.
        const char* lines;
        const char* written;
    } cases[] = {
        {"ObjectTemplate.centerOfMassOffset 0/-0.5/0\nObjectTemplate.hasPointPhysics 1\n"
         "ObjectTemplate.isBundable 0\nObjectTemplate.physicsFrequency 60\n"
         "ObjectTemplate.addToCollisionGroup 6",
         "ObjectTemplate.centerOfMassOffset 0/-0.5/0\nObjectTemplate.hasPointPhysics 1\n"
         "ObjectTemplate.isBundable 0\nObjectTemplate.physicsFrequency 60\n"
         "ObjectTemplate.addToCollisionGroup 6\n"},
        // Armour values without armour keep their own default for the critical loss.
        {"ObjectTemplate.hitPoints 50\nObjectTemplate.material 3\nObjectTemplate.addArmorEffect 2 smoke "
         "0/1/0",
         "ObjectTemplate.hitpoints 50\nObjectTemplate.material 3\nObjectTemplate.addArmorEffect 2 smoke "
         "0/1/0\n"},
        // The fade start switches fading on: the switch is written after it.
        {"ObjectTemplate.fadeAtTimeToLiveAfterDeath 0\nObjectTemplate.timeToStartFadeAfterDeath 3",
         "ObjectTemplate.timeToStartFadeAfterDeath 3\n"},
        {"ObjectTemplate.timeToStartFadeAfterDeath 3\nObjectTemplate.fadeAtTimeToLiveAfterDeath 0",
         "ObjectTemplate.timeToStartFadeAfterDeath 3\nObjectTemplate.fadeAtTimeToLiveAfterDeath 0\n"},
        // The sink speed restores the death timings: those follow it.
        {"ObjectTemplate.sinkInToLandAfterDeathSpeed 2\nObjectTemplate.timeToLiveAfterDeath 20",
         "ObjectTemplate.sinkInToLandAfterDeathSpeed 2\nObjectTemplate.timeToLiveAfterDeath 20\n"},
        {"ObjectTemplate.resetWhenRemoved 1", "ObjectTemplate.resetWhenRemoved 1\n"},
        {"ObjectTemplate.resetWhenRemoved 1\nObjectTemplate.canBeRepairedAndDestroyed 0",
         "ObjectTemplate.resetWhenRemoved 1\nObjectTemplate.canBeRepairedAndDestroyed 0\n"},
        {"ObjectTemplate.damageMod 2\nObjectTemplate.speedMod 0.1\nObjectTemplate.angleMod 5\n"
         "ObjectTemplate.stayAsDestroyed 1\nObjectTemplate.destroyed "
         "1\nObjectTemplate.noCollisionAsDestroyed 1",
         "ObjectTemplate.damageMod 2\nObjectTemplate.speedMod 0.1\nObjectTemplate.angleMod 5\n"
         "ObjectTemplate.stayAsDestroyed 1\nObjectTemplate.destroyed "
         "1\nObjectTemplate.noCollisionAsDestroyed 1\n"},
        {"ObjectTemplate.waterDamageDelay 2\nObjectTemplate.hpLostWhileUpSideDown 4\n"
         "ObjectTemplate.hpLostWhileDamageFromWater 3\nObjectTemplate.damageFromDeepWater 1\n"
         "ObjectTemplate.deepWaterLevel -2\nObjectTemplate.deepWaterDamageDelay 0.5\n"
         "ObjectTemplate.hpLostWhileDamageFromDeepWater 6\nObjectTemplate.isPortalPassing 1\n"
         "ObjectTemplate.portalPassingPosition 0/1.5/0",
         "ObjectTemplate.waterDamageDelay 2\nObjectTemplate.hpLostWhileUpSideDown 4\n"
         "ObjectTemplate.hpLostWhileDamageFromWater 3\nObjectTemplate.damageFromDeepWater 1\n"
         "ObjectTemplate.deepWaterLevel -2\nObjectTemplate.deepWaterDamageDelay 0.5\n"
         "ObjectTemplate.hpLostWhileDamageFromDeepWater 6\nObjectTemplate.isPortalPassing 1\n"
         "ObjectTemplate.portalPassingPosition 0/1.5/0\n"},
    };
    for (const auto& c : cases)
    {
        run(create + c.lines);
        expectLinesAndRoundTrip(create + c.written, c.lines);
    }
}

// The sound settings are given after the geometry but are expected before it, and the listener
// line before the load line. Only the text is compared here; the lines are not run again.
TEST_F(TemplateScriptTest, SoundLinesComeFirstRelativeToTheTemplatesScript)
{
    testsupport::LogCapture quiet; // no sound reader: the files are only named
    // Has to be set before the create line, so that the template is made in the context of this
    // script and the sound path is taken relative to it.
    console.setCurrentScriptFile("level/objects/tank.con");
    run("ObjectTemplate.create SimpleObject tank\nObjectTemplate.geometry tank_m\n"
        "ObjectTemplate.loadSoundScript sounds/hull.ssc\nObjectTemplate.attachToListener 1");
    // Cleared before printing, so the relative path in the output cannot come from the console's
    // current file.
    console.setCurrentScriptFile("");
    EXPECT_EQ(print(templates().getActiveTemplate()), "ObjectTemplate.create SimpleObject tank\n"
                                                      "ObjectTemplate.setAttachToListener 1\n"
                                                      "ObjectTemplate.loadSoundScript sounds/hull.ssc\n"
                                                      "ObjectTemplate.geometry tank_m\n");
}

// A writer must report failure wherever the stream runs full: at the first byte, inside a line, or
// at the very last byte.
TEST_F(TemplateScriptTest, ShortWriteAnswersFalse)
{
    run("ObjectTemplate.create Bundle tank\nObjectTemplate.addTemplate hull");
    IObjectTemplate* t = templates().getActiveTemplate();
    const std::size_t size = print(t).size();
    // Keeps the rooms below meaningful: 10 has to be less than the full text, and size - 1 must
    // not wrap around from zero.
    ASSERT_GT(size, 10u);
    for (u32 room : {0u, 10u, u32(size - 1)})
    {
        // A new stream for each attempt, because printing uses up its room.
        ShortStream out{room};
        EXPECT_FALSE(queryInterfaceAs<IConScriptWriter>(t)->printScript(&out)) << room;
    }
    // Exactly the measured size must be enough, so a full stream alone does not count as a
    // failure.
    ShortStream roomy{u32(size)};
    EXPECT_TRUE(queryInterfaceAs<IConScriptWriter>(t)->printScript(&roomy));
}

// Sets child placements directly on the template, so the exact floats are known and the rounding
// happens only on writing. Each child is addressed by the index that addChildEntry returned for
// it.
TEST_F(TemplateScriptTest, BundleChildLinesRoundToThousandths)
{
    run("ObjectTemplate.create Bundle tank");
    // The cast is unchecked; it holds because the line above creates the Bundle class.
    auto* t = static_cast<BundleTemplate*>(templates().getActiveTemplate());
    const i32 still = t->addChildEntry("still");
    // Both parts are under half a thousandth and round to zero, so this child is expected to get
    // no setPosition line, only its addTemplate line.
    t->setChildPosition(Vec3(0.00005f, 0.0f, -0.00009f), still);
    // In its position, 1.23456 is 1234.56 thousandths, which rounds to 1235 and is written as
    // 1.235.
    const i32 placed = t->addChildEntry("placed");
    // Halves go away from zero: -2.5 stays -2.5 instead of creeping to -2.499.
    t->setChildPosition(Vec3(1.23456f, 0.0f, -2.5f), placed);
    t->setChildRotation(Vec3(-45.0f, 10.0f, 0.0f), placed);
    const i32 tilted = t->addChildEntry("tilted");
    // Only the rotation is set, so no setPosition line may appear for this child.
    t->setChildRotation(Vec3(0.0f, 0.0f, 30.0f), tilted);
    // A turn about one axis leaves the others at zero, never "-0".
    const i32 turned = t->addChildEntry("turned");
    t->setChildRotation(Vec3(90.0f, 0.0f, 0.0f), turned);
    // The rulers stand once before the first child and once after the last, not around each one.
    // Position and rotation lines belong to the addTemplate line before them, so their order
    // matters when the text is run again.
    expectLinesAndRoundTrip("ObjectTemplate.create Bundle tank\n"
                            "rem -------------------------------------\n"
                            "ObjectTemplate.addTemplate still\n"
                            "ObjectTemplate.addTemplate placed\n"
                            "ObjectTemplate.setPosition 1.235/0/-2.5\n"
                            "ObjectTemplate.setRotation -45/10/0\n"
                            "ObjectTemplate.addTemplate tilted\n"
                            "ObjectTemplate.setRotation 0/0/30\n"
                            "ObjectTemplate.addTemplate turned\n"
                            "ObjectTemplate.setRotation 90/0/0\n"
                            "rem -------------------------------------\n",
                            "children");
}

TEST_F(TemplateScriptTest, EmptyBundleWritesNoRulers)
{
    // The mass shows that an ordinary setting is still written when the whole child block is left
    // out.
    run("ObjectTemplate.create Bundle crate\nObjectTemplate.mass 3");
    expectLinesAndRoundTrip("ObjectTemplate.create Bundle crate\nObjectTemplate.mass 3\n", "no children");
}

TEST_F(TemplateScriptTest, PlayerInputsAreWrittenAsTheirConstants)
{
    const struct
    {
        // Signed, so that -1 can be passed as a value below the named range; 52 and 53 test its
        // upper edge.
        i32 value;
        const char* text;
    } cases[] = {
        {0, "c_PIYaw"},
        {1, "c_PIPitch"},
        {29, "c_PICrouch"},
        // Inputs the old writer left blank keep their constant names.
        {30, "c_PICameraMode1"},
        {43, "c_PIToolTip"},
        {49, "c_PIShowScoreBoard"},
        {51, "c_PIZoomMap"},
        {52, "c_PINone"},
        // Values that name no input go back as numbers.
        {53, "53"},
        {-1, "-1"},
    };
    for (const auto& c : cases)
    {
        // Text already present must be kept: the function appends to the string and does not
        // replace it.
        std::string text = "x ";
        appendPlayerInputText(text, c.value);
        EXPECT_EQ(text, std::string("x ") + c.text) << c.value;
    }
}

TEST_F(TemplateScriptTest, RotationalBundleLinesFollowTheBundleLines)
{
    // A new rotational bundle writes nothing but its create line, so all its defaults are left
    // out.
    run("ObjectTemplate.create RotationalBundle gun");
    expectLinesAndRoundTrip("ObjectTemplate.create RotationalBundle gun\n", "fresh");

    // The number 1 goes in under one spelling and comes out as a constant under the "set"
    // spelling. The second run depends on the constants the fixture entered.
    run("ObjectTemplate.create RotationalBundle gun\nObjectTemplate.inputToPitch 1");
    expectLinesAndRoundTrip("ObjectTemplate.create RotationalBundle gun\n"
                            "ObjectTemplate.setInputToPitch c_PIPitch\n",
                            "pitch input");

    // The settings are given in another order than they are written, so the output order is the
    // writer's own. Roll input 60 names no constant and stays a number. The c_PINone yaw input and
    // the minimum rotation of 0.00005 are expected to leave no line.
    run("ObjectTemplate.create RotationalBundle gun\n"
        "ObjectTemplate.addTemplate barrel\n"
        "ObjectTemplate.setContinousRotationSpeed 0/0/30\n"
        "ObjectTemplate.setAcceleration 0.1/0.1/0.2\n"
        "ObjectTemplate.inputToRoll 60\n"
        "ObjectTemplate.inputToYaw c_PINone\n"
        "ObjectTemplate.setAutomaticReset 1\n"
        "ObjectTemplate.automaticYawStabilization 1\n"
        "ObjectTemplate.automaticPitchStabilization 1\n"
        "ObjectTemplate.setMinRotation 0.00005/0/0");
    // The child block with its rulers comes before all the rotational settings.
    expectLinesAndRoundTrip("ObjectTemplate.create RotationalBundle gun\n"
                            "rem -------------------------------------\n"
                            "ObjectTemplate.addTemplate barrel\n"
                            "rem -------------------------------------\n"
                            "ObjectTemplate.setAcceleration 0.1/0.1/0.2\n"
                            "ObjectTemplate.setContinousRotationSpeed 0/0/30\n"
                            "ObjectTemplate.setInputToRoll 60\n"
                            "ObjectTemplate.setAutomaticReset 1\n"
                            "ObjectTemplate.automaticYawStabilization 1\n"
                            "ObjectTemplate.automaticPitchStabilization 1\n",
                            "settings");
}
} // namespace
